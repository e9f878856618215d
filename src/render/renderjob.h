#pragma once

#include "colouring/bandcolours.h"
#include "colouring/colouring.h"
#include "colouring/keptcounts.h"
#include "deep/deepview.h"
#include "drawing/areaaverage.h"
#include "drawing/linerasteriser.h"
#include "engine/engine.h"
#include "engine/formula.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class WorkerPool;

// How a render hands its picture over.
enum class RenderLayout {
    Columns,  // each column's colours as soon as the column is finished, for the canvas
    Tiles,    // the whole picture at the end, coloured in 64 x 64 tiles, for an export
};

// A Columns render's whole picture, made on its threads once every column is coloured, so that
// the window finds it ready: the columns written into the rows of the canvas's pixels (rows
// below the grid in the background colour), and those pixels area-averaged to the screen's.
// The pixels are the owner's, who leaves them alone till the render has ended.
struct FinishedPicture {
    PixelRows canvas;
    std::uint32_t background = 0;
    PixelRows screen;
    // Kept from one picture to the next by the owner, who gives it to one render at a time.
    std::shared_ptr<AreaAverager> averager;
    // Cleared from any thread when the picture is no longer wanted (columns already shown).
    std::atomic<bool> wanted{true};
    // Set on the render's threads once both are made and left alone; columns delivered before
    // the render ends may find it either way.
    std::atomic<bool> made{false};
};

// A render: the grid of a view, the iteration limit, the palette and the layout.
struct RenderTask {
    MandelbrotView view;
    int gridWidth = 640;
    int gridHeight = 640;
    std::int32_t maxIterations = 0;
    // Entry n colours a point that escapes after n iterations; entries 0 to maxIterations - 1
    // are read (entry 0 alone when maxIterations < 1). Shared: a render keeps its palette alive.
    std::shared_ptr<const std::vector<std::uint32_t>> palette;
    RenderLayout layout = RenderLayout::Columns;
    EngineKind engine = EngineKind::Fast;
    // Any formula but the Mandelbrot set's goes to the formula engines (vectorised; Reference
    // when engine is Reference); the Mandelbrot set to the engine above.
    Formula formula{FormulaKind::Mandelbrot};
    // How counts become colours; none: the palette in bands, as designed. With a colouring the
    // palette is still the designed one it falls back on, and a Columns render keeps its counts
    // (Kept()) for recolouring.
    std::shared_ptr<const Colouring> colouring;
    // Set for a view past the double engines' precision: the perturbation engine draws it
    // (view then holds it rounded to doubles, for what reads doubles only).
    std::shared_ptr<const DeepView> deepView;
    // Columns: the whole picture made as well, unless the render is cancelled or it is no longer wanted.
    std::shared_ptr<FinishedPicture> finished;
};

// The side of the square tiles an export is coloured in: a tile's counts, 64 short runs of
// one column each, and its pixels, 64 short runs of one row each, stay in the cache together.
inline constexpr int kColourTile = 64;

// One render on the threads of a pool. Colours are 0xFFRRGGBB, as the canvas image holds them.
class RenderJob {
public:
    // pixels: for Tiles, (gridWidth + 1) x (gridHeight + 1) pixels, row-major, stride pixels
    // from one row to the next; unused for Columns, whose colours the job keeps.
    // Throws std::invalid_argument for a negative grid or a palette too short for the limit,
    // std::bad_alloc when the grid does not fit in memory.
    RenderJob(RenderTask task, std::uint32_t* pixels = nullptr, std::ptrdiff_t stride = 0);
    ~RenderJob();

    // Called from a worker thread after each finished column (Columns only); must not throw.
    void SetColumnListener(std::function<void()> listener) { columnListener_ = std::move(listener); }

    // Renders on up to `threads` threads of the pool, this one among them; returns when the
    // picture is done or the job was cancelled. Throws what the engine throws.
    void Run(WorkerPool& pool, int threads);
    // The job stops soon; columns finished so far stay ready.
    void Cancel() { cancel_.store(true); }
    bool Cancelled() const { return cancel_.load(); }

    const RenderTask& Task() const { return task_; }
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    // Columns: whether column i's colours are ready, and its Rows() colours, top to bottom.
    bool ColumnReady(int i) const { return ready_[i].load(std::memory_order_acquire); }
    const std::uint32_t* ColumnColours(int i) const { return colours_.get() + static_cast<std::size_t>(i) * rows_; }
    // Columns finished, in any order.
    int ColumnsDone() const { return columnsDone_.load(std::memory_order_relaxed); }
    // The engine's part of Run, in milliseconds.
    double EngineMs() const { return engineMs_; }
    // A Columns render with a colouring: its counts, whole once the render is complete.
    std::shared_ptr<KeptCounts> Kept() const { return kept_; }

private:
    void ColumnDone(int column);
    // Tiles: the colours of rows y0 to y1 - 1 of columns x0 to x1 - 1 from their counts.
    void Colour(int x0, int x1, int y0, int y1);
    // Column i's colours from its counts, where the thread that counted them has them at hand.
    void ColourColumn(int i);
    void ColourTiles(WorkerPool& pool, int threads);
    // Every block's rows written again, where the columns did not all come in, then averaged.
    void MakeFinished(WorkerPool& pool, int threads);
    // The screen's pixels of the canvas's rows, on the threads, and the picture marked made.
    void AverageFinished(WorkerPool& pool, int threads);
    // The canvas's rows written as the columns come in, a block of columns at a time, by the
    // thread that coloured the block's last column; the rows below the grid before the engine starts.
    struct Ahead;
    void PrepareAhead();
    void AheadColumn(int column);

    RenderTask task_;
    int columns_;
    int rows_;
    bool smooth_;
    PointColourer colourer_;
    std::optional<BandColours> bands_;  // in bands, made when the render starts
    std::shared_ptr<KeptCounts> kept_;  // Columns with a colouring
    // The counts, column-major, as the engine writes them: the kept counts' own when there are
    // any, else ownCounts_.
    std::unique_ptr<std::int32_t[]> ownCounts_;
    std::int32_t* counts_;
    std::unique_ptr<std::uint32_t[]> colours_;  // Columns: column-major, as the counts
    std::uint32_t* pixels_;  // Tiles
    std::ptrdiff_t stride_;
    std::unique_ptr<std::atomic<bool>[]> ready_;
    std::atomic<int> columnsDone_{0};
    std::atomic<bool> cancel_{false};
    std::function<void()> columnListener_;
    double engineMs_ = 0;
    std::unique_ptr<Ahead> ahead_;
};
