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

// Bilinear runs along the double-double reference, as deep/blatable.h along the double one:
// z -> A z + B c with A and B in double-double, valid while |z| < radius, where the squares a
// run leaves out stay below kEpsilon of its linear terms, a few units of the last of their 106
// bits. The points iterated again follow their reference for nearly all of their steps with
// |z| below 2^-110 |Z|, which the runs cover.
class PreciseBlaTable {
public:
    static constexpr int kFirstLevel = 4;
    static constexpr double kEpsilon = 0x1p-100;

    struct Run {
        Cx<DoubleDouble> a, b;
        double radius;
    };

    // maxDeltaC: the largest |c| of the points.
    PreciseBlaTable(const std::vector<Cx<DoubleDouble>>& reference, double maxDeltaC);
    // The longest run from reference index m (>= 1) valid for |z|^2 = normZ and at most
    // `room` steps long, or null.
    const Run* Find(std::int64_t m, double normZ, std::int64_t room, int& level) const;
    // The squared radii of the shortest runs, the one from index 1 + j 2^kFirstLevel at j: no
    // run starts where |z|^2 is not below it.
    const double* FirstSquaredRadii(std::size_t& count) const;

private:
    std::vector<std::vector<Run>> levels_;
    std::vector<double> firstSquared_;
};

struct PreciseContext {
    const std::vector<Cx<DoubleDouble>>& reference;  // Z(0) .. Z(length)
    std::int64_t maxIterations;
    const std::atomic<bool>* cancel;
    const PreciseBlaTable* table = nullptr;  // no runs without
};

// Iterates from state to the point's count in single steps and the context's runs, rebasing as
// the double path does; the inside rule sees the point in doubles. None of the doubles' runs:
// their truncation, up to 2^-40 of z a step, would stay in the difference. Returns the count,
// or -2 when cancelled.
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
