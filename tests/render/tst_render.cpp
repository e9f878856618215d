// The pool of worker threads and a render on it: every column and tile coloured as the plain
// loop's count says, whatever the threads, and a pool with fewer threads than asked still works.
#include "colouring/bandcolours.h"
#include "colouring/builtingradients.h"
#include "colouring/palette.h"
#include "colouring/pointcolour.h"
#include "colouring/smooth.h"
#include "engine/gridpoint.h"
#include "drawing/colour.h"
#include "render/renderjob.h"
#include "render/workerpool.h"
#include "addressspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {
std::shared_ptr<const std::vector<std::uint32_t>> Palette(std::int32_t count)
{
    auto palette = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(std::max(count, 0)) + 1, 0);
    BuildPalette(palette->data(), count, 19, 5, 11);
    return palette;
}

// The colour of grid point (i, j) by the plain loop, one point at a time.
std::uint32_t Expected(const RenderTask& task, int i, int j)
{
    const std::int32_t count =
        ReferenceIterations(task.view, i, j, task.gridWidth, task.gridHeight, task.maxIterations);
    return ToArgb(PointColour(count, task.maxIterations, task.palette->data()));
}

RenderTask Task(int width, int height, std::int32_t count, RenderLayout layout)
{
    RenderTask task;
    task.view = {0.5 * 640 / width, 0.5, -0.2};
    task.gridWidth = width;
    task.gridHeight = height;
    task.maxIterations = count;
    task.palette = Palette(count);
    task.layout = layout;
    return task;
}
}  // namespace

