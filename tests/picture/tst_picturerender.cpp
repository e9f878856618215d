#include "colouring/builtingradients.h"
#include "colouring/palette.h"
#include "colouring/pointcolour.h"
#include "deep/deepview.h"
#include "picture/picturerender.h"
#include "picture/renderoptions.h"
#include "picture/zoompath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr MandelbrotView kDrawView{0.5, 0.5, -0.2};

std::vector<std::uint32_t> Render(const PictureTask& task, int firstRow, int rows, int threads = 2)
{
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(task.width) * rows, 0xDEADBEEF);
    RenderControl control;
    control.threads = threads;
    EXPECT_TRUE(RenderPictureRows(task, firstRow, rows, control, [&](int first, int count, const std::uint32_t* p) {
        std::copy(p, p + static_cast<std::size_t>(count) * task.width,
                  picture.begin() + static_cast<std::ptrdiff_t>(first - firstRow) * task.width);
    }));
    return picture;
}

// The canvas's picture by the plain loop, point by point, and the designed palette.
std::vector<std::uint32_t> CanvasByPlainLoop(const MandelbrotView& view, int grid, std::int32_t count)
{
    std::vector<std::uint32_t> palette(count + 1, 0);
    BuildPalette(palette.data(), count, 19, 5, 11);
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(grid + 1) * (grid + 1));
    for (int j = 0; j <= grid; ++j)
        for (int i = 0; i <= grid; ++i)
            picture[j * (grid + 1) + i] = PointColour(ReferenceIterations(view, i, j, grid, grid, count), count,
                                                      palette.data());
    return picture;
}

TEST(PictureRender, CanvasSizeIsTheCanvasPointForPoint)
{
    const PictureTask task{kDrawView, 641, 641, 1, 300, {}};
    EXPECT_EQ(Render(task, 0, 641), CanvasByPlainLoop(kDrawView, 640, 300));
}

// 1281 points square are the grid of the 2x dense export: the canvas's scale halved.
TEST(PictureRender, TwiceTheCanvasPlusOneIsTheDenseExportsGrid)
{
    const MandelbrotView view{0.01, 0.75, -0.1};
    const PictureTask task{view, 1281, 1281, 1, 200, {}};
    const PictureGrid grid = GridOfPicture(task);
    EXPECT_EQ(grid.view.viewScale, 0.005);
    EXPECT_EQ(grid.gridWidth, 1280);
    const auto picture = Render(task, 1000, 3);
    const auto dense = CanvasByPlainLoop({0.005, 0.75, -0.1}, 1280, 200);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), dense.begin() + 1000 * 1281));
}

// Tiles and bands: rows rendered in any parts equal the same rows of the whole picture.
TEST(PictureRender, TilesStackIntoTheWholePicture)
{
    for (const ColourMode mode : {ColourMode::Bands, ColourMode::Smooth}) {
        const PictureTask task{{0.02, 0.1, -0.85}, 300, 211, 2, 500, {mode, *FindBuiltInGradient("ice"), 40, 0.3}};
        const auto whole = Render(task, 0, 211, 3);
        std::vector<std::uint32_t> stacked;
        for (int tile = 1; tile <= 7; ++tile) {
            const RowSpan span = TileRows(211, tile, 7);
            const auto part = Render(task, span.first, span.count, 1);
            stacked.insert(stacked.end(), part.begin(), part.end());
        }
        EXPECT_EQ(stacked, whole);
    }
}

// Bands made several at once on several threads are the plain loop's picture, handed over top
// band first, row after row: a picture of three bands (1024, 1024 and 52 rows of 8192).
TEST(PictureRender, BandsInFlightGiveThePlainLoopsPictureInOrder)
{
    const PictureTask task{{0.02, 0.1, -0.85}, 8192, 2100, 1, 24, {}, nullptr};
    ASSERT_EQ(BandRows(task), 1024);
    const PictureGrid grid = GridOfPicture(task);
    std::vector<std::uint32_t> palette(task.count + 1, 0);
    BuildPalette(palette.data(), task.count, 19, 5, 11);
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(task.width) * task.height);
    for (int j = 0; j < task.height; ++j)
        for (int i = 0; i < task.width; ++i)
            expected[static_cast<std::size_t>(j) * task.width + i] = PointColour(
                ReferenceIterations(grid.view, i, j, grid.gridWidth, grid.gridHeight, task.count), task.count,
                palette.data());
    struct Row {
        const char* name;
        int threads;
        int bandsInFlight;
    };
    for (const Row& row : {Row{"one band on one thread", 1, 1}, Row{"two bands on one thread", 1, 2},
                           Row{"three bands on four threads", 4, 3}, Row{"more bands asked than there are", 3, 5}}) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint32_t> picture;
        std::vector<int> firstRows;
        RenderControl control;
        control.threads = row.threads;
        control.bandsInFlight = row.bandsInFlight;
        std::vector<int> progress;
        control.progress = [&](int done) { progress.push_back(done); };
        ASSERT_TRUE(RenderPictureRows(task, 0, task.height, control, [&](int first, int count, const std::uint32_t* p) {
            firstRows.push_back(first);
            picture.insert(picture.end(), p, p + static_cast<std::size_t>(count) * task.width);
        }));
        EXPECT_EQ(firstRows, (std::vector<int>{0, 1024, 2048}));
        EXPECT_EQ(progress, (std::vector<int>{1024, 2048, 2100}));
        EXPECT_TRUE(picture == expected);
    }
}

