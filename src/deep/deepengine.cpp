#include "deep/deepengine.h"

#include "deep/blatable.h"
#include "deep/insiderule.h"
#include "deep/preciseorbit.h"
#include "deep/referenceorbit.h"
#include "deep/roundingestimate.h"
#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Deltas below the double range need float-with-exponent arithmetic: point spacing below 2^-955.
bool NeedsFloatExp(const DeepView& view) { return view.viewScale.Exponent2() - 7 < -955; }

// A delta of the float-with-exponent phase moves to doubles above 2^-480 and back below 2^-500,
// where its square stays a normal double.
constexpr int kToDoubleExponent = -480;
constexpr double kToFloatExpMagnitude = 0x1p-500;

bool IsCancelledFlag(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }
bool IsCancelled(const DeepJob& job) { return IsCancelledFlag(job.cancel); }

int ThreadCount(const DeepJob& job)
{
    const int columns = job.gridWidth + 1;
    const int wanted = job.threads > 0 ? job.threads : AllowedCpuCount();
    return std::clamp(wanted, 1, columns);
}

// What a thread may leave pending across columns: nothing.
struct NothingPending {
    std::size_t Pending() const { return 0; }
    bool Finish() { return true; }
};

// A thread finishes its pending points once this many have gathered or this many of its
// columns wait for them, so that the columns' reports do not lag far behind.
constexpr std::size_t kPendingPoints = 64;
constexpr std::size_t kOpenColumns = 32;

// Runs columnWork(column, values, pending) for every column on the job's threads, then copies
// each finished column into counts and reports it. A column whose work left points in the
// thread's pending (made by makePending), which write their counts into its values, is copied
// and reported once pending.Finish() has done so.
template <class MakePending, class Work>
void ForEachColumnPooled(const DeepJob& job, MakePending&& makePending, Work&& columnWork)
{
    const int rows = job.gridHeight + 1;
    std::atomic<int> next{0};
    auto thread = [&] {
        std::vector<std::int32_t> values(rows);
        auto pending = makePending();
        // Columns waiting for pending points, with their values (which those points hold).
        std::vector<std::pair<int, std::vector<std::int32_t>>> open;
        const auto report = [&](int column, const std::vector<std::int32_t>& counts) {
            std::memcpy(job.counts + static_cast<std::size_t>(column) * rows, counts.data(), sizeof(std::int32_t) * rows);
            if (job.columnDone)
                job.columnDone(column);
        };
        const auto finish = [&] {
            if (!pending.Finish())
                return false;
            for (const auto& [column, counts] : open)
                report(column, counts);
            open.clear();
            return true;
        };
        for (;;) {
            if (IsCancelled(job))
                return;
            const int column = next.fetch_add(1, std::memory_order_relaxed);
            if (column > job.gridWidth) {
                finish();
                return;
            }
            const std::size_t before = pending.Pending();
            if (!columnWork(column, values.data(), pending))
                return;  // cancelled inside the column
            if (pending.Pending() > before) {
                open.emplace_back(column, std::move(values));  // the heap block, and the pointers into it, stay
                values.assign(rows, 0);
            } else {
                report(column, values);
            }
            if ((pending.Pending() >= kPendingPoints || open.size() >= kOpenColumns) && !finish())
                return;
        }
    };
    const int threads = ThreadCount(job);
    if (job.spread)
        job.spread(threads, thread);
    else
        SpreadOnNewThreads(threads, thread);
}

template <class Work>
void ForEachColumn(const DeepJob& job, Work&& columnWork)
{
    ForEachColumnPooled(job, [] { return NothingPending{}; },
                        [&](int column, std::int32_t* values, NothingPending&) { return columnWork(column, values); });
}

