#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The taps of the pass across: target pixel x reads `taps` source pixels from first[x], the
// weight of tap k at byTap[k * targetSize + x].
struct AcrossTaps {
    const int* first;
    const float* byTap;
    int taps;
    int targetSize;
};

// Target pixels from tx0 on of one row averaged across into out, a plane of targetSize floats
// for red, then green, then blue, as the plain loop makes them; source channels readable 16 floats past every
// first tap. Returns the first target pixel it left to the plain loop (tx1 when none).
int AverageAcrossAvx2(const AcrossTaps& taps, int tx0, int tx1, const float* red, const float* green,
                      const float* blue, float* out);

// The same from the row's own 0xAARRGGBB pixels (width of them), each tap's eight pixels picked
// first and their channels then turned into floats, which are the plain loop's floats: no
// planes to fill beforehand. Stops where a tap would read past the row.
int AverageAcrossPixelsAvx2(const AcrossTaps& taps, int tx0, int tx1, const std::uint32_t* row, int width, float* out);
// What AverageAcrossPixelsAvx2 works out for every row again, worked out once for the taps:
// for the target pixels 8g to 8g + 7, the first of the 16 source pixels they read and, tap by
// tap, which of those each of them reads. The groups end at the first that cannot be made so.
struct AcrossPicks {
    int taps = 0;
    int groups = 0;
    std::vector<std::int32_t> table;  // kPickInts(taps) a group
    std::vector<std::uint32_t> footprints;  // a group's source pixels among the 16, as bits
};
AcrossPicks MakeAcrossPicks(const AcrossTaps& taps, int width);
// The same as AverageAcrossPixelsAvx2 from the picks, for taps of 2 to 4 pixels, from a tx0 that
// is a multiple of 8; returns the first target pixel it left to the others (tx0 when none).
int AverageAcrossPickedAvx2(const AcrossTaps& taps, const AcrossPicks& picks, int tx0, int tx1,
                            const std::uint32_t* row, float* out);

// One target row of the pass down: the rows averaged across that its taps read (in[k], a
// plane of width floats for each channel), their weights, and the target pixels tx0 to
// tx1 - 1 to make.
struct DownRow {
    const float* const* in;
    const float* weights;
    int taps;
    int width;
    int tx0;
    int tx1;
};

// The row's pixels (0xFFRRGGBB) into out, as the plain loops make them, by way of levels
// (laid out as the rows averaged across).
void AverageDownAvx2(const DownRow& row, std::int32_t* levels, std::uint32_t* out);
