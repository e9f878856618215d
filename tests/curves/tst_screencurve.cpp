// The canvas as the screen shows it: the box filter that reduces the canvas image, and
// curves drawn again at the screen's resolution.
#include "drawing/areaaverage.h"
#include "drawing/canvasops.h"
#include "drawing/hilbert.h"
#include "drawing/screencurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr Colour kBack = 0x00FFFFFF;
constexpr Colour kInk = 0x00000000;

struct Picture {
    Picture(int w, int h, std::uint32_t fill = kWhite) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    int width, height;
    std::vector<std::uint32_t> pixels;
    std::uint32_t& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    PixelRows Rows() { return {pixels.data(), width, height, width}; }
    BasicPixelRows<const std::uint32_t> View() const { return {pixels.data(), width, height, width}; }
    // How much of the pixel the ink covers, 0 to 1, from its blue channel on white.
    double Ink(int x, int y) { return (255 - (At(x, y) & 0xFF)) / 255.0; }
};

std::uint32_t Grey(int level) { return 0xFF000000u | std::uint32_t(level) * 0x010101u; }

TEST(AreaAverage, SameSizeKeepsEveryPixel)
{
    Picture source(5, 3);
    for (int i = 0; i < 15; ++i)
        source.pixels[i] = 0xFF000000u | std::uint32_t(i * 17) << 16 | std::uint32_t(255 - i * 3) << 8 | std::uint32_t(i);
    Picture target(5, 3, 0);
    AreaAverage(source.View(), target.Rows());
    EXPECT_EQ(target.pixels, source.pixels);
}

TEST(AreaAverage, HalvingAveragesBlocksOfFour)
{
    Picture source(4, 2);
    const int levels[8] = {0, 40, 100, 100, 80, 120, 200, 0};
    for (int i = 0; i < 8; ++i)
        source.pixels[i] = Grey(levels[i]);
    Picture target(2, 1, 0);
    AreaAverage(source.View(), target.Rows());
    EXPECT_EQ(target.pixels[0], Grey(60));   // (0 + 40 + 80 + 120) / 4
    EXPECT_EQ(target.pixels[1], Grey(100));  // (100 + 100 + 200 + 0) / 4
}

TEST(AreaAverage, ThreeToTwoWeighsTheSharedPixelByItsHalves)
{
    Picture source(3, 1);
    source.pixels = {Grey(0), Grey(90), Grey(180)};
    Picture target(2, 1, 0);
    AreaAverage(source.View(), target.Rows());
    EXPECT_EQ(target.pixels[0], Grey(30));   // (0 + 45) / 1.5
    EXPECT_EQ(target.pixels[1], Grey(150));  // (45 + 180) / 1.5
}

TEST(AreaAverage, EnlargingRepeatsEachPixel)
{
    Picture source(2, 1);
    source.pixels = {Grey(10), Grey(250)};
    Picture target(6, 2, 0);
    AreaAverage(source.View(), target.Rows());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(target.At(x, y), Grey(x < 3 ? 10 : 250)) << x << "," << y;
}

// What the screen does to a one-unit line of the 641-unit canvas in 501 pixels: a box
// filter keeps its ink wherever it lies, where smoothing by interpolation does not.
TEST(AreaAverage, AOneUnitLineKeepsItsInkAtEveryPosition)
{
    for (int column = 0; column < 641; ++column) {
        Picture source(641, 1);
        source.At(column, 0) = Grey(0);
        Picture target(501, 1, 0);
        AreaAverage(source.View(), target.Rows());
        double ink = 0;
        for (int x = 0; x < 501; ++x)
            ink += target.Ink(x, 0);
        ASSERT_NEAR(ink, 501.0 / 641, 2.0 / 255) << "column " << column;
    }
}

// ---- curves drawn again at the screen's resolution ----------------------------------

struct Line {
    float x1, y1, x2, y2;
};

std::function<void(CanvasOps&)> Lines(std::vector<Line> lines)
{
    return [lines](CanvasOps& canvas) {
        for (const Line& l : lines)
            canvas.Line(l.x1, l.y1, l.x2, l.y2);
    };
}

