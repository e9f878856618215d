#include "engine/engine.h"
#include "engine/engine_internal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine_detail::VectorIsa;

constexpr MandelbrotView kInitialView{0.5, 0.5, -0.2};
constexpr std::int32_t kUnwritten = -12345;

struct Engine {
    const char* name;
    EngineKind kind;
    VectorIsa isa;
};

// Every vectorised engine on every kernel this build has and this CPU runs.
std::vector<Engine> VectorisedEngines()
{
    std::vector<Engine> engines = {{"fast/portable", EngineKind::Fast, VectorIsa::Portable},
                                   {"simd/portable", EngineKind::Simd, VectorIsa::Portable}};
    if (engine_detail::IsaAvailable(VectorIsa::Sse2)) {
        engines.push_back({"fast/sse2", EngineKind::Fast, VectorIsa::Sse2});
        engines.push_back({"simd/sse2", EngineKind::Simd, VectorIsa::Sse2});
    }
    if (engine_detail::IsaAvailable(VectorIsa::Avx2)) {
        engines.push_back({"fast/avx2", EngineKind::Fast, VectorIsa::Avx2});
        engines.push_back({"simd/avx2", EngineKind::Simd, VectorIsa::Avx2});
    }
    return engines;
}

std::vector<Engine> AllEngines()
{
    std::vector<Engine> engines = VectorisedEngines();
    engines.push_back({"reference", EngineKind::Reference, VectorIsa::Auto});
    return engines;
}

struct Render {
    MandelbrotView view = kInitialView;
    std::int32_t count = 1000;
    int width = 640;
    int height = 640;
    int threads = 2;
};

EngineJob JobFor(const Render& run, std::int32_t* counts)
{
    EngineJob job;
    job.view = run.view;
    job.gridWidth = run.width;
    job.gridHeight = run.height;
    job.maxIterations = run.count;
    job.counts = counts;
    job.threads = run.threads;
    return job;
}

std::vector<std::int32_t> Compute(const Engine& engine, const Render& run, ShortcutStats* stats = nullptr)
{
    std::vector<std::int32_t> counts(static_cast<std::size_t>(run.width + 1) * (run.height + 1), kUnwritten);
    EngineJob job = JobFor(run, counts.data());
    job.stats = stats;
    engine_detail::ComputeIterations(engine.kind, job, engine.isa);
    return counts;
}

// The count of the single point c by the plain loop: grid 0 puts point (0, 0) at -offset.
std::int32_t ReferenceAt(std::complex<double> c, std::int32_t count)
{
    return ReferenceIterations({1.0, -c.real(), -c.imag()}, 0, 0, 0, 0, count);
}

TEST(Engine, ReferenceGivesTheKnownCounts)
{
    struct Point {
        int i, j;
        std::int32_t count;
    };
    const Point points[] = {{0, 0, 2}, {0, 280, 3}, {640, 280, 3}, {420, 280, 100}, {320, 320, 100}};
    const auto counts = Compute({"reference", EngineKind::Reference, VectorIsa::Auto}, {.count = 100});
    for (const Point& p : points) {
        EXPECT_EQ(ReferenceIterations(kInitialView, p.i, p.j, 640, 640, 100), p.count) << p.i << "," << p.j;
        EXPECT_EQ(counts[p.i * 641 + p.j], p.count) << "column-major at " << p.i << "," << p.j;
    }
}

// 64-bit FNV-1a over the counts in column order, each as 4 little-endian bytes: the checksum
// volutra-bench prints.
std::uint64_t Checksum(const std::vector<std::int32_t>& counts)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::int32_t count : counts) {
        const auto bits = static_cast<std::uint32_t>(count);
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (bits >> (8 * byte)) & 0xFFu;
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}

