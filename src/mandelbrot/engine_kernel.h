#pragma once

// The vectorised lane loop, generic over a vector type Ops (see engine_avx2.cpp). Included
// only by the per-instruction-set sources. Everything here has internal linkage, and the loop
// uses no library templates, so code built with -mavx2 is never shared with baseline code.
//
// Each thread keeps K vectors of lanes in flight; every lane iterates its own point, and a
// lane whose point is finished takes the next pending point at the end of a block of
// kBlock steps. Lanes perform exactly the reference operations in the same order, so counts
// are bit-identical:
//   xx = zx*zx; yy = zy*zy; live = (xx + yy < 9) && (it < max); it += live;
//   zx = (xx - yy) + cx; zy = (zx + zx) * zy + cy
// zx + zx equals 2*zx exactly. A lane keeps stepping after its test fails; that cannot bring
// its count back to life: the limit test stays false since it no longer grows, and once
// |z| >= 3 the orbit only grows (|z|^2 - |c| > |z| for |c| <= 5, and |c| > 5 escapes at once
// with |z| >= |c| afterwards) up to inf or NaN, which fail the escape test.

#include "mandelbrot/engine_internal.h"

#include <cstdint>

namespace engine_detail {
namespace {

template <class Ops, int K, int kBlock, int kPrefilterSteps>
class LaneLoop {
public:
    using V = typename Ops::V;
    static constexpr int kLanes = Ops::kLanes;
    static constexpr int kCount = K * kLanes;
    static constexpr unsigned kAllLanes = (1u << kLanes) - 1;
    static_assert(kCount <= kMaxLanes && kCount <= 32);

    LaneLoop(const KernelTask& task, ColumnFeed& feed, std::int32_t* slotValues, int* pending)
        : task_(task), feed_(feed), slotValues_(slotValues), pending_(pending)
    {
        for (int s = 0; s < kColumnSlots; ++s)
            freeSlots_[s] = s;
        freeCount_ = kColumnSlots;
    }

    long long Run()
    {
        if (task_.periodicity)
            return Loop<true>();
        return Loop<false>();
    }

private:
    template <bool kPeriodicity>
    long long Loop()
    {
        for (int k = 0; k < K; ++k)
            idle_[k] = 0;
        for (int l = 0; l < kCount; ++l)
            Assign(l);
        if (AllIdle())
            return periodic_;

        V zx[K], zy[K], cx[K], cy[K], it[K];
        Load(zx, zy, cx, cy, it);
        const V nine = Ops::Set1(9.0);
        const V one = Ops::Set1(1.0);
        const V limit = Limit();

        for (unsigned block = 1;; ++block) {
            for (int b = 0; b < kBlock; ++b) {
#pragma GCC unroll 16
                for (int k = 0; k < K; ++k)
                    Step(zx[k], zy[k], it[k], cx[k], cy[k], nine, one, limit);
            }

            // A lane is finished when the next step's test would fail; its count is final then.
            unsigned finished[K], periodic[K];
            unsigned any = 0;
#pragma GCC unroll 16
            for (int k = 0; k < K; ++k) {
                const V xx = Ops::Mul(zx[k], zx[k]);
                const V yy = Ops::Mul(zy[k], zy[k]);
                const V live = Ops::And(Ops::Lt(Ops::Add(xx, yy), nine), Ops::Lt(it[k], limit));
                periodic[k] = 0;
                if constexpr (kPeriodicity) {
                    // Brent: compare with z saved at the last power-of-two multiple of kBlock
                    // steps. An orbit that is back at an earlier value bit for bit repeats
                    // forever, and every value on the cycle passed the escape test.
                    double* sx = savedX_ + k * kLanes;
                    double* sy = savedY_ + k * kLanes;
                    double* at = saveAt_ + k * kLanes;
                    const V savedX = Ops::Load(sx);
                    const V savedY = Ops::Load(sy);
                    const V saveAt = Ops::Load(at);
                    const V same = Ops::And(Ops::And(Ops::SameBits(zx[k], savedX), Ops::SameBits(zy[k], savedY)), live);
                    periodic[k] = static_cast<unsigned>(Ops::Mask(same)) & ~idle_[k];
                    const V save = Ops::And(Ops::Le(saveAt, it[k]), live);
                    Ops::Store(sx, Ops::Blend(save, zx[k], savedX));
                    Ops::Store(sy, Ops::Blend(save, zy[k], savedY));
                    Ops::Store(at, Ops::Blend(save, Ops::Add(saveAt, saveAt), saveAt));
                }
                finished[k] = (~static_cast<unsigned>(Ops::Mask(live)) & kAllLanes & ~idle_[k]) | periodic[k];
                any |= finished[k];
            }

            if (any) {
                Store(zx, zy, cx, cy, it);
                for (int k = 0; k < K; ++k) {
                    for (unsigned bits = finished[k]; bits; bits &= bits - 1) {
                        const int l = k * kLanes + __builtin_ctz(bits);
                        if (periodic[k] & (1u << (l - k * kLanes))) {
                            ++periodic_;
                            Complete(l, task_.maxIterations);
                        } else {
                            Complete(l, static_cast<std::int32_t>(it_[l]));
                        }
                        Assign(l);
                    }
                }
                if (AllIdle())
                    return periodic_;
                Load(zx, zy, cx, cy, it);
            }
            if (block % 64 == 0 && feed_.Cancelled())
                return periodic_;
        }
    }