// (position - gridSize/2) / 100 * scale, in MPFR.
void GridDelta(BigFloat& out, int position, int gridSize, const BigFloat& scale)
{
    mpfr_set_d(out.get(), position - gridSize / 2.0, MPFR_RNDN);
    mpfr_div_ui(out.get(), out.get(), 100, MPFR_RNDN);
    mpfr_mul(out.get(), out.get(), scale.get(), MPFR_RNDN);
}

// ---- perturbation ------------------------------------------------------------------------

template <class TB>
struct Context {
    const ReferenceOrbit& orbit;
    const BlaTable<TB>& table;
    std::int32_t maxIterations;
    const std::atomic<bool>* cancel;
    TB referenceError;  // relative rounding of one MPFR step of the reference orbit
};

template <class T>
Cx<T> ReferenceAt(const ReferenceOrbit& orbit, std::int64_t m)
{
    if (m == orbit.length)
        return ConvertCx<T>(orbit.last);
    return ConvertCx<T>(orbit.z[m]);
}

enum class Leave { Never, WhenLarge, WhenSmall };


constexpr std::int32_t kSwitch = -1;
constexpr std::int32_t kCancelled = -2;
constexpr std::int32_t kRecheck = -3;

// A point whose doubles may be 2^-6 off in w is iterated again in double-double. On cspiral_30
// the counts that doubles get wrong have bounds from 2^-12 up, most of them above 2^-4; 2^-6
// sends 1.9 % of its points again and leaves 2 of its 1860 wrong counts.
constexpr double kRecheckError = 0x1p-6;

// Iterates one point's delta z (reference index m, iteration n) in type T. Returns its count,
// kSwitch when z leaves the range of T's phase, or kCancelled.
// In doubles, the estimate follows the rounding amassed; once it passes its limit the point
// returns kRecheck.
template <class T, class TB, Leave leave>
std::int32_t Iterate(const Context<TB>& ctx, Cx<TB> dc, Cx<T>& zState, std::int64_t& mState, std::int64_t& nState,
                     InsideRule<TB>& inside, RoundingEstimate& estimateState)
{
    // Locals, so that the compiler keeps them in registers across the orbit's loads.
    Cx<T> z = zState;
    std::int64_t m = mState;
    std::int64_t n = nState;
    RoundingEstimate estimate = estimateState;
    const auto leaveWith = [&](std::int32_t result) {
        zState = z;
        mState = m;
        nState = n;
        estimateState = estimate;
        return result;
    };
    const Cx<T> dcT = ConvertCx<T>(dc);
    const T nine = Convert<T>(9.0);
    const std::int64_t length = ctx.orbit.length;
    const std::int64_t maxIterations = ctx.maxIterations;
    const Cx<double>* orbit = ctx.orbit.z.data();
    // Z(length) as T: in doubles it may have underflowed, which only T = FloatExp keeps.
    const Cx<T> last = ConvertCx<T>(ctx.orbit.last);
    const auto referenceAt = [&](std::int64_t k) {
        if constexpr (std::is_same_v<T, double>)
            return orbit[k];
        else
            return k == length ? last : ConvertCx<T>(orbit[k]);
    };
    const std::int64_t runAlignment = (std::int64_t{1} << ctx.table.FirstLevel()) - 1;
    Cx<T> reference = referenceAt(m);
    constexpr bool kEstimate = std::is_same_v<T, double>;
    double normW = 0;  // |Z + z|^2 before the step
    if constexpr (kEstimate)
        normW = Norm(reference + z);
    int untilCancelCheck = 4096;
    while (n < maxIterations) {
        if (--untilCancelCheck == 0) {
            untilCancelCheck = 4096;
            if (ctx.cancel && ctx.cancel->load(std::memory_order_relaxed))
                return leaveWith(kCancelled);
        }
        const BlaStep<TB>* run = nullptr;
        int level = 0;
        if (((m - 1) & runAlignment) == 0 && m >= 1)
            run = ctx.table.Find(m, Norm(z), maxIterations - n, level);
        if (run) {
            if constexpr (std::is_same_v<T, TB>) {
                z = run->a * z + run->b * dc;
            } else {
                z = ConvertCx<T>(run->a) * z + ConvertCx<T>(run->b * dc);
            }
            if constexpr (kEstimate)
                estimate.Run(Norm(ConvertCx<double>(run->a)), Norm(z));
            m += std::int64_t{1} << level;
            n += std::int64_t{1} << level;
            if (inside.Lapping())
                inside.Skip(run->a);
        } else {
            if (Norm(reference) < Convert<T>(InsideRule<TB>::kAnchorNorm) &&
                inside.AtPass(ConvertCx<TB>(reference), ConvertCx<TB>(z), n, m))
                return leaveWith(static_cast<std::int32_t>(maxIterations));
            if (inside.Lapping())
                inside.Step(ConvertCx<TB>(reference), ConvertCx<TB>(z));
            z = (TwiceCx(reference) + z) * z + dcT;
            ++m;
            ++n;
            if constexpr (kEstimate)
                estimate.Step(normW, Norm(z));
        }
        reference = referenceAt(m);
        const Cx<T> full = reference + z;
        const T fullNorm = Norm(full);
        if (!(fullNorm < nine))
            return leaveWith(static_cast<std::int32_t>(n));
        if constexpr (kEstimate)
            normW = fullNorm;
        if (m == length || fullNorm < Norm(z)) {
            if constexpr (kEstimate)
                estimate.Rebase(fullNorm, Norm(reference));
            z = full;
            m = 0;
            reference = referenceAt(0);
        }
        if constexpr (leave == Leave::WhenLarge) {
            if (std::max(z.x.e, z.y.e) > kToDoubleExponent)
                return leaveWith(kSwitch);
        } else if constexpr (leave == Leave::WhenSmall) {
            if (std::abs(z.x) < kToFloatExpMagnitude && std::abs(z.y) < kToFloatExpMagnitude)
                return leaveWith(kSwitch);
        }
        // After the rebase, so that the iteration can go on from here.
        if constexpr (kEstimate)
            if (estimate.TooLarge())
                return leaveWith(kRecheck);
    }
    return leaveWith(static_cast<std::int32_t>(maxIterations));
}

