#pragma once

// The command line of volutra-render, read into what to do. No Qt: the program's main reads
// files and writes pictures.

#include "engine/engine.h"
#include "formats/location.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct RenderOptions {
    std::string location;      // a location file or a PNG that carries one; empty with --view
    // --view SCALE OFFX OFFY: decimals of any length, as a location holds them (the centre is
    // minus the offsets), so that views past the precision of doubles keep every digit.
    std::optional<Location> view;
    std::optional<std::int32_t> count;   // --count N: with --view, or overriding the location's
    int width = 0;             // --size WxH
    int height = 0;
    int supersample = 1;       // --supersample N
    int tile = 0;              // --tile I/N: I from 1 to N; 0 without
    int tiles = 0;
    int threads = 0;           // --threads N, 0: every core
    std::string output;        // -o FILE: the PNG, or with --video the MP4
    std::optional<std::string> mode;      // --mode bands|smooth
    std::optional<std::string> gradient;  // --gradient KEY|FILE.ggr
    // --video DIR: frames into DIR, from the Draw view (or --from LOCATION) to the location.
    std::string video;
    std::string from;
    double fps = 30;           // --fps F
    double seconds = 10;       // --seconds S
    bool help = false;
    bool quiet = false;        // --quiet: no progress
};

inline constexpr int kMaxVideoFrames = 100000;

// The options, or the reason they cannot be followed, in one sentence.
std::variant<RenderOptions, std::string> ReadRenderOptions(const std::vector<std::string>& arguments);

// round(fps * seconds).
int VideoFrames(const RenderOptions& options);

// Rows first .. first+count-1 of tile `tile` of `tiles` bands of a picture of height rows.
struct RowSpan {
    int first = 0;
    int count = 0;
};
RowSpan TileRows(int height, int tile, int tiles);

std::string RenderUsage();
