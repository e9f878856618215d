#include "deep/preciseorbit.h"

#include "deep/preciseorbit_lanes.h"
#include "deep/referenceorbit.h"

#include <algorithm>
#include <cmath>

namespace {

Cx<double> Rounded(Cx<DoubleDouble> a) { return {a.x.hi, a.y.hi}; }

// a + b with the low parts summed plainly: |error| within a few 2^-106 of |a| + |b|, which the
// step's terms allow (their sum is no smaller than its parts but where the point rebases).
VOLUTRA_DD_INLINE DoubleDouble Sum(DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble s = DoubleDouble::TwoSum(a.hi, b.hi);
    return DoubleDouble::QuickTwoSum(s.hi, s.lo + (a.lo + b.lo));
}

// p q + r s + c, the products' high parts exact and their low parts summed with the rest.
VOLUTRA_DD_INLINE DoubleDouble ProductsPlus(DoubleDouble p, DoubleDouble q, DoubleDouble r, DoubleDouble s,
                                            DoubleDouble c)
{
    const DoubleDouble pq = DoubleDouble::TwoProduct(p.hi, q.hi);
    const DoubleDouble rs = DoubleDouble::TwoProduct(r.hi, s.hi);
    const DoubleDouble t = DoubleDouble::TwoSum(pq.hi, rs.hi);
    const DoubleDouble u = DoubleDouble::TwoSum(t.hi, c.hi);
    const double low = ((t.lo + u.lo) + (pq.lo + rs.lo)) + ((p.hi * q.lo + p.lo * q.hi) + (r.hi * s.lo + r.lo * s.hi)) + c.lo;
    return DoubleDouble::QuickTwoSum(u.hi, low);
}

}  // namespace

DoubleDouble ToDoubleDouble(mpfr_srcptr value)
{
    const double hi = mpfr_get_d(value, MPFR_RNDN);
    if (!std::isfinite(hi) || hi == 0)
        return {hi, 0};
    mpfr_t rest;
    mpfr_init2(rest, mpfr_get_prec(value));
    mpfr_sub_d(rest, value, hi, MPFR_RNDN);
    const double lo = mpfr_get_d(rest, MPFR_RNDN);
    mpfr_clear(rest);
    return {hi, lo};
}

std::vector<Cx<DoubleDouble>> PreciseReferenceOrbit(const BigFloat& cx, const BigFloat& cy, std::int64_t length,
                                                    long bits, const std::atomic<bool>* cancel)
{
    std::vector<Cx<DoubleDouble>> orbit;
    orbit.reserve(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)) + 1);
    MpfrOrbit z(cx, cy, bits);
    for (std::int64_t n = 0;; ++n) {
        orbit.push_back({ToDoubleDouble(z.X().get()), ToDoubleDouble(z.Y().get())});
        if (n >= length)
            break;
        if ((n & 255) == 255 && cancel && cancel->load(std::memory_order_relaxed))
            return {};
        z.Step();
    }
    return orbit;
}

namespace {

// One point on its way: its state, its c and its inside rule.
struct Walker {
    PreciseState state;
    Cx<DoubleDouble> dc;
    InsideRule<double>* inside;
    std::int32_t count = -1;  // set when done
};

// One single step of the walker, with the tests after it; true when its count is known.
VOLUTRA_DD_INLINE bool Advance(const Cx<DoubleDouble>* orbit, std::int64_t length, std::int64_t maxIterations,
                               Walker& w)
{
    PreciseState& s = w.state;
    if (s.n >= maxIterations) {
        w.count = static_cast<std::int32_t>(maxIterations);
        return true;
    }
    const Cx<DoubleDouble> reference = orbit[s.m];
    const Cx<double> referenceRounded = Rounded(reference);
    InsideRule<double>& inside = *w.inside;
    if (Norm(referenceRounded) < InsideRule<double>::kAnchorNorm && inside.AtPass(referenceRounded, Rounded(s.z), s.n, s.m)) {
        w.count = static_cast<std::int32_t>(maxIterations);
        return true;
    }
    if (inside.Lapping())
        inside.Step(referenceRounded, Rounded(s.z));
    // z' = (2 Z + z) z + c.
    const Cx<DoubleDouble> z = s.z;
    const Cx<DoubleDouble> a{Sum(reference.x.Twice(), z.x), Sum(reference.y.Twice(), z.y)};
    s.z = {ProductsPlus(a.x, z.x, -a.y, z.y, w.dc.x), ProductsPlus(a.x, z.y, a.y, z.x, w.dc.y)};
    ++s.m;
    ++s.n;
    const Cx<DoubleDouble> next = orbit[s.m];
    // The tests need only the nearest doubles of Z + z.
    const double fx = next.x.hi + s.z.x.hi;
    const double fy = next.y.hi + s.z.y.hi;
    const double fullNorm = fx * fx + fy * fy;
    if (!(fullNorm < 9)) {
        w.count = static_cast<std::int32_t>(s.n);
        return true;
    }
    if (s.m == length || fullNorm < s.z.x.hi * s.z.x.hi + s.z.y.hi * s.z.y.hi) {
        s.z = {next.x + s.z.x, next.y + s.z.y};
        s.m = 0;
    }
    return false;
}

constexpr int kCancelCheck = 1024;
constexpr std::int32_t kCancelledCount = -2;

bool Cancelled(const PreciseContext& ctx) { return ctx.cancel && ctx.cancel->load(std::memory_order_relaxed); }

}  // namespace

std::int32_t IteratePrecisely(const PreciseContext& ctx, Cx<DoubleDouble> dc, PreciseState state,
                              InsideRule<double>& inside)
{
    const std::int64_t length = static_cast<std::int64_t>(ctx.reference.size()) - 1;
    Walker w{state, dc, &inside};
    for (;;) {
        for (int k = 0; k < kCancelCheck; ++k)
            if (Advance(ctx.reference.data(), length, ctx.maxIterations, w))
                return w.count;
        if (Cancelled(ctx))
            return kCancelledCount;
    }
}

namespace precise_lanes {

bool SettledBeforeStep(PreciseTask& task, double referenceX, double referenceY, double zx, double zy, std::int64_t n,
                       std::int64_t m)
{
    const Cx<double> reference{referenceX, referenceY};
    const Cx<double> z{zx, zy};
    InsideRule<double>& inside = *task.inside;
    if (Norm(reference) < InsideRule<double>::kAnchorNorm && inside.AtPass(reference, z, n, m))
        return true;
    if (inside.Lapping())
        inside.Step(reference, z);
    return false;
}

bool Lapping(const PreciseTask& task) { return task.inside->Lapping(); }

void Rebase(const Cx<DoubleDouble>& reference, double* zxh, double* zxl, double* zyh, double* zyl)
{
    const DoubleDouble x = reference.x + DoubleDouble(*zxh, *zxl);
    const DoubleDouble y = reference.y + DoubleDouble(*zyh, *zyl);
    *zxh = x.hi;
    *zxl = x.lo;
    *zyh = y.hi;
    *zyl = y.lo;
}

}  // namespace precise_lanes

bool IteratePreciselyAll(const PreciseContext& ctx, PreciseTask* tasks, std::size_t count)
{
#if VOLUTRA_DEEP_LANES
    static const bool lanes = __builtin_cpu_supports("avx2");
    if (lanes)
        return IteratePreciselyInLanes(ctx, tasks, count);
#endif
    for (std::size_t k = 0; k < count; ++k) {
        tasks[k].count = IteratePrecisely(ctx, tasks[k].dc, PreciseState{}, *tasks[k].inside);
        if (tasks[k].count == kCancelledCount)
            return false;
    }
    return true;
}