// A point's count, and whether the inside rule settled it.
struct PointResult {
    std::int32_t count = 0;
    bool settled = false;
    bool rechecked = false;  // iterated again in double-double
};

// What the points iterated again need: the reference orbit in double-double, made by the
// first of them (most views need none), and the grid's c in double-double.
class PreciseInputs {
public:
    PreciseInputs(const DeepJob& job, const BigFloat& cx, const BigFloat& cy, std::int64_t length, long bits,
                  double maxDeltaC)
        : cx_(cx), cy_(cy), length_(length), bits_(bits), maxDeltaC_(maxDeltaC), cancel_(job.cancel)
    {
        BigFloat delta(bits);
        for (int i = 0; i <= job.gridWidth; ++i) {
            GridDelta(delta, i, job.gridWidth, job.view->viewScale);
            dcx_.push_back(ToDoubleDouble(delta.get()));
        }
        for (int j = 0; j <= job.gridHeight; ++j) {
            GridDelta(delta, j, job.gridHeight, job.view->viewScale);
            dcy_.push_back(ToDoubleDouble(delta.get()));
        }
    }

    Cx<DoubleDouble> Dc(int column, int row) const { return {dcx_[column], dcy_[row]}; }

    // Empty when cancelled or when it does not fit in memory (it is made only when needed,
    // after the render's memory check, and twice the size of the orbit in doubles).
    const std::vector<Cx<DoubleDouble>>& Reference()
    {
        std::call_once(made_, [&] {
            try {
                reference_ = PreciseReferenceOrbit(cx_, cy_, length_, bits_, cancel_);
                if (!reference_.empty())
                    table_.emplace(reference_, maxDeltaC_);
            } catch (const std::bad_alloc&) {
                reference_.clear();
                table_.reset();
            }
        });
        return reference_;
    }
    // After Reference.
    const PreciseBlaTable* Table() const { return table_ ? &*table_ : nullptr; }

private:
    const BigFloat& cx_;
    const BigFloat& cy_;
    std::int64_t length_;
    long bits_;
    double maxDeltaC_;
    const std::atomic<bool>* cancel_;
    std::vector<DoubleDouble> dcx_, dcy_;
    std::once_flag made_;
    std::vector<Cx<DoubleDouble>> reference_;
    std::optional<PreciseBlaTable> table_;
};

