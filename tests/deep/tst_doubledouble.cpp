// Double-double arithmetic against hand-worked values and MPFR, the reference orbit in
// double-double against MPFR, and the rounding estimate against the true error of an orbit in
// doubles.

#include "plainmpfrcount.h"

#include "deep/bigfloat.h"
#include "deep/doubledouble.h"
#include "deep/preciseorbit.h"
#include "deep/referenceorbit.h"
#include "deep/roundingestimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr long kBits = 2200;  // holds any sum or product of two double-doubles exactly

// hi + lo in MPFR, exactly.
BigFloat Exact(DoubleDouble v)
{
    BigFloat r(v.hi, kBits);
    mpfr_add_d(r.get(), r.get(), v.lo, MPFR_RNDN);
    return r;
}

// |a - b| / |b| (|a - b| when b is 0), rounded to double.
double RelativeError(const BigFloat& a, const BigFloat& b)
{
    BigFloat d(kBits);
    mpfr_sub(d.get(), a.get(), b.get(), MPFR_RNDN);
    mpfr_abs(d.get(), d.get(), MPFR_RNDN);
    if (!b.IsZero())
        mpfr_div(d.get(), d.get(), b.get(), MPFR_RNDN);
    return std::abs(d.ToDouble());
}

struct PairRow {
    const char* name;
    double a, b;
};

const PairRow kPairs[] = {
    {"ones", 1.0, 1.0},
    {"tiny beside one", 1.0, 0x1p-60},
    {"near cancellation", 1.0 + 0x1p-52, -1.0},
    {"thirds", 1.0 / 3, 2.0 / 3},
    {"mixed signs", -0.7436438870371587, 0.1318259042053119},
    {"far apart exponents", 0x1.23456789abcdep200, -0x1.fedcba9876543p-200},
    {"small numbers", 0x1.5555555555555p-400, 0x1.3333333333333p-420},
};

TEST(DoubleDouble, TwoSumAndTwoProductAreExact)
{
    for (const PairRow& row : kPairs) {
        const DoubleDouble s = DoubleDouble::TwoSum(row.a, row.b);
        BigFloat sum(row.a, kBits);
        mpfr_add_d(sum.get(), sum.get(), row.b, MPFR_RNDN);
        EXPECT_EQ(mpfr_cmp(Exact(s).get(), sum.get()), 0) << row.name;
        EXPECT_EQ(s.hi, row.a + row.b) << row.name;  // hi is the rounded sum

        const DoubleDouble p = DoubleDouble::TwoProduct(row.a, row.b);
        BigFloat product(row.a, kBits);
        mpfr_mul_d(product.get(), product.get(), row.b, MPFR_RNDN);
        EXPECT_EQ(mpfr_cmp(Exact(p).get(), product.get()), 0) << row.name;
        EXPECT_EQ(p.hi, row.a * row.b) << row.name;
    }
}

TEST(DoubleDouble, HandWorkedValues)
{
    // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60.
    const DoubleDouble square = DoubleDouble(1 + 0x1p-30) * DoubleDouble(1 + 0x1p-30);
    EXPECT_EQ(square.hi, 1 + 0x1p-29);
    EXPECT_EQ(square.lo, 0x1p-60);
    // (1 + 2^-60) - 1 keeps what doubles lose.
    const DoubleDouble rest = DoubleDouble(1.0, 0x1p-60) - DoubleDouble(1.0);
    EXPECT_EQ(rest.hi, 0x1p-60);
    EXPECT_EQ(rest.lo, 0.0);
    // (1 + 2^-60)(1 - 2^-60) = 1 - 2^-120: below the last place of the pair, 1.
    const DoubleDouble product = DoubleDouble(1.0, 0x1p-60) * DoubleDouble(1.0, -0x1p-60);
    EXPECT_EQ(product.hi, 1.0);
    EXPECT_LE(std::abs(product.lo), 0x1p-106);
    // Doubling is exact.
    const DoubleDouble twice = DoubleDouble(0.75, 0x1p-56).Twice();
    EXPECT_EQ(twice.hi, 1.5);
    EXPECT_EQ(twice.lo, 0x1p-55);
}

