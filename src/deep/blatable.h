#pragma once

// Bilinear approximation of runs of perturbation steps along a reference orbit.
//
// One step from reference index m is z -> 2 Z(m) z + z^2 + c; while |z| < R = eps |2 Z(m)| the
// square is below the rounding of z and the step is z -> A z + B c with A = 2 Z(m), B = 1. Two
// runs x then y merge into A = Ay Ax, B = Ay Bx + By, valid while
// |z| < min(Rx, (Ry - |Bx| |c|max) / |Ax|), so every step inside stays in its own radius.
// Level l holds runs of 2^l steps starting at 1 + j 2^l (index 0 has Z = 0: no run starts there).

#include "deep/complexmath.h"
#include "deep/referenceorbit.h"

#include <bit>
#include <cmath>
#include <type_traits>
#include <cstdint>
#include <vector>

template <class T>
struct BlaStep {
    Cx<T> a;
    Cx<T> b;
    T radius;
};

// The longest run that starts at reference index m, takes at most room steps and holds a
// difference of |z|^2 = normZ, in levels of runs: level l (from firstLevel) holds the runs of
// 2^l steps from index 1 + j 2^l, each with the radius within which it holds. Nothing when
// no run does.
template <class Run, class N>
const Run* LongestRun(const std::vector<std::vector<Run>>& levels, int firstLevel, std::int64_t m, N normZ,
                      std::int64_t room, int& level)
{
    const std::uint64_t k = static_cast<std::uint64_t>(m - 1);
    const int aligned = k == 0 ? 63 : std::countr_zero(k);
    const Run* found = nullptr;
    for (int l = firstLevel; l <= aligned && l - firstLevel < static_cast<int>(levels.size()); ++l) {
        if ((std::int64_t{1} << l) > room)
            break;
        const auto& runs = levels[l - firstLevel];
        const std::uint64_t j = k >> l;
        if (j >= runs.size())
            break;
        const N radius = Convert<N>(runs[j].radius);
        if (!(normZ < radius * radius))
            break;
        found = &runs[j];
        level = l;
    }
    return found;
}

template <class T>
class BlaTable {
public:
    // Runs shorter than 2^FirstLevel() steps are iterated instead. Runs of 4 steps let a point
    // take a long run soon after each pass of its reference near 0, which in a minibrot comes
    // every period; past a million steps the table keeps runs from 16 steps, an eighth of the
    // orbit's entries, so that its memory stays below the orbit's own.
    static constexpr int kShortFirstLevel = 2;
    static constexpr int kLongFirstLevel = 4;
    static constexpr std::int64_t kShortRunsUpTo = 1'000'001;
    static constexpr double kEpsilon = 0x1p-40;

    static int FirstLevelFor(std::int64_t orbitLength)
    {
        return orbitLength <= kShortRunsUpTo ? kShortFirstLevel : kLongFirstLevel;
    }
    static std::uint64_t BytesFor(std::int64_t orbitLength)
    {
        return 2 * static_cast<std::uint64_t>(orbitLength >> FirstLevelFor(orbitLength)) * sizeof(BlaStep<T>);
    }

    BlaTable(const ReferenceOrbit& orbit, T maxDeltaC) : firstLevel_(FirstLevelFor(orbit.length))
    {
        const std::int64_t steps = orbit.length - 1;  // single steps from 1 .. length-1
        if (steps < (1 << firstLevel_))
            return;
        std::vector<BlaStep<T>> level(static_cast<std::size_t>(steps >> firstLevel_));
        for (std::size_t j = 0; j < level.size(); ++j) {
            const std::int64_t first = 1 + static_cast<std::int64_t>(j << firstLevel_);
            BlaStep<T> run = Single(orbit.z[first]);
            for (std::int64_t m = first + 1; m < first + (1 << firstLevel_); ++m)
                run = Merge(run, Single(orbit.z[m]), maxDeltaC);
            level[j] = run;
        }
        levels_.push_back(std::move(level));
        while (levels_.back().size() >= 2) {
            const auto& below = levels_.back();
            std::vector<BlaStep<T>> above(below.size() / 2);
            for (std::size_t j = 0; j < above.size(); ++j)
                above[j] = Merge(below[2 * j], below[2 * j + 1], maxDeltaC);
            levels_.push_back(std::move(above));
        }
    }

    // Runs start only at 1 + j 2^FirstLevel().
    int FirstLevel() const { return firstLevel_; }

    // The longest run from reference index m (>= 1) valid for |z|^2 = normZ and at most
    // `room` steps long, or null.
    template <class N>
    const BlaStep<T>* Find(std::int64_t m, N normZ, std::int64_t room, int& level) const
    {
        return LongestRun(levels_, firstLevel_, m, normZ, room, level);
    }

private:
    static BlaStep<T> Single(Cx<double> z)
    {
        BlaStep<T> step;
        step.a = TwiceCx(ConvertCx<T>(z));
        step.b = {Convert<T>(1.0), Convert<T>(0.0)};
        step.radius = Convert<T>(kEpsilon) * Magnitude(step.a);
        return step;
    }

    static BlaStep<T> Merge(const BlaStep<T>& x, const BlaStep<T>& y, T maxDeltaC)
    {
        BlaStep<T> r;
        r.a = y.a * x.a;
        r.b = y.a * x.b + y.b;
        const T zero = Convert<T>(0.0);
        const T scaleA = Magnitude(x.a);
        T through = zero < scaleA ? (y.radius - Magnitude(x.b) * maxDeltaC) / scaleA : zero;
        if (!(zero < through))  // also NaN from overflowing doubles
            through = zero;
        if constexpr (std::is_same_v<T, double>)
            if (!std::isfinite(through))
                through = zero;
        r.radius = through < x.radius ? through : x.radius;
        return r;
    }

    int firstLevel_;
    std::vector<std::vector<BlaStep<T>>> levels_;
};
