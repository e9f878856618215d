/*
 * Iterates the reference point's orbit z -> z^2 + c in MPFR and keeps every value rounded to
 * doubles. MpfrOrbit holds the high-precision state and advances it one step at a time, while
 * ComputeReferenceOrbit loops over it until the limit, escape, a near return to zero or a cancel.
 */
#include "deep/referenceorbit.h"

#include <algorithm>

FloatExp ToFloatExp(mpfr_srcptr value)
{
    // Zero, NaN and infinity have no exponent to extract and become the default FloatExp.
    if (!mpfr_regular_p(value))
        return {};
    long exponent = 0;
    const double mantissa = mpfr_get_d_2exp(&exponent, value, MPFR_RNDN);
    return FloatExp(mantissa, exponent);
}

Cx<FloatExp> ToFloatExp(const BigFloat& x, const BigFloat& y) { return {ToFloatExp(x.get()), ToFloatExp(y.get())}; }

MpfrOrbit::MpfrOrbit(const BigFloat& cx, const BigFloat& cy, long bits)
    : cx_(cx), cy_(cy), x_(bits), y_(bits), sum_(bits), difference_(bits)
{
}

// Computes x' = (x + y)(x - y) + cx and y' = 2 x y + cy. Sum and difference come first because y_
// is overwritten before x_: 1 + 2i gives 3 and -1, then y = 4 and x = -3, before c is added.
void MpfrOrbit::Step()
{
    mpfr_add(sum_.get(), x_.get(), y_.get(), MPFR_RNDN);
    mpfr_sub(difference_.get(), x_.get(), y_.get(), MPFR_RNDN);
    mpfr_mul(y_.get(), x_.get(), y_.get(), MPFR_RNDN);
    mpfr_mul_2ui(y_.get(), y_.get(), 1, MPFR_RNDN);
    mpfr_add(y_.get(), y_.get(), cy_.get(), MPFR_RNDN);
    mpfr_mul(x_.get(), sum_.get(), difference_.get(), MPFR_RNDN);
    mpfr_add(x_.get(), x_.get(), cx_.get(), MPFR_RNDN);
}

ReferenceOrbit ComputeReferenceOrbit(const BigFloat& cx, const BigFloat& cy, std::int32_t maxIterations, long bits,
                                     bool stopNearZero, const std::atomic<bool>* cancel)
{
    ReferenceOrbit orbit;
    const std::int64_t limit = std::max<std::int32_t>(maxIterations, 0);
    orbit.z.reserve(static_cast<std::size_t>(limit) + 1);
    MpfrOrbit z(cx, cy, bits);
    BigFloat floor(bits);
    mpfr_set_ui_2exp(floor.get(), 1, kReferenceFloorExponent, MPFR_RNDN);
    for (std::int64_t n = 0;; ++n) {
        const Cx<double> value{z.X().ToDouble(), z.Y().ToDouble()};
        orbit.z.push_back(value);
        if (n == limit || !(value.x * value.x + value.y * value.y < 9))
            break;
        if (stopNearZero && n > 0 && mpfr_cmpabs(z.X().get(), floor.get()) < 0 &&
            mpfr_cmpabs(z.Y().get(), floor.get()) < 0)
            break;
        if ((n & 255) == 255 && cancel && cancel->load(std::memory_order_relaxed))
            return {};
        z.Step();
    }
    orbit.length = static_cast<std::int64_t>(orbit.z.size()) - 1;
    // Kept with a separate exponent, since a value near zero may be too small for a double.
    orbit.last = ToFloatExp(z.X(), z.Y());
    return orbit;
}