// The plain loop's pictures as it gave them when they were first checked, so that a change to
// the plain loop and the engines at once is caught. The limit of 100000 is too slow for the
// plain loop here; the Fast engines, equal to it point by point, stand in for it there.
TEST(Engine, GivesThePinnedChecksumsOfTheFullGrid)
{
    struct Pinned {
        const char* name;
        Render run;
        std::uint64_t checksum;
        bool everyEngine;  // else the Fast engines only
    };
    const Pinned pinned[] = {
        {"initial view, 1000", {.count = 1000}, 0x2ca4c2c6d66336d5, true},
        {"1e-3 on the boundary, 1000", {.view = {1e-3, 0.743643887037151, -0.131825904205330}, .count = 1000},
         0x5d42f0e9ef0e0999, true},
        {"initial view, 100000", {.count = 100000}, 0x4aa5f149cd6bca04, false},
    };
    for (const Pinned& p : pinned) {
        for (const Engine& engine : AllEngines()) {
            if (!p.everyEngine && engine.kind != EngineKind::Fast)
                continue;
            EXPECT_EQ(Checksum(Compute(engine, p.run)), p.checksum) << engine.name << ", " << p.name;
        }
    }
}

TEST(Engine, CountsOfOneAndTwoFillTheViewAndNonPositiveCountsGiveZero)
{
    // On the initial view no point escapes within two steps.
    for (const Engine& engine : AllEngines()) {
        for (std::int32_t count : {1, 2, 0, -5, INT32_MIN}) {
            const auto counts = Compute(engine, {.count = count});
            const std::int32_t expected = count > 0 ? count : 0;
            std::size_t wrong = 0;
            for (std::int32_t c : counts)
                wrong += c != expected;
            EXPECT_EQ(wrong, 0u) << engine.name << " count " << count;
        }
    }
}

struct Case {
    const char* name;
    Render run;
};

