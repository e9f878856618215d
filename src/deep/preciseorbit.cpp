/*
 * Counts the iterations of points under z -> z^2 + c, each held as a double-double difference from
 * a stored MPFR reference orbit. PreciseBlaTable merges linearised steps along that orbit into
 * runs of 16, 32, 64 steps and so on. Advance takes a run where one is valid, otherwise a single
 * full step, and Tests then looks for escape and rebases. IteratePrecisely repeats this for one
 * point; the precise_lanes functions do the same bookkeeping for the vector loop, which computes
 * the single steps itself.
 */
#include "deep/preciseorbit.h"

#include "deep/blatable.h"
#include "deep/preciseorbit_lanes.h"
#include "deep/referenceorbit.h"

#include <algorithm>
#include <bit>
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
    // The products of two low parts are left out as too small to matter. The vector loop adds
    // these terms in the same grouping, so parentheses changed here must change there too, or the
    // two stop agreeing bit for bit.
    const double low = ((t.lo + u.lo) + (pq.lo + rs.lo)) + ((p.hi * q.lo + p.lo * q.hi) + (r.hi * s.lo + r.lo * s.hi)) + c.lo;
    return DoubleDouble::QuickTwoSum(u.hi, low);
}

}  // namespace

DoubleDouble ToDoubleDouble(mpfr_srcptr value)
{
    const double hi = mpfr_get_d(value, MPFR_RNDN);
    // Infinity minus itself would put NaN in the low part, and zero has no rest, so these return
    // early.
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
        // Leaving before Step gives length + 1 points without a wasted step, and a finished orbit
        // is not thrown away by a late cancel.
        if (n >= length)
            break;
        if ((n & 255) == 255 && cancel && cancel->load(std::memory_order_relaxed))
            return {};
        z.Step();
    }
    return orbit;
}

namespace {

double MagnitudeOf(Cx<DoubleDouble> a) { return std::sqrt(a.x.hi * a.x.hi + a.y.hi * a.y.hi); }

Cx<DoubleDouble> Times(Cx<DoubleDouble> a, Cx<DoubleDouble> b)
{
    return {a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x};
}
Cx<DoubleDouble> Plus(Cx<DoubleDouble> a, Cx<DoubleDouble> b) { return {a.x + b.x, a.y + b.y}; }

// The step z' = 2Z z + z^2 + c without its square, so A = 2Z and B = 1. The dropped z^2 is |z| /
// |2Z| of the linear term, hence the bound kEpsilon |2Z| on |z|.
PreciseBlaTable::Run Single(Cx<DoubleDouble> z)
{
    PreciseBlaTable::Run run;
    run.a = {z.x.Twice(), z.y.Twice()};
    run.b = {DoubleDouble(1.0), DoubleDouble(0.0)};
    run.radius = PreciseBlaTable::kEpsilon * MagnitudeOf(run.a);
    return run;
}

// x runs first, then y: Ay (Ax z + Bx c) + By c gives A = Ay Ax and B = Ay Bx + By. What reaches y
// is at most |Ax| |z| + |Bx| maxDeltaC and must stay within y's radius. With y.radius = 10, |Bx|
// maxDeltaC = 4 and |Ax| = 3, |z| must be below 2, and below x's own radius.
PreciseBlaTable::Run Merge(const PreciseBlaTable::Run& x, const PreciseBlaTable::Run& y, double maxDeltaC)
{
    PreciseBlaTable::Run r;
    r.a = Times(y.a, x.a);
    r.b = Plus(Times(y.a, x.b), y.b);
    const double scaleA = MagnitudeOf(x.a);
    double through = scaleA > 0 ? (y.radius - MagnitudeOf(x.b) * maxDeltaC) / scaleA : 0;
    // The negated test also catches NaN. A zero radius makes the run unusable, as no |z| is below
    // it.
    if (!(through > 0) || !std::isfinite(through))
        through = 0;
    r.radius = std::min(through, x.radius);
    return r;
}

}  // namespace

PreciseBlaTable::PreciseBlaTable(const std::vector<Cx<DoubleDouble>>& reference, double maxDeltaC)
{
    const std::int64_t length = static_cast<std::int64_t>(reference.size()) - 1;
    // With 41 reference points length is 40 and steps is 39, so the first level holds 39 >> 4 = 2
    // runs, from indices 1 and 17. The seven steps from index 33 on are left to single stepping.
    const std::int64_t steps = length - 1;  // single steps from 1 .. length-1
    if (steps < (1 << kFirstLevel))
        return;
    std::vector<Run> level(static_cast<std::size_t>(steps >> kFirstLevel));
    for (std::size_t j = 0; j < level.size(); ++j) {
        const std::int64_t first = 1 + static_cast<std::int64_t>(j << kFirstLevel);
        Run run = Single(reference[first]);
        for (std::int64_t m = first + 1; m < first + (1 << kFirstLevel); ++m)
            run = Merge(run, Single(reference[m]), maxDeltaC);
        level[j] = run;
    }
    // The radii are copied before the move below empties level.
    for (const Run& run : level)
        firstSquared_.push_back(run.radius * run.radius);
    levels_.push_back(std::move(level));
    // Neighbours are paired and an odd last run is dropped: 5 runs give 2, then 1. As below refers
    // into levels_, above must be complete before push_back, which may move the storage.
    while (levels_.back().size() >= 2) {
        const auto& below = levels_.back();
        std::vector<Run> above(below.size() / 2);
        for (std::size_t j = 0; j < above.size(); ++j)
            above[j] = Merge(below[2 * j], below[2 * j + 1], maxDeltaC);
        levels_.push_back(std::move(above));
    }
}