// A picture remade in parts, as the screen follows a render, against the whole resampled
// afresh each time: the same to the bit after every step.
TEST(AreaAverage, RemadeInPartsEqualsTheWholeResampled)
{
    using Area = AreaAverager::Area;
    struct Case {
        std::string name;
        int sourceWidth, sourceHeight, targetWidth, targetHeight;
        std::vector<Area> steps;
    };
    const std::vector<Case> cases = {
        {"column batches of a render", 641, 695, 501, 543,
         {{0, 0, 40, 641}, {40, 0, 40, 641}, {80, 0, 161, 641}, {241, 0, 400, 641}}},
        {"batches of odd widths", 641, 695, 501, 543, {{0, 0, 1, 641}, {1, 0, 2, 641}, {3, 0, 5, 641}, {633, 0, 8, 641}}},
        {"single pixels at the edges and corners", 641, 695, 501, 543,
         {{0, 0, 1, 1}, {640, 0, 1, 1}, {0, 694, 1, 1}, {640, 694, 1, 1}, {320, 347, 1, 1}}},
        {"a block under the picture's last rows", 641, 695, 501, 543, {{100, 650, 300, 45}}},
        {"bands of rows across the threads' chunks", 641, 695, 501, 543,
         {{0, 30, 641, 20}, {0, 39, 641, 3}, {200, 82, 100, 90}, {0, 0, 641, 41}}},
        {"areas reaching outside", 641, 695, 501, 543, {{-10, -10, 30, 30}, {630, 680, 50, 50}}},
        {"enlarged", 100, 80, 173, 150, {{0, 0, 7, 80}, {7, 0, 13, 80}, {50, 40, 1, 1}, {99, 79, 1, 1}}},
        {"the same size", 64, 48, 64, 48, {{10, 10, 3, 3}, {63, 0, 1, 48}}},
        {"halved", 128, 96, 64, 48, {{1, 1, 1, 1}, {63, 40, 2, 2}}},
    };
    // On this thread alone, and with the target rows shared out over three threads.
    for (const Case& c : cases) for (const int threads : {1, 3}) {
        SCOPED_TRACE(c.name + " on " + std::to_string(threads) + " threads");
        std::mt19937 random(7);
        Picture source(c.sourceWidth, c.sourceHeight);
        for (auto& p : source.pixels)
            p = 0xFF000000u | (random() & 0xFFFFFFu);
        AreaAverager averager;
        averager.SetSpread(
            [](int count, const std::function<void()>& work) {
                std::vector<std::jthread> helpers;
                for (int t = 1; t < count; ++t)
                    helpers.emplace_back(work);
                work();
            },
            threads);
        Picture shown(c.targetWidth, c.targetHeight, 0);
        averager.Resample(source.View(), shown.Rows());
        for (const Area& step : c.steps) {
            for (int y = std::max(step.y, 0); y < std::min(step.y + step.height, c.sourceHeight); ++y)
                for (int x = std::max(step.x, 0); x < std::min(step.x + step.width, c.sourceWidth); ++x)
                    source.At(x, y) = 0xFF000000u | (random() & 0xFFFFFFu);
            averager.ResampleChanged(source.View(), shown.Rows(), step);
            Picture whole(c.targetWidth, c.targetHeight, 0);
            AreaAverage(source.View(), whole.Rows());
            ASSERT_EQ(shown.pixels, whole.pixels) << "after the area at " << step.x << "," << step.y;
        }
    }
}

// Runs of one colour, 1 to 24 pixels long, rows often repeating the one above: as a picture
// in bands is, with the edges of its runs at every place under the taps.
void FillWithRuns(Picture& picture, std::mt19937& random)
{
    for (int y = 0; y < picture.height; ++y) {
        if (y > 0 && random() % 2 == 0) {
            std::copy_n(&picture.At(0, y - 1), picture.width, &picture.At(0, y));
            continue;
        }
        for (int x = 0; x < picture.width;) {
            const std::uint32_t colour = 0xFF000000u | (random() & 0xFFFFFFu);
            for (int end = std::min<int>(x + 1 + int(random() % 24), picture.width); x < end; ++x)
                picture.At(x, y) = colour;
        }
    }
}

