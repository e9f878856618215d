#pragma once

#include <cstdint>
#include <vector>

// What lives between commands of the main window. Every field starts at 0; working
// values of a single render or palette build are locals of that call instead.
struct MainWindowState {
    double kochLevel = 0;
    std::int16_t gridHeight = 0;
    std::int16_t gridWidth = 0;
    double offsetX = 0;
    double offsetY = 0;
    double viewScale = 0;
    std::int16_t redStep = 0;
    std::int16_t greenStep = 0;
    std::int16_t blueStep = 0;
    double zoomBase = 0;
    // Indexes 0 to 10,000,000, made by the first Mandelbrot Draw (empty before it); entry n
    // colours a point that escapes after n iterations.
    std::vector<std::uint32_t> palette;
    std::int32_t maxIterations = 0;
    std::int32_t paletteIndex = 0;
    std::int16_t zoomFactor = 0;
    std::int16_t totalZoom = 0;
    std::int32_t colourCount = 0;
    std::int16_t hilbertOrder = 0;
    float hilbertSpan = 0;
    float hilbertStep = 0;
    float hilbertMargin = 0;
};