struct OperandRow {
    const char* name;
    const char* a;
    const char* b;
};

const OperandRow kOperands[] = {
    {"thirds", "0.333333333333333333333333333333333333", "0.666666666666666666666666666666666667"},
    {"reference-like", "-0.289911307573341044846950852057278424", "0.0143625615059087530497386968001554332"},
    {"nearly equal", "1.00000000000000000000000000000123", "-1.00000000000000000000000000000045"},
    {"of different size", "2.71828182845904523536028747135266250", "-1.0e-20"},
    {"small", "1.234567890123456789012345678901e-150", "-9.87654321098765432109876543210e-140"},
};

TEST(DoubleDouble, SumsDifferencesAndProductsAgreeWithMpfr)
{
    for (const OperandRow& row : kOperands) {
        const DoubleDouble a = ToDoubleDouble(BigFloat::Parse(row.a, 300)->get());
        const DoubleDouble b = ToDoubleDouble(BigFloat::Parse(row.b, 300)->get());
        const BigFloat ea = Exact(a), eb = Exact(b);
        BigFloat want(kBits);
        mpfr_add(want.get(), ea.get(), eb.get(), MPFR_RNDN);
        // The accurate sum: within a few 2^-106 of the result, however much cancels.
        EXPECT_LE(RelativeError(Exact(a + b), want), 0x1p-104) << row.name;
        mpfr_sub(want.get(), ea.get(), eb.get(), MPFR_RNDN);
        EXPECT_LE(RelativeError(Exact(a - b), want), 0x1p-104) << row.name;
        mpfr_mul(want.get(), ea.get(), eb.get(), MPFR_RNDN);
        EXPECT_LE(RelativeError(Exact(a * b), want), 0x1p-102) << row.name;
    }
}

TEST(DoubleDouble, FromMpfrKeepsAHundredAndSixBits)
{
    for (const OperandRow& row : kOperands) {
        const BigFloat value = *BigFloat::Parse(row.a, 300);
        const DoubleDouble v = ToDoubleDouble(value.get());
        EXPECT_EQ(v.hi, value.ToDouble()) << row.name;
        EXPECT_LE(std::abs(v.lo), std::abs(v.hi) * 0x1p-53) << row.name;
        EXPECT_LE(RelativeError(Exact(v), value), 0x1p-106) << row.name;
    }
}

TEST(PreciseReferenceOrbit, FollowsTheOrbitInMpfr)
{
    const long bits = 200;
    const BigFloat cx = *BigFloat::Parse("-0.289911307573341044846950852057278424041197961753", bits);
    const BigFloat cy = *BigFloat::Parse("-0.0143625615059087530497386968001554332046313037668", bits);
    const auto orbit = PreciseReferenceOrbit(cx, cy, 300, bits, nullptr);
    ASSERT_EQ(orbit.size(), 301u);
    // An independent loop at 400 bits: x^2 - y^2 + cx, 2 x y + cy.
    BigFloat x(400), y(400), xx(400), yy(400), xy(400);
    for (std::size_t n = 0; n < orbit.size(); ++n) {
        BigFloat gotX = Exact(orbit[n].x), gotY = Exact(orbit[n].y);
        BigFloat dx(kBits), dy(kBits);
        mpfr_sub(dx.get(), gotX.get(), x.get(), MPFR_RNDN);
        mpfr_sub(dy.get(), gotY.get(), y.get(), MPFR_RNDN);
        // Z stays below 1.2 here: within 2^-104 of the true orbit after 300 steps at 200 bits.
        ASSERT_LE(std::abs(dx.ToDouble()), 0x1p-104) << n;
        ASSERT_LE(std::abs(dy.ToDouble()), 0x1p-104) << n;
        mpfr_sqr(xx.get(), x.get(), MPFR_RNDN);
        mpfr_sqr(yy.get(), y.get(), MPFR_RNDN);
        mpfr_mul(xy.get(), x.get(), y.get(), MPFR_RNDN);
        mpfr_sub(x.get(), xx.get(), yy.get(), MPFR_RNDN);
        mpfr_add(x.get(), x.get(), cx.get(), MPFR_RNDN);
        mpfr_mul_2ui(y.get(), xy.get(), 1, MPFR_RNDN);
        mpfr_add(y.get(), y.get(), cy.get(), MPFR_RNDN);
    }
}

