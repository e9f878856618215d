#include "colouring/bandcolours.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

namespace {
// 0x00BBGGRR to 0xFFRRGGBB, as the canvas holds colours.
std::uint32_t CanvasColour(std::uint32_t c)
{
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}
}

BandColours::BandColours(const PointColourer& colour, std::int32_t maxIterations, std::size_t tableLimit)
    : colour_(colour)
{
    const std::size_t counts = static_cast<std::size_t>(std::max(maxIterations, 0)) + 1;
    table_.resize(std::clamp<std::size_t>(tableLimit, 1, counts));
    for (std::size_t n = 0; n < table_.size(); ++n)
        table_[n] = CanvasColour(colour_(static_cast<std::int32_t>(n), 0.0f));
    size_ = static_cast<std::uint32_t>(table_.size());
}

std::uint32_t BandColours::Worked(std::int32_t count) const
{
    return CanvasColour(colour_(count, 0.0f));
}

void BandColours::Colour(const std::int32_t* counts, int n, std::uint32_t* out) const
{
    const Lookup table(*this);
    int i = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        std::int32_t last = counts[0];
        __m128i lastCounts = _mm_set1_epi32(last);
        __m128i lastColours = _mm_set1_epi32(static_cast<int>(table(last)));
        for (; i + 4 <= n; i += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, lastCounts)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lastColours);
                continue;
            }
            for (int k = 0; k < 4; ++k)
                out[i + k] = table(counts[i + k]);
            if (counts[i + 3] != last) {
                last = counts[i + 3];
                lastCounts = _mm_set1_epi32(last);
                lastColours = _mm_set1_epi32(static_cast<int>(out[i + 3]));
            }
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = table(counts[i]);
}