// Cancel before the start: nothing is handed over, whatever the bands in flight.
TEST(PictureRender, CancelledRenderHandsNothingOver)
{
    const PictureTask task{{0.02, 0.1, -0.85}, 8192, 2100, 1, 24, {}, nullptr};
    const std::atomic<bool> cancel{true};
    for (const int bands : {1, 3}) {
        RenderControl control;
        control.threads = 2;
        control.bandsInFlight = bands;
        control.cancel = &cancel;
        int handed = 0;
        EXPECT_FALSE(RenderPictureRows(task, 0, task.height, control, [&](int, int, const std::uint32_t*) { ++handed; }));
        EXPECT_EQ(handed, 0);
    }
}

// Bands at once: as many as the threads, at most kMaxBandsInFlight, no more than the picture's
// bands, one for a deep picture; the memory counted grows with them.
TEST(PictureRender, BandsInFlightAndTheirMemory)
{
    const PictureTask wide{kDrawView, 8192, 2100, 1, 24, {}, nullptr};  // three bands of 1024 rows
    PictureTask deep = wide;
    deep.deep = std::make_shared<DeepView>(*ParseDeepView("1e-30", "1.7490581216697487681497766305937", "0"));
    struct Row {
        const char* name;
        const PictureTask* task;
        int rows;
        int threads;
        int expected;
    };
    for (const Row& row : {Row{"one thread", &wide, 2100, 1, 1}, Row{"two threads", &wide, 2100, 2, 2},
                           Row{"fifteen threads", &wide, 2100, 15, kMaxBandsInFlight},
                           Row{"rows of two bands", &wide, 1500, 15, 2}, Row{"rows of one band", &wide, 1024, 15, 1},
                           Row{"deep", &deep, 2100, 15, 1}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BandsInFlight(*row.task, row.rows, row.threads), row.expected);
    }
    // A band: 1024 rows of 8192 counts and fractions (8 bytes) and colours (4), and its sums.
    const std::int64_t band = 1024LL * 8192 * 12 + 8192 * 12;
    EXPECT_EQ(RenderWorkingBytes(wide, 3) - RenderWorkingBytes(wide, 1), 2 * band);
}

// A pixel of a supersampled picture is the average of its points: with a constant colour
// around it (inside the cardioid: black) nothing changes, at the edge of the set it mixes.
TEST(PictureRender, SupersamplingAveragesThePointsOfAPixel)
{
    const PictureTask plain{kDrawView, 64, 64, 1, 200, {}};
    PictureTask four = plain;
    four.supersample = 4;
    const auto a = Render(plain, 0, 64);
    const auto b = Render(four, 0, 64);
    EXPECT_EQ(a[30 * 64 + 36], 0u);  // c near -0.27 + 0.1i, in the cardioid
    EXPECT_EQ(b[30 * 64 + 36], 0u);
    int mixed = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        mixed += a[k] != b[k];
    EXPECT_GT(mixed, 64 * 64 / 10);
    EXPECT_LT(mixed, 64 * 64);
}