struct OrbitRow {
    const char* name;
    double cx, cy;
};

// Orbits that stay near the set for hundreds of steps, amplifying their roundings.
const OrbitRow kOrbits[] = {
    {"seahorse valley", -0.743643887037151, 0.131825904205330},
    {"near -2", -1.99999, 0.0},
    {"filament", -0.1011, 0.9563},
};

// The orbit of c in doubles against the same orbit in MPFR: while the true error is below 1e-3,
// the estimate bounds it (the plain loop is perturbation about the reference 0, z = w).
TEST(RoundingEstimate, BoundsTheErrorOfAnOrbitInDoubles)
{
    for (const OrbitRow& row : kOrbits) {
        RoundingEstimate estimate(row.cx * row.cx + row.cy * row.cy, 1e-3);
        double x = 0, y = 0;
        BigFloat bx(0.0, 300), by(0.0, 300), xx(300), yy(300), xy(300);
        const BigFloat cx(row.cx, 300), cy(row.cy, 300);
        int checked = 0;
        bool grew = false;
        for (int n = 0; n < 5000 && x * x + y * y < 9; ++n) {
            const double normW = x * x + y * y;
            const double nx = x * x - y * y + row.cx;
            y = 2 * x * y + row.cy;
            x = nx;
            estimate.Step(normW, x * x + y * y);
            mpfr_sqr(xx.get(), bx.get(), MPFR_RNDN);
            mpfr_sqr(yy.get(), by.get(), MPFR_RNDN);
            mpfr_mul(xy.get(), bx.get(), by.get(), MPFR_RNDN);
            mpfr_sub(bx.get(), xx.get(), yy.get(), MPFR_RNDN);
            mpfr_add(bx.get(), bx.get(), cx.get(), MPFR_RNDN);
            mpfr_mul_2ui(by.get(), xy.get(), 1, MPFR_RNDN);
            mpfr_add(by.get(), by.get(), cy.get(), MPFR_RNDN);
            const double ex = x - bx.ToDouble(), ey = y - by.ToDouble();
            const double error = std::sqrt(ex * ex + ey * ey);
            if (error > 1e-3)
                break;
            EXPECT_LE(error, 0x1p-53 * std::sqrt(estimate.Squared())) << row.name << " at " << n;
            grew = grew || error > 1e-12;
            ++checked;
        }
        EXPECT_GT(checked, 30) << row.name;
        EXPECT_TRUE(grew) << row.name << ": the orbit never amplified its roundings";
    }
}

TEST(RoundingEstimate, PassesItsLimitOnceTheBoundDoes)
{
    RoundingEstimate estimate(0, 0x1p-40);
    EXPECT_FALSE(estimate.TooLarge());
    // |z'| = 1: the bound is 4 u = 2^-51 after one step.
    estimate.Step(0, 1);
    EXPECT_EQ(estimate.Squared(), 16);
    EXPECT_FALSE(estimate.TooLarge());
    // Each step from |w| = 2 multiplies the bound by 4: past 2^-40 after 6 more.
    for (int k = 0; k < 5; ++k)
        estimate.Step(4, 0);
    EXPECT_FALSE(estimate.TooLarge());
    estimate.Step(4, 0);
    EXPECT_TRUE(estimate.TooLarge());
}