// A point's count in doubles, or kRecheck for a point to iterate again in double-double
// (PendingRechecks, with others).
[[gnu::noinline]] PointResult PointInDouble(const Context<double>& ctx, Cx<double> dc, PreciseInputs& precise,
                                            CycleHint<double>& hint)
{
    Cx<double> z;
    std::int64_t m = 0, n = 0;
    InsideRule<double> inside(dc, ctx.maxIterations, ctx.referenceError, &ctx.orbit);
    inside.UseHint(&hint);
    RoundingEstimate estimate(Norm(dc), kRecheckError);
    const std::int32_t count = Iterate<double, double, Leave::Never>(ctx, dc, z, m, n, inside, estimate);
    if (count != kRecheck)
        return {count, inside.SettledAt() >= 0, false};
    // From the start: what doubles amassed while the point followed its reference, a few
    // units of z's last place, is what its later steps multiply up.
    const std::vector<Cx<DoubleDouble>>& reference = precise.Reference();
    if (reference.empty()) {
        if (IsCancelledFlag(ctx.cancel))
            return {kCancelled, false, true};
        // No room for double-double: the count of doubles, as before the estimate.
        RoundingEstimate unbounded(0, HUGE_VAL);
        const std::int32_t rest = Iterate<double, double, Leave::Never>(ctx, dc, z, m, n, inside, unbounded);
        return {rest, inside.SettledAt() >= 0, false};
    }
    return {kRecheck, false, true};
}

// The points a thread's columns left for double-double (PointInDouble), iterated together
// from the start: what doubles amassed while a point followed its reference, a few units of
// z's last place, is what its later steps multiply up. Finish writes their counts where Add was
// told, and their settled flags into the job.
class PendingRechecks {
public:
    PendingRechecks(const Context<double>& ctx, PreciseInputs& precise, const DeepJob& job,
                    std::atomic<std::int64_t>& settled)
        : ctx_(ctx), precise_(precise), job_(job), settled_(settled)
    {
    }

    void Add(int column, int row, Cx<double> dc, std::int32_t* count)
    {
        rules_.emplace_back(dc, ctx_.maxIterations, ctx_.referenceError, &ctx_.orbit);
        tasks_.push_back({precise_.Dc(column, row), &rules_.back()});
        places_.push_back({count, static_cast<std::size_t>(column) * (job_.gridHeight + 1) + row});
    }
    std::size_t Pending() const { return tasks_.size(); }

    // False when cancelled.
    bool Finish()
    {
        if (tasks_.empty())
            return true;
        const PreciseContext preciseContext{precise_.Reference(), ctx_.maxIterations, ctx_.cancel, precise_.Table()};
        if (!IteratePreciselyAll(preciseContext, tasks_.data(), tasks_.size()))
            return false;
        std::int64_t settledHere = 0;
        for (std::size_t k = 0; k < tasks_.size(); ++k) {
            const bool settled = rules_[k].SettledAt() >= 0;
            *places_[k].count = tasks_[k].count;
            if (job_.settled)
                job_.settled[places_[k].settled] = settled ? 1 : 0;
            settledHere += settled;
        }
        settled_.fetch_add(settledHere, std::memory_order_relaxed);
        rules_.clear();
        tasks_.clear();
        places_.clear();
        return true;
    }

private:
    const Context<double>& ctx_;
    PreciseInputs& precise_;
    const DeepJob& job_;
    std::atomic<std::int64_t>& settled_;
    std::deque<InsideRule<double>> rules_;  // the tasks point into it
    std::vector<PreciseTask> tasks_;
    struct Place {
        std::int32_t* count;
        std::size_t settled;  // in the job's flags
    };
    std::vector<Place> places_;
};

