// The perturbation engine's inside rule: every point it settles early is one the plain loop in
// MPFR never sees escape up to the count, and it settles most of the points inside.

#include "deep/deepengine.h"
#include "deep/insiderule.h"
#include "deep/referenceorbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct InsideView {
    const char* name;
    const char* scale;  // spans what the program's 641-point grid spans at this depth
    const char* offsetX;
    const char* offsetY;
    int grid;
    int count;
    double settledAtLeast;  // of the points the engine gives the limit
};

const InsideView kViews[] = {
    // bench/views/minib40_100: 40 % inside, cycles of period 417 whose derivative over a
    // period is 0.7 to 0.9, which a rule on the derivative alone does not settle.
    {"minibrot 139 40 % inside 1e-104", "2.54e-103",
     "-0.000000000000000000000000000000000000000000000000000074760221887742835239732590217183501497122017982961"
     "034222593758940736873316707202182257771272189075116052483542385267093212924",
     "-1.0000000000000000000000000000000000000000000000000001498236742834424093976689753833693443304394416707024"
     "429973565764661481140",
     32, 5000, 0.5},
    // bench/views/mini_30: 83 % inside.
    {"minibrot 83 % inside 1e-30", "2.0e-29", "-0.0000000000000003966573851114001457051733170695631778515560895998691515",
     "-1.000000000000004127255574951227268971692030141442685795", 32, 3000, 0.5},
    // At the edge of the first view's minibrot, 1/8 of its point spacing, where points come
    // back near themselves for thousands of iterations before escaping: a rule that settles
    // on returns alone gives them the limit. All of the first escape by 10000.
    {"minibrot 139 edge, outside 1e-105", "1.5875e-105",
     "-0.000000000000000000000000000000000000000000000000000074760221887742835239732590217183501497122017982961"
     "052764593758940736873316707202182257771272189075116052483542385267093212924",
     "-1.0000000000000000000000000000000000000000000000000001498236742834424093976689753833693443304394416707024"
     "14676356576466148114",
     32, 10000, 0},
    {"minibrot 139 edge, mixed 1e-105", "1.5875e-105",
     "-0.000000000000000000000000000000000000000000000000000074760221887742835239732590217183501497122017982960"
     "995233593758940736873316707202182257771272189075116052483542385267093212924",
     "-1.0000000000000000000000000000000000000000000000000001498236742834424093976689753833693443304394416707024"
     "38679356576466148114",
     32, 12000, 0},
};

struct Rendered {
    std::vector<std::int32_t> counts;
    std::vector<std::uint8_t> settled;
};

Rendered Render(DeepEngineKind kind, const DeepView& view, int grid, int count)
{
    const std::size_t points = static_cast<std::size_t>(grid + 1) * (grid + 1);
    Rendered out{std::vector<std::int32_t>(points, -1), std::vector<std::uint8_t>(points, 2)};
    DeepJob job;
    job.view = &view;
    job.gridWidth = grid;
    job.gridHeight = grid;
    job.maxIterations = count;
    job.counts = out.counts.data();
    job.settled = kind == DeepEngineKind::Perturbation ? out.settled.data() : nullptr;
    job.threads = 2;
    ComputeDeepIterations(kind, job);
    return out;
}

class InsideRule : public testing::TestWithParam<InsideView> {};

TEST_P(InsideRule, SettlesOnlyPointsThePlainLoopInMpfrNeverSeesEscape)
{
    const InsideView& v = GetParam();
    const auto view = ParseDeepView(v.scale, v.offsetX, v.offsetY);
    ASSERT_TRUE(view);
    const Rendered deep = Render(DeepEngineKind::Perturbation, *view, v.grid, v.count);
    const Rendered truth = Render(DeepEngineKind::Mpfr, *view, v.grid, v.count);

    std::size_t limit = 0, settled = 0, wrong = 0;
    for (std::size_t k = 0; k < deep.counts.size(); ++k) {
        ASSERT_LE(deep.settled[k], 1) << "flag not written at point " << k;
        limit += deep.counts[k] == v.count;
        if (!deep.settled[k])
            continue;
        ++settled;
        EXPECT_EQ(deep.counts[k], v.count) << v.name << ": settled point " << k << " without the limit";
        if (truth.counts[k] != v.count) {
            ++wrong;
            ADD_FAILURE() << v.name << ": point " << k << " (column " << k / (v.grid + 1) << ", row "
                          << k % (v.grid + 1) << ") settled inside, but the plain loop escapes at " << truth.counts[k];
        }
    }
    std::printf("[ figures  ] %-32s grid %d^2 count %d: %zu at the limit, %zu settled early, %zu of them wrong\n", v.name,
                v.grid + 1, v.count, limit, settled, wrong);
    // The rule at work: most points inside are settled, not run to the count.
    EXPECT_GE(static_cast<double>(settled), v.settledAtLeast * static_cast<double>(limit)) << v.name;
}

