// The area averager's pass across a row, eight target pixels at a time with AVX2: the same
// products and sums, in the same order, as the plain loop (no FMA), so the same floats.
#include "drawing/areaaverage_avx2.h"

#include <immintrin.h>

#include <algorithm>

namespace {
// The eight sums of each channel at x in out's three planes of targetSize floats.
inline void StoreSums(const AcrossTaps& taps, int x, __m256 r, __m256 g, __m256 b, float* out)
{
    _mm256_storeu_ps(out + x, r);
    _mm256_storeu_ps(out + taps.targetSize + x, g);
    _mm256_storeu_ps(out + 2 * static_cast<std::ptrdiff_t>(taps.targetSize) + x, b);
}
}  // namespace

int AverageAcrossAvx2(const AcrossTaps& taps, int tx0, int tx1, const float* red, const float* green,
                      const float* blue, float* out)
{
    int x = tx0;
    for (; x + 8 <= tx1; x += 8) {
        const int base = taps.first[x];
        // The eight pixels' taps reach 16 source pixels from base at most, or the plain loop makes them.
        if (taps.first[x + 7] + taps.taps - base > 16)
            break;
        const __m256i firsts =
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps.first + x)), _mm256_set1_epi32(base));
        const __m256 redLow = _mm256_loadu_ps(red + base), redHigh = _mm256_loadu_ps(red + base + 8);
        const __m256 greenLow = _mm256_loadu_ps(green + base), greenHigh = _mm256_loadu_ps(green + base + 8);
        const __m256 blueLow = _mm256_loadu_ps(blue + base), blueHigh = _mm256_loadu_ps(blue + base + 8);
        __m256 r = _mm256_setzero_ps(), g = _mm256_setzero_ps(), b = _mm256_setzero_ps();
        for (int k = 0; k < taps.taps; ++k) {
            const __m256i index = _mm256_add_epi32(firsts, _mm256_set1_epi32(k));
            const __m256 high = _mm256_castsi256_ps(_mm256_cmpgt_epi32(index, _mm256_set1_epi32(7)));
            // permutevar8x32 reads the low three bits: index - 8 in the upper half.
            const auto pick = [&](__m256 low, __m256 up) {
                return _mm256_blendv_ps(_mm256_permutevar8x32_ps(low, index), _mm256_permutevar8x32_ps(up, index), high);
            };
            const __m256 w = _mm256_loadu_ps(taps.byTap + static_cast<std::ptrdiff_t>(k) * taps.targetSize + x);
            r = _mm256_add_ps(r, _mm256_mul_ps(w, pick(redLow, redHigh)));
            g = _mm256_add_ps(g, _mm256_mul_ps(w, pick(greenLow, greenHigh)));
            b = _mm256_add_ps(b, _mm256_mul_ps(w, pick(blueLow, blueHigh)));
        }
        StoreSums(taps, x, r, g, b, out);
    }
    return x;
}

namespace {
// Each channel's byte of each pixel moved to the low byte of its lane, the others zeroed, as a float.
inline __m256 Channel(__m256i pixel, int at)
{
    const char z = -1;
    const __m256i bytes = _mm256_setr_epi8(char(at), z, z, z, char(at + 4), z, z, z, char(at + 8), z, z, z,
                                           char(at + 12), z, z, z, char(at), z, z, z, char(at + 4), z, z, z,
                                           char(at + 8), z, z, z, char(at + 12), z, z, z);
    return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(pixel, bytes));
}

// Adds one tap's weights times the channels of eight pixels picked among sixteen (index: the
// low three bits pick within low or up; high: the lanes taken from up) to the eight sums.
inline void AddPicked(__m256i low, __m256i up, __m256i index, __m256i high, __m256 w, __m256& r, __m256& g,
                      __m256& b)
{
    const __m256i pixel =
        _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, index), _mm256_permutevar8x32_epi32(up, index), high);
    r = _mm256_add_ps(r, _mm256_mul_ps(w, Channel(pixel, 2)));
    g = _mm256_add_ps(g, _mm256_mul_ps(w, Channel(pixel, 1)));
    b = _mm256_add_ps(b, _mm256_mul_ps(w, Channel(pixel, 0)));
}
}  // namespace