[[gnu::noinline]] PointResult PointInFloatExp(const Context<FloatExp>& ctx, Cx<FloatExp> dc, CycleHint<FloatExp>& hint)
{
    Cx<FloatExp> z;
    std::int64_t m = 0, n = 0;
    InsideRule<FloatExp> inside(dc, ctx.maxIterations, ctx.referenceError, &ctx.orbit);
    inside.UseHint(&hint);
    // Not acted on here: doubles and floats with exponents have the same 53 bits, and a point
    // that needs more would need a double-double with an exponent of its own.
    RoundingEstimate estimate(0, HUGE_VAL);
    for (;;) {
        std::int32_t count = Iterate<FloatExp, FloatExp, Leave::WhenLarge>(ctx, dc, z, m, n, inside, estimate);
        if (count != kSwitch)
            return {count, inside.SettledAt() >= 0};
        Cx<double> zd = ConvertCx<double>(z);
        count = Iterate<double, FloatExp, Leave::WhenSmall>(ctx, dc, zd, m, n, inside, estimate);
        if (count != kSwitch)
            return {count, inside.SettledAt() >= 0};
        z = ConvertCx<FloatExp>(zd);
    }
}

// How many of a column's next points to settle at once on the cycle the last one was settled
// on: as many as the last block's laps suggest, or more after a block proven and fewer after one
// that was not; after a block of two is not, none until a few points more are settled alone.
class BlockSize {
public:
    explicit BlockSize(double spacing) : spacing_(spacing) {}

    int Next(const CycleHint<double>& hint, int left)
    {
        if (hint.period <= 0 || left < 2)
            return 0;
        if (rest_ > 0) {
            --rest_;
            return 0;
        }
        return std::min(size_, left);
    }
    void Tell(bool proven, double largest)
    {
        // A ball of radius b spans 2 b / spacing + 1 points.
        if (largest > 0 && spacing_ > 0) {
            size_ = static_cast<int>(std::clamp(2 * largest / spacing_ + 1, 1.0, double{kLargest}));
        } else if (proven) {
            size_ = std::min(size_ * 2, kLargest);
        } else {
            size_ /= 2;
        }
        if (size_ < 2) {
            size_ = 2;
            rest_ = proven ? 0 : kRest;
        }
    }

private:
    static constexpr int kLargest = 64;
    static constexpr int kRest = 8;
    double spacing_;
    int size_ = 8;
    int rest_ = 0;
};

struct Block {
    bool proven = false;
    double largest = 0;  // the ball radius its laps suggest for the next
};

// Settles the column's `size` points of imaginary parts dcy[0 .. size - 1] at once when every c
// between them has an attracting cycle, proven about the cycle of the point before them (the
// hint, moved along the column by its slope); the hint then holds the last one's estimate.
Block SettleBlock(const Context<double>& ctx, double dcx, const double* dcy, int size, CycleHint<double>& hint)
{
    const double low = dcy[0], high = dcy[size - 1];
    const Cx<double> middle{dcx, 0.5 * (low + high)};
    // Rounded up: the farthest of the block's c from the middle, with a few units to spare.
    const double ball = std::max(std::abs(high - middle.y), std::abs(middle.y - low)) * (1 + 0x1p-48);
    const Cx<double> slope = hint.hasBefore ? Cx<double>{hint.w.x - hint.before.x, hint.w.y - hint.before.y} : Cx<double>{};
    const double half = 0.5 * (size + 1);
    Cx<double> cycle{hint.w.x + half * slope.x, hint.w.y + half * slope.y};
    const double spread = 2 * Magnitude(slope) * half;
    const InsideRule<double> rule(middle, ctx.maxIterations, ctx.referenceError, &ctx.orbit, ball);
    // The neighbour's disc was proven for one c: a ball takes a larger one.
    const auto proof = rule.ProveBall(hint.m, hint.period, cycle, 2 * hint.radius, spread);
    if (!proof.proven)
        return {false, proof.largest};
    const double rest = size - half;
    const Cx<double> end{cycle.x + rest * slope.x, cycle.y + rest * slope.y};
    hint.before = {end.x - slope.x, end.y - slope.y};
    hint.w = end;
    return {true, proof.largest};
}

