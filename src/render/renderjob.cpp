#include "render/renderjob.h"

#include "colouring/pointcolour.h"
#include "colouring/smooth.h"
#include "engine/gridpoint.h"
#include "deep/deepengine.h"
#include "drawing/colour.h"
#include "drawing/columnrows.h"
#include "render/workerpool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace {
std::size_t CellsOf(const RenderTask& task)
{
    if (task.gridWidth < 0 || task.gridHeight < 0)
        throw std::invalid_argument("a render needs a grid of at least one point");
    const std::size_t needed = static_cast<std::size_t>(std::max(task.maxIterations, 1));
    if (!task.palette || task.palette->size() < needed)
        throw std::invalid_argument("the palette is shorter than the iteration limit");
    return (static_cast<std::size_t>(task.gridWidth) + 1) * (static_cast<std::size_t>(task.gridHeight) + 1);
}

// The palette, once the task is known to be one a job can render.
const std::uint32_t* CheckedPalette(const RenderTask& task)
{
    CellsOf(task);
    return task.palette->data();
}

const Colouring& ColouringOf(const RenderTask& task)
{
    static const Colouring kDesigned;
    return task.colouring ? *task.colouring : kDesigned;
}

// The table of counts in bands no longer than a quarter of the points, so that making it never
// costs more than colouring them, nor ever more than 4 MB.
std::size_t BandTableLimit(std::size_t cells)
{
    return std::min<std::size_t>(cells / 4 + 1, std::size_t{1} << 20);
}
}

// Columns a block whose rows one thread writes as soon as they are coloured: a cache line of
// each row, from colours still in that thread's cache.
constexpr int kAheadBlock = 16;

struct RenderJob::Ahead {
    int blocks = 0;
    // Columns coloured in each block, and blocks written into the canvas's rows.
    std::unique_ptr<std::atomic<int>[]> blockColumns;
    std::atomic<int> blocksMade{0};
};

RenderJob::RenderJob(RenderTask task, std::uint32_t* pixels, std::ptrdiff_t stride)
    : task_(std::move(task)),
      columns_(task_.gridWidth + 1),
      rows_(task_.gridHeight + 1),
      smooth_(task_.colouring && task_.colouring->mode == ColourMode::Smooth),
      colourer_(ColouringOf(task_), task_.maxIterations, CheckedPalette(task_)),
      counts_(nullptr),
      pixels_(pixels),
      stride_(stride),
      ready_(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(columns_)))
{
    const std::size_t cells = CellsOf(task_);
    if (task_.layout == RenderLayout::Tiles && !pixels_)
        throw std::invalid_argument("a tiled render needs the picture's pixels");
    if (task_.layout == RenderLayout::Columns) {
        if (task_.colouring) {
            kept_ = std::make_shared<KeptCounts>(task_.view, task_.gridWidth, task_.gridHeight, task_.maxIterations);
            if (smooth_)
                kept_->PrepareFractions();
            counts_ = kept_->Column(0);
        }
        colours_ = std::make_unique_for_overwrite<std::uint32_t[]>(cells);
    }
    if (!counts_) {
        ownCounts_ = std::make_unique_for_overwrite<std::int32_t[]>(cells);
        counts_ = ownCounts_.get();
    }
}

RenderJob::~RenderJob() = default;

void RenderJob::Colour(int x0, int x1, int y0, int y1)
{
    // Locals, so that the stores into the picture cannot be taken to change them.
    const std::ptrdiff_t rows = rows_;
    const BandColours* bands = bands_ ? &*bands_ : nullptr;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* line = pixels_ + y * stride_;
        const std::int32_t* counts = counts_ + x0 * rows + y;
        if (bands) {
            const BandColours::Lookup table(*bands);
            for (int x = x0; x < x1; ++x, counts += rows)
                line[x] = table(*counts);
            continue;
        }
        const double cy = GridPointY(task_.view, y, task_.gridHeight);
        for (int x = x0; x < x1; ++x, counts += rows) {
            const float fraction =
                SmoothFraction(GridPointX(task_.view, x, task_.gridWidth), cy, *counts, task_.maxIterations);
            line[x] = ToArgb(colourer_(*counts, fraction));
        }
    }
}

void RenderJob::ColourColumn(int i)
{
    const std::int32_t* counts = counts_ + static_cast<std::size_t>(i) * rows_;
    std::uint32_t* colours = colours_.get() + static_cast<std::size_t>(i) * rows_;
    if (bands_) {
        bands_->Colour(counts, rows_, colours);
        return;
    }
    kept_->ComputeFractions(i);
    const float* fractions = kept_->Fractions(i);
    for (int j = 0; j < rows_; ++j)
        colours[j] = ToArgb(colourer_(counts[j], fractions[j]));
}

void RenderJob::ColumnDone(int column)
{
    if (task_.layout == RenderLayout::Columns) {
        ColourColumn(column);
        ready_[column].store(true, std::memory_order_release);
        if (ahead_)
            AheadColumn(column);
    }
    columnsDone_.fetch_add(1, std::memory_order_relaxed);
    if (columnListener_)
        columnListener_();
}

