#pragma once

#include "drawing/linerasteriser.h"

#include <cstdint>

// Columns first to end - 1 of a picture whose colours are held column by column (rows colours
// each, top to bottom, column first at colours) written into the target's rows, from its top;
// what falls outside the target is left out.
void ColumnsToRows(const std::uint32_t* colours, int first, int end, int rows, PixelRows target);