template <class TB>
TB ToDelta(const BigFloat& value)
{
    if constexpr (std::is_same_v<TB, double>)
        return value.ToDouble();
    else
        return ToFloatExp(value.get());
}

template <class TB>
void RunPerturbationIn(const DeepJob& job, const ReferenceOrbit& orbit, const BigFloat& cx, const BigFloat& cy,
                       long bits, DeepStats& stats)
{
    const DeepView& view = *job.view;
    std::vector<TB> dcx(job.gridWidth + 1), dcy(job.gridHeight + 1);
    BigFloat delta(bits);
    for (int i = 0; i <= job.gridWidth; ++i) {
        GridDelta(delta, i, job.gridWidth, view.viewScale);
        dcx[i] = ToDelta<TB>(delta);
    }
    for (int j = 0; j <= job.gridHeight; ++j) {
        GridDelta(delta, j, job.gridHeight, view.viewScale);
        dcy[j] = ToDelta<TB>(delta);
    }
    // The largest |c| of the grid bounds how far c moves z in a run.
    BigFloat corner(bits), other(bits);
    GridDelta(corner, 0, job.gridWidth, view.viewScale);
    GridDelta(other, 0, job.gridHeight, view.viewScale);
    mpfr_hypot(corner.get(), corner.get(), other.get(), MPFR_RNDU);
    const TB maxDeltaC = ToDelta<TB>(corner);

    const auto tableStart = std::chrono::steady_clock::now();
    const BlaTable<TB> table(orbit, maxDeltaC);
    stats.tableMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tableStart).count();

    // A few units in the last of the reference's bits: 2^(3 - bits), below the range of doubles
    // past some 1070 bits, where the rule's own absolute term takes over.
    const TB referenceError = Convert<TB>(FloatExp(1.0, 3 - bits));
    const Context<TB> ctx{orbit, table, job.maxIterations, job.cancel, referenceError};
    const int rows = job.gridHeight + 1;
    std::optional<PreciseInputs> precise;
    if constexpr (std::is_same_v<TB, double>)
        precise.emplace(job, cx, cy, orbit.length, bits, maxDeltaC);
    std::atomic<std::int64_t> settled{0}, rechecked{0};
    const auto makePending = [&] {
        if constexpr (std::is_same_v<TB, double>)
            return PendingRechecks(ctx, *precise, job, settled);
        else
            return NothingPending{};
    };
    ForEachColumnPooled(job, makePending, [&](int column, std::int32_t* values, auto& pending) {
        std::int64_t settledHere = 0, recheckedHere = 0;
        CycleHint<TB> hint;  // the last cycle settled on in the column
        BlockSize block(rows > 1 ? Convert<double>(AbsOf(dcy[1] - dcy[0])) : 0);
        for (int j = 0; j < rows; ++j) {
            if constexpr (std::is_same_v<TB, double>) {
                const int size = block.Next(hint, rows - j);
                if (size > 0) {
                    const Block settled = SettleBlock(ctx, dcx[column], &dcy[j], size, hint);
                    block.Tell(settled.proven, settled.largest);
                    if (settled.proven) {
                        std::fill(values + j, values + j + size, static_cast<std::int32_t>(job.maxIterations));
                        if (job.settled)
                            std::fill_n(job.settled + static_cast<std::size_t>(column) * rows + j, size, std::uint8_t{1});
                        settledHere += size;
                        j += size - 1;
                        continue;
                    }
                }
            }
            const Cx<TB> dc{dcx[column], dcy[j]};
            PointResult point;
            if constexpr (std::is_same_v<TB, double>)
                point = PointInDouble(ctx, dc, *precise, hint);
            else
                point = PointInFloatExp(ctx, dc, hint);
            if (point.count == kCancelled)
                return false;
            recheckedHere += point.rechecked;
            if (!point.settled) {
                hint = CycleHint<TB>{};
                hint.quiet = true;
            }
            if constexpr (std::is_same_v<TB, double>)
                if (point.count == kRecheck) {
                    pending.Add(column, j, dc, &values[j]);
                    continue;
                }
            values[j] = point.count;
            settledHere += point.settled;
            if (job.settled)
                job.settled[static_cast<std::size_t>(column) * rows + j] = point.settled ? 1 : 0;
        }
        settled.fetch_add(settledHere, std::memory_order_relaxed);
        rechecked.fetch_add(recheckedHere, std::memory_order_relaxed);
        return true;
    });
    stats.settled = settled.load();
    stats.rechecked = rechecked.load();
}

