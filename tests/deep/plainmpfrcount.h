#pragma once

// The plain escape-time loop in MPFR, the truth the engines' counts are held to: z <- z^2 + c
// from 0, the first n with |z|^2 >= 9, or maxIterations.

#include <mpfr.h>

#include <cstdint>
#include <initializer_list>

inline std::int32_t PlainMpfrCount(mpfr_srcptr cx, mpfr_srcptr cy, std::int32_t maxIterations, long bits = 400)
{
    mpfr_t x, y, xx, yy, norm;
    for (mpfr_ptr v : {x, y, xx, yy, norm}) {
        mpfr_init2(v, bits);
        mpfr_set_zero(v, 1);
    }
    std::int32_t n = 0;
    for (; n < maxIterations; ++n) {
        mpfr_sqr(xx, x, MPFR_RNDN);
        mpfr_sqr(yy, y, MPFR_RNDN);
        mpfr_add(norm, xx, yy, MPFR_RNDN);
        if (mpfr_cmp_ui(norm, 9) >= 0)
            break;
        mpfr_mul(y, x, y, MPFR_RNDN);
        mpfr_mul_2ui(y, y, 1, MPFR_RNDN);
        mpfr_add(y, y, cy, MPFR_RNDN);
        mpfr_sub(x, xx, yy, MPFR_RNDN);
        mpfr_add(x, x, cx, MPFR_RNDN);
    }
    for (mpfr_ptr v : {x, y, xx, yy, norm})
        mpfr_clear(v);
    return n;
}