const Case kCases[] = {
    {"Initial100", {.count = 100}},
    {"Initial1000", {.count = 1000, .threads = 0}},
    {"InitialMirrored", {.view = {-0.5, 0.5, -0.2}}},
    {"ZoomedToOrigin", {.view = {0.25, 0, 0}, .threads = 3}},
    {"ZoomedOnCardioid", {.view = {0.125, 0.5, -0.2}, .threads = 1}},
    {"ZoomedOut", {.view = {1.0, 1.6, -1.1}}},
    {"Boundary1e3", {.view = {1e-3, 0.743643887037151, -0.131825904205330}}},
    {"Boundary1e7", {.view = {1e-7, 0.743643887037151, -0.131825904205330}, .width = 320, .height = 320}},
    {"Boundary1e12", {.view = {1e-12, 0.743643887037151, -0.131825904205330}, .width = 320, .height = 320}},
    {"Cusp", {.view = {1e-4, -0.25, 0}, .width = 320, .height = 320}},
    {"BulbBoundary", {.view = {1e-5, 1.25, 0}, .width = 320, .height = 320}},
    {"SeahorseValley", {.view = {1e-3, 0.7453, -0.1127}, .width = 320, .height = 320}},
    // Large counts on coarse grids: a 64 grid at ten times the scale covers the initial view.
    {"Coarse65536", {.view = {5, 0.5, -0.2}, .count = 65536, .width = 64, .height = 64}},
    {"Boundary65536", {.view = {1e-7, 0.743643887037151, -0.131825904205330}, .count = 65536, .width = 64, .height = 64}},
    // On one thread the lanes take their points in the same order every run, so a fault that
    // depends on when a lane took its point shows every time, not once in a while.
    {"Boundary65536OneThread",
     {.view = {1e-7, 0.743643887037151, -0.131825904205330}, .count = 65536, .width = 64, .height = 64, .threads = 1}},
    {"Coarse999999", {.view = {10, 0.5, -0.2}, .count = 999999, .width = 20, .height = 20}},
    {"Boundary999999", {.view = {2e-2, 0.743643887037151, -0.131825904205330}, .count = 999999, .width = 40, .height = 40}},
    // The real axis from -2.02 to -1.38 and the rows just above and below it: chaotic orbits,
    // tangent windows and the tip, where only the real-axis shortcut settles points.
    {"RealAxis999999", {.view = {1.6, 1.7, 0}, .count = 999999, .width = 40, .height = 2}},
    // Grids that leave vectors partly filled and columns of other lengths.
    {"SinglePoint", {.view = {1, 0.5, 0}, .width = 0, .height = 0}},
    {"FlatGrid", {.view = {0.5, 0.5, -0.2}, .width = 640, .height = 3, .threads = 5}},
    {"TallGrid", {.view = {0.5, 0.5, -0.2}, .width = 2, .height = 637}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MatchesReference : public testing::TestWithParam<Case> {};

TEST_P(MatchesReference, PointByPoint)
{
    const Render& run = GetParam().run;
    const auto expected = Compute({"reference", EngineKind::Reference, VectorIsa::Auto}, run);
    for (const Engine& engine : VectorisedEngines()) {
        const auto counts = Compute(engine, run);
        std::size_t wrong = 0;
        std::string first;
        for (std::size_t n = 0; n < counts.size(); ++n) {
            if (counts[n] != expected[n] && wrong++ == 0)
                first = "point " + std::to_string(n / (run.height + 1)) + "," + std::to_string(n % (run.height + 1)) +
                        ": " + std::to_string(counts[n]) + " instead of " + std::to_string(expected[n]);
        }
        EXPECT_EQ(wrong, 0u) << engine.name << ", first at " << first;
    }
}

INSTANTIATE_TEST_SUITE_P(Views, MatchesReference, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Engine, EachShortcutSettlesManyPointsOfTheInitialView)
{
    for (const Engine& engine : VectorisedEngines()) {
        ShortcutStats stats;
        Compute(engine, {.count = 1000}, &stats);
        if (engine.kind == EngineKind::Fast) {
            EXPECT_GT(stats.cardioid.load(), 40000) << engine.name;
            EXPECT_GT(stats.bulb.load(), 5000) << engine.name;
            // Row 320 is the real axis; 153 of its points from -2 to 1/4 are outside both.
            EXPECT_EQ(stats.realAxis.load(), 153) << engine.name;
            // Most points that reach the limit outside the cardioid and bulb are settled by a
            // repeat or a proof; which of the two comes first depends on the lanes' blocks.
            EXPECT_GT(stats.periodic.load(), 200) << engine.name;
            EXPECT_GT(stats.trapped.load(), 500) << engine.name;
            EXPECT_GT(stats.periodic.load() + stats.trapped.load(), 3500) << engine.name;
        } else {
            EXPECT_EQ(stats.cardioid.load() + stats.bulb.load() + stats.periodic.load() + stats.trapped.load() +
                          stats.realAxis.load(),
                      0)
                << engine.name;
        }
    }
}

TEST(Engine, NoShortcutsWithoutIterations)
{
    for (const Engine& engine : VectorisedEngines()) {
        for (std::int32_t count : {0, -5}) {
            ShortcutStats stats;
            Compute(engine, {.count = count}, &stats);
            EXPECT_EQ(stats.cardioid.load() + stats.bulb.load() + stats.periodic.load() + stats.trapped.load() +
                          stats.realAxis.load(),
                      0)
                << engine.name;
        }
    }
}

// Points just inside the regions the cardioid and bulb shortcuts settle, all round, must run
// to a large limit in the plain loop; points just outside them, and on the true boundary, are
// not settled.
TEST(Engine, ShortcutRegionsAreSafeUpToTheirEdge)
{
    constexpr std::int32_t kLimit = 1'000'000;
    constexpr int kAngles = 48;
    auto cardioid = [](std::complex<double> m) { return m / 2.0 - m * m / 4.0; };
    auto bulb = [](std::complex<double> m) { return -1.0 + m / 4.0; };
    for (int a = 0; a < kAngles; ++a) {
        // Half-step offset keeps off the real axis, where both regions meet.
        const double angle = 2 * std::numbers::pi * (a + 0.5) / kAngles;
        const auto inside = std::polar(0.999 - 1e-6, angle);
        const auto outside = std::polar(0.999 + 1e-6, angle);
        const auto boundary = std::polar(1.0, angle);

        const auto c = cardioid(inside);
        EXPECT_TRUE(engine_detail::InCardioidShortcut(c.real(), c.imag())) << c;
        EXPECT_EQ(ReferenceAt(c, kLimit), kLimit) << c;
        for (const auto m : {outside, boundary})
            EXPECT_FALSE(engine_detail::InCardioidShortcut(cardioid(m).real(), cardioid(m).imag())) << cardioid(m);

        const auto b = bulb(inside);
        EXPECT_TRUE(engine_detail::InBulbShortcut(b.real(), b.imag())) << b;
        EXPECT_EQ(ReferenceAt(b, kLimit), kLimit) << b;
        for (const auto m : {outside, boundary})
            EXPECT_FALSE(engine_detail::InBulbShortcut(bulb(m).real(), bulb(m).imag())) << bulb(m);
    }
    // The cusp and the point where the bulb meets the cardioid.
    EXPECT_FALSE(engine_detail::InCardioidShortcut(0.25, 0));
    EXPECT_FALSE(engine_detail::InCardioidShortcut(-0.75, 0));
    EXPECT_FALSE(engine_detail::InBulbShortcut(-0.75, 0));
}

// The real-axis shortcut settles the real c from -2 to 1/4, where the plain loop runs to the
// limit, and nothing next to the segment (past -2 the loop escapes at once; past 1/4 only
// after some 1e8 steps, so that end is told by the predicate alone).
TEST(Engine, RealAxisShortcutSettlesTheSegmentFromMinusTwoToAQuarter)
{
    constexpr std::int32_t kLimit = 1'000'000;
    struct Row {
        const char* name;
        double cx, cy;
        bool settled;
    };
    const Row rows[] = {
        {"the tip", -2.0, 0.0, true},
        {"chaotic near the tip", -1.99, 0.0, true},
        {"tangent point of the period-3 window", -1.75, 0.0, true},
        {"chaotic", -1.5, 0.0, true},
        {"the Feigenbaum point", -1.4011551890920506, 0.0, true},
        {"period doubling 2 to 4", -1.25, 0.0, true},
        {"root of the period-2 bulb", -0.75, 0.0, true},
        {"negative zero for cy", -1.6, -0.0, true},
        {"the origin", 0.0, 0.0, true},
        {"the cusp", 0.25, 0.0, true},
        {"the double past the tip", std::nextafter(-2.0, -3.0), 0.0, false},
        {"past the tip", -2.01, 0.0, false},
        // fl(1/4 + c) rounds to 1/2 there, so the loop's own orbit stays below 1/2.
        {"the double past the cusp", std::nextafter(0.25, 1.0), 0.0, true},
        {"two doubles past the cusp", std::nextafter(std::nextafter(0.25, 1.0), 1.0), 0.0, false},
        {"just above the axis", -1.5, 1e-300, false},
        {"just below the axis", -1.5, -1e-300, false},
        {"not a number", std::nan(""), 0.0, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(engine_detail::InRealAxisShortcut(row.cx, row.cy), row.settled) << row.name;
        if (row.settled) {
            EXPECT_EQ(ReferenceAt({row.cx, row.cy}, kLimit), kLimit) << row.name;
        }
    }
    EXPECT_LT(ReferenceAt({std::nextafter(-2.0, -3.0), 0.0}, kLimit), 100);
    EXPECT_LT(ReferenceAt({-2.01, 0.0}, kLimit), 100);

    // Evenly over the segment, off the round numbers above.
    constexpr int kSweep = 400;
    for (int n = 0; n < kSweep; ++n) {
        const double cx = -2.0 + 2.25 * (n + 0.37) / kSweep;
        ASSERT_TRUE(engine_detail::InRealAxisShortcut(cx, 0.0)) << cx;
        EXPECT_EQ(ReferenceAt({cx, 0.0}, 100000), 100000) << cx;
    }
}

// A point c whose attracting cycle of the given period has multiplier m, found by Newton's
// method on (z, c) from the component's nucleus near `nucleus` (m = 0, z = 0 on the cycle),
// with m moved out from 0 in small steps.
std::complex<double> PointWithMultiplier(std::complex<double> nucleus, int period, std::complex<double> m)
{
    using C = std::complex<double>;
    C z = 0, c = nucleus;
    constexpr int kSteps = 64;
    for (int step = 0; step <= kSteps; ++step) {
        const C target = m * (static_cast<double>(step) / kSteps);
        for (int newton = 0; newton < 8; ++newton) {
            // Along the cycle: w = f^k(z), its derivatives by z and c, and the multiplier
            // product with its derivatives.
            C w = z, wz = 1, wc = 0, lambda = 1, lz = 0, lc = 0;
            for (int k = 0; k < period; ++k) {
                lz = lz * (2.0 * w) + lambda * (2.0 * wz);
                lc = lc * (2.0 * w) + lambda * (2.0 * wc);
                lambda *= 2.0 * w;
                wc = 2.0 * w * wc + 1.0;
                wz = 2.0 * w * wz;
                w = w * w + c;
            }
            // Solve [[wz - 1, wc], [lz, lc]] (dz, dc) = -(w - z, lambda - target).
            const C f1 = w - z, f2 = lambda - target;
            const C a = wz - 1.0, det = a * lc - wc * lz;
            z -= (lc * f1 - wc * f2) / det;
            c -= (a * f2 - lz * f1) / det;
        }
    }
    return c;
}

// Points where attraction fades, in components of periods 1 to 5, just outside them and just
// outside the cusp: every point a proof of trapping settles is one that the plain loop runs to
// the limit.
TEST(Engine, PointsProvenTrappedRunToTheLimitInThePlainLoop)
{
    constexpr std::int32_t kLimit = 100000;
    constexpr int kPoints = 10000;
    constexpr int kOutside = 2000;
    constexpr int kCusp = 1000;
    struct Component {
        std::complex<double> nucleus;
        int period;
    };
    const Component components[] = {
        {{0, 0}, 1},          {{-1, 0}, 2},         {{-0.1226, 0.7449}, 3}, {{-1.7549, 0}, 3},
        {{0.2823, 0.5301}, 4}, {{-1.3107, 0}, 4},   {{-0.1565, 1.0322}, 4}, {{-0.5043, 0.5628}, 5},
    };
    struct Point {
        std::complex<double> c;
        double modulus;
        int period;
        const Engine* engine;
        bool trapped = false;
        std::int32_t count = kUnwritten;
        std::int32_t plain = kUnwritten;
    };
    std::vector<Engine> fastEngines;
    for (const Engine& engine : VectorisedEngines())
        if (engine.kind == EngineKind::Fast)
            fastEngines.push_back(engine);
    std::vector<Point> points;
    std::uint64_t seed = 12345;
    auto uniform = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) * 0x1p-53;
    };
    for (int n = 0; n < kPoints + kOutside; ++n) {
        const Component& component = components[n % std::size(components)];
        // |m| from 0.999 to 0.99999, evenly in log(1 - |m|), and beyond 1 where the cycle
        // repels; each point on one Fast engine.
        const double gap = std::pow(10.0, -3 - 2 * uniform());
        const double modulus = n < kPoints ? 1 - gap : 1 + gap;
        const auto m = std::polar(modulus, 2 * std::numbers::pi * uniform());
        points.push_back({PointWithMultiplier(component.nucleus, component.period, m), modulus, component.period,
                          &fastEngines[n % fastEngines.size()]});
    }
    // Just outside the cusp, where the orbit creeps past the parabolic fixed point 1/2 in steps
    // far below the distance that starts a proof, for thousands of steps, and then escapes.
    for (int n = 0; n < kCusp; ++n) {
        // The cardioid's edge there is Im c = +-2 (Re c - 1/4)^1.5.
        const double distance = std::pow(10.0, -8 - uniform());
        const std::complex<double> c{0.25 + distance, (uniform() - 0.5) * std::pow(distance, 1.5)};
        points.push_back({c, 1.0, 1, &fastEngines[n % fastEngines.size()]});
    }

    auto settle = [&](std::size_t first) {
        for (std::size_t n = first; n < points.size(); n += 2) {
            Point& p = points[n];
            ShortcutStats stats;
            EngineJob job = JobFor(
                {.view = {1.0, -p.c.real(), -p.c.imag()}, .count = kLimit, .width = 0, .height = 0, .threads = 1}, &p.count);
            job.stats = &stats;
            engine_detail::ComputeIterations(p.engine->kind, job, p.engine->isa);
            p.trapped = stats.trapped.load() > 0;
            if (p.trapped)
                p.plain = ReferenceAt(p.c, kLimit);
        }
    };
    {
        std::jthread other(settle, 1);
        settle(0);
    }

    int trapped = 0;
    for (const Point& p : points) {
        if (!p.trapped)
            continue;
        ++trapped;
        EXPECT_EQ(p.count, kLimit) << p.engine->name << " at " << p.c;
        EXPECT_EQ(p.plain, kLimit) << p.engine->name << " settled " << p.c << " (period " << p.period << ", |m| "
                                   << p.modulus << ")";
    }
    // Nearly all points with |m| below 0.9999 are settled before the limit, those above only by it.
    EXPECT_GT(trapped, 1500);
    EXPECT_LT(trapped, 5000);
}

TEST(Engine, ColumnDoneOncePerColumnAfterTheColumnIsWritten)
{
    const Render runs[] = {{.count = 1000, .threads = 4}, {.count = 1000, .width = 7, .height = 3}, {.width = 0, .height = 0}};
    for (const Engine& engine : AllEngines()) {
        for (const Render& run : runs) {
            const auto expected = Compute(engine, run);
            std::vector<std::int32_t> counts(expected.size(), kUnwritten);
            std::vector<std::atomic<int>> calls(run.width + 1);
            std::atomic<int> columnsIncomplete{0};
            EngineJob job = JobFor(run, counts.data());
            job.columnDone = [&](int column) {
                ++calls.at(column);
                for (int j = 0; j <= run.height; ++j)
                    if (counts[column * (run.height + 1) + j] != expected[column * (run.height + 1) + j]) {
                        ++columnsIncomplete;
                        break;
                    }
            };
            engine_detail::ComputeIterations(engine.kind, job, engine.isa);
            for (int column = 0; column <= run.width; ++column)
                ASSERT_EQ(calls[column].load(), 1) << engine.name << " column " << column;
            EXPECT_EQ(columnsIncomplete.load(), 0) << engine.name;
            EXPECT_EQ(counts, expected) << engine.name;
        }
    }
}

TEST(Engine, CancelledBeforeStartWritesNothing)
{
    for (const Engine& engine : AllEngines()) {
        std::vector<std::int32_t> counts(641 * 641, kUnwritten);
        const std::atomic<bool> cancel{true};
        int calls = 0;
        EngineJob job;
        job.view = kInitialView;
        job.maxIterations = 1000;
        job.counts = counts.data();
        job.threads = 2;
        job.cancel = &cancel;
        job.columnDone = [&](int) { ++calls; };
        engine_detail::ComputeIterations(engine.kind, job, engine.isa);
        EXPECT_EQ(calls, 0) << engine.name;
        EXPECT_EQ(counts, std::vector<std::int32_t>(641 * 641, kUnwritten)) << engine.name;
    }
}

// Cancelling after the first column stops a long job: the columns reported hold their final
// counts and no other column is written.
TEST(Engine, CancelStopsWorkAndLeavesUnfinishedColumnsUnwritten)
{
    const Render run{.count = 999999};
    const auto expected = Compute({"fast", EngineKind::Fast, VectorIsa::Auto}, run);
    for (const Engine& engine : AllEngines()) {
        std::vector<std::int32_t> counts(expected.size(), kUnwritten);
        std::vector<std::atomic<int>> calls(641);
        std::atomic<bool> cancel{false};
        EngineJob job = JobFor(run, counts.data());
        job.cancel = &cancel;
        job.columnDone = [&](int column) {
            ++calls.at(column);
            cancel = true;
        };
        engine_detail::ComputeIterations(engine.kind, job, engine.isa);
        int reported = 0;
        for (int column = 0; column <= 640; ++column) {
            const auto begin = counts.begin() + column * 641;
            const std::vector<std::int32_t> got(begin, begin + 641);
            const auto want = calls[column] ? std::vector<std::int32_t>(expected.begin() + column * 641,
                                                                        expected.begin() + (column + 1) * 641)
                                            : std::vector<std::int32_t>(641, kUnwritten);
            ASSERT_LE(calls[column].load(), 1) << engine.name;
            reported += calls[column];
            EXPECT_EQ(got, want) << engine.name << " column " << column << (calls[column] ? " reported" : "");
        }
        EXPECT_GE(reported, 1) << engine.name;
        EXPECT_LT(reported, 100) << engine.name;
    }
}

// A window of the grid holds, bit for bit, the counts of the same points of the whole grid,
// on a view near the limit of double precision where any change of the formula shows.
TEST(Engine, WindowEqualsTheSamePointsOfTheWholeGrid)
{
    struct Window {
        const char* name;
        int firstColumn, firstRow, columns, rows;
    };
    const Window windows[] = {
        {"middle", 100, 37, 50, 81},     {"to the ends (-1)", 600, 590, -1, -1}, {"one point", 640, 0, 1, 1},
        {"one column", 3, 0, 1, -1},     {"whole grid", 0, 0, 641, 641},
    };
    const Render run{.view = {1e-11, 0.743643887037151, -0.131825904205330}, .count = 5000};
    for (const Engine& engine : AllEngines()) {
        const auto whole = Compute(engine, run);
        for (const Window& w : windows) {
            const int columns = w.columns > 0 ? w.columns : 641 - w.firstColumn;
            const int rows = w.rows > 0 ? w.rows : 641 - w.firstRow;
            std::vector<std::int32_t> counts(static_cast<std::size_t>(columns) * rows, kUnwritten);
            std::vector<int> reported;
            EngineJob job = JobFor(run, counts.data());
            job.firstColumn = w.firstColumn;
            job.firstRow = w.firstRow;
            job.columns = w.columns;
            job.rows = w.rows;
            std::atomic<int> calls{0};
            job.columnDone = [&](int column) { calls += column < columns ? 1 : 1000; };
            engine_detail::ComputeIterations(engine.kind, job, engine.isa);
            EXPECT_EQ(calls.load(), columns) << engine.name << ", " << w.name;
            for (int i = 0; i < columns; ++i)
                for (int j = 0; j < rows; ++j)
                    ASSERT_EQ(counts[i * rows + j], whole[(w.firstColumn + i) * 641 + w.firstRow + j])
                        << engine.name << ", " << w.name << ", point " << i << ", " << j;
        }
    }
}

TEST(Engine, RejectsWindowsOutsideTheGrid)
{
    struct Window {
        const char* name;
        int firstColumn, firstRow, columns, rows;
    };
    const Window windows[] = {
        {"negative first column", -1, 0, 1, 1}, {"negative first row", 0, -1, 1, 1},
        {"past the last column", 641, 0, -1, -1}, {"past the last row", 0, 641, -1, -1},
        {"too many columns", 600, 0, 42, 1},    {"too many rows", 0, 1, 1, 641},
        {"no columns", 0, 0, 0, 1},             {"fewer than -1 rows", 0, 0, 1, -2},
    };
    std::vector<std::int32_t> counts(641 * 641);
    for (const Window& w : windows) {
        EngineJob job;
        job.counts = counts.data();
        job.firstColumn = w.firstColumn;
        job.firstRow = w.firstRow;
        job.columns = w.columns;
        job.rows = w.rows;
        EXPECT_THROW(ComputeIterations(EngineKind::Fast, job), std::invalid_argument) << w.name;
        EXPECT_THROW(ComputeIterations(EngineKind::Reference, job), std::invalid_argument) << w.name;
    }
}

TEST(Engine, RejectsNegativeGridsAndMissingCounts)
{
    std::int32_t count = 0;
    EngineJob job;
    job.counts = &count;
    job.gridWidth = -1;
    job.gridHeight = 0;
    EXPECT_THROW(ComputeIterations(EngineKind::Fast, job), std::invalid_argument);
    job.gridWidth = 0;
    job.gridHeight = -1;
    EXPECT_THROW(ComputeIterations(EngineKind::Reference, job), std::invalid_argument);
    job.gridHeight = 0;
    job.counts = nullptr;
    EXPECT_THROW(ComputeIterations(EngineKind::Simd, job), std::invalid_argument);
}

}  // namespace
