#include "toolkit/imagecanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <limits>

namespace {
constexpr Colour kStartBackground = 0x00FCEDDC;
constexpr Colour kRed = 0x000000FF;
constexpr Colour kGreen = 0x0000FF00;
constexpr Colour kBlue = 0x00FF0000;

Colour At(ImageCanvas& canvas, int x, int y) { return FromArgb(canvas.Image().pixel(x, y)); }

int CountOf(ImageCanvas& canvas, Colour colour)
{
    const QImage& image = canvas.Image();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += FromArgb(image.pixel(x, y)) == colour;
    return count;
}

class ImageCanvasTest : public testing::Test {
protected:
    ImageCanvas canvas{50, 40};
};
}

TEST_F(ImageCanvasTest, StartsBlankInTheStartBackgroundWithBlackLines)
{
    EXPECT_EQ(canvas.BackColor(), kStartBackground);
    EXPECT_EQ(canvas.ForeColor(), 0x00000000u);
    EXPECT_EQ(canvas.ScaleWidth(), 50);
    EXPECT_EQ(canvas.Image().size(), QSize(50, 40));
    EXPECT_EQ(CountOf(canvas, kStartBackground), 50 * 40);
}

TEST_F(ImageCanvasTest, LineShowsInTheForeColour)
{
    canvas.SetForeColor(kRed);
    canvas.Line(5, 10, 40, 10);
    canvas.Line(20, 2, 20, 30);
    for (const int x : {5, 20, 30, 39})
        EXPECT_EQ(At(canvas, x, 10), kRed) << "x " << x;
    for (const int y : {2, 15, 29})
        EXPECT_EQ(At(canvas, 20, y), kRed) << "y " << y;
    EXPECT_EQ(At(canvas, 30, 11), kStartBackground);
    EXPECT_EQ(At(canvas, 30, 9), kStartBackground);
    EXPECT_EQ(At(canvas, 45, 10), kStartBackground);
    // One pixel wide: the horizontal line covers at most its own row's pixels.
    EXPECT_LE(CountOf(canvas, kRed), (40 - 5 + 1) + (30 - 2 + 1));
    EXPECT_EQ(canvas.CurrentX(), 20);
    EXPECT_EQ(canvas.CurrentY(), 30);
}

TEST_F(ImageCanvasTest, ForeColourChangesOnlyLaterLines)
{
    canvas.SetForeColor(kRed);
    canvas.Line(0, 5, 49, 5);
    canvas.SetForeColor(kGreen);
    canvas.Line(0, 20, 49, 20);
    EXPECT_EQ(At(canvas, 25, 5), kRed);
    EXPECT_EQ(At(canvas, 25, 20), kGreen);
}

TEST_F(ImageCanvasTest, LineStepGoesFromTheCurrentPointAndMovesIt)
{
    canvas.SetForeColor(kBlue);
    canvas.SetCurrentX(10);
    canvas.SetCurrentY(30);
    canvas.LineStep(20, 0);
    canvas.LineStep(0, -20);
    EXPECT_EQ(canvas.CurrentX(), 30);
    EXPECT_EQ(canvas.CurrentY(), 10);
    EXPECT_EQ(At(canvas, 20, 30), kBlue);
    EXPECT_EQ(At(canvas, 30, 20), kBlue);
    EXPECT_EQ(At(canvas, 20, 20), kStartBackground);
}

// High orders of the curves are chains of lines far shorter than a pixel.
TEST_F(ImageCanvasTest, ChainOfStepsShorterThanAPixelDrawsAContinuousLine)
{
    canvas.SetCurrentX(5);
    canvas.SetCurrentY(20);
    for (int i = 0; i < 1000; ++i)
        canvas.LineStep(0.04f, 0);
    for (int i = 0; i < 500; ++i)
        canvas.LineStep(0, 0.03f);
    for (int x = 6; x < 45; ++x)
        EXPECT_EQ(At(canvas, x, 20), 0x00000000u) << "x " << x;
    for (int y = 21; y < 35; ++y)
        EXPECT_EQ(At(canvas, 45, y), 0x00000000u) << "y " << y;
}