std::uint64_t AvailableBytes()
{
    std::uint64_t available = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit)
        if (key == "MemAvailable:") {
            available = kib * 1024;
            break;
        }
    if (available == 0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0)
            available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        available = std::min<std::uint64_t>(available, limit.rlim_cur / 2);
    return available;
}

void RunPerturbation(const DeepJob& job)
{
    DeepStats local;
    DeepStats& stats = job.stats ? *job.stats : local;
    const DeepView& view = *job.view;
    const long bits = DeepViewBits(view);
    const bool floatExp = NeedsFloatExp(view);
    stats.bits = bits;
    stats.floatExp = floatExp;

    const std::string refusal = DeepRenderRefusal(view, job.maxIterations);
    if (!refusal.empty())
        throw DeepRenderRefused(refusal);

    BigFloat cx(bits), cy(bits);
    mpfr_neg(cx.get(), view.offsetX.get(), MPFR_RNDN);
    mpfr_neg(cy.get(), view.offsetY.get(), MPFR_RNDN);
    const auto start = std::chrono::steady_clock::now();
    ReferenceOrbit orbit;
    try {
        orbit = ComputeReferenceOrbit(cx, cy, job.maxIterations, bits, floatExp, job.cancel);
    } catch (const std::bad_alloc&) {
        throw DeepRenderRefused("Not enough memory for the reference orbit of this view.");
    }
    stats.referenceMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    stats.referenceLength = orbit.length;
    if (IsCancelled(job))
        return;
    try {
        if (floatExp)
            RunPerturbationIn<FloatExp>(job, orbit, cx, cy, bits, stats);
        else
            RunPerturbationIn<double>(job, orbit, cx, cy, bits, stats);
    } catch (const std::bad_alloc&) {
        throw DeepRenderRefused("Not enough memory for the approximation tables of this view.");
    }
}

// ---- the plain loop in MPFR --------------------------------------------------------------

