#include "drawing/areaaverage.h"

#if VOLUTRA_AREA_AVX2
#include "drawing/areaaverage_avx2.h"
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {
using Spans = AreaAverager::Spans;
// A thread's working rows for Make, kept from one call to the next.
struct Scratch {
    std::vector<float> channels;
    std::vector<float> spare;
    std::vector<float> sum;
    std::vector<std::int32_t> levels;
    std::vector<const float*> in;
};
// Rows down that the vector pass takes at most for a target row (a reduction to a third).
[[maybe_unused]] constexpr int kMaxVectorTaps = 4;
// Target rows that one thread takes at a time.
constexpr int kChunkRows = 32;

// Target pixel i covers [i, i + 1) * sourceSize / targetSize of the source; weights sum to 1.
Spans SpansFor(int sourceSize, int targetSize)
{
    const double ratio = static_cast<double>(sourceSize) / targetSize;
    Spans spans;
    spans.sourceSize = sourceSize;
    spans.targetSize = targetSize;
    spans.taps = static_cast<int>(std::ceil(ratio)) + 1;
    spans.first.resize(static_cast<std::size_t>(targetSize));
    spans.weights.assign(static_cast<std::size_t>(targetSize) * spans.taps, 0.0f);
    for (int i = 0; i < targetSize; ++i) {
        const double from = i * ratio;
        const double to = (i + 1) * ratio;
        // Shifted back at the far edge so that every tap reads inside the source.
        const int first = std::max(0, std::min(static_cast<int>(from), sourceSize - spans.taps));
        spans.first[static_cast<std::size_t>(i)] = first;
        for (int k = 0; k < spans.taps; ++k) {
            const int s = first + k;
            const double overlap = std::min<double>(s + 1, to) - std::max<double>(s, from);
            if (s < sourceSize && overlap > 0)
                spans.weights[static_cast<std::size_t>(i) * spans.taps + k] = static_cast<float>(overlap / ratio);
        }
    }
    spans.byTap.resize(spans.weights.size());
    for (int i = 0; i < targetSize; ++i)
        for (int k = 0; k < spans.taps; ++k)
            spans.byTap[static_cast<std::size_t>(k) * targetSize + i] = spans.weights[static_cast<std::size_t>(i) * spans.taps + k];
    return spans;
}

// Target columns tx0 to tx1 - 1 of one row averaged across into out, a plane of
// targetSize floats for each channel; Taps fixed lets the sums unroll, 0 takes the spans' own count.
template <int Taps>
void AverageAcross(const Spans& across, int tx0, int tx1, const float* red, const float* green, const float* blue,
                   float* out)
{
    const int taps = Taps > 0 ? Taps : across.taps;
    for (int x = tx0; x < tx1; ++x) {
        const int first = across.first[static_cast<std::size_t>(x)];
        const float* w = across.weights.data() + static_cast<std::size_t>(x) * taps;
        float r = 0, g = 0, b = 0;
        for (int k = 0; k < taps; ++k) {
            r += w[k] * red[first + k];
            g += w[k] * green[first + k];
            b += w[k] * blue[first + k];
        }
        out[x] = r;
        out[across.targetSize + x] = g;
        out[2 * across.targetSize + x] = b;
    }
}
}

AreaAverager::AreaAverager([[maybe_unused]] bool vectorised)
#if VOLUTRA_AREA_AVX2
    : avx2_(vectorised && __builtin_cpu_supports("avx2"))
#else
    : avx2_(false)
#endif
{
}

void AreaAverage(BasicPixelRows<const std::uint32_t> source, PixelRows target)
{
    AreaAverager().Resample(source, target);
}

