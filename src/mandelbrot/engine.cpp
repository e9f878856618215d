#include "mandelbrot/engine.h"

#include "mandelbrot/engine_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

std::int32_t ReferenceIterations(const MandelbrotView& view, int i, int j, int gridWidth, int gridHeight,
                                 std::int32_t maxIterations)
{
    const double cx = ((i - gridWidth / 2.0) / 100) * view.viewScale - view.offsetX;
    const double cy = ((j - gridHeight / 2.0) / 100) * view.viewScale - view.offsetY;
    double zx = 0;
    double zy = 0;
    std::int32_t iteration = 0;
    while (zx * zx + zy * zy < 9 && iteration < maxIterations) {
        const double zxOld = zx;
        const double zyOld = zy;
        zx = zxOld * zxOld - zyOld * zyOld + cx;
        zy = 2 * zxOld * zyOld + cy;
        ++iteration;
    }
    return iteration;
}

namespace engine_detail {

namespace {

// Multiplier bound for the shortcuts: 1 - 1e-3 keeps clear of the boundary, where the
// attraction is too weak for the argument to be safe and convergence would be slow anyway.
constexpr double kMultiplierBound = 0.999;

bool CheckedCpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

void CheckJob(const EngineJob& job)
{
    if (job.gridWidth < 0 || job.gridHeight < 0)
        throw std::invalid_argument("ComputeIterations: negative grid size");
    if (!job.counts)
        throw std::invalid_argument("ComputeIterations: null counts");
}

bool IsCancelled(const EngineJob& job) { return job.cancel && job.cancel->load(std::memory_order_relaxed); }

void RunReference(const EngineJob& job)
{
    const int rows = job.gridHeight + 1;
    for (int i = 0; i <= job.gridWidth; ++i) {
        if (IsCancelled(job))
            return;
        std::int32_t* column = job.counts + static_cast<std::size_t>(i) * rows;
        for (int j = 0; j < rows; ++j)
            column[j] = ReferenceIterations(job.view, i, j, job.gridWidth, job.gridHeight, job.maxIterations);
        if (job.columnDone)
            job.columnDone(i);
    }
}

// Columns handed out to kernel threads by an atomic counter.
class SharedFeed final : public ColumnFeed {
public:
    SharedFeed(const EngineJob& job, const double* cx, const double* cy, bool shortcuts)
        : job_(job), cx_(cx), cy_(cy), rows_(job.gridHeight + 1), columns_(job.gridWidth + 1), shortcuts_(shortcuts)
    {
    }

    int TakeColumn(std::int32_t* values, int* pending, int& pendingCount) override
    {
        if (Cancelled())
            return -1;
        const int column = next_.fetch_add(1, std::memory_order_relaxed);
        if (column >= columns_)
            return -1;
        const double x = cx_[column];
        // Bounding boxes of the cardioid and the bulb spare most points the exact tests.
        const bool cardioidColumn = shortcuts_ && x >= -0.76 && x <= 0.38;
        const bool bulbColumn = shortcuts_ && x >= -1.26 && x <= -0.74;
        long long cardioid = 0;
        long long bulb = 0;
        int count = 0;
        for (int j = 0; j < rows_; ++j) {
            const double y = cy_[j];
            if (cardioidColumn && std::fabs(y) <= 0.66 && InCardioidShortcut(x, y)) {
                values[j] = job_.maxIterations;
                ++cardioid;
            } else if (bulbColumn && std::fabs(y) <= 0.26 && InBulbShortcut(x, y)) {
                values[j] = job_.maxIterations;
                ++bulb;
            } else {
                pending[count++] = j;
            }
        }
        pendingCount = count;
        if (job_.stats) {
            if (cardioid)
                job_.stats->cardioid.fetch_add(cardioid, std::memory_order_relaxed);
            if (bulb)
                job_.stats->bulb.fetch_add(bulb, std::memory_order_relaxed);
        }
        return column;
    }