void RunMpfr(const DeepJob& job)
{
    const DeepView& view = *job.view;
    const long bits = job.mpfrBits > 0 ? BigFloat::ClampBits(job.mpfrBits) : DeepViewBits(view);
    if (job.stats)
        job.stats->bits = bits;
    // c of every column and row, as the grid formula gives it at this precision.
    const auto coordinates = [&](int gridSize, const BigFloat& offset) {
        std::vector<BigFloat> values;
        values.reserve(gridSize + 1);
        for (int k = 0; k <= gridSize; ++k) {
            BigFloat c(bits);
            GridDelta(c, k, gridSize, view.viewScale);
            mpfr_sub(c.get(), c.get(), offset.get(), MPFR_RNDN);
            values.push_back(std::move(c));
        }
        return values;
    };
    const std::vector<BigFloat> cx = coordinates(job.gridWidth, view.offsetX);
    const std::vector<BigFloat> cy = coordinates(job.gridHeight, view.offsetY);
    const int rows = job.gridHeight + 1;

    ForEachColumn(job, [&](int column, std::int32_t* values) {
        BigFloat x(bits), y(bits), x2(bits), y2(bits), norm(bits);
        for (int j = 0; j < rows; ++j) {
            mpfr_set_zero(x.get(), 1);
            mpfr_set_zero(y.get(), 1);
            std::int32_t iteration = 0;
            for (;;) {
                mpfr_sqr(x2.get(), x.get(), MPFR_RNDN);
                mpfr_sqr(y2.get(), y.get(), MPFR_RNDN);
                mpfr_add(norm.get(), x2.get(), y2.get(), MPFR_RNDN);
                if (!(mpfr_cmp_ui(norm.get(), 9) < 0) || iteration >= job.maxIterations)
                    break;
                mpfr_mul(y.get(), x.get(), y.get(), MPFR_RNDN);
                mpfr_mul_2ui(y.get(), y.get(), 1, MPFR_RNDN);
                mpfr_add(y.get(), y.get(), cy[j].get(), MPFR_RNDN);
                mpfr_sub(x.get(), x2.get(), y2.get(), MPFR_RNDN);
                mpfr_add(x.get(), x.get(), cx[column].get(), MPFR_RNDN);
                ++iteration;
                if ((iteration & 1023) == 0 && IsCancelled(job))
                    return false;
            }
            values[j] = iteration;
        }
        return true;
    });
}

}  // namespace

std::uint64_t DeepRenderBytes(const DeepView& view, std::int32_t maxIterations)
{
    const std::int64_t length = std::max<std::int32_t>(maxIterations, 0);
    const std::uint64_t orbit = (static_cast<std::uint64_t>(length) + 1) * sizeof(Cx<double>);
    const std::uint64_t table = NeedsFloatExp(view) ? BlaTable<FloatExp>::BytesFor(length) : BlaTable<double>::BytesFor(length);
    return orbit + table;
}

DeepMemory DeepMemoryFor(const DeepView& view, std::int32_t maxIterations)
{
    return {DeepRenderBytes(view, maxIterations), AvailableBytes()};
}

std::string DeepRenderRefusal(const DeepView& view, std::int32_t maxIterations)
{
    const DeepMemory memory = DeepMemoryFor(view, maxIterations);
    if (memory.Fits())
        return {};
    const std::uint64_t needed = memory.needed;
    const std::uint64_t available = memory.available;
    char text[200];
    std::snprintf(text, sizeof text,
                  "The reference orbit of this view at this count needs %llu MB, and only %llu MB of memory are free.",
                  static_cast<unsigned long long>(needed >> 20), static_cast<unsigned long long>(available >> 20));
    return text;
}

void ComputeDeepIterations(DeepEngineKind kind, const DeepJob& job)
{
    if (!job.view)
        throw std::invalid_argument("ComputeDeepIterations: no view");
    if (job.gridWidth < 0 || job.gridHeight < 0)
        throw std::invalid_argument("ComputeDeepIterations: negative grid size");
    if (!job.counts)
        throw std::invalid_argument("ComputeDeepIterations: null counts");
    if (job.maxIterations <= 0) {
        // The plain loop takes no step: every count is 0.
        const int rows = job.gridHeight + 1;
        for (int column = 0; column <= job.gridWidth; ++column) {
            if (IsCancelled(job))
                return;
            std::fill_n(job.counts + static_cast<std::size_t>(column) * rows, rows, 0);
            if (job.columnDone)
                job.columnDone(column);
        }
        return;
    }
    if (kind == DeepEngineKind::Mpfr)
        RunMpfr(job);
    else
        RunPerturbation(job);
}