// The vector passes (where the processor has them), with the rows shared out over threads,
// give the plain loops' pixels on one thread to the bit: at the sizes the window shows the
// canvas at and at sizes whose taps the vector pass cannot reach, which it leaves to the plain
// loop, whole and remade in parts; from noise and from runs of one colour.
TEST(AreaAverage, VectorPassGivesThePlainPixels)
{
    struct Case {
        std::string name;
        int sourceWidth, sourceHeight, targetWidth, targetHeight;
        bool runs;
    };
    const std::vector<Case> cases = {
        {"the window at 96 dpi", 641, 695, 501, 543, false},
        {"the window at 96 dpi, runs", 641, 695, 501, 543, true},
        {"the window at 96 dpi, taller", 641, 695, 509, 565, true},
        {"twice the density", 641, 695, 1282, 1390, false},
        {"one and a half", 641, 695, 962, 1043, false},
        {"the canvas itself", 641, 695, 641, 695, false},
        {"the canvas itself, runs", 641, 695, 641, 695, true},
        {"a third", 641, 695, 214, 232, false},
        {"a third, runs", 641, 695, 214, 232, true},
        {"odd widths under eight", 13, 7, 5, 3, false},
        {"a single pixel", 1, 1, 9, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(11);
        Picture source(c.sourceWidth, c.sourceHeight);
        if (c.runs)
            FillWithRuns(source, random);
        else
            for (auto& p : source.pixels)
                p = 0xFF000000u | (random() & 0xFFFFFFu);
        AreaAverager vector(true), plain(false);
        // The vector averager shares its rows out over three threads.
        vector.SetSpread(
            [](int count, const std::function<void()>& work) {
                std::vector<std::jthread> helpers;
                for (int t = 1; t < count; ++t)
                    helpers.emplace_back(work);
                work();
            },
            3);
        Picture byVector(c.targetWidth, c.targetHeight, 0), byPlain(c.targetWidth, c.targetHeight, 0);
        vector.Resample(source.View(), byVector.Rows());
        plain.Resample(source.View(), byPlain.Rows());
        ASSERT_EQ(byVector.pixels, byPlain.pixels);
        const AreaAverager::Area part{c.sourceWidth / 3, 0, std::max(1, c.sourceWidth / 4), c.sourceHeight};
        for (int y = 0; y < c.sourceHeight; ++y)
            for (int x = part.x; x < std::min(part.x + part.width, c.sourceWidth); ++x)
                source.At(x, y) = 0xFF000000u | (random() & 0xFFFFFFu);
        vector.ResampleChanged(source.View(), byVector.Rows(), part);
        plain.ResampleChanged(source.View(), byPlain.Rows(), part);
        ASSERT_EQ(byVector.pixels, byPlain.pixels);
    }
}

// An averager that keeps no rows averaged across (each thread those its own rows read) gives
// the pixels of one that keeps them, over three threads, and remade in parts too.
TEST(AreaAverage, WithoutItsRowsKeptGivesTheSamePixels)
{
    struct Case {
        std::string name;
        int sourceWidth, sourceHeight, targetWidth, targetHeight;
    };
    const std::vector<Case> cases = {
        {"the window at 96 dpi", 641, 695, 501, 543}, {"twice the density", 641, 695, 1282, 1390},
        {"a third", 641, 695, 214, 232},             {"odd widths under eight", 13, 7, 5, 3},
    };
    const auto threads = [](int count, const std::function<void()>& work) {
        std::vector<std::jthread> helpers;
        for (int t = 1; t < count; ++t)
            helpers.emplace_back(work);
        work();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(5);
        Picture source(c.sourceWidth, c.sourceHeight);
        for (auto& p : source.pixels)
            p = 0xFF000000u | (random() & 0xFFFFFFu);
        // Equal rows too, which the pass across takes from the row above.
        for (int y = c.sourceHeight / 2; y < c.sourceHeight / 2 + 3 && y + 1 < c.sourceHeight; ++y)
            for (int x = 0; x < c.sourceWidth; ++x)
                source.At(x, y + 1) = source.At(x, y);
        AreaAverager kept, unkept;
        unkept.KeepRows(false);
        unkept.SetSpread(threads, 3);
        Picture byKept(c.targetWidth, c.targetHeight, 0), byUnkept(c.targetWidth, c.targetHeight, 0);
        kept.Resample(source.View(), byKept.Rows());
        unkept.Resample(source.View(), byUnkept.Rows());
        ASSERT_EQ(byUnkept.pixels, byKept.pixels);
        const AreaAverager::Area part{c.sourceWidth / 3, c.sourceHeight / 4, std::max(1, c.sourceWidth / 4), c.sourceHeight / 2};
        for (int y = part.y; y < part.y + part.height; ++y)
            for (int x = part.x; x < std::min(part.x + part.width, c.sourceWidth); ++x)
                source.At(x, y) = 0xFF000000u | (random() & 0xFFFFFFu);
        kept.ResampleChanged(source.View(), byKept.Rows(), part);
        unkept.ResampleChanged(source.View(), byUnkept.Rows(), part);
        ASSERT_EQ(byUnkept.pixels, byKept.pixels);
    }
}

// Without a whole resample before it, nothing on the target can be kept.
TEST(AreaAverage, RemadeInPartsFirstMakesTheWhole)
{
    Picture source(641, 695);
    for (int x = 0; x < 641; ++x)
        source.At(x, 600) = Grey(x % 256);
    AreaAverager averager;
    Picture shown(501, 543, 0);
    averager.ResampleChanged(source.View(), shown.Rows(), {0, 0, 1, 1});
    Picture whole(501, 543, 0);
    AreaAverage(source.View(), whole.Rows());
    EXPECT_EQ(shown.pixels, whole.pixels);
}

TEST(ScreenCurve, HilbertLinesComeOutCrispAndOnePixelWide)
{
    // Order 3 on the 641-unit canvas in 200 pixels: lines about 28 pixels apart.
    Picture target(200, 210, 0);
    const float step = (641.0f - 4) / 7;
    const auto draw = [step](CanvasOps& canvas) {
        canvas.SetCurrentX(2);
        canvas.SetCurrentY(2);
        DrawHilbert(canvas, 3, step, 0);
    };
    DrawCurveOnScreen(draw, 641, target.Rows(), kBack, kInk);
    const double scale = 200.0 / 641;
    std::vector<int> grid;
    for (int k = 0; k < 8; ++k)
        grid.push_back(static_cast<int>(std::floor((2 + k * double(step) + 0.5) * scale)));
    int inked = 0;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            const std::uint32_t p = target.At(x, y);
            ASSERT_TRUE(p == kWhite || p == 0xFF000000u) << "no grey at " << x << "," << y;
            if (p == kWhite)
                continue;
            ++inked;
            // Every inked pixel lies on a row or a column of the curve's grid.
            const bool onColumn = std::find(grid.begin(), grid.end(), x) != grid.end();
            const bool onRow = std::find(grid.begin(), grid.end(), y) != grid.end();
            EXPECT_TRUE(onColumn || onRow) << x << "," << y;
        }
    // 63 lines of the grid's spacing, each pixel once: the corners are shared.
    EXPECT_NEAR(inked, 63 * (grid[1] - grid[0]) + 1, 63);
    for (const int x : grid)
        for (const int y : grid)
            EXPECT_EQ(target.At(x, y), 0xFF000000u) << "vertex " << x << "," << y;
}