    V Limit() const { return Ops::Set1(static_cast<double>(task_.maxIterations)); }

    // One reference step on every lane: counts the lanes that pass the test, then updates z.
    static void Step(V& zx, V& zy, V& it, V cx, V cy, V nine, V one, V limit)
    {
        const V xx = Ops::Mul(zx, zx);
        const V yy = Ops::Mul(zy, zy);
        const V live = Ops::And(Ops::Lt(Ops::Add(xx, yy), nine), Ops::Lt(it, limit));
        it = Ops::Add(it, Ops::And(live, one));
        const V twoX = Ops::Add(zx, zx);
        zx = Ops::Add(Ops::Sub(xx, yy), cx);
        zy = Ops::Add(Ops::Mul(twoX, zy), cy);
    }

    // Mask of the lanes whose next step would pass the test.
    static V Live(V zx, V zy, V it, V nine, V limit)
    {
        const V xx = Ops::Mul(zx, zx);
        const V yy = Ops::Mul(zy, zy);
        return Ops::And(Ops::Lt(Ops::Add(xx, yy), nine), Ops::Lt(it, limit));
    }

    // Most points escape within a few steps, too soon to pay for a lane of their own: runs the
    // column's pending points kPrefilterSteps steps, K vectors at a time, and keeps in pending
    // only those still going. Their lanes start them afresh. Returns how many are left.
    int Prefilter(int column, std::int32_t* values, int count)
    {
        constexpr int kGroup = K * kLanes;
        const V nine = Ops::Set1(9.0);
        const V one = Ops::Set1(1.0);
        const V limit = Limit();
        const V cx = Ops::Set1(task_.cx[column]);
        int left = 0;
        for (int first = 0; first < count; first += kGroup) {
            // A short last group repeats its last point in the spare lanes.
            int rows[kGroup];
            alignas(64) double ys[kGroup];
            for (int l = 0; l < kGroup; ++l) {
                rows[l] = pending_[first + l < count ? first + l : count - 1];
                ys[l] = task_.cy[rows[l]];
            }
            V zx[K], zy[K], it[K], cy[K];
            for (int k = 0; k < K; ++k) {
                zx[k] = zy[k] = it[k] = Ops::Set1(0.0);
                cy[k] = Ops::Load(ys + k * kLanes);
            }
            unsigned live = 0;
            for (int half = 0; half < 2; ++half) {
                for (int s = 0; s < kPrefilterSteps / 2; ++s) {
#pragma GCC unroll 16
                    for (int k = 0; k < K; ++k)
                        Step(zx[k], zy[k], it[k], cx, cy[k], nine, one, limit);
                }
                live = 0;
#pragma GCC unroll 16
                for (int k = 0; k < K; ++k)
                    live |= static_cast<unsigned>(Ops::Mask(Live(zx[k], zy[k], it[k], nine, limit))) << (k * kLanes);
                if (!live)
                    break;
            }
            alignas(64) double its[kGroup];
            for (int k = 0; k < K; ++k)
                Ops::Store(its + k * kLanes, it[k]);
            const int lanes = count - first < kGroup ? count - first : kGroup;
            for (int l = 0; l < lanes; ++l) {
                values[rows[l]] = static_cast<std::int32_t>(its[l]);
                pending_[left] = rows[l];
                left += (live >> l) & 1;
            }
        }
        return left;
    }

