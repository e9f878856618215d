#pragma once

// A double-double: an unevaluated sum hi + lo of two doubles with |lo| <= ulp(hi) / 2, some
// 106 bits of mantissa in the exponent range of doubles. Used where the orbit of a point
// amplifies rounding too much for doubles (deep/preciseorbit.h).
//
// The error-free transformations: a + b = s + e exactly (TwoSum), a * b = p + e exactly
// (TwoProduct). Sums take the accurate path (both parts summed with
// their errors), since rebasing subtracts nearly equal values.

#include <cmath>

// Always inlined into the per-point loops.
#define VOLUTRA_DD_INLINE [[gnu::always_inline]] inline

struct DoubleDouble {
    double hi = 0;
    double lo = 0;

    DoubleDouble() = default;
    constexpr DoubleDouble(double value) : hi(value), lo(0) {}  // NOLINT: a double is exact
    constexpr DoubleDouble(double high, double low) : hi(high), lo(low) {}

    double ToDouble() const { return hi + lo; }

    // s + e = a + b exactly, for any a and b.
    VOLUTRA_DD_INLINE static DoubleDouble TwoSum(double a, double b)
    {
        const double s = a + b;
        const double bb = s - a;
        return {s, (a - (s - bb)) + (b - bb)};
    }
    // s + e = a + b exactly, for |a| >= |b| (or a = 0).
    VOLUTRA_DD_INLINE static DoubleDouble QuickTwoSum(double a, double b)
    {
        const double s = a + b;
        return {s, b - (s - a)};
    }
    // hi + lo = a with 26 bits in each part (Veltkamp's splitting), for |a| below 2^995.
    VOLUTRA_DD_INLINE static DoubleDouble Split(double a)
    {
        const double c = 134217729.0 * a;  // 2^27 + 1
        const double hi = c - (c - a);
        return {hi, a - hi};
    }
    // p + e = a * b exactly, barring underflow and overflow (Dekker's product: no fused
    // multiply-add, which the engine's binaries keep out).
    VOLUTRA_DD_INLINE static DoubleDouble TwoProduct(double a, double b)
    {
        const double p = a * b;
        const DoubleDouble x = Split(a), y = Split(b);
        return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
    }

    VOLUTRA_DD_INLINE friend DoubleDouble operator+(DoubleDouble a, DoubleDouble b)
    {
        const DoubleDouble s = TwoSum(a.hi, b.hi);
        const DoubleDouble t = TwoSum(a.lo, b.lo);
        DoubleDouble r = QuickTwoSum(s.hi, s.lo + t.hi);
        return QuickTwoSum(r.hi, r.lo + t.lo);
    }
    VOLUTRA_DD_INLINE friend DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }
    VOLUTRA_DD_INLINE friend DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + (-b); }
    VOLUTRA_DD_INLINE friend DoubleDouble operator*(DoubleDouble a, DoubleDouble b)
    {
        const DoubleDouble p = TwoProduct(a.hi, b.hi);
        return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
    }
    // Doubling only moves the exponents.
    DoubleDouble Twice() const { return {2 * hi, 2 * lo}; }
};