// The plain loop in MPFR at c = C + dc: the first n with |w|^2 >= 9, or maxIterations.
std::int32_t PlainCount(const BigFloat& cx, const BigFloat& cy, Cx<DoubleDouble> dc, std::int32_t maxIterations)
{
    const long bits = 400;
    BigFloat px(bits), py(bits);
    mpfr_add(px.get(), cx.get(), Exact(dc.x).get(), MPFR_RNDN);
    mpfr_add(py.get(), cy.get(), Exact(dc.y).get(), MPFR_RNDN);
    return PlainMpfrCount(px.get(), py.get(), maxIterations, bits);
}

struct RerunPoint {
    const char* name;
    const char* dcx;  // from the reference, a minibrot of period 45 near -i, 6e-33 across
    const char* dcy;
};

const RerunPoint kRerunPoints[] = {
    {"left", "-2.91e-33", "0.37e-33"},
    {"right", "2.53e-33", "-1.19e-33"},
    {"up", "0.13e-33", "2.87e-33"},
    {"down", "-0.77e-33", "-2.61e-33"},
    {"near the minibrot", "0.311e-33", "-0.0917e-33"},
    {"lower left", "-1.83e-33", "-2.13e-33"},
    {"inside", "0.0123e-33", "0.0457e-33"},
    {"far left", "-29.3e-33", "7.1e-33"},
    {"four thousand steps", "-2.4e-33", "-6.0e-33"},
    {"a thousand steps", "-1.2e-33", "-5.4e-33"},
    {"fifteen hundred steps", "-0.6e-33", "-3.6e-33"},
};
// The points iterated again together, in batches of several sizes and orders (more than a
// vector's lanes, so that lanes take new points as others finish, and fewer, so that some
// idle), with bilinear runs and without, give each the count of the plain loop in MPFR. The
// reference ends before the count, so that the points rebase at its end as well as near 0.
TEST(PreciseRerun, BatchesGiveEachPointThePlainLoopsCount)
{
    const long bits = 200;
    const std::int32_t maxIterations = 5000;
    const BigFloat cx = *BigFloat::Parse("0.00000000000000003731540027414900462456923742408557667139066667409327253074", bits);
    const BigFloat cy = *BigFloat::Parse("1.000000000000000012472055298079030708564718498692672279965", bits);
    const ReferenceOrbit orbit = ComputeReferenceOrbit(cx, cy, maxIterations, bits, false, nullptr);
    const auto reference = PreciseReferenceOrbit(cx, cy, 200, bits, nullptr);
    const std::size_t points = std::size(kRerunPoints);
    std::vector<Cx<DoubleDouble>> dcs;
    std::vector<std::int32_t> expected;
    for (const RerunPoint& point : kRerunPoints) {
        const Cx<DoubleDouble> dc{ToDoubleDouble(BigFloat::Parse(point.dcx, bits)->get()),
                                  ToDoubleDouble(BigFloat::Parse(point.dcy, bits)->get())};
        dcs.push_back(dc);
        expected.push_back(PlainCount(cx, cy, dc, maxIterations));
    }

    struct Batch {
        const char* name;
        std::vector<std::size_t> order;  // indices into kRerunPoints
    };
    std::vector<Batch> batches = {{"one point", {1}}, {"three points", {0, 4, 2}}, {"all", {}}, {"all three times", {}}};
    for (std::size_t k = 0; k < points; ++k)
        batches[2].order.push_back(k);
    for (int round = 0; round < 3; ++round)
        for (std::size_t k = 0; k < points; ++k)
            batches[3].order.push_back((k * 3 + round) % points);
    double maxDeltaC = 0;
    for (const Cx<DoubleDouble>& dc : dcs)
        maxDeltaC = std::max(maxDeltaC, std::hypot(dc.x.hi, dc.y.hi));
    const PreciseBlaTable table(reference, maxDeltaC);
    for (const bool runs : {false, true}) {
        for (const Batch& batch : batches) {
            const PreciseContext ctx{reference, maxIterations, nullptr, runs ? &table : nullptr};
            SCOPED_TRACE(runs ? "with runs" : "in single steps");
            std::deque<InsideRule<double>> rules;
            std::vector<PreciseTask> tasks;
            for (const std::size_t k : batch.order) {
                rules.emplace_back(Cx<double>{dcs[k].x.hi, dcs[k].y.hi}, maxIterations, 0x1p-197, &orbit);
                tasks.push_back({dcs[k], &rules.back()});
            }
            ASSERT_TRUE(IteratePreciselyAll(ctx, tasks.data(), tasks.size())) << batch.name;
            for (std::size_t t = 0; t < tasks.size(); ++t) {
                const std::size_t k = batch.order[t];
                EXPECT_EQ(tasks[t].count, expected[k]) << batch.name << ": " << kRerunPoints[k].name;
                // The point inside lies on a cycle the inside rule proves attracting, in laps along
                // the orbit: it is settled before the count.
                if (expected[k] == maxIterations) {
                    EXPECT_GE(rules[t].SettledAt(), 0) << batch.name << ": " << kRerunPoints[k].name;
                }
            }
        }
    }
}

