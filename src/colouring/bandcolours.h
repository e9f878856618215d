#pragma once

// The canvas colours of points coloured in bands, where a point's colour depends on its count
// alone: looked up in a table of the counts instead of worked out point by point.

#include "colouring/colouring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BandColours {
public:
    // The colours of colour(count, 0) for counts 0 to maxIterations, as 0xFFRRGGBB. The table
    // holds at most tableLimit (>= 1) of them, the lowest; higher counts are worked out by
    // colour, which must outlive this.
    BandColours(const PointColourer& colour, std::int32_t maxIterations, std::size_t tableLimit);

    std::uint32_t operator()(std::int32_t count) const { return Lookup(*this)(count); }

    // out[i] = (*this)(counts[i]) for i below n. Four points that repeat the last count looked
    // up take its colour at once: pictures are mostly runs of equal counts.
    void Colour(const std::int32_t* counts, int n, std::uint32_t* out) const;

    // The same with the table's place and length held apart, for a loop whose stores could
    // otherwise be taken to change them.
    class Lookup {
    public:
        explicit Lookup(const BandColours& bands) : table_(bands.table_.data()), size_(bands.size_), bands_(bands) {}
        std::uint32_t operator()(std::int32_t count) const
        {
            // A count outside the table (negative ones too) takes the colourer's own way.
            const auto index = static_cast<std::uint32_t>(count);
            return index < size_ ? table_[index] : bands_.Worked(count);
        }

    private:
        const std::uint32_t* table_;
        std::uint32_t size_;
        const BandColours& bands_;
    };

private:
    std::uint32_t Worked(std::int32_t count) const;

    const PointColourer& colour_;
    std::vector<std::uint32_t> table_;
    std::uint32_t size_ = 0;
};