TEST_F(ImageCanvasTest, PSetSetsOnePixel)
{
    canvas.PSet(7, 9, kGreen);
    EXPECT_EQ(At(canvas, 7, 9), kGreen);
    EXPECT_EQ(CountOf(canvas, kGreen), 1);
    canvas.PSet(0, 0, kGreen);
    canvas.PSet(49, 39, kGreen);
    EXPECT_EQ(At(canvas, 0, 0), kGreen);
    EXPECT_EQ(At(canvas, 49, 39), kGreen);
}

// Lines and pixels land in the order they were drawn, whatever the canvas buffers.
TEST_F(ImageCanvasTest, LinesAndPixelsKeepTheirDrawingOrder)
{
    canvas.SetForeColor(kRed);
    canvas.Line(0, 10, 49, 10);
    canvas.PSet(25, 10, kGreen);
    canvas.PSet(30, 20, kGreen);
    canvas.Line(0, 20, 49, 20);
    EXPECT_EQ(At(canvas, 25, 10), kGreen);
    EXPECT_EQ(At(canvas, 30, 20), kRed);
}

TEST_F(ImageCanvasTest, ClsErasesToTheBackColourAndResetsTheCurrentPoint)
{
    canvas.SetForeColor(kRed);
    canvas.Line(0, 0, 49, 39);
    canvas.PSet(3, 30, kGreen);
    canvas.Cls();
    EXPECT_EQ(CountOf(canvas, kStartBackground), 50 * 40);
    EXPECT_EQ(canvas.CurrentX(), 0);
    EXPECT_EQ(canvas.CurrentY(), 0);
    EXPECT_EQ(canvas.ForeColor(), kRed);
}

TEST_F(ImageCanvasTest, SetBackColourErasesAtOnceAndClsKeepsIt)
{
    canvas.SetForeColor(kRed);
    canvas.Line(0, 0, 49, 39);
    canvas.SetBackColor(kBlue);
    EXPECT_EQ(canvas.BackColor(), kBlue);
    EXPECT_EQ(CountOf(canvas, kBlue), 50 * 40);
    canvas.Line(0, 5, 49, 5);
    canvas.Cls();
    EXPECT_EQ(CountOf(canvas, kBlue), 50 * 40);
    // Lines drawn after the erase still use the line colour.
    canvas.Line(0, 5, 49, 5);
    EXPECT_EQ(At(canvas, 25, 5), kRed);
}

TEST_F(ImageCanvasTest, DrawingFarOutsideIsClipped)
{
    canvas.SetForeColor(kRed);
    canvas.Line(-100, -100, -50, -60);
    canvas.Line(1e6f, 5, 2e6f, 5);
    canvas.Line(-1e30f, -1e30f, -1e30f, 1e30f);
    canvas.Line(1e38f, 1e38f, 3e38f, -3e38f);
    canvas.PSet(-1, 0, kGreen);
    canvas.PSet(50, 0, kGreen);
    canvas.PSet(0, 40, kGreen);
    canvas.PSet(1e30f, -1e30f, kGreen);
    EXPECT_EQ(CountOf(canvas, kStartBackground), 50 * 40);

    // A line that crosses the area from far outside shows the part inside.
    canvas.Line(-1e6f, 15, 1e6f, 15);
    for (const int x : {0, 25, 49})
        EXPECT_EQ(At(canvas, x, 15), kRed) << "x " << x;
    canvas.Line(-1e6f, -1e6f, 1e6f, 1e6f);
    EXPECT_EQ(At(canvas, 20, 20), kRed);
    EXPECT_EQ(canvas.CurrentX(), 1e6f);
    EXPECT_EQ(canvas.CurrentY(), 1e6f);
}

