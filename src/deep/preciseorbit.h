#pragma once

// A point's perturbation orbit again in double-double (deep/doubledouble.h), for the points whose
// orbit in doubles may have amassed too much rounding to give the right count
// (deep/roundingestimate.h).
//
// Once a point leaves its reference it wanders for hundreds or thousands of iterations near the
// set, where every step multiplies an error by |2w|: the rounding of doubles, some 1e-16 of |w|,
// can grow to the size of w itself before the point escapes. With twice the mantissa, and the
// reference and the point's c as exact, that takes twice as long.

#include "deep/bigfloat.h"
#include "deep/complexmath.h"
#include "deep/doubledouble.h"
#include "deep/insiderule.h"

#include <atomic>
#include <cstdint>
#include <vector>

inline DoubleDouble Twice(DoubleDouble v) { return v.Twice(); }

// The MPFR value rounded to double-double: hi the nearest double, lo the nearest to the rest.
DoubleDouble ToDoubleDouble(mpfr_srcptr value);

// Z(0) .. Z(length) of the reference orbit at C = (cx, cy), iterated in MPFR at the given bits as
// the reference orbit is, kept in double-double. Empty when cancelled.
std::vector<Cx<DoubleDouble>> PreciseReferenceOrbit(const BigFloat& cx, const BigFloat& cy, std::int64_t length,
                                                    long bits, const std::atomic<bool>* cancel);

// Where a point's iteration stands: difference z from reference index m at iteration n.
struct PreciseState {
    Cx<DoubleDouble> z;
    std::int64_t m = 0;
    std::int64_t n = 0;
};

struct PreciseContext {
    const std::vector<Cx<DoubleDouble>>& reference;  // Z(0) .. Z(length)
    std::int64_t maxIterations;
    const std::atomic<bool>* cancel;
};

// Iterates from state to the point's count in single steps, rebasing as the double path does;
// the inside rule sees the point in doubles. No bilinear runs: their truncation, up to 2^-40 of
// z a step, would stay in the difference. Returns the count, or -2 when cancelled.
std::int32_t IteratePrecisely(const PreciseContext& ctx, Cx<DoubleDouble> dc, PreciseState state,
                              InsideRule<double>& inside);

// A point to iterate again from iteration 0 with an inside rule of its own; count is set when done.
struct PreciseTask {
    Cx<DoubleDouble> dc;
    InsideRule<double>* inside = nullptr;
    std::int32_t count = -1;
};

// Every task as IteratePrecisely counts it from iteration 0. On processors with AVX2 and fused
// multiply-add, four of them go side by side, so that the long chains of dependent sums and
// products of one orbit overlap. False when cancelled.
bool IteratePreciselyAll(const PreciseContext& ctx, PreciseTask* tasks, std::size_t count);