// The weight of a slanted line: its ink summed over the pixels, per pixel of length.
double InkPerLength(double degrees)
{
    Picture target(120, 120, 0);
    const double angle = degrees * 3.14159265358979 / 180;
    const double length = 80;
    // In units of a canvas as wide as the target: one unit a pixel.
    const float x1 = 60 - float(length / 2 * std::cos(angle)), y1 = 60 - float(length / 2 * std::sin(angle));
    const float x2 = 60 + float(length / 2 * std::cos(angle)), y2 = 60 + float(length / 2 * std::sin(angle));
    DrawCurveOnScreen(Lines({{x1, y1, x2, y2}}), 120, target.Rows(), kBack, kInk);
    double ink = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            ink += target.Ink(x, y);
    return ink / length;
}

TEST(ScreenCurve, SlantedLinesWeighTheSameAtEveryAngle)
{
    for (const double degrees : {5.0, 20.0, 30.0, 45.0, 60.0, 75.0, 89.0})
        EXPECT_NEAR(InkPerLength(degrees), 1.0, 0.12) << degrees << " degrees";
}

// Beside a slanted line, a horizontal one is antialiased too: half-way between two pixel
// rows it is two half-inked rows, on a row it is one inked row; its weight is the same.
TEST(ScreenCurve, AntialiasedLinesBetweenPixelsShareTheirInk)
{
    for (const double offset : {0.0, 0.25, 0.5}) {
        Picture target(60, 40, 0);
        const float y = float(20 + offset);
        DrawCurveOnScreen(Lines({{5, y, 55, y}, {5, 5, 20, 8}}), 60, target.Rows(), kBack, kInk);
        double column = 0, peak = 0;
        for (int row = 0; row < 40; ++row) {
            column += target.Ink(30, row);
            peak = std::max(peak, target.Ink(30, row));
        }
        EXPECT_NEAR(column, 1.0, 0.05) << "offset " << offset;
        EXPECT_NEAR(peak, 1.0 - offset, 0.1) << "offset " << offset;
    }
}

TEST(ScreenCurve, NothingOrEverythingOutsideLeavesTheBackground)
{
    for (const auto& draw : {Lines({}), Lines({{-500, -500, -100, -300}, {900, 5, 1200, 9}})}) {
        Picture target(30, 20, 0);
        DrawCurveOnScreen(draw, 641, target.Rows(), 0x00123456, kInk);
        for (const std::uint32_t p : target.pixels)
            ASSERT_EQ(p, ToArgb(0x00123456));
    }
}
}
