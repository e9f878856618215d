#pragma once

// The orbit Z(n+1) = Z(n)^2 + C of the reference point C, iterated in MPFR and kept in doubles
// for the perturbation engine.

#include "deep/bigfloat.h"
#include "deep/complexmath.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct ReferenceOrbit {
    // Z(0) = 0 .. Z(length). The orbit ends at maxIterations, when it escapes (|Z|^2 >= 9), or,
    // for float-with-exponent deltas, when Z comes so close to 0 that doubles lose it; a point
    // that reaches the end is rebased.
    std::vector<Cx<double>> z;
    Cx<FloatExp> last;  // Z(length) with its exponent, exact however small
    std::int64_t length = 0;
};

// The reference point's orbit in MPFR, a step at a time. Both the double orbit and the
// double-double one are read off it, so the two hold the same values.
class MpfrOrbit {
public:
    MpfrOrbit(const BigFloat& cx, const BigFloat& cy, long bits);
    // Z <- Z^2 + C as (x + y)(x - y) + cx, 2xy + cy: two multiplications a step.
    void Step();
    const BigFloat& X() const { return x_; }
    const BigFloat& Y() const { return y_; }

private:
    const BigFloat& cx_;
    const BigFloat& cy_;
    BigFloat x_, y_, sum_, difference_;
};

// Below this |Z| the orbit stops when stopNearZero is set: 2^-900.
inline constexpr int kReferenceFloorExponent = -900;

// Empty orbit (length 0, no values) when cancelled.
ReferenceOrbit ComputeReferenceOrbit(const BigFloat& cx, const BigFloat& cy, std::int32_t maxIterations, long bits,
                                     bool stopNearZero, const std::atomic<bool>* cancel);

Cx<FloatExp> ToFloatExp(const BigFloat& x, const BigFloat& y);
FloatExp ToFloatExp(mpfr_srcptr value);