void RenderJob::Run(WorkerPool& pool, int threads)
{
    if (!smooth_)
        bands_.emplace(colourer_, task_.maxIterations, BandTableLimit(static_cast<std::size_t>(columns_) * rows_));
    EngineJob job;
    job.view = task_.view;
    job.gridWidth = task_.gridWidth;
    job.gridHeight = task_.gridHeight;
    job.maxIterations = task_.maxIterations;
    job.counts = counts_;
    job.threads = threads;
    job.cancel = &cancel_;
    job.spread = [&pool](int count, const std::function<void()>& work) { pool.Spread(count, work); };
    job.columnDone = [this](int column) { ColumnDone(column); };
    if (task_.layout == RenderLayout::Columns && task_.finished && !Cancelled())
        PrepareAhead();
    const auto start = std::chrono::steady_clock::now();
    if (task_.formula.kind == FormulaKind::Mandelbrot && task_.deepView) {
        DeepJob deep;
        deep.view = task_.deepView.get();
        CopyGridAndWork(job, deep);
        ComputeDeepIterations(DeepEngineKind::Perturbation, deep);
    } else if (task_.formula.kind == FormulaKind::Mandelbrot) {
        ComputeIterations(task_.engine, job);
    } else {
        FormulaJob formulaJob;
        formulaJob.formula = task_.formula;
        formulaJob.view = job.view;
        CopyGridAndWork(job, formulaJob);
        ComputeFormula(task_.engine == EngineKind::Reference ? FormulaEngine::Reference : FormulaEngine::Vector, formulaJob);
    }
    engineMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (task_.layout == RenderLayout::Tiles && !Cancelled())
        ColourTiles(pool, threads);
    if (ahead_ && !Cancelled() && task_.finished->wanted.load()) {
        // Every block's rows written as its columns came in, unless an engine left a column unreported.
        if (ahead_->blocksMade.load(std::memory_order_acquire) == ahead_->blocks)
            AverageFinished(pool, threads);
        else
            MakeFinished(pool, threads);
    }
}

void RenderJob::MakeFinished(WorkerPool& pool, int threads)
{
    FinishedPicture& finished = *task_.finished;
    // The rows in bands of whole cache lines' columns, shared out (those below the grid are
    // filled already).
    constexpr int kBandColumns = 32;
    const int bands = (columns_ + kBandColumns - 1) / kBandColumns;
    std::atomic<int> next{0};
    pool.Spread(threads, [&] {
        for (int band = next++; band < bands; band = next++) {
            const int first = band * kBandColumns;
            ColumnsToRows(ColumnColours(first), first, std::min(first + kBandColumns, columns_), rows_, finished.canvas);
        }
    });
    AverageFinished(pool, threads);
}

void RenderJob::AverageFinished(WorkerPool& pool, int threads)
{
    FinishedPicture& finished = *task_.finished;
    if (!finished.averager) {
        finished.averager = std::make_shared<AreaAverager>();
        finished.averager->KeepRows(false);
    }
    AreaAverager& averager = *finished.averager;
    averager.SetSpread([&pool](int count, const std::function<void()>& work) { pool.Spread(count, work); }, threads);
    averager.Resample({finished.canvas.pixels, finished.canvas.width, finished.canvas.height, finished.canvas.stride},
                      finished.screen);
    averager.SetSpread({}, 1);
    finished.made.store(true, std::memory_order_release);
}

void RenderJob::ColourTiles(WorkerPool& pool, int threads)
{
    const int across = (columns_ + kColourTile - 1) / kColourTile;
    const int down = (rows_ + kColourTile - 1) / kColourTile;
    std::atomic<int> next{0};
    pool.Spread(threads, [&] {
        for (int tile = next++; tile < across * down && !Cancelled(); tile = next++) {
            const int x0 = tile % across * kColourTile;
            const int y0 = tile / across * kColourTile;
            Colour(x0, std::min(x0 + kColourTile, columns_), y0, std::min(y0 + kColourTile, rows_));
        }
    });
}

void RenderJob::PrepareAhead()
{
    FinishedPicture& finished = *task_.finished;
    if (!finished.wanted.load() || finished.canvas.width != columns_ || finished.canvas.height < rows_)
        return;
    auto ahead = std::make_unique<Ahead>();
    ahead->blocks = (columns_ + kAheadBlock - 1) / kAheadBlock;
    ahead->blockColumns = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(ahead->blocks));
    for (int y = rows_; y < finished.canvas.height; ++y)
        std::fill_n(finished.canvas.pixels + y * finished.canvas.stride, finished.canvas.width, finished.background);
    ahead_ = std::move(ahead);
}

void RenderJob::AheadColumn(int column)
{
    Ahead& ahead = *ahead_;
    const int block = column / kAheadBlock;
    const int first = block * kAheadBlock;
    const int end = std::min(first + kAheadBlock, columns_);
    // The last of the block's columns to be coloured sees the others' colours.
    if (ahead.blockColumns[block].fetch_add(1, std::memory_order_acq_rel) + 1 != end - first)
        return;
    if (Cancelled() || !task_.finished->wanted.load(std::memory_order_relaxed))
        return;
    ColumnsToRows(ColumnColours(first), first, end, rows_, task_.finished->canvas);
    ahead.blocksMade.fetch_add(1, std::memory_order_acq_rel);
}