bool AreaAverager::Prepare(BasicPixelRows<const std::uint32_t> source, PixelRows target)
{
    if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0)
        return false;
    if (across_.sourceSize != source.width || across_.targetSize != target.width) {
        across_ = SpansFor(source.width, target.width);
        rowsKept_ = false;
#if VOLUTRA_AREA_AVX2
        if (avx2_)
            acrossPicks_ = std::make_shared<const AcrossPicks>(MakeAcrossPicks(
                {across_.first.data(), across_.byTap.data(), across_.taps, across_.targetSize}, source.width));
#endif
    }
    if (down_.sourceSize != source.height || down_.targetSize != target.height) {
        down_ = SpansFor(source.height, target.height);
        rowsKept_ = false;
    }
    return true;
}

void AreaAverager::Resample(BasicPixelRows<const std::uint32_t> source, PixelRows target)
{
    if (!Prepare(source, target))
        return;
    Make(source, target, 0, target.width, 0, target.height, 0, source.height);
}

namespace {
// The target pixels along an axis, first to last - 1, whose taps reach into source pixels
// from to end - 1; the first taps grow with the target pixel, so these are one run.
void Reaching(const Spans& spans, int from, int end, int& first, int& last)
{
    first = spans.targetSize;
    last = 0;
    for (int i = 0; i < spans.targetSize; ++i) {
        const int tap = spans.first[static_cast<std::size_t>(i)];
        if (tap < end && tap + spans.taps > from) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
}
}

AreaAverager::Area AreaAverager::ResampleChanged(BasicPixelRows<const std::uint32_t> source, PixelRows target,
                                                 Area changed)
{
    if (!Prepare(source, target))
        return {};
    if (!rowsKept_) {
        Make(source, target, 0, target.width, 0, target.height, 0, source.height);
        return {0, 0, target.width, target.height};
    }
    const int x0 = std::max(changed.x, 0);
    const int x1 = std::min(changed.x + std::max(changed.width, 0), source.width);
    const int y0 = std::max(changed.y, 0);
    const int y1 = std::min(changed.y + std::max(changed.height, 0), source.height);
    if (x0 >= x1 || y0 >= y1)
        return {};
    int tx0, tx1, ty0, ty1;
    Reaching(across_, x0, x1, tx0, tx1);
    Reaching(down_, y0, y1, ty0, ty1);
    if (tx0 >= tx1 || ty0 >= ty1)
        return {};
    Make(source, target, tx0, tx1, ty0, ty1, y0, y1);
    return {tx0, ty0, tx1 - tx0, ty1 - ty0};
}

void AreaAverager::Make(BasicPixelRows<const std::uint32_t> source, PixelRows target, int tx0, int tx1, int ty0,
                        int ty1, int sy0, int sy1)
{
    const Spans& across = across_;
    const Spans& down = down_;
    // Rows averaged across first, three channels each, a plane of target.width floats for
    // each, then down. Every target pixel is made by the same sums in the same order
    // whichever part is asked for, and whichever thread makes it.
    const std::size_t width = static_cast<std::size_t>(target.width);
    const std::size_t rowFloats = width * 3;
    // Without rows to keep, each chunk's rows averaged across stay with its thread, in its cache.
    const bool keep = keepRows_;
    rows_.resize(keep ? static_cast<std::size_t>(source.height) * rowFloats : 0);
    float* const rows = rows_.data();
    // Each channel padded with zeros for taps that a source narrower than them reaches past,
    // and for the vector pass's 16 floats from a first tap.
    const int plane = source.width + across.taps + 16;
    // The source columns that target columns tx0 to tx1 - 1 read.
    const int sx0 = across.first[static_cast<std::size_t>(tx0)];
    const int sx1 = std::min(across.first[static_cast<std::size_t>(tx1 - 1)] + across.taps, source.width);
    const int downChunks = (ty1 - ty0 + kChunkRows - 1) / kChunkRows;
    // Each chunk of target rows averages across the source rows it reads and goes down them
    // at once, while they are still in the cache. A chunk makes the rows from its first tap
    // up to the next chunk's in rows_, and the few that the next one makes as well in rows of
    // its own, so that no two threads write one row.
    const auto owned = [&](int chunk) {
        if (chunk == 0)
            return sy0;
        if (chunk >= downChunks)
            return sy1;
        return std::clamp(down.first[static_cast<std::size_t>(ty0 + chunk * kChunkRows)], sy0, sy1);
    };
    std::atomic<int> next{0};
    const auto work = [&] {
        // Each thread's working rows stay with it from one call to the next: fresh ones, a
        // quarter of a megabyte for the window's picture, came from the system at every call.
        thread_local Scratch scratch;
        std::vector<float>& channels = scratch.channels;
        channels.resize(static_cast<std::size_t>(plane) * 3);
        float* red = channels.data();
        float* green = red + plane;
        float* blue = green + plane;
        // Past the source: the zeros of the padding, whatever an earlier call left there.
        for (float* channel : {red, green, blue})
            std::fill(channel + source.width, channel + plane, 0.0f);
        std::vector<float>& spare = scratch.spare;
        if (spare.size() < static_cast<std::size_t>(down.taps) * rowFloats)
            spare.resize(static_cast<std::size_t>(down.taps) * rowFloats);
        std::vector<float>& sum = scratch.sum;
        sum.resize(std::max(sum.size(), rowFloats));
        std::vector<std::int32_t>& levels = scratch.levels;
        levels.resize(std::max(levels.size(), rowFloats));
        std::vector<const float*>& in = scratch.in;
        in.resize(static_cast<std::size_t>(down.taps));
        // Source row y averaged across into out; above: the row before it, made just now, or null.
        const auto across1 = [&](int y, float* out, const float* above) {
            const std::uint32_t* row = source.pixels + y * source.stride;
            // A row like the one above it averages to the same: an erased canvas, the
            // background below a picture.
            if (above && std::equal(row + sx0, row + sx1, row - source.stride + sx0)) {
                for (std::size_t c = 0; c < rowFloats; c += width)
                    std::copy(above + c + tx0, above + c + tx1, out + c + tx0);
                return;
            }
            int x = tx0;
#if VOLUTRA_AREA_AVX2
            const AcrossTaps taps{across.first.data(), across.byTap.data(), across.taps, across.targetSize};
            if (avx2_) {
                x = AverageAcrossPickedAvx2(taps, *acrossPicks_, tx0, tx1, row, out);
                x = AverageAcrossPixelsAvx2(taps, x, tx1, row, source.width, out);
            }
#endif
            if (x == tx1)
                return;
            // The channels as floats only where the target pixels left read them.
            for (int s = across.first[static_cast<std::size_t>(x)]; s < sx1; ++s) {
                red[s] = static_cast<float>((row[s] >> 16) & 0xFF);
                green[s] = static_cast<float>((row[s] >> 8) & 0xFF);
                blue[s] = static_cast<float>(row[s] & 0xFF);
            }
#if VOLUTRA_AREA_AVX2
            if (avx2_)
                x = AverageAcrossAvx2(taps, x, tx1, red, green, blue, out);
#endif
            switch (across.taps) {
            case 2: AverageAcross<2>(across, x, tx1, red, green, blue, out); break;
            case 3: AverageAcross<3>(across, x, tx1, red, green, blue, out); break;
            default: AverageAcross<0>(across, x, tx1, red, green, blue, out); break;
            }
        };
        for (int chunk = next++; chunk < downChunks; chunk = next++) {
            const int from = ty0 + chunk * kChunkRows;
            const int to = std::min(from + kChunkRows, ty1);
            const int mine = owned(chunk);
            // The rows the chunk's taps read up to, of those to make afresh.
            const int reach = std::min(down.first[static_cast<std::size_t>(to - 1)] + down.taps, sy1);
            if (!keep) {
                // A whole resample: every row the chunk reads, from its first tap on, made here.
                if (spare.size() < static_cast<std::size_t>(reach - mine) * rowFloats)
                    spare.resize(static_cast<std::size_t>(reach - mine) * rowFloats);
                const float* above = nullptr;
                for (int y = mine; y < reach; ++y) {
                    float* out = spare.data() + static_cast<std::size_t>(y - mine) * rowFloats;
                    across1(y, out, above);
                    above = out;
                }
                for (int y = from; y < to; ++y) {
                    const int first = down.first[static_cast<std::size_t>(y)];
                    for (int k = 0; k < down.taps; ++k)
                        in[static_cast<std::size_t>(k)] = spare.data() + static_cast<std::size_t>(first + k - mine) * rowFloats;
                    MakeRowDown(in.data(), width, tx0, tx1, y, sum.data(), levels.data(), target.pixels + y * target.stride);
                }
                continue;
            }
            const int theirs = owned(chunk + 1);
            const float* above = nullptr;
            for (int y = mine; y < theirs; ++y) {
                float* out = rows + static_cast<std::size_t>(y) * rowFloats;
                across1(y, out, above);
                above = out;
            }
            for (int y = theirs; y < reach; ++y) {
                float* out = spare.data() + static_cast<std::size_t>(y - theirs) * rowFloats;
                across1(y, out, above);
                above = out;
            }
            for (int y = from; y < to; ++y) {
                const int first = down.first[static_cast<std::size_t>(y)];
                for (int k = 0; k < down.taps; ++k) {
                    const int s = first + k;
                    in[static_cast<std::size_t>(k)] = s >= theirs && s < reach
                                                          ? spare.data() + static_cast<std::size_t>(s - theirs) * rowFloats
                                                          : rows + static_cast<std::size_t>(s) * rowFloats;
                }
                MakeRowDown(in.data(), width, tx0, tx1, y, sum.data(), levels.data(), target.pixels + y * target.stride);
            }
        }
    };
    RunSpread(downChunks, work);
    if (keep && sy0 == 0 && sy1 == source.height && tx0 == 0 && tx1 == target.width)
        rowsKept_ = true;
}

void AreaAverager::MakeRowDown(const float* const* in, std::size_t width, int tx0, int tx1, int y, float* sum,
                               std::int32_t* levels, std::uint32_t* out) const
{
    const Spans& down = down_;
    const std::size_t rowFloats = width * 3;
#if VOLUTRA_AREA_AVX2
    if (avx2_ && down.taps <= kMaxVectorTaps) {
        AverageDownAvx2({in, down.weights.data() + static_cast<std::size_t>(y) * down.taps, down.taps,
                         static_cast<int>(width), tx0, tx1},
                        levels, out);
        return;
    }
#endif
    for (std::size_t plane = 0; plane < rowFloats; plane += width) {
        const std::size_t c0 = plane + tx0;
        const std::size_t c1 = plane + tx1;
        std::fill(sum + c0, sum + c1, 0.0f);
        for (int k = 0; k < down.taps; ++k) {
            const float w = down.weights[static_cast<std::size_t>(y) * down.taps + k];
            if (w == 0)
                continue;
            for (std::size_t c = c0; c < c1; ++c)
                sum[c] += w * in[k][c];
        }
        // Rounded to the nearest level in a loop of its own, which the compiler does four at a time.
        for (std::size_t c = c0; c < c1; ++c)
            levels[c] = static_cast<std::int32_t>(std::clamp(sum[c] + 0.5f, 0.0f, 255.0f));
    }
    for (int x = tx0; x < tx1; ++x)
        out[x] = 0xFF000000u | static_cast<std::uint32_t>(levels[x] << 16 | levels[width + x] << 8 | levels[2 * width + x]);
}

void AreaAverager::RunSpread(int chunks, const std::function<void()>& work) const
{
    // A part too small to share is not worth waking another thread for.
    if (spread_ && spreadThreads_ > 1 && chunks > 1)
        spread_(std::min(spreadThreads_, chunks), work);
    else
        work();
}