TEST(WorkerPool, SpreadTakesEveryPieceOfTheJobWhateverThreadsItGets)
{
    for (const int poolThreads : {1, 3}) {
        WorkerPool pool(poolThreads);
        for (const int asked : {1, 2, 8}) {
            std::atomic<int> next{0};
            std::vector<std::atomic<int>> done(1000);
            std::set<std::thread::id> threads;
            std::mutex mutex;
            pool.Spread(asked, [&] {
                {
                    const std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                for (int piece = next++; piece < 1000; piece = next++)
                    ++done[piece];
            });
            int wrong = 0;
            for (const auto& piece : done)
                wrong += piece != 1;
            EXPECT_EQ(wrong, 0) << poolThreads << " threads in the pool, " << asked << " asked for";
            EXPECT_LE(static_cast<int>(threads.size()), asked);
        }
    }
}

TEST(WorkerPool, SpreadThrowsWhatACallThrewOnceAllHaveEnded)
{
    WorkerPool pool(2);
    std::atomic<int> running{0};
    int stillRunning = -1;
    try {
        pool.Spread(3, [&] {
            ++running;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --running;
            throw std::runtime_error("no room");
        });
    } catch (const std::runtime_error& error) {
        stillRunning = running;
        EXPECT_STREQ(error.what(), "no room");
    }
    EXPECT_EQ(stillRunning, 0);
}

struct JobCase {
    const char* name;
    int width;
    int height;
    std::int32_t count;
    RenderLayout layout;
    int poolThreads;
    int threads;
};

class RenderJobTest : public testing::TestWithParam<JobCase> {};

TEST_P(RenderJobTest, ColoursEveryPointAsThePlainLoopCountsIt)
{
    const JobCase& c = GetParam();
    const RenderTask task = Task(c.width, c.height, c.count, c.layout);
    // A picture row longer than the grid's: the stride is honoured.
    const int stride = c.width + 1 + 3;
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(stride) * (c.height + 1), 0xDEADBEEF);
    RenderJob job(task, picture.data(), stride);
    std::atomic<int> reported{0};
    job.SetColumnListener([&] { ++reported; });
    WorkerPool pool(c.poolThreads);
    job.Run(pool, c.threads);
    EXPECT_EQ(job.ColumnsDone(), c.width + 1);
    int wrong = 0;
    for (int i = 0; i <= c.width; ++i)
        for (int j = 0; j <= c.height; ++j) {
            const std::uint32_t shown = c.layout == RenderLayout::Columns ? job.ColumnColours(i)[j]
                                                                          : picture[static_cast<std::size_t>(j) * stride + i];
            wrong += shown != Expected(task, i, j);
        }
    EXPECT_EQ(wrong, 0);
    if (c.layout == RenderLayout::Columns) {
        EXPECT_EQ(reported, c.width + 1);
        for (int i = 0; i <= c.width; ++i)
            EXPECT_TRUE(job.ColumnReady(i)) << i;
    } else {
        // Past the picture's own width the rows are left alone.
        for (int j = 0; j <= c.height; ++j)
            EXPECT_EQ(picture[static_cast<std::size_t>(j) * stride + c.width + 1], 0xDEADBEEF);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, RenderJobTest,
    testing::Values(JobCase{"ColumnsOneThread", 160, 120, 200, RenderLayout::Columns, 1, 1},
                    JobCase{"ColumnsMoreThreadsThanThePool", 160, 120, 200, RenderLayout::Columns, 1, 4},
                    JobCase{"ColumnsThreeThreads", 200, 200, 1000, RenderLayout::Columns, 3, 3},
                    JobCase{"ColumnsNegativeCountIsBlack", 40, 30, -5, RenderLayout::Columns, 2, 2},
                    JobCase{"TilesNotAMultipleOfTheTile", 130, 70, 300, RenderLayout::Tiles, 3, 3},
                    JobCase{"TilesSinglePoint", 0, 0, 50, RenderLayout::Tiles, 1, 1},
                    JobCase{"TilesOneThread", 200, 129, 100, RenderLayout::Tiles, 1, 1}),
    [](const testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

// A render with a colouring gives each point the colour that the colouring gives the plain
// loop's count (and, smooth, its fraction), whether the colour of its count comes from the
// job's table or, past the table's length, is worked out; a Columns render keeps the counts.
struct ColouredCase {
    const char* name;
    int width;
    int height;
    std::int32_t count;
    RenderLayout layout;
    ColourMode mode;
    const char* gradient;  // null: the designed palette
};

class ColouredJobTest : public testing::TestWithParam<ColouredCase> {};

TEST_P(ColouredJobTest, ColoursEveryPointAsItsColouringDoes)
{
    const ColouredCase& c = GetParam();
    RenderTask task = Task(c.width, c.height, c.count, c.layout);
    auto colouring = std::make_shared<Colouring>();
    colouring->mode = c.mode;
    if (c.gradient)
        colouring->gradient = *FindBuiltInGradient(c.gradient);
    colouring->period = 37;
    colouring->offset = 0.25;
    task.colouring = colouring;
    const int stride = c.width + 1 + 2;
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(stride) * (c.height + 1), 0xDEADBEEF);
    RenderJob job(task, picture.data(), stride);
    WorkerPool pool(2);
    job.Run(pool, 2);
    const PointColourer colour(*colouring, c.count, task.palette->data());
    int wrong = 0;
    int wrongCounts = 0;
    for (int i = 0; i <= c.width; ++i)
        for (int j = 0; j <= c.height; ++j) {
            const std::int32_t count = ReferenceIterations(task.view, i, j, c.width, c.height, c.count);
            const float fraction = c.mode == ColourMode::Smooth
                                       ? SmoothFraction(GridPointX(task.view, i, c.width), GridPointY(task.view, j, c.height),
                                                        count, c.count)
                                       : 0.0f;
            const std::uint32_t shown = c.layout == RenderLayout::Columns ? job.ColumnColours(i)[j]
                                                                          : picture[static_cast<std::size_t>(j) * stride + i];
            wrong += shown != ToArgb(colour(count, fraction));
            if (c.layout == RenderLayout::Columns)
                wrongCounts += job.Kept()->Column(i)[j] != count;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongCounts, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Colourings, ColouredJobTest,
    // 41 x 31 points: the table of counts holds the lowest 318 of them, so at count 2000 the
    // points of higher counts are worked out one by one.
    testing::Values(ColouredCase{"ColumnsGradientInBands", 160, 120, 300, RenderLayout::Columns, ColourMode::Bands, "fire"},
                    ColouredCase{"ColumnsDesignedInBandsPastTheTable", 40, 30, 2000, RenderLayout::Columns, ColourMode::Bands, nullptr},
                    ColouredCase{"ColumnsGradientPastTheTable", 40, 30, 2000, RenderLayout::Columns, ColourMode::Bands, "ice"},
                    ColouredCase{"ColumnsSmoothDesigned", 100, 90, 400, RenderLayout::Columns, ColourMode::Smooth, nullptr},
                    ColouredCase{"ColumnsSmoothGradient", 100, 90, 400, RenderLayout::Columns, ColourMode::Smooth, "rainbow"},
                    ColouredCase{"TilesGradientInBands", 130, 70, 300, RenderLayout::Tiles, ColourMode::Bands, "sea-and-sun"},
                    ColouredCase{"TilesSmoothGradient", 130, 70, 300, RenderLayout::Tiles, ColourMode::Smooth, "fire"}),
    [](const testing::TestParamInfo<ColouredCase>& info) { return std::string(info.param.name); });

// Where the address space leaves room for only some thread stacks, as under a tight `ulimit -v`
// or a process limit, the pool keeps the threads it got, a render spreads over those (the
// calling thread alone when there are none) and gets every point right, and a task posted to a
// pool without threads is refused with std::system_error. Runs in a child process, which
// alone lives under the limit; the child ends with status 0 when all held.
[[noreturn]] void RenderUnderLimit(int stacks)
{
    const auto fail = [](const char* what, int value) {
        std::fprintf(stderr, "%s: %d\n", what, value);
        std::_Exit(1);
    };
    const RenderTask task = Task(60, 40, 300, RenderLayout::Tiles);
    std::vector<std::uint32_t> picture(61 * 41, 0);
    RenderJob job(task, picture.data(), 61);
    addressspace::Limit limit(stacks * addressspace::ThreadBytes() + (1u << 20));
    if (!limit.Set())
        fail("the limit could not be set", 0);
    WorkerPool pool(16);
    const int threads = pool.Threads();
    if (threads > stacks || (stacks > 0 && threads < 1))
        fail("threads started", threads);
    job.Run(pool, 16);
    int wrong = 0;
    for (int i = 0; i <= 60; ++i)
        for (int j = 0; j <= 40; ++j)
            wrong += picture[static_cast<std::size_t>(j) * 61 + i] != Expected(task, i, j);
    if (wrong != 0)
        fail("points coloured wrong", wrong);
    if (threads == 0) {
        try {
            pool.Post([] {});
            fail("a task was taken by a pool without threads", 0);
        } catch (const std::system_error&) {
        }
    }
    std::_Exit(0);
}

TEST(WorkerPool, RendersWithTheThreadsTheSystemGives)
{
    if (!addressspace::Limitable())
        GTEST_SKIP() << "AddressSanitizer cannot run under a limit on the address space";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        int stacks;  // room for this many thread stacks
    } rows[] = {{"room for two threads of sixteen", 2}, {"room for no thread", 0}};
    for (const auto& row : rows)
        EXPECT_EXIT(RenderUnderLimit(row.stacks), testing::ExitedWithCode(0), "") << row.name;
}

TEST(RenderJob, RefusesWhatItCannotRender)
{
    RenderTask shortPalette = Task(40, 40, 100, RenderLayout::Columns);
    shortPalette.palette = Palette(50);
    EXPECT_THROW(RenderJob{shortPalette}, std::invalid_argument);
    RenderTask noPalette = Task(40, 40, 100, RenderLayout::Columns);
    noPalette.palette = nullptr;
    EXPECT_THROW(RenderJob{noPalette}, std::invalid_argument);
    EXPECT_THROW(RenderJob(Task(-1, 40, 100, RenderLayout::Columns)), std::invalid_argument);
    EXPECT_THROW(RenderJob(Task(40, 40, 100, RenderLayout::Tiles)), std::invalid_argument);  // no pixels
}

TEST(RenderJob, CancelledBeforeItRunsFinishesNoColumn)
{
    RenderJob job(Task(200, 200, 100000, RenderLayout::Columns));
    job.Cancel();
    WorkerPool pool(2);
    job.Run(pool, 2);
    EXPECT_TRUE(job.Cancelled());
    EXPECT_EQ(job.ColumnsDone(), 0);
}

// A Columns render asked for its whole picture writes every column into the canvas's rows as the
// plain loop colours it, the rows below the grid in the background, and the screen's pixels as
// the area averaging makes them of those rows, whether the columns end in a whole block of the
// rows written as they come in or not, on one thread or more; a picture no longer wanted, a
// cancelled render and a canvas of another width leave the pixels alone.
TEST(RenderJob, MakesTheWholePictureWhenAskedFor)
{
    struct Case {
        const char* name;
        int gridWidth;
        int canvasWidth;
        int threads;
        bool wanted;
        bool cancelled;
        bool made;
    };
    const Case cases[] = {
        {"made", 160, 161, 2, true, false, true},
        {"columns of whole blocks of sixteen", 159, 160, 2, true, false, true},
        {"a grid narrower than a block", 6, 7, 2, true, false, true},
        {"made on one thread", 160, 161, 1, true, false, true},
        {"made on three threads", 200, 201, 3, true, false, true},
        {"no longer wanted", 160, 161, 2, false, false, false},
        {"cancelled", 160, 161, 2, true, true, false},
        {"a canvas wider than the grid", 160, 170, 2, true, false, false},
    };
    constexpr std::uint32_t kUntouched = 0xDEADBEEF;
    constexpr std::uint32_t kBackground = 0xFFFCEDDC;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTask task = Task(c.gridWidth, 120, 300, RenderLayout::Columns);
        const int canvasHeight = 140, canvasStride = c.canvasWidth + 5, screenWidth = 120, screenHeight = 104;
        std::vector<std::uint32_t> canvas(static_cast<std::size_t>(canvasStride) * canvasHeight, kUntouched);
        std::vector<std::uint32_t> screen(static_cast<std::size_t>(screenWidth) * screenHeight, kUntouched);
        auto finished = std::make_shared<FinishedPicture>();
        finished->canvas = {canvas.data(), c.canvasWidth, canvasHeight, canvasStride};
        finished->background = kBackground;
        finished->screen = {screen.data(), screenWidth, screenHeight, screenWidth};
        finished->wanted = c.wanted;
        task.finished = finished;
        RenderJob job(task);
        if (c.cancelled)
            job.Cancel();
        WorkerPool pool(c.threads);
        job.Run(pool, c.threads);
        EXPECT_EQ(finished->made.load(), c.made);
        if (!c.made) {
            EXPECT_EQ(std::count(canvas.begin(), canvas.end(), kUntouched), static_cast<long>(canvas.size()));
            EXPECT_EQ(std::count(screen.begin(), screen.end(), kUntouched), static_cast<long>(screen.size()));
            continue;
        }
        int wrong = 0;
        for (int y = 0; y < canvasHeight; ++y)
            for (int x = 0; x < c.canvasWidth; ++x)
                wrong += canvas[static_cast<std::size_t>(y) * canvasStride + x] != (y <= 120 ? Expected(task, x, y) : kBackground);
        EXPECT_EQ(wrong, 0);
        std::vector<std::uint32_t> averaged(screen.size(), 0);
        AreaAverage({canvas.data(), c.canvasWidth, canvasHeight, canvasStride}, {averaged.data(), screenWidth, screenHeight, screenWidth});
        EXPECT_EQ(screen, averaged);
    }
}

// A column's colours in bands come from runs of four equal counts at a time: whatever the
// runs, the lengths and counts past the table, every point gets the colour of its own count.
TEST(BandColours, ColoursEveryCountOfAColumnAsThePointItself)
{
    constexpr std::int32_t kLimit = 50;
    const auto palette = Palette(kLimit);
    const Colouring designed;
    const PointColourer colourer(designed, kLimit, palette->data());
    // Counts 0 to 19 from the table, 20 to 50 worked out one by one.
    const BandColours bands(colourer, kLimit, 20);
    std::mt19937 random(7);
    std::vector<std::int32_t> longRuns;
    while (longRuns.size() < 5000) {
        const std::int32_t count = static_cast<std::int32_t>(random() % (kLimit + 1));
        longRuns.insert(longRuns.end(), 1 + random() % 40, count);
    }
    struct Case {
        const char* name;
        std::vector<std::int32_t> counts;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one point", {7}},
        {"three, shorter than a group", {3, 3, 4}},
        {"one run over groups and a tail", std::vector<std::int32_t>(11, 9)},
        {"the run broken at the first of a group", {5, 5, 5, 5, 6, 5, 5, 5, 5, 5, 5, 5}},
        {"the run broken at the last of a group", {5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6}},
        {"a new run from the middle of a group", {1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1}},
        {"the first group unlike its first count", {4, 8, 8, 8, 8, 8, 8, 8}},
        {"a run past the table and the limit", {30, 30, 30, 30, 30, 50, 50, 50, 50, 50, 50, 19}},
        {"no two alike", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"random runs", longRuns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.counts.size());
        std::vector<std::uint32_t> colours(c.counts.size() + 1, 0x12345678u);
        bands.Colour(c.counts.data(), n, colours.data());
        int wrong = 0;
        for (int i = 0; i < n; ++i)
            wrong += colours[static_cast<std::size_t>(i)] != ToArgb(PointColour(c.counts[static_cast<std::size_t>(i)], kLimit, palette->data()));
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(colours.back(), 0x12345678u) << "a colour past the last count";
    }
}