int AverageAcrossPixelsAvx2(const AcrossTaps& taps, int tx0, int tx1, const std::uint32_t* row, int width, float* out)
{
    int x = tx0;
    for (; x + 8 <= tx1; x += 8) {
        const int base = taps.first[x];
        if (taps.first[x + 7] + taps.taps - base > 16 || base + 16 > width)
            break;
        const __m256i firsts =
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps.first + x)), _mm256_set1_epi32(base));
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base));
        const __m256i up = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base + 8));
        __m256 r = _mm256_setzero_ps(), g = _mm256_setzero_ps(), b = _mm256_setzero_ps();
        for (int k = 0; k < taps.taps; ++k) {
            const __m256i index = _mm256_add_epi32(firsts, _mm256_set1_epi32(k));
            const __m256i high = _mm256_cmpgt_epi32(index, _mm256_set1_epi32(7));
            const __m256 w = _mm256_loadu_ps(taps.byTap + static_cast<std::ptrdiff_t>(k) * taps.targetSize + x);
            AddPicked(low, up, index, high, w, r, g, b);
        }
        StoreSums(taps, x, r, g, b, out);
    }
    return x;
}

namespace {
// A group's ints: its first source pixel (and 7 to keep the rest aligned), then for each tap
// eight picks among the 16 pixels and eight masks of the picks from the upper 8.
int PickInts(int taps)
{
    return 8 + 16 * taps;
}

template <int Taps>
int AveragePicked(const AcrossTaps& taps, const AcrossPicks& picks, int tx0, int tx1, const std::uint32_t* row,
                  float* out)
{
    int x = tx0;
    for (int group = tx0 / 8; group < picks.groups && x + 8 <= tx1; ++group, x += 8) {
        const std::int32_t* pick = picks.table.data() + static_cast<std::ptrdiff_t>(group) * PickInts(Taps);
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + pick[0]));
        const __m256i up = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + pick[0] + 8));
        __m256 r = _mm256_setzero_ps(), g = _mm256_setzero_ps(), b = _mm256_setzero_ps();
        // Pictures are mostly runs of one colour: where every pixel the taps read is the same,
        // each tap picks that pixel, and its channels are made once for all of them.
        const std::uint32_t footprint = picks.footprints[static_cast<std::size_t>(group)];
        const __m256i first = _mm256_set1_epi32(static_cast<int>(row[pick[0] + __builtin_ctz(footprint)]));
        const auto same = static_cast<std::uint32_t>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(low, first))) |
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(up, first))) << 8);
        if ((same & footprint) == footprint) {
            const __m256 red = Channel(first, 2), green = Channel(first, 1), blue = Channel(first, 0);
            for (int k = 0; k < Taps; ++k) {
                const __m256 w = _mm256_loadu_ps(taps.byTap + static_cast<std::ptrdiff_t>(k) * taps.targetSize + x);
                r = _mm256_add_ps(r, _mm256_mul_ps(w, red));
                g = _mm256_add_ps(g, _mm256_mul_ps(w, green));
                b = _mm256_add_ps(b, _mm256_mul_ps(w, blue));
            }
            StoreSums(taps, x, r, g, b, out);
            continue;
        }
        for (int k = 0; k < Taps; ++k) {
            const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick + 8 + 16 * k));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick + 16 + 16 * k));
            const __m256 w = _mm256_loadu_ps(taps.byTap + static_cast<std::ptrdiff_t>(k) * taps.targetSize + x);
            AddPicked(low, up, index, high, w, r, g, b);
        }
        StoreSums(taps, x, r, g, b, out);
    }
    return x;
}
}

AcrossPicks MakeAcrossPicks(const AcrossTaps& taps, int width)
{
    AcrossPicks picks;
    picks.taps = taps.taps;
    if (taps.taps < 2 || taps.taps > 4)
        return picks;
    for (int x = 0; x + 8 <= taps.targetSize; x += 8) {
        const int base = taps.first[x];
        // The limits of AverageAcrossPixelsAvx2: 16 source pixels, all inside the row.
        if (taps.first[x + 7] + taps.taps - base > 16 || base + 16 > width)
            break;
        const std::size_t at = picks.table.size();
        picks.table.resize(at + static_cast<std::size_t>(PickInts(taps.taps)), 0);
        std::int32_t* pick = picks.table.data() + at;
        pick[0] = base;
        // The pixels among the 16 that some tap of the group reads.
        const int from = taps.first[x] - base;
        const int to = taps.first[x + 7] + taps.taps - base;
        picks.footprints.push_back(((1u << to) - 1) & ~((1u << from) - 1));
        for (int k = 0; k < taps.taps; ++k)
            for (int i = 0; i < 8; ++i) {
                const int index = taps.first[x + i] - base + k;
                pick[8 + 16 * k + i] = index;
                pick[16 + 16 * k + i] = index > 7 ? -1 : 0;
            }
        ++picks.groups;
    }
    return picks;
}