    void Load(V* zx, V* zy, V* cx, V* cy, V* it) const
    {
        for (int k = 0; k < K; ++k) {
            zx[k] = Ops::Load(zx_ + k * kLanes);
            zy[k] = Ops::Load(zy_ + k * kLanes);
            cx[k] = Ops::Load(cx_ + k * kLanes);
            cy[k] = Ops::Load(cy_ + k * kLanes);
            it[k] = Ops::Load(it_ + k * kLanes);
        }
    }

    void Store(const V* zx, const V* zy, const V* cx, const V* cy, const V* it)
    {
        for (int k = 0; k < K; ++k) {
            Ops::Store(zx_ + k * kLanes, zx[k]);
            Ops::Store(zy_ + k * kLanes, zy[k]);
            Ops::Store(cx_ + k * kLanes, cx[k]);
            Ops::Store(cy_ + k * kLanes, cy[k]);
            Ops::Store(it_ + k * kLanes, it[k]);
        }
    }

    bool AllIdle() const
    {
        for (int k = 0; k < K; ++k)
            if (idle_[k] != kAllLanes)
                return false;
        return true;
    }

    std::int32_t* SlotValues(int slot) const { return slotValues_ + static_cast<long long>(slot) * task_.rows; }

    void ReleaseSlot(int slot) { freeSlots_[freeCount_++] = slot; }

    // Records the count of lane l's point and hands its column back once it is complete.
    void Complete(int l, std::int32_t count)
    {
        const int slot = laneSlot_[l];
        SlotValues(slot)[laneRow_[l]] = count;
        if (--slotRemaining_[slot] == 0) {
            feed_.FinishColumn(slotColumn_[slot], SlotValues(slot));
            ReleaseSlot(slot);
        }
    }

    // Gives lane l the next pending point, taking a new column when the current one is handed out.
    void Assign(int l)
    {
        while (feedNext_ == feedCount_) {
            if (exhausted_) {
                idle_[l / kLanes] |= 1u << (l % kLanes);
                zx_[l] = zy_[l] = cx_[l] = cy_[l] = it_[l] = 0;
                return;
            }
            const int slot = freeSlots_[--freeCount_];
            int count = 0;
            const int column = feed_.TakeColumn(SlotValues(slot), pending_, count);
            if (column >= 0)
                count = Prefilter(column, SlotValues(slot), count);
            if (column < 0) {
                exhausted_ = true;
                ReleaseSlot(slot);
            } else if (count == 0) {
                feed_.FinishColumn(column, SlotValues(slot));
                ReleaseSlot(slot);
            } else {
                feedSlot_ = slot;
                slotColumn_[slot] = column;
                slotRemaining_[slot] = count;
                feedNext_ = 0;
                feedCount_ = count;
            }
        }
        const int row = pending_[feedNext_++];
        laneSlot_[l] = feedSlot_;
        laneRow_[l] = row;
        cx_[l] = task_.cx[slotColumn_[feedSlot_]];
        cy_[l] = task_.cy[row];
        zx_[l] = zy_[l] = it_[l] = 0;
        savedX_[l] = savedY_[l] = __builtin_nan("");  // no z while alive is NaN
        saveAt_[l] = kBlock;
    }

    const KernelTask& task_;
    ColumnFeed& feed_;
    std::int32_t* const slotValues_;
    int* const pending_;

    alignas(64) double zx_[kCount];
    alignas(64) double zy_[kCount];
    alignas(64) double cx_[kCount];
    alignas(64) double cy_[kCount];
    alignas(64) double it_[kCount];
    alignas(64) double savedX_[kCount];
    alignas(64) double savedY_[kCount];
    alignas(64) double saveAt_[kCount];
    unsigned idle_[K] = {};
    int laneSlot_[kCount] = {};
    int laneRow_[kCount] = {};

    int slotColumn_[kColumnSlots] = {};
    int slotRemaining_[kColumnSlots] = {};
    int freeSlots_[kColumnSlots] = {};
    int freeCount_ = 0;

    int feedSlot_ = -1;
    int feedNext_ = 0;
    int feedCount_ = 0;
    bool exhausted_ = false;
    long long periodic_ = 0;
};

}  // namespace
}  // namespace engine_detail