TEST_F(ImageCanvasTest, NonFiniteCoordinatesDrawNothing)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    canvas.SetForeColor(kRed);
    canvas.Line(nan, 5, 40, 5);
    canvas.Line(0, 5, inf, 5);
    canvas.Line(-inf, -inf, inf, inf);
    canvas.PSet(nan, nan, kGreen);
    canvas.PSet(inf, 3, kGreen);
    canvas.SetCurrentX(nan);
    canvas.LineStep(10, 10);
    canvas.SetCurrentX(5);
    canvas.SetCurrentY(5);
    canvas.LineStep(inf, 0);
    EXPECT_EQ(CountOf(canvas, kStartBackground), 50 * 40);

    // The canvas draws normally afterwards.
    canvas.Line(0, 30, 49, 30);
    EXPECT_EQ(At(canvas, 25, 30), kRed);
}

TEST_F(ImageCanvasTest, ResizeGivesABlankDrawingOfTheNewSize)
{
    canvas.SetBackColor(kGreen);
    canvas.Line(0, 0, 49, 39);
    canvas.Resize(30, 60);
    EXPECT_EQ(canvas.ScaleWidth(), 30);
    EXPECT_EQ(canvas.Image().size(), QSize(30, 60));
    EXPECT_EQ(CountOf(canvas, kGreen), 30 * 60);
}

// The view repaints when told that the drawing changed, and reads the image to paint:
// every change after the last read must be reported.
TEST_F(ImageCanvasTest, EveryChangeAfterTheLastReadIsReported)
{
    int changes = 0;
    canvas.SetChangedCallback([&changes] { ++changes; });
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"Line", [this] { canvas.Line(0, 0, 10, 10); }},
        {"LineStep", [this] { canvas.LineStep(5, 0); }},
        {"PSet", [this] { canvas.PSet(1, 1, kRed); }},
        {"Cls", [this] { canvas.Cls(); }},
        {"SetBackColor", [this] { canvas.SetBackColor(kBlue); }},
        {"Resize", [this] { canvas.Resize(20, 20); }},
    };
    for (const auto& [name, step] : steps) {
        changes = 0;
        step();
        EXPECT_GT(changes, 0) << name;
        canvas.Image();
    }
}

// A copy of the image taken earlier (the record of what is shown, a saved picture)
// keeps its pixels while lines go on being drawn into the canvas.
TEST_F(ImageCanvasTest, CopiesOfTheImageKeepTheirPixelsWhileLinesAreDrawn)
{
    canvas.SetForeColor(kRed);
    canvas.Line(0, 5, 49, 5);
    const QImage before = canvas.Image();
    canvas.Line(0, 20, 49, 20);
    canvas.PSet(3, 3, kGreen);
    const QImage copy = canvas.Image();
    canvas.Line(10, 0, 10, 39);
    EXPECT_EQ(FromArgb(before.pixel(25, 5)), kRed);
    EXPECT_EQ(FromArgb(before.pixel(25, 20)), kStartBackground);
    EXPECT_EQ(FromArgb(before.pixel(3, 3)), kStartBackground);
    EXPECT_EQ(FromArgb(copy.pixel(25, 20)), kRed);
    EXPECT_EQ(FromArgb(copy.pixel(10, 30)), kStartBackground);
    EXPECT_EQ(At(canvas, 10, 30), kRed);
}

// Columns as a render hands them over, each pixel's colour made from its own place, so a
// pixel put in the wrong place or left out shows.
struct ColumnsCase {
    const char* name;
    int first;
    int end;
    int rows;
};

class PutColumnsTest : public testing::TestWithParam<ColumnsCase> {};