TEST(PictureRender, Faults)
{
    struct Row {
        const char* name;
        PictureTask task;
    };
    const Row rows[] = {
        {"too narrow", {kDrawView, 1, 100, 1, 100, {}}},
        {"too tall", {kDrawView, 100, 32769, 1, 100, {}}},
        {"supersample 5", {kDrawView, 100, 100, 5, 100, {}}},
        {"count 0", {kDrawView, 100, 100, 1, 0, {}}},
        {"count past the palette", {kDrawView, 100, 100, 1, 10'000'001, {}}},
        {"scale 0", {{0, 0.5, -0.2}, 100, 100, 1, 100, {}}},
        {"grid past doubles", {{1e306, 0.5, -0.2}, 32768, 100, 1, 100, {}}},
        {"period 0", {kDrawView, 100, 100, 1, 100, {ColourMode::Bands, *FindBuiltInGradient("fire"), 0, 0}}},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(PictureFault(row.task)) << row.name;
    EXPECT_FALSE(PictureFault({{1e300, 0.5, -0.2}, 32768, 32768, 4, 10'000'000, {}}));
}

TEST(ZoomPath, ExponentialScaleAndTheEndsCentreKeptInPlace)
{
    const MandelbrotView from = kDrawView;
    const MandelbrotView to{0.5e-8, 0.743643887037151, -0.131825904205330};
    EXPECT_EQ(ZoomPathView(from, to, 0).viewScale, from.viewScale);
    EXPECT_EQ(ZoomPathView(from, to, 1).offsetX, to.offsetX);
    // Half-way in time is half-way in the logarithm of the scale.
    EXPECT_NEAR(ZoomPathView(from, to, 0.5).viewScale, 0.5e-4, 1e-16);
    // The end's centre, measured in screen widths from the centre, only comes nearer.
    double last = 1e300;
    for (int k = 0; k < 50; ++k) {
        const MandelbrotView v = ZoomPathView(from, to, FrameTime(k, 50));
        const double screens = std::hypot(v.offsetX - to.offsetX, v.offsetY - to.offsetY) / v.viewScale;
        EXPECT_LE(screens, last * (1 + 1e-9));
        last = screens;
    }
    EXPECT_EQ(FrameTime(0, 1), 0.0);
    EXPECT_EQ(FrameTime(299, 300), 1.0);
}

TEST(RenderOptions, ReadsTheCommandLines)
{
    auto read = [](std::vector<std::string> a) { return ReadRenderOptions(a); };
    const auto still = std::get<RenderOptions>(
        read({"place.volutra", "--size", "8192x4096", "--supersample", "3", "--tile", "2/5", "-o", "out.png"}));
    EXPECT_EQ(still.location, "place.volutra");
    EXPECT_EQ(still.width, 8192);
    EXPECT_EQ(still.height, 4096);
    EXPECT_EQ(still.supersample, 3);
    EXPECT_EQ(still.tile, 2);
    EXPECT_EQ(still.tiles, 5);
    const auto view = std::get<RenderOptions>(
        read({"--view", "1e-7", "0.743643887037151", "-0.131825904205330", "--count", "999999", "--size", "64x64",
              "-o", "x.png"}));
    EXPECT_EQ(view.view->scale, "1e-7");
    EXPECT_EQ(view.view->centreRe, "-0.743643887037151");
    EXPECT_EQ(view.view->centreIm, "0.131825904205330");
    // Past the range of doubles every digit stays.
    const auto deep = std::get<RenderOptions>(
        read({"--view", "-2.5e-500", "+1.74905812166974876814977663059370000001", "-0", "--count", "9", "--size",
              "9x9", "-o", "x.png"}));
    EXPECT_EQ(deep.view->scale, "-2.5e-500");
    EXPECT_EQ(deep.view->centreRe, "-1.74905812166974876814977663059370000001");
    EXPECT_EQ(deep.view->centreIm, "0");
    const auto video = std::get<RenderOptions>(
        read({"b.png", "--from", "a.volutra", "--video", "frames", "--size", "1280x720", "--fps", "24", "--seconds", "2.5"}));
    EXPECT_EQ(VideoFrames(video), 60);

    const std::vector<std::vector<std::string>> refused = {
        {},
        {"a", "--size", "8192x4096"},                          // no -o
        {"a", "--size", "32769x2", "-o", "x"},                 // too wide
        {"a", "--size", "8192", "-o", "x"},                    // no height
        {"a", "--size", "1x1", "-o", "x"},                     // too small
        {"a", "--size", "9x9", "--supersample", "8", "-o", "x"},
        {"a", "--size", "9x9", "--tile", "0/3", "-o", "x"},
        {"a", "--size", "9x9", "--tile", "4/3", "-o", "x"},
        {"a", "--size", "9x9", "--tile", "1/10", "-o", "x"},   // more bands than rows
        {"--view", "0", "1", "2", "--count", "5", "--size", "9x9", "-o", "x"},
        {"--view", "-0.000e-5", "1", "2", "--count", "5", "--size", "9x9", "-o", "x"},  // a scale of 0
        {"--view", "1e-5", "1,5", "2", "--count", "5", "--size", "9x9", "-o", "x"},
        {"--view", "1e-5", "1", "nan", "--count", "5", "--size", "9x9", "-o", "x"},
        {"--view", "1", "2", "--size", "9x9", "-o", "x"},
        {"--view", "1", "2", "3", "--size", "9x9", "-o", "x"},  // no count
        {"a", "--view", "1", "2", "3", "--count", "5", "--size", "9x9", "-o", "x"},
        {"a", "b", "--size", "9x9", "-o", "x"},
        {"a", "--size", "9x9", "--count", "10000001", "-o", "x"},
        {"a", "--size", "9x9", "--mode", "wavy", "-o", "x"},
        {"a", "--size", "9x9", "--frobnicate", "-o", "x"},
        {"a", "--size", "9x9", "--video", "f", "--fps", "120", "--seconds", "3600"},  // 432000 frames
        {"a", "--size", "9x9", "--video", "f", "--seconds", "0"},
        {"a", "--size", "9x9", "--video", "f", "--tile", "1/2"},
        {"a", "--size", "9x9", "--from", "b", "-o", "x"},
    };
    for (const auto& arguments : refused) {
        std::string line;
        for (const auto& a : arguments)
            line += a + " ";
        EXPECT_TRUE(std::holds_alternative<std::string>(read(arguments))) << line;
    }
}

TEST(RenderOptions, TileRowsCoverThePictureOnce)
{
    for (const int tiles : {1, 3, 7, 211}) {
        int next = 0;
        for (int tile = 1; tile <= tiles; ++tile) {
            const RowSpan span = TileRows(211, tile, tiles);
            EXPECT_EQ(span.first, next);
            EXPECT_GE(span.count, 1);
            next += span.count;
        }
        EXPECT_EQ(next, 211);
    }
}

}  // namespace