struct RunRow {
    const char* name;
    const char* dcx;
    const char* dcy;
    int minLevel;  // the run found covers at least 2^minLevel steps
};

// z -> A z + B c over a run of the double-double table against the same steps of the
// perturbation z -> 2 Z z + z^2 + c in MPFR about the same Z: within 2^-95 of the size of the
// run's terms, (|A| + |B|) |c|, for a z below the run's radius.
TEST(PreciseBlaTable, RunsFollowTheStepsInMpfr)
{
    const long bits = 200, exactBits = 800;
    const BigFloat cx = *BigFloat::Parse("0.00000000000000003731540027414900462456923742408557667139066667409327253074", bits);
    const BigFloat cy = *BigFloat::Parse("1.000000000000000012472055298079030708564718498692672279965", bits);
    const auto reference = PreciseReferenceOrbit(cx, cy, 4096, bits, nullptr);
    const RunRow rows[] = {
        {"c at 1e-60", "3.1e-60", "-1.7e-60", 4},
        {"c at 1e-80", "-2.3e-80", "4.4e-80", 5},
        {"c at 1e-120", "1.1e-120", "0.9e-120", 6},
    };
    for (const RunRow& row : rows) {
        const Cx<DoubleDouble> dc{ToDoubleDouble(BigFloat::Parse(row.dcx, bits)->get()),
                                  ToDoubleDouble(BigFloat::Parse(row.dcy, bits)->get())};
        const double maxDeltaC = std::hypot(dc.x.hi, dc.y.hi);
        const PreciseBlaTable table(reference, maxDeltaC);
        // After the first step from Z(0) = 0, z = c at index 1.
        int level = -1;
        const PreciseBlaTable::Run* run = table.Find(1, maxDeltaC * maxDeltaC, 1 << 20, level);
        ASSERT_NE(run, nullptr) << row.name;
        EXPECT_GE(level, row.minLevel) << row.name;
        // The run in MPFR from its double-double A and B.
        const BigFloat ax = Exact(run->a.x), ay = Exact(run->a.y), bx = Exact(run->b.x), by = Exact(run->b.y);
        const BigFloat ex = Exact(dc.x), ey = Exact(dc.y);
        BigFloat t(exactBits), u(exactBits), runX(exactBits), runY(exactBits);
        // (A + B) c, as z = c.
        mpfr_add(t.get(), ax.get(), bx.get(), MPFR_RNDN);
        mpfr_add(u.get(), ay.get(), by.get(), MPFR_RNDN);
        BigFloat tx(exactBits), ty(exactBits);
        mpfr_mul(tx.get(), t.get(), ex.get(), MPFR_RNDN);
        mpfr_mul(ty.get(), u.get(), ey.get(), MPFR_RNDN);
        mpfr_sub(runX.get(), tx.get(), ty.get(), MPFR_RNDN);
        mpfr_mul(tx.get(), t.get(), ey.get(), MPFR_RNDN);
        mpfr_mul(ty.get(), u.get(), ex.get(), MPFR_RNDN);
        mpfr_add(runY.get(), tx.get(), ty.get(), MPFR_RNDN);
        // The single steps in MPFR about the same Z (the table's own error, not the reference's).
        BigFloat zx(exactBits), zy(exactBits);
        BigFloat px(exactBits), py(exactBits), q(exactBits);
        mpfr_set(zx.get(), ex.get(), MPFR_RNDN);  // z(1) = c
        mpfr_set(zy.get(), ey.get(), MPFR_RNDN);
        for (int k = 1; k <= (1 << level); ++k) {
            const BigFloat rx = Exact(reference[k].x), ry = Exact(reference[k].y);
            // z <- (2 Z + z) z + c
            mpfr_mul_2ui(px.get(), rx.get(), 1, MPFR_RNDN);
            mpfr_add(px.get(), px.get(), zx.get(), MPFR_RNDN);
            mpfr_mul_2ui(py.get(), ry.get(), 1, MPFR_RNDN);
            mpfr_add(py.get(), py.get(), zy.get(), MPFR_RNDN);
            mpfr_mul(t.get(), px.get(), zx.get(), MPFR_RNDN);
            mpfr_mul(q.get(), py.get(), zy.get(), MPFR_RNDN);
            mpfr_sub(t.get(), t.get(), q.get(), MPFR_RNDN);
            mpfr_mul(u.get(), px.get(), zy.get(), MPFR_RNDN);
            mpfr_mul(q.get(), py.get(), zx.get(), MPFR_RNDN);
            mpfr_add(u.get(), u.get(), q.get(), MPFR_RNDN);
            mpfr_add(zx.get(), t.get(), ex.get(), MPFR_RNDN);
            mpfr_add(zy.get(), u.get(), ey.get(), MPFR_RNDN);
        }
        // |run - z| against (|A| + |B|) |c|, the size of the run's terms.
        mpfr_sub(t.get(), runX.get(), zx.get(), MPFR_RNDN);
        mpfr_sub(u.get(), runY.get(), zy.get(), MPFR_RNDN);
        mpfr_hypot(t.get(), t.get(), u.get(), MPFR_RNDN);
        const double terms = (std::hypot(run->a.x.hi, run->a.y.hi) + std::hypot(run->b.x.hi, run->b.y.hi)) * maxDeltaC;
        EXPECT_LE(t.ToDouble(), 0x1p-95 * terms) << row.name << " over " << (1 << level) << " steps";
    }
}

TEST(PreciseRerun, StopsWhenCancelled)
{
    const long bits = 200;
    const std::int32_t maxIterations = 1000000;
    const BigFloat cx(-0.75, bits), cy(0.0, bits);
    const ReferenceOrbit orbit = ComputeReferenceOrbit(cx, cy, 20000, bits, false, nullptr);
    const auto reference = PreciseReferenceOrbit(cx, cy, orbit.length, bits, nullptr);
    std::atomic<bool> cancel{true};
    const PreciseContext ctx{reference, maxIterations, &cancel};
    // Points on the boundary at -0.75, whose orbits take hundreds of thousands of steps.
    std::deque<InsideRule<double>> rules;
    std::vector<PreciseTask> tasks;
    for (const double dy : {1e-5, 2e-5, 3e-5}) {
        rules.emplace_back(Cx<double>{0, dy}, maxIterations, 0x1p-197, &orbit);
        tasks.push_back({{DoubleDouble(0), DoubleDouble(dy)}, &rules.back()});
    }
    EXPECT_FALSE(IteratePreciselyAll(ctx, tasks.data(), tasks.size()));
}

}  // namespace
