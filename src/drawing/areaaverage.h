#pragma once

#include "drawing/linerasteriser.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct AcrossPicks;

// Resamples 0xAARRGGBB pixels to the target's size with a box filter: each target pixel
// is the average of the source over the area it covers, every source pixel weighted by
// the part of it inside. The alpha of the result is 0xFF.
void AreaAverage(BasicPixelRows<const std::uint32_t> source, PixelRows target);

// The same, keeping its weights and working rows from one call to the next, for a view
// that resamples pictures of the same sizes again and again.
class AreaAverager {
public:
    // vectorised false: the plain loops only, where the vector ones would be picked.
    explicit AreaAverager(bool vectorised = true);

    // Runs work on up to count threads at once, the caller's among them (a worker pool's
    // Spread); the averager then shares its rows out over up to `threads` of them.
    using Spread = std::function<void(int count, const std::function<void()>& work)>;
    void SetSpread(Spread spread, int threads)
    {
        spread_ = std::move(spread);
        spreadThreads_ = threads;
    }

    // Whether the rows averaged across are kept for ResampleChanged, as they are unless told;
    // without, each thread keeps only those that its target rows read, and ResampleChanged
    // resamples the whole.
    void KeepRows(bool keep)
    {
        keepRows_ = keep;
        rowsKept_ = rowsKept_ && keep;
    }

    void Resample(BasicPixelRows<const std::uint32_t> source, PixelRows target);

    // Source pixels columns x to x + width - 1, rows y to y + height - 1.
    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // The same result as Resample, making again only the target pixels whose source area
    // overlaps `changed`: the source is to differ from the last call's only there, and the
    // target is to hold what the last call made. With other sizes than the last call's it
    // resamples the whole. Returns the target pixels it made (empty for none).
    Area ResampleChanged(BasicPixelRows<const std::uint32_t> source, PixelRows target, Area changed);

    // The source pixels that each target pixel covers along an axis, `taps` of them from
    // `first`, with their weights; weights past the last covered pixel are zero.
    struct Spans {
        int sourceSize = 0;
        int targetSize = 0;
        int taps = 0;
        std::vector<int> first;
        std::vector<float> weights;
        std::vector<float> byTap;  // the weights tap by tap: tap k of pixel i at k * targetSize + i
    };

private:
    // Makes target columns tx0 to tx1 - 1 on rows ty0 to ty1 - 1, averaging source rows
    // sy0 to sy1 - 1 across afresh and taking the other source rows' from the last call.
    void Make(BasicPixelRows<const std::uint32_t> source, PixelRows target, int tx0, int tx1, int ty0, int ty1,
              int sy0, int sy1);
    bool Prepare(BasicPixelRows<const std::uint32_t> source, PixelRows target);
    // Target row y from the rows averaged across that its taps read, in[k] for tap k.
    void MakeRowDown(const float* const* in, std::size_t width, int tx0, int tx1, int y, float* sum, std::int32_t* levels,
                     std::uint32_t* out) const;
    // work on the threads of the spread, or on this one alone.
    void RunSpread(int chunks, const std::function<void()>& work) const;

    Spans across_;
    Spans down_;
    // The vector pass's picks for across_, made with them.
    std::shared_ptr<const AcrossPicks> acrossPicks_;
    std::vector<float> rows_;
    Spread spread_;
    int spreadThreads_ = 1;
    // Whether rows_ holds every source row averaged across, as the last call left them.
    bool rowsKept_ = false;
    bool keepRows_ = true;
    bool avx2_;
};
