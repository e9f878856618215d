// The re-run in double-double, four points side by side: every sum and product of the scalar
// step (deep/preciseorbit.cpp) in the same order, one lane a point, so that each lane gets the
// scalar loop's doubles bit for bit (no fused multiply-add, -ffp-contract=off).

#include "deep/preciseorbit_lanes.h"

#include <immintrin.h>

#include <cstdint>

namespace {

using V = __m256d;

struct VDD {
    V hi, lo;
};

VOLUTRA_DD_INLINE V Add(V a, V b) { return _mm256_add_pd(a, b); }
VOLUTRA_DD_INLINE V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
VOLUTRA_DD_INLINE V Mul(V a, V b) { return _mm256_mul_pd(a, b); }

VOLUTRA_DD_INLINE VDD TwoSum(V a, V b)
{
    const V s = Add(a, b);
    const V bb = Sub(s, a);
    return {s, Add(Sub(a, Sub(s, bb)), Sub(b, bb))};
}
VOLUTRA_DD_INLINE VDD QuickTwoSum(V a, V b)
{
    const V s = Add(a, b);
    return {s, Sub(b, Sub(s, a))};
}
// hi + lo = a with 26 bits in each (Veltkamp's splitting), as DoubleDouble::Split.
VOLUTRA_DD_INLINE VDD Split(V a)
{
    const V c = Mul(_mm256_set1_pd(134217729.0), a);
    const V hi = Sub(c, Sub(c, a));
    return {hi, Sub(a, hi)};
}
// Dekker's product of a and b from their splittings, as DoubleDouble::TwoProduct.
VOLUTRA_DD_INLINE VDD TwoProduct(V a, VDD x, V b, VDD y)
{
    const V p = Mul(a, b);
    return {p, Add(Add(Add(Sub(Mul(x.hi, y.hi), p), Mul(x.hi, y.lo)), Mul(x.lo, y.hi)), Mul(x.lo, y.lo))};
}
// As Sum in deep/preciseorbit.cpp.
VOLUTRA_DD_INLINE VDD Sum(VDD a, VDD b)
{
    const VDD s = TwoSum(a.hi, b.hi);
    return QuickTwoSum(s.hi, Add(s.lo, Add(a.lo, b.lo)));
}
// As ProductsPlus in deep/preciseorbit.cpp: p q + r s + c, with the splittings of the high
// parts (each high part's own, shared by the products it takes part in).
VOLUTRA_DD_INLINE VDD ProductsPlus(VDD p, VDD sp, VDD q, VDD sq, VDD r, VDD sr, VDD s, VDD ss, VDD c)
{
    const VDD pq = TwoProduct(p.hi, sp, q.hi, sq);
    const VDD rs = TwoProduct(r.hi, sr, s.hi, ss);
    const VDD t = TwoSum(pq.hi, rs.hi);
    const VDD u = TwoSum(t.hi, c.hi);
    const V low = Add(Add(Add(Add(t.lo, u.lo), Add(pq.lo, rs.lo)),
                          Add(Add(Mul(p.hi, q.lo), Mul(p.lo, q.hi)), Add(Mul(r.hi, s.lo), Mul(r.lo, s.hi)))),
                      c.lo);
    return QuickTwoSum(u.hi, low);
}
VOLUTRA_DD_INLINE V Negated(V a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
VOLUTRA_DD_INLINE VDD Negated(VDD a) { return {Negated(a.hi), Negated(a.lo)}; }

constexpr int kWidth = 4;   // doubles a vector
// Vectors of points in flight. The step's work, not its chain of dependent sums, bounds it:
// two vectors took longer on minib40_100 than one (the registers no longer hold them).
constexpr int kGroups = 1;
constexpr int kLanes = kWidth * kGroups;
// A point of the orbit is read as one vector: x.hi, x.lo, y.hi, y.lo.
static_assert(sizeof(Cx<DoubleDouble>) == 4 * sizeof(double));

// The lanes' values where the scalar bookkeeping reads and writes them.
struct alignas(32) LaneMemory {
    double zxh[kLanes], zxl[kLanes], zyh[kLanes], zyl[kLanes];
    double cxh[kLanes], cxl[kLanes], cyh[kLanes], cyl[kLanes];
    double rxh[kLanes], rxl[kLanes], ryh[kLanes], ryl[kLanes];
};

class Lanes {
public:
    Lanes(const PreciseContext& ctx, PreciseTask* tasks, std::size_t count)
        : ctx_(ctx),
          orbit_(ctx.reference.data()),
          length_(static_cast<std::int64_t>(ctx.reference.size()) - 1),
          maxIterations_(ctx.maxIterations),
          tasks_(tasks),
          count_(count)
    {
        for (int i = 0; i < kLanes; ++i)
            Refill(i);
    }

    bool Run(const std::atomic<bool>* cancel);

private:
    void Refill(int i)
    {
        PreciseTask* task = next_ < count_ ? &tasks_[next_++] : nullptr;
        task_[i] = task;
        m_[i] = 0;
        n_[i] = 0;
        mem_.zxh[i] = mem_.zxl[i] = mem_.zyh[i] = mem_.zyl[i] = 0;
        mem_.cxh[i] = task ? task->dc.x.hi : 0;
        mem_.cxl[i] = task ? task->dc.x.lo : 0;
        mem_.cyh[i] = task ? task->dc.y.hi : 0;
        mem_.cyl[i] = task ? task->dc.y.lo : 0;
        LoadReference(i);
    }
    void LoadReference(int i)
    {
        const Cx<DoubleDouble>& r = orbit_[m_[i]];
        mem_.rxh[i] = r.x.hi;
        mem_.rxl[i] = r.x.lo;
        mem_.ryh[i] = r.y.hi;
        mem_.ryl[i] = r.y.lo;
    }
    void Finish(int i, std::int64_t count)
    {
        task_[i]->count = static_cast<std::int32_t>(count);
        Refill(i);
    }
    // Before a step, as Advance does: the count limit, runs, the inside rule. Leaves the lane
    // with a point to step, or idle.
    void Prepare(int i)
    {
        while (PreciseTask* task = task_[i]) {
            const std::int64_t count = precise_lanes::BeforeStep(ctx_, *task, &mem_.zxh[i], &mem_.zxl[i], &mem_.zyh[i],
                                                                 &mem_.zyl[i], m_[i], n_[i]);
            if (count < 0) {
                LoadReference(i);
                return;
            }
            Finish(i, count);
        }
    }
    unsigned Lapping() const
    {
        unsigned mask = 0;
        for (int i = 0; i < kLanes; ++i)
            if (task_[i] && precise_lanes::Lapping(*task_[i]))
                mask |= 1u << i;
        return mask;
    }
    unsigned Active() const
    {
        unsigned mask = 0;
        for (int i = 0; i < kLanes; ++i)
            if (task_[i])
                mask |= 1u << i;
        return mask;
    }
    // After a step: escape and rebase, as Advance does.
    void Settle(int i, bool escaped)
    {
        if (escaped) {
            Finish(i, n_[i]);
            return;
        }
        precise_lanes::Rebase(orbit_[m_[i]], &mem_.zxh[i], &mem_.zxl[i], &mem_.zyh[i], &mem_.zyl[i]);
        m_[i] = 0;
        LoadReference(i);
    }

    const PreciseContext& ctx_;
    const Cx<DoubleDouble>* orbit_;
    std::int64_t length_;
    std::int64_t maxIterations_;
    PreciseTask* tasks_;
    std::size_t count_;
    std::size_t next_ = 0;
    PreciseTask* task_[kLanes] = {};
    std::int64_t m_[kLanes] = {};
    std::int64_t n_[kLanes] = {};
    LaneMemory mem_;
};

bool Lanes::Run(const std::atomic<bool>* cancel)
{
    VDD zx[kGroups], zy[kGroups], cx[kGroups], cy[kGroups], rx[kGroups], ry[kGroups];
    const auto load = [&] {
        for (int g = 0; g < kGroups; ++g) {
            const int o = g * kWidth;
            zx[g] = {_mm256_load_pd(mem_.zxh + o), _mm256_load_pd(mem_.zxl + o)};
            zy[g] = {_mm256_load_pd(mem_.zyh + o), _mm256_load_pd(mem_.zyl + o)};
            cx[g] = {_mm256_load_pd(mem_.cxh + o), _mm256_load_pd(mem_.cxl + o)};
            cy[g] = {_mm256_load_pd(mem_.cyh + o), _mm256_load_pd(mem_.cyl + o)};
            rx[g] = {_mm256_load_pd(mem_.rxh + o), _mm256_load_pd(mem_.rxl + o)};
            ry[g] = {_mm256_load_pd(mem_.ryh + o), _mm256_load_pd(mem_.ryl + o)};
        }
    };
    const auto store = [&] {
        for (int g = 0; g < kGroups; ++g) {
            const int o = g * kWidth;
            _mm256_store_pd(mem_.zxh + o, zx[g].hi);
            _mm256_store_pd(mem_.zxl + o, zx[g].lo);
            _mm256_store_pd(mem_.zyh + o, zy[g].hi);
            _mm256_store_pd(mem_.zyl + o, zy[g].lo);
            _mm256_store_pd(mem_.rxh + o, rx[g].hi);
            _mm256_store_pd(mem_.rxl + o, rx[g].lo);
            _mm256_store_pd(mem_.ryh + o, ry[g].hi);
            _mm256_store_pd(mem_.ryl + o, ry[g].lo);
        }
    };
    const V anchorNorm = _mm256_set1_pd(InsideRule<double>::kAnchorNorm);  // a constant, nothing instantiated
    const V nine = _mm256_set1_pd(9.0);
    // Runs may start every 2^kFirstLevel indices: the lane's bookkeeping looks for one there
    // when |z| is below the shortest run's radius.
    std::size_t runCount = 0;
    const double* runRadii = ctx_.table ? ctx_.table->FirstSquaredRadii(runCount) : nullptr;
    constexpr int kFirstLevel = PreciseBlaTable::kFirstLevel;
    constexpr std::int64_t kRunAlignment = (std::int64_t{1} << kFirstLevel) - 1;
    alignas(32) double zNorms[kLanes];
    for (int i = 0; i < kLanes; ++i)
        Prepare(i);
    load();
    unsigned active = Active();
    unsigned lapping = Lapping();
    unsigned due = 0;  // lanes whose bookkeeping before the step is due
    int untilCancelCheck = 1024;
    while (active) {
        if (--untilCancelCheck == 0) {
            untilCancelCheck = 1024;
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
        }
        for (int g = 0; g < kGroups; ++g) {
            const V referenceNorm = Add(Mul(rx[g].hi, rx[g].hi), Mul(ry[g].hi, ry[g].hi));
            due |= unsigned(_mm256_movemask_pd(_mm256_cmp_pd(referenceNorm, anchorNorm, _CMP_LT_OQ))) << (g * kWidth);
        }
        due = (due | lapping) & active;
        if (due) {
            store();
            for (int i = 0; i < kLanes; ++i)
                if (due & (1u << i))
                    Prepare(i);
            load();
            active = Active();
            lapping = Lapping();
            due = 0;
            if (!active)
                break;
        }
        // z' = (2 Z + z) z + c.
        for (int g = 0; g < kGroups; ++g) {
            const VDD ax = Sum({Add(rx[g].hi, rx[g].hi), Add(rx[g].lo, rx[g].lo)}, zx[g]);
            const VDD ay = Sum({Add(ry[g].hi, ry[g].hi), Add(ry[g].lo, ry[g].lo)}, zy[g]);
            // The splitting of -a is that of a, negated.
            const VDD sax = Split(ax.hi), say = Split(ay.hi), szx = Split(zx[g].hi), szy = Split(zy[g].hi);
            const VDD nx = ProductsPlus(ax, sax, zx[g], szx, Negated(ay), Negated(say), zy[g], szy, cx[g]);
            zy[g] = ProductsPlus(ax, sax, zy[g], szy, ay, say, zx[g], szx, cy[g]);
            zx[g] = nx;
        }
        V zNorm[kGroups];
        for (int g = 0; g < kGroups; ++g) {
            zNorm[g] = Add(Mul(zx[g].hi, zx[g].hi), Mul(zy[g].hi, zy[g].hi));
            if (runRadii)
                _mm256_store_pd(zNorms + g * kWidth, zNorm[g]);
        }
        // Z at the next index, one point's values a row, turned into lanes.
        unsigned atEnd = 0;
        V rows[kLanes];
        for (int i = 0; i < kLanes; ++i) {
            if (task_[i]) {
                ++m_[i];
                if (++n_[i] >= maxIterations_)
                    due |= 1u << i;
                if (runRadii && ((m_[i] - 1) & kRunAlignment) == 0) {
                    const std::size_t j = static_cast<std::size_t>(m_[i] - 1) >> kFirstLevel;
                    if (j < runCount && zNorms[i] < runRadii[j])
                        due |= 1u << i;
                }
                if (m_[i] == length_)
                    atEnd |= 1u << i;
            }
            rows[i] = _mm256_loadu_pd(&orbit_[m_[i]].x.hi);
        }
        unsigned escaped = 0, rebased = 0;
        for (int g = 0; g < kGroups; ++g) {
            const V* r = rows + g * kWidth;
            const V t0 = _mm256_unpacklo_pd(r[0], r[1]);
            const V t1 = _mm256_unpackhi_pd(r[0], r[1]);
            const V t2 = _mm256_unpacklo_pd(r[2], r[3]);
            const V t3 = _mm256_unpackhi_pd(r[2], r[3]);
            rx[g] = {_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20)};
            ry[g] = {_mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)};
            // The tests need only the nearest doubles of Z + z.
            const V fx = Add(rx[g].hi, zx[g].hi);
            const V fy = Add(ry[g].hi, zy[g].hi);
            const V fullNorm = Add(Mul(fx, fx), Mul(fy, fy));
            escaped |= unsigned(_mm256_movemask_pd(_mm256_cmp_pd(fullNorm, nine, _CMP_NLT_UQ))) << (g * kWidth);
            rebased |= unsigned(_mm256_movemask_pd(_mm256_cmp_pd(fullNorm, zNorm[g], _CMP_LT_OQ))) << (g * kWidth);
        }
        escaped &= active;
        rebased = (rebased | atEnd) & active & ~escaped;
        if (escaped | rebased) {
            store();
            for (int i = 0; i < kLanes; ++i)
                if ((escaped | rebased) & (1u << i)) {
                    Settle(i, escaped & (1u << i));
                    due |= 1u << i;  // a new point, or a new reference index
                }
            load();
            active = Active();
        }
    }
    return true;
}

}  // namespace

bool IteratePreciselyInLanes(const PreciseContext& ctx, PreciseTask* tasks, std::size_t count)
{
    Lanes lanes(ctx, tasks, count);
    return lanes.Run(ctx.cancel);
}