const double* PreciseBlaTable::FirstSquaredRadii(std::size_t& count) const
{
    count = firstSquared_.size();
    return firstSquared_.data();
}

const PreciseBlaTable::Run* PreciseBlaTable::Find(std::int64_t m, double normZ, std::int64_t room, int& level) const
{
    return LongestRun(levels_, kFirstLevel, m, normZ, room, level);
}

namespace {

// One point on its way: its state, its c and its inside rule.
struct Walker {
    PreciseState state;
    Cx<DoubleDouble> dc;
    InsideRule<double>* inside;
    std::int32_t count = -1;  // set when done
};

bool Tests(const Cx<DoubleDouble>* orbit, std::int64_t length, Walker& w);

constexpr std::int64_t kRunAlignment = (std::int64_t{1} << PreciseBlaTable::kFirstLevel) - 1;

// A run of the table from the walker's index, with the tests after it: false when none
// applies; `done` when the count is known.
VOLUTRA_DD_INLINE bool Run(const Cx<DoubleDouble>* orbit, std::int64_t length, std::int64_t maxIterations,
                           const PreciseBlaTable* table, Walker& w, bool& done)
{
    PreciseState& s = w.state;
    // Runs start only at 1 + 16 j: m = 17 passes, as 16 & 15 = 0, but m = 18 does not. A rebase
    // sets m to 0, so at least one single step follows it.
    if (!table || s.m < 1 || ((s.m - 1) & kRunAlignment) != 0)
        return false;
    int level = 0;
    const PreciseBlaTable::Run* run = table->Find(s.m, Norm(Rounded(s.z)), maxIterations - s.n, level);
    if (!run)
        return false;
    s.z = Plus(Times(run->a, s.z), Times(run->b, w.dc));
    s.m += std::int64_t{1} << level;
    s.n += std::int64_t{1} << level;
    if (w.inside->Lapping())
        w.inside->Skip(Rounded(run->a));
    done = Tests(orbit, length, w);
    return true;
}

// One single step of the walker (or a run), with the tests after it; true when its count is known.
VOLUTRA_DD_INLINE bool Advance(const Cx<DoubleDouble>* orbit, std::int64_t length, std::int64_t maxIterations,
                               const PreciseBlaTable* table, Walker& w)
{
    PreciseState& s = w.state;
    if (s.n >= maxIterations) {
        w.count = static_cast<std::int32_t>(maxIterations);
        return true;
    }
    bool done = false;
    if (Run(orbit, length, maxIterations, table, w, done))
        return done;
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
    return Tests(orbit, length, w);
}

// After a step: escape and rebase.
VOLUTRA_DD_INLINE bool Tests(const Cx<DoubleDouble>* orbit, std::int64_t length, Walker& w)
{
    PreciseState& s = w.state;
    const Cx<DoubleDouble> next = orbit[s.m];
    // The tests need only the nearest doubles of Z + z.
    const double fx = next.x.hi + s.z.x.hi;
    const double fy = next.y.hi + s.z.y.hi;
    const double fullNorm = fx * fx + fy * fy;
    // Written as "not below 9" so that NaN also ends the point instead of iterating on to the
    // limit.
    if (!(fullNorm < 9)) {
        w.count = static_cast<std::int32_t>(s.n);
        return true;
    }
    // The full value becomes the difference from index 0. With Z = 1 and z = -0.9 it is 0.1, and
    // 0.01 < 0.81, so z becomes 0.1. At m == length this must happen, since the next step would
    // read past the orbit's end.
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
        // The flag is read once per 1024 advances, each a run or a single step, so a cancel takes
        // effect with a short delay.
        for (int k = 0; k < kCancelCheck; ++k)
            if (Advance(ctx.reference.data(), length, ctx.maxIterations, ctx.table, w))
                return w.count;
        if (Cancelled(ctx))
            return kCancelledCount;
    }
}

namespace precise_lanes {

// Runs repeat until none applies, as one may end where another starts. The lane's values are
// written back only when -1 is returned; with a known count the caller refills the lane, so the
// old ones no longer matter.
std::int64_t BeforeStep(const PreciseContext& ctx, PreciseTask& task, double* zxh, double* zxl, double* zyh, double* zyl,
                        std::int64_t& m, std::int64_t& n)
{
    const std::int64_t length = static_cast<std::int64_t>(ctx.reference.size()) - 1;
    Walker w{{{{*zxh, *zxl}, {*zyh, *zyl}}, m, n}, task.dc, task.inside};
    PreciseState& s = w.state;
    for (;;) {
        if (s.n >= ctx.maxIterations)
            return ctx.maxIterations;
        bool done = false;
        if (!Run(ctx.reference.data(), length, ctx.maxIterations, ctx.table, w, done))
            break;
        if (done)
            return w.count;
    }
    const Cx<double> reference = Rounded(ctx.reference[s.m]);
    const Cx<double> z = Rounded(s.z);
    InsideRule<double>& inside = *task.inside;
    if (Norm(reference) < InsideRule<double>::kAnchorNorm && inside.AtPass(reference, z, s.n, s.m))
        return ctx.maxIterations;
    if (inside.Lapping())
        inside.Step(reference, z);
    *zxh = s.z.x.hi;
    *zxl = s.z.x.lo;
    *zyh = s.z.y.hi;
    *zyl = s.z.y.lo;
    m = s.m;
    n = s.n;
    return -1;
}

bool Lapping(const PreciseTask& task) { return task.inside->Lapping(); }

// Summed in full double-double because Z and z may nearly cancel here. The caller resets the
// lane's m to 0 itself.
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
        // On a cancel the tasks after this one are left uncounted, so the counts as a whole must
        // not be used.
        if (tasks[k].count == kCancelledCount)
            return false;
    }
    return true;
}