INSTANTIATE_TEST_SUITE_P(Views, InsideRule, testing::ValuesIn(kViews), [](const auto& info) {
    std::string name;
    for (const char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// The plain loop on w -> w^2 + c in doubles: the count at which |w|^2 reaches 9, or the limit.
std::int64_t PlainCount(std::complex<double> c, std::int64_t limit)
{
    std::complex<double> w = 0;
    std::int64_t n = 0;
    while (n < limit && std::norm(w) < 9) {
        w = w * w + c;
        ++n;
    }
    return n;
}

// The rule alone on the plain map w -> w^2 + c, with the reference at 0 throughout (every step is
// then a pass near 0): just past the cusp and the seahorse valley the orbit crawls past a
// parabolic point for thousands of steps with a derivative over a lap below 1, so a disc that
// does not quite land inside itself, or a radius that grows too slowly, settles points that
// escape. Inside, the rule must settle the point well before the count.
TEST(InsideRuleAlone, SettlesOnlyPointsWhoseOrbitHasAnAttractingCycle)
{
    constexpr std::int64_t kLimit = 1'000'000;
    struct Row {
        const char* name;
        std::complex<double> c;
        std::int64_t escapesAt;  // of the plain loop; 0 for an attracting cycle
    };
    const Row rows[] = {
        {"1e-6 past the cusp", {0.25 + 1e-6, 0}, 3140},
        {"1e-8 past the cusp", {0.25 + 1e-8, 0}, 31415},
        {"1e-10 past the cusp", {0.25 + 1e-10, 0}, 314158},
        {"1e-4 above the seahorse valley's root", {-0.75, 1e-4}, 31418},
        {"past the cusp, fast", {0.26, 0}, 30},
        {"1e-4 before the cusp, multiplier 0.98", {0.25 - 1e-4, 0}, 0},
        {"1e-6 before the cusp, multiplier 0.998", {0.25 - 1e-6, 0}, 0},
        {"inside the cardioid", {-0.1, 0.1}, 0},
        {"inside the period-2 bulb", {-1.0, 0.05}, 0},
        {"inside the period-3 bulb", {-0.1225, 0.7448}, 0},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(PlainCount(row.c, kLimit), row.escapesAt ? row.escapesAt : kLimit) << row.name;

        const Cx<double> c{row.c.real(), row.c.imag()}, zero{};
        ::InsideRule<double> rule(c, kLimit);
        Cx<double> z{};
        std::int64_t settledAt = -1;
        for (std::int64_t n = 0; n < kLimit && Norm(z) < 9; ++n) {
            if (rule.AtPass(zero, z, n)) {
                settledAt = n;
                break;
            }
            if (rule.Lapping())
                rule.Step(zero, z);
            z = z * z + c;
        }
        if (row.escapesAt)
            EXPECT_EQ(settledAt, -1) << row.name << ": settled, but the plain loop escapes at " << row.escapesAt;
        else
            EXPECT_TRUE(settledAt >= 0 && settledAt < kLimit / 10) << row.name << ": settled at " << settledAt;
    }
}

// The cycle a neighbour was settled on, handed to the next point: on the plain map (the reference
// at 0) the neighbour inside, the point either escaping just past the boundary, where the
// neighbour's disc, moved by Newton steps, must prove nothing, or inside too, where it settles
// the point, at once when the neighbour is near. The escaping points are those of the rule's
// own table above, with the plain loop's counts.
std::int64_t SettledAtWithHint(std::complex<double> c, CycleHint<double>& hint, std::int64_t limit)
{
    const Cx<double> cc{c.real(), c.imag()}, zero{};
    ::InsideRule<double> rule(cc, limit);
    rule.UseHint(&hint);
    Cx<double> z{};
    for (std::int64_t n = 0; n < limit && Norm(z) < 9; ++n) {
        if (rule.AtPass(zero, z, n))
            return n;
        if (rule.Lapping())
            rule.Step(zero, z);
        z = z * z + cc;
    }
    return -1;
}

TEST(InsideRuleHint, SettlesOnANeighboursCycleOnlyPointsWithOneOfTheirOwn)
{
    constexpr std::int64_t kLimit = 1'000'000;
    struct Row {
        const char* name;
        std::complex<double> neighbour;  // inside: its rule leaves its cycle in the hint
        std::complex<double> c;
        std::int64_t escapesAt;  // of the plain loop; 0 for an attracting cycle
        std::int64_t settledBy;  // the iteration by which a point inside is settled
    };
    const Row rows[] = {
        {"from before the cusp to 1e-6 past it", {0.25 - 1e-6, 0}, {0.25 + 1e-6, 0}, 3140, 0},
        {"from before the cusp to 1e-8 past it", {0.25 - 1e-8, 0}, {0.25 + 1e-8, 0}, 31415, 0},
        {"across the seahorse valley's root", {-0.75 + 1e-4, 0}, {-0.75, 1e-4}, 31418, 0},
        {"from the cardioid to the next point in", {-0.1, 0.1}, {-0.1, 0.1001}, 0, 0},
        {"from near the cusp to the next point in", {0.2499, 0}, {0.24989, 0}, 0, 0},
        {"from the period-2 bulb to the next point in", {-1.0, 0.05}, {-1.0, 0.0501}, 0, 0},
        {"from the period-2 bulb into the cardioid", {-1.0, 0.05}, {-0.1, 0.1}, 0, kLimit / 10},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(PlainCount(row.c, kLimit), row.escapesAt ? row.escapesAt : kLimit) << row.name;

        CycleHint<double> hint;
        ASSERT_GE(SettledAtWithHint(row.neighbour, hint, kLimit), 0) << row.name << ": the neighbour is not settled";
        ASSERT_GT(hint.period, 0) << row.name << ": the neighbour left no cycle";
        const std::int64_t settledAt = SettledAtWithHint(row.c, hint, kLimit);
        if (row.escapesAt)
            EXPECT_EQ(settledAt, -1) << row.name << ": settled, but the plain loop escapes at " << row.escapesAt;
        else
            EXPECT_TRUE(settledAt >= 0 && settledAt <= row.settledBy) << row.name << ": settled at " << settledAt;
    }
}

// A disc carried over a lap: about the fixed point w* of w -> w^2 + c in the main cardioid the
// step maps the disc of radius r onto one of radius |2 w*| r + r^2 about w*, inside the first
// exactly when r < 1 - |2 w*|; about the superattracting 2-cycle of c = -1, two steps give
// 2 r^2 + r^4, inside when r^3 + 2 r < 1. A disc a little past either bound must not be proven
// (a step's r^2 or |w| left out would prove it), nor one smaller than the step's own roundings.
// A proven disc settles its point wherever the point is (the cycle it holds attracts 0).
TEST(InsideRuleDisc, ProvesADiscInsideItselfOnlyWithinTheHandWorkedBound)
{
    struct Row {
        const char* name;
        std::complex<double> c;
        std::complex<double> centre;  // the cycle's point, from its closed form
        int period;
        double bound;  // the largest radius that maps into itself
    };
    const Row rows[] = {
        {"fixed point, c = 0.2", {0.2, 0}, {0.27639320225002105518, 0}, 1, 0.44721359549995788963},
        {"fixed point, c = -0.1 + 0.1i", {-0.1, 0.1}, {-0.09749706880621009703, 0.083682418894370861949}, 1,
         0.74302976314120871801},
        {"fixed point near the cusp, multiplier 0.98", {0.2499, 0}, {0.49000000000000055067, 0}, 1, 0.019999999999998898659},
        {"2-cycle of c = -1", {-1, 0}, {0, 0}, 2, 0.45339765151640376764},
    };
    for (const Row& row : rows) {
        const ::InsideRule<double> rule({row.c.real(), row.c.imag()}, 1'000'000);
        const Cx<double> zero{}, centre{row.centre.real(), row.centre.imag()};
        EXPECT_TRUE(rule.CarryDisc(0, zero, centre, row.bound * (1 - 1e-6), row.period).proven) << row.name;
        EXPECT_FALSE(rule.CarryDisc(0, zero, centre, row.bound * (1 + 1e-6), row.period).proven) << row.name;
        EXPECT_FALSE(rule.CarryDisc(0, zero, centre, 1e-17, row.period).proven) << row.name << ": below the roundings";
        // Beside the cycle, holding none of the period's fixed points, no disc maps into itself
        // (it would hold one): a rule that settles any point once some disc closes needs this.
        const Cx<double> beside{centre.x, centre.y + 1.5 * row.bound};
        EXPECT_FALSE(rule.CarryDisc(0, zero, beside, 0.5 * row.bound, row.period).proven) << row.name << ": beside the cycle";
    }
}

// The reference's own MPFR rounding, carried: an orbit computed at a few bits settles on a cycle of
// its rounded map, Z(m + p) = Z(m) exactly, while the true map moves its point X = Z(m) by
// |F^p(X) - X|, the rounding, worked out here in MPFR at 256 bits. A disc about X smaller than
// that cannot hold its own image (the image holds F^p(X)), though its centre comes back exactly;
// a disc well above the rounding maps into itself.
TEST(InsideRuleDisc, TakesInTheRoundingOfTheReferencesMpfrSteps)
{
    struct Row {
        const char* name;
        double cx, cy;
        long bits;
        int period;  // of the attracting cycle
    };
    const Row rows[] = {
        {"fixed point, c = 0.2 + 0.1i, 32 bits", 0.2, 0.1, 32, 1},
        {"fixed point, c = -0.1 + 0.1i, 24 bits", -0.1, 0.1, 24, 1},
        {"2-cycle, c = -1 + 0.05i, 32 bits", -1.0, 0.05, 32, 2},
    };
    for (const Row& row : rows) {
        const BigFloat cx(row.cx, row.bits), cy(row.cy, row.bits);
        const ReferenceOrbit orbit = ComputeReferenceOrbit(cx, cy, 2000, row.bits, false, nullptr);
        ASSERT_EQ(orbit.length, 2000) << row.name;
        // The cycle the rounded orbit ends on: a multiple of the period.
        const std::int64_t m = 1500;
        int period = 0;
        for (int p = row.period; p <= 16 * row.period && !period; p += row.period)
            if (orbit.z[m + p].x == orbit.z[m].x && orbit.z[m + p].y == orbit.z[m].y)
                period = p;
        ASSERT_GT(period, 0) << row.name << ": the rounded orbit is on no short cycle";

        // |F^p(X) - X| exactly enough, with c the reference's own (the bits' rounding of row.c).
        BigFloat x(orbit.z[m].x, 256), y(orbit.z[m].y, 256), x2(256), y2(256), xy(256);
        for (int k = 0; k < period; ++k) {
            mpfr_sqr(x2.get(), x.get(), MPFR_RNDN);
            mpfr_sqr(y2.get(), y.get(), MPFR_RNDN);
            mpfr_mul(xy.get(), x.get(), y.get(), MPFR_RNDN);
            mpfr_sub(x.get(), x2.get(), y2.get(), MPFR_RNDN);
            mpfr_add(x.get(), x.get(), cx.get(), MPFR_RNDN);
            mpfr_mul_2ui(y.get(), xy.get(), 1, MPFR_RNDN);
            mpfr_add(y.get(), y.get(), cy.get(), MPFR_RNDN);
        }
        mpfr_sub_d(x.get(), x.get(), orbit.z[m].x, MPFR_RNDN);
        mpfr_sub_d(y.get(), y.get(), orbit.z[m].y, MPFR_RNDN);
        const double moved = std::hypot(x.ToDouble(), y.ToDouble());
        ASSERT_GT(moved, 0) << row.name;

        // As the engine makes them: c's difference 0, the error of a step 2^(3 - bits).
        const ::InsideRule<double> rule({}, 1'000'000, std::ldexp(1.0, 3 - static_cast<int>(row.bits)), &orbit);
        EXPECT_FALSE(rule.CarryDisc(m, orbit.z[m], {}, moved * (1 - 1e-3), period).proven)
            << row.name << ": a disc of radius " << moved * (1 - 1e-3) << " does not hold F^p of its centre, " << moved
            << " away";
        EXPECT_TRUE(rule.CarryDisc(m, orbit.z[m], {}, 1e-4, period).proven) << row.name;
    }
}


// A disc carried for every c of a ball at once, the rule for a block of a column's points: each
// step's image takes in the ball's radius b. About the fixed point w* of c = 0.2 the disc of
// radius r = sqrt(0.2) / 2 reaches 2 w* r + r^2 + b, inside itself exactly when b < 0.05; about
// the 2-cycle of c = -1, radius 1/4, two steps give 2 u + u^2 + b with u = 1/16 + b, inside when
// b < (sqrt(10.25) - 3.125) / 2. The reach is attained (c at the ball's edge, in the direction of
// the disc's farthest point), so a ball past the bound holds a c the disc does not hold.
TEST(InsideRuleDisc, ProvesADiscForABallOfCOnlyWithinTheHandWorkedBound)
{
    struct Row {
        const char* name;
        double c;
        double centre;
        double radius;
        int period;
        double bound;  // the largest ball radius
    };
    const Row rows[] = {
        {"fixed point, c = 0.2", 0.2, 0.27639320225002105518, 0.22360679774997896964, 1, 0.05},
        {"2-cycle of c = -1", -1, 0, 0.25, 2, 0.038281059358212171622},
    };
    for (const Row& row : rows) {
        const Cx<double> zero{}, centre{row.centre, 0};
        const ::InsideRule<double> inside({row.c, 0}, 1'000'000, 0, nullptr, row.bound * (1 - 1e-6));
        EXPECT_TRUE(inside.CarryDisc(0, zero, centre, row.radius, row.period).proven) << row.name;
        const ::InsideRule<double> past({row.c, 0}, 1'000'000, 0, nullptr, row.bound * (1 + 1e-6));
        EXPECT_FALSE(past.CarryDisc(0, zero, centre, row.radius, row.period).proven) << row.name;
    }
}

// A disc of no radius, or of a negative one, is no proof: both kinds of arithmetic, about the
// fixed point of c = 0.2 (multiplier 0.55), where a positive radius of 0.1 maps into itself.
template <class TB>
void ExpectNoDiscWithoutARadius(const char* kind)
{
    const ::InsideRule<TB> rule({Convert<TB>(0.2), TB{}}, 1'000'000);
    const Cx<TB> zero{}, centre{Convert<TB>(0.27639320225002105518), TB{}};
    EXPECT_TRUE(rule.CarryDisc(0, zero, centre, Convert<TB>(0.1), 1).proven) << kind;
    for (const double radius : {0.0, -0.1, -1e-3})
        EXPECT_FALSE(rule.CarryDisc(0, zero, centre, Convert<TB>(radius), 1).proven) << kind << ": radius " << radius;
}

TEST(InsideRuleDisc, ProvesNoDiscWithoutARadius)
{
    ExpectNoDiscWithoutARadius<double>("double");
    ExpectNoDiscWithoutARadius<FloatExp>("float with an exponent");
}

// Points of a period-429 minibrot at 1e-322 that escape after thousands of iterations (the plain
// loop in MPFR, run once for this test: 10625 and 46384), where the floats with an exponent once
// shrank a disc's radius by a negative factor and proved the disc inside itself.
TEST(InsideRuleDisc, SettlesNoEscapingPointOfAMinibrotPastTheDoubleRange)
{
    const auto view = ParseDeepView(
        "1.198374e-321",
        "-0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000011953365132618338216257889305"
        "326901313578798615094187262450165944551941394776188668245237229559228761903481111044137262200058"
        "540047878620769172961979874794269674810207502874832993671890668738156696109502751341725710708190"
        "289078975993024900473813897046248335599630855521709467868494867825963539173952500265827873617967"
        "9074860723449974913985428580634255",
        "-1.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000003995214571915654958069424289"
        "460392521195300442742929893942252371190888053150347158823084779562082023605589598227189468577514"
        "14341767055006689668816312791159744369337238839719647067789299145");
    ASSERT_TRUE(view);
    constexpr int kGrid = 40;
    const Rendered deep = Render(DeepEngineKind::Perturbation, *view, kGrid, 200000);
    struct Row {
        int column, row;
        std::int32_t escapesAt;
    };
    for (const Row& row : {Row{14, 20, 10625}, Row{22, 6, 46384}}) {
        const std::size_t k = static_cast<std::size_t>(row.column) * (kGrid + 1) + row.row;
        EXPECT_EQ(deep.settled[k], 0) << "column " << row.column << ", row " << row.row;
        EXPECT_EQ(deep.counts[k], row.escapesAt) << "column " << row.column << ", row " << row.row;
    }
}

}  // namespace