TEST_P(PutColumnsTest, EachColumnLandsWhereItBelongsAndNothingElseChanges)
{
    const ColumnsCase& c = GetParam();
    ImageCanvas canvas(50, 40);
    const auto colourOf = [](int i, int j) { return ToArgb(RgbColour(i, j, 7)); };
    std::vector<std::uint32_t> colours;
    for (int i = c.first; i < c.end; ++i)
        for (int j = 0; j < c.rows; ++j)
            colours.push_back(colourOf(i, j));
    canvas.PutColumns(c.first, c.end, colours.data(), c.rows);
    const QImage& image = canvas.Image();
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool put = x >= c.first && x < c.end && y < c.rows;
            wrong += image.pixel(x, y) != (put ? colourOf(x, y) : ToArgb(kStartBackground));
        }
    EXPECT_EQ(wrong, 0);
}

// Over a picture that an erase has just wiped, the columns land the same, and everything they
// do not cover shows the background, not the picture before.
TEST_P(PutColumnsTest, AfterAnEraseWhatTheColumnsLeaveIsBackground)
{
    const ColumnsCase& c = GetParam();
    ImageCanvas canvas(50, 40);
    const std::vector<std::uint32_t> old(50 * 40, ToArgb(kGreen));
    canvas.PutColumns(0, 50, old.data(), 40);
    canvas.SetBackColor(kBlue);
    const auto colourOf = [](int i, int j) { return ToArgb(RgbColour(i, j, 7)); };
    std::vector<std::uint32_t> colours;
    for (int i = c.first; i < c.end; ++i)
        for (int j = 0; j < c.rows; ++j)
            colours.push_back(colourOf(i, j));
    canvas.PutColumns(c.first, c.end, colours.data(), c.rows);
    const QImage& image = canvas.Image();
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool put = x >= c.first && x < c.end && y < c.rows;
            wrong += image.pixel(x, y) != (put ? colourOf(x, y) : ToArgb(kBlue));
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PutColumnsTest,
    testing::Values(ColumnsCase{"OneColumn", 0, 1, 40}, ColumnsCase{"AcrossSeveralBlocks", 3, 37, 40},
                    ColumnsCase{"ShorterThanTheImage", 10, 30, 25}, ColumnsCase{"TallerThanTheImage", 0, 50, 47},
                    ColumnsCase{"PastTheRightEdge", 45, 60, 40}, ColumnsCase{"BeforeTheLeftEdge", -5, 4, 40}),
    [](const testing::TestParamInfo<ColumnsCase>& info) { return std::string(info.param.name); });

// Whatever touches the canvas first after an erase finds it erased: the picture before it
// shows nowhere, and what is drawn lands on the background.
TEST(ImageCanvasErase, WhatComesFirstAfterAnEraseFindsTheBackground)
{
    struct Case {
        const char* name;
        std::function<void(ImageCanvas&)> touch;
        int marked;  // pixels the touch leaves in red
    };
    const std::vector<Case> cases = {
        {"the image read", [](ImageCanvas&) {}, 0},
        {"a point", [](ImageCanvas& canvas) { canvas.PSet(4, 5, kRed); }, 1},
        {"a line, its last point left out", [](ImageCanvas& canvas) { canvas.Line(0, 10, 49, 10); }, 49},
        {"a move of the picture", [](ImageCanvas& canvas) { canvas.Transform(QTransform::fromTranslate(3, 2), QRect(0, 0, 50, 40)); }, 0},
        {"no columns at all", [](ImageCanvas& canvas) { canvas.PutColumns(60, 70, nullptr, 40); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageCanvas canvas(50, 40);
        const std::vector<std::uint32_t> old(50 * 40, ToArgb(kGreen));
        canvas.PutColumns(0, 50, old.data(), 40);
        const QImage before = canvas.Image();
        canvas.SetForeColor(kRed);
        canvas.Cls();
        c.touch(canvas);
        EXPECT_EQ(CountOf(canvas, kRed), c.marked);
        EXPECT_EQ(CountOf(canvas, kStartBackground), 50 * 40 - c.marked);
        // A copy taken before keeps its picture.
        EXPECT_EQ(FromArgb(before.pixel(20, 20)), kGreen);
    }
}