    void FinishColumn(int column, const std::int32_t* values) override
    {
        std::memcpy(job_.counts + static_cast<std::size_t>(column) * rows_, values, sizeof(std::int32_t) * rows_);
        if (job_.columnDone)
            job_.columnDone(column);
    }

    bool Cancelled() const override { return IsCancelled(job_); }

private:
    const EngineJob& job_;
    const double* cx_;
    const double* cy_;
    const int rows_;
    const int columns_;
    const bool shortcuts_;
    std::atomic<int> next_{0};
};

void RunVectorised(const EngineJob& job, bool shortcuts, VectorIsa isa)
{
    const int columns = job.gridWidth + 1;
    const int rows = job.gridHeight + 1;
    // The same formula as ReferenceIterations, once per column and once per row.
    std::vector<double> cx(columns);
    std::vector<double> cy(rows);
    for (int i = 0; i < columns; ++i)
        cx[i] = ((i - job.gridWidth / 2.0) / 100) * job.view.viewScale - job.view.offsetX;
    for (int j = 0; j < rows; ++j)
        cy[j] = ((j - job.gridHeight / 2.0) / 100) * job.view.viewScale - job.view.offsetY;

    shortcuts = shortcuts && job.maxIterations >= 1;
    const KernelTask task{cx.data(), cy.data(), rows, job.maxIterations, shortcuts};
    SharedFeed feed(job, cx.data(), cy.data(), shortcuts);
    const auto kernel = isa == VectorIsa::Avx2 ? RunKernelAvx2 : RunKernelSse2;

    std::atomic<long long> periodic{0};
    auto work = [&] {
        std::vector<std::int32_t> slotValues(static_cast<std::size_t>(kColumnSlots) * rows);
        std::vector<int> pending(rows);
        const long long settled = kernel(task, feed, slotValues.data(), pending.data());
        periodic.fetch_add(settled, std::memory_order_relaxed);
    };

    int threads = job.threads > 0 ? job.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, columns);
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    helpers.clear();  // joins

    if (job.stats)
        job.stats->periodic.fetch_add(periodic.load(), std::memory_order_relaxed);
}

}  // namespace

bool CpuHasAvx2()
{
    static const bool has = CheckedCpuHasAvx2();
    return has;
}

bool InCardioidShortcut(double cx, double cy)
{
    // The fixed point's multiplier is m = 1 - w with w = sqrt(1 - 4c), Re w >= 0, so
    // |m|^2 = 1 - 2 Re w + |u| with u = 1 - 4c, |w|^2 = |u| and Re w = sqrt((|u| + Re u) / 2).
    const double ux = 1 - 4 * cx;
    const double uy = -4 * cy;
    const double modU = std::sqrt(ux * ux + uy * uy);
    const double reW = std::sqrt((modU + ux) / 2);
    return 1 + modU - 2 * reW < kMultiplierBound * kMultiplierBound;
}

bool InBulbShortcut(double cx, double cy)
{
    // The 2-cycle's multiplier is 4(c + 1).
    const double x = cx + 1;
    constexpr double radius = kMultiplierBound / 4;
    return x * x + cy * cy < radius * radius;
}

void ComputeIterations(EngineKind kind, const EngineJob& job, VectorIsa isa)
{
    CheckJob(job);
    if (kind == EngineKind::Reference) {
        RunReference(job);
        return;
    }
    if (isa == VectorIsa::Auto)
        isa = CpuHasAvx2() ? VectorIsa::Avx2 : VectorIsa::Sse2;
    else if (isa == VectorIsa::Avx2 && !CpuHasAvx2())
        throw std::runtime_error("ComputeIterations: this CPU has no AVX2");
    RunVectorised(job, kind == EngineKind::Fast, isa);
}

}  // namespace engine_detail

void ComputeIterations(EngineKind kind, const EngineJob& job)
{
    engine_detail::ComputeIterations(kind, job, engine_detail::VectorIsa::Auto);
}