int AverageAcrossPickedAvx2(const AcrossTaps& taps, const AcrossPicks& picks, int tx0, int tx1,
                            const std::uint32_t* row, float* out)
{
    if (tx0 % 8 != 0 || picks.taps != taps.taps)
        return tx0;
    switch (taps.taps) {
    case 2: return AveragePicked<2>(taps, picks, tx0, tx1, row, out);
    case 3: return AveragePicked<3>(taps, picks, tx0, tx1, row, out);
    case 4: return AveragePicked<4>(taps, picks, tx0, tx1, row, out);
    default: return tx0;
    }
}

namespace {
// Columns c0 to c1 - 1 of a target row from Taps rows averaged across of nonzero weight: each
// plane's sum, level and the pixel of the three made in registers, eight pixels at a time; the
// columns left over one plane after the other by way of levels.
template <int Taps>
void DownRowPixels(const float* const* in, const float* weights, std::ptrdiff_t width, std::ptrdiff_t c0,
                   std::ptrdiff_t c1, std::int32_t* levels, std::uint32_t* out)
{
    __m256 w[Taps > 0 ? Taps : 1];
    for (int k = 0; k < Taps; ++k)
        w[k] = _mm256_set1_ps(weights[k]);
    const auto level = [&](std::ptrdiff_t at) {
        __m256 sum = _mm256_setzero_ps();
        for (int k = 0; k < Taps; ++k)
            sum = _mm256_add_ps(sum, _mm256_mul_ps(w[k], _mm256_loadu_ps(in[k] + at)));
        return _mm256_cvttps_epi32(_mm256_min_ps(
            _mm256_max_ps(_mm256_add_ps(sum, _mm256_set1_ps(0.5f)), _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
    };
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    std::ptrdiff_t c = c0;
    for (; c + 8 <= c1; c += 8) {
        const __m256i red = level(c), green = level(width + c), blue = level(2 * width + c);
        const __m256i pixel = _mm256_or_si256(_mm256_or_si256(alpha, _mm256_slli_epi32(red, 16)),
                                              _mm256_or_si256(_mm256_slli_epi32(green, 8), blue));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c), pixel);
    }
    if (c == c1)
        return;
    for (std::ptrdiff_t plane = 0; plane < 3 * width; plane += width)
        for (std::ptrdiff_t x = c; x < c1; ++x) {
            float sum = 0;
            for (int k = 0; k < Taps; ++k)
                sum += weights[k] * in[k][plane + x];
            levels[plane + x] = static_cast<std::int32_t>(std::clamp(sum + 0.5f, 0.0f, 255.0f));
        }
    for (std::ptrdiff_t x = c; x < c1; ++x)
        out[x] = 0xFF000000u | static_cast<std::uint32_t>(levels[x] << 16 | levels[width + x] << 8 | levels[2 * width + x]);
}
}

void AverageDownAvx2(const DownRow& row, std::int32_t* levels, std::uint32_t* out)
{
    // The taps of weight zero left out, as the plain loop leaves them out; the others in their order.
    const float* in[4];
    float weights[4];
    int taps = 0;
    for (int k = 0; k < row.taps && k < 4; ++k)
        if (row.weights[k] != 0) {
            in[taps] = row.in[k];
            weights[taps++] = row.weights[k];
        }
    const std::ptrdiff_t width = row.width;
    switch (taps) {
    case 0: DownRowPixels<0>(in, weights, width, row.tx0, row.tx1, levels, out); break;
    case 1: DownRowPixels<1>(in, weights, width, row.tx0, row.tx1, levels, out); break;
    case 2: DownRowPixels<2>(in, weights, width, row.tx0, row.tx1, levels, out); break;
    case 3: DownRowPixels<3>(in, weights, width, row.tx0, row.tx1, levels, out); break;
    default: DownRowPixels<4>(in, weights, width, row.tx0, row.tx1, levels, out); break;
    }
}
