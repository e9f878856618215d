#include "drawing/columnrows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cstddef>

void ColumnsToRows(const std::uint32_t* colours, int first, int end, int rows, PixelRows target)
{
    const int from = std::max(first, 0);
    const int to = std::min(end, target.width);
    const int height = std::min(rows, target.height);
    if (from >= to || height <= 0)
        return;
    // The columns are turned into rows a block at a time, so that each row's stores fill whole
    // cache lines, and within a block four columns by four rows at once, turned in registers.
    constexpr int kBlock = 16;
    std::uint32_t* const pixels = target.pixels;
    const std::ptrdiff_t stride = target.stride;
    for (int block = from; block < to; block += kBlock) {
        const int blockEnd = std::min(block + kBlock, to);
        const std::uint32_t* source = colours + static_cast<std::ptrdiff_t>(block - first) * rows;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= blockEnd - block; i += 4) {
            const std::uint32_t* column = source + static_cast<std::ptrdiff_t>(i) * rows;
            int j = 0;
            for (; j + 4 <= height; j += 4) {
                const auto load = [&](int k) {
                    return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(column + k * rows + j)));
                };
                __m128 c0 = load(0), c1 = load(1), c2 = load(2), c3 = load(3);
                _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
                std::uint32_t* out = pixels + j * stride + block + i;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_castps_si128(c0));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + stride), _mm_castps_si128(c1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * stride), _mm_castps_si128(c2));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * stride), _mm_castps_si128(c3));
            }
            for (; j < height; ++j)
                for (int k = 0; k < 4; ++k)
                    pixels[j * stride + block + i + k] = column[static_cast<std::ptrdiff_t>(k) * rows + j];
        }
#endif
        for (; i < blockEnd - block; ++i)
            for (int j = 0; j < height; ++j)
                pixels[j * stride + block + i] = source[static_cast<std::ptrdiff_t>(i) * rows + j];
    }
}
