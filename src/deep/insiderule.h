#pragma once

// Settles a perturbation point inside the set early, with a proof that its orbit never escapes.
//
// A point is w = Z(m) + z: the reference orbit's value (exact in MPFR, kept rounded to double)
// plus the point's difference z in hardware precision. At the reference's passes near 0 the
// point is compared with an anchor saved earlier; back within a tenth of |w| it is near a cycle
// of period p (the steps since the anchor, or a multiple), and after a lap that measures the
// derivative d over the period a disc D is tried: carried along p steps of the orbit in ball
// arithmetic, one single step at a time along the reference, apart from the point's own
// iteration (which the proof leaves as it is, so no count depends on it). A step w -> w^2 + c
// maps the disc of centre w and radius r into the disc of centre w^2 + c and radius
// 2|w| r + r^2; the radius also takes in every rounding of the step (the reference's double,
// the products and sums of the difference, c's own rounding, the reference's MPFR rounding), so
// that the true image of D stays inside the computed disc, each of them inside |w| < 3. A
// carried disc back inside D proves that the p steps map D into itself.
//
// Such a disc holds an attracting cycle of w -> w^2 + c (Schwarz's lemma), and every attracting
// cycle of z^2 + c attracts the orbit of the critical point 0 (Fatou), which is the point's
// orbit: it converges to the cycle and never escapes, wherever it is when the disc is proven,
// so D need not hold the point. D is centred on an estimate of the cycle's point,
// w + d m / (1 - d) with m the lap's move, so that it may be small: a disc maps into itself
// only where the p steps are nearly linear on it. When it does not, a smaller disc about the
// centre moved by a Newton step on the lap is tried.
//
// Waiting for the point to come within a tenth of its cycle takes dozens of periods where the
// cycle's multiplier is near 1, so two shortcuts come first. A point settled leaves its cycle's
// point, period and disc in a hint for the next point of its column; that point's first pass,
// before any step, tries the disc moved to where its own cycle should be (the two before it give
// the slope along the column) and Newton steps on the disc's laps. And a point with no hint
// takes the gap back to an earlier pass it came within half of |w| of for the period, and
// Newton's method on plain laps finds the cycle's point from there. Neither touches the proof:
// each ends in a disc carried as above, and one that is not proven only costs its laps.
//
// A disc may also be carried for a ball of c at once (ProveBall): each step's image then takes
// in the ball's radius, so that a disc that lands inside itself holds an attracting cycle for
// every c of the ball. The engine settles a block of a column's points so, about the middle of
// the block, with no step of their own.

#include "deep/complexmath.h"
#include "deep/referenceorbit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

// The cycle a point's neighbour was settled on: its point near 0 in full and its period. The
// cycle moves little from one point of the grid to the next, so that Newton's method starts
// from it near the next point's own, before that point has taken a step.
template <class TB>
struct CycleHint {
    Cx<TB> w;
    TB radius{};              // of the disc that was proven about it
    std::int64_t period = 0;  // 0: none yet
    std::int64_t m = 0;       // the reference index the disc was carried from, Z(m) near 0
    // The cycle's point of the point before it, of the same period: the next point's is
    // about 2 w - before, the grid's points being evenly spaced.
    Cx<TB> before;
    bool hasBefore = false;
    // The last point was not settled: the next looks for no cycle of its own by Newton's
    // method (the laps of a point that escapes are wasted), only by the laps of the rule.
    bool quiet = false;
};

template <class TB>
class InsideRule {
public:
    // |Z|^2 below this is a pass of the reference near 0, where the point is compared.
    static constexpr double kAnchorNorm = 1e-6;

    // referenceError bounds the relative rounding of one step of the reference orbit in MPFR
    // (0 for a reference that is exact, as 0 is). The discs follow the orbit's doubles, as the
    // point does; without an orbit the reference is 0 throughout. With a ballRadius the discs
    // are carried for every c within it of dc at once: each step's image takes it in.
    InsideRule(Cx<TB> dc, std::int64_t maxIterations, TB referenceError = TB{}, const ReferenceOrbit* orbit = nullptr,
               TB ballRadius = TB{})
        : dc_(dc),
          dcMagnitude_(Magnitude(dc) + ballRadius),
          referenceError_(referenceError),
          ballRadius_(ballRadius),
          maxIterations_(maxIterations),
          orbit_(orbit)
    {
    }

    // Newton's method starts from the hint's cycle at the point's first pass, and a cycle found
    // is left in it for the next point.
    void UseHint(CycleHint<TB>* hint) { hint_ = hint; }

    // A lap that measures the point's derivative: it rides along.
    bool Lapping() const { return lap_; }
    // A run of the bilinear approximation z -> A z + B c during a lap.
    void Skip(Cx<TB> a) { d_ = a * d_; }
    // The iteration at which AtPass proved the orbit bounded, or -1.
    std::int64_t SettledAt() const { return settledAt_; }

    // At a pass near 0 before the step from w = Z + z (iteration n, reference index m): true
    // when the orbit is proven never to escape.
    bool AtPass(Cx<TB> reference, Cx<TB> z, std::int64_t n, std::int64_t m = 0)
    {
        if (newton_ && !lap_ && NewtonAtPass(reference, z, n, m))
            return true;
        bool back = false;
        Cx<TB> moved;
        const TB returnNorm = Convert<TB>(kReturnNorm) * Norm(reference + z);
        if (saved_) {
            moved = Difference(reference, z, anchorReference_, anchorZ_);
            back = Norm(moved) < returnNorm;
        }
        if (!back && !lap_ && farSaved_) {
            // A period longer than the fresh anchor's window: the far anchor's return.
            const Cx<TB> far = Difference(reference, z, farReference_, farZ_);
            if (Norm(far) < returnNorm) {
                back = true;
                moved = far;
                anchorReference_ = farReference_;
                anchorZ_ = farZ_;
                anchorN_ = farN_;
            }
        }
        if (lap_) {
            const std::int64_t period = n - anchorN_;
            if (back) {
                const TB shrink = Magnitude(d_);
                if (!(shrink < Convert<TB>(kMaxShrink))) {
                    // No disc maps into itself near |d| = 1; a lap may have come back after a
                    // part of the period, and looks again soon.
                    StopLap(n, kRetryLaps * period, false);
                } else if (!Worth(n, period)) {
                    StopLap(n, maxIterations_, false);
                } else {
                    return TryDiscs(reference, z, n, m, period, CycleShift(moved));
                }
            } else if (n > lapLimit_) {
                StopLap(n, kRetryLaps * (lapLimit_ - anchorN_), false);  // lost
            }
            return false;
        }
        if (back && n >= nextLap_) {
            const std::int64_t period = n - anchorN_;
            if (!measured_)
                StartLap(reference, z, n);
            else if (Worth(n, period))
                return TryDiscs(reference, z, n, m, period, CycleShift(moved));
            else
                StopLap(n, maxIterations_, false);
            return false;
        }
        if (n >= nextSave_) {
            Anchor(reference, z, n);
            nextSave_ = n + Window(n);
        }
        if (n >= nextFarSave_) {
            farReference_ = reference;
            farZ_ = z;
            farN_ = n;
            farSaved_ = true;
            nextFarSave_ = n + FarWindow(n);
        }
        return false;
    }

    // Before the single step z -> 2 Z z + z^2 + dc from w = Z + z, during a lap.
    void Step(Cx<TB> reference, Cx<TB> z) { d_ = TwiceCx(reference + z) * d_; }

    // What a disc carried over a lap found.
    struct Lap {
        bool proven = false;
        std::int64_t at = 0;  // the steps after which it was proven: F^at maps the disc into itself
        TB ratio{};          // (the centre's move + the carried radius) / the radius, after a period
        TB carried{};        // the carried radius / the radius, after a period
        Cx<TB> move;         // the centre's move over a period, F^p(w) - w
        Cx<TB> derivative;   // of F^p at the centre
        bool finished = false;  // the period's end was reached with the disc inside |w| < 3
        TB ballGrowth{};        // what a unit of ballRadius grows to over the period, an estimate
    };

    // Carries the disc of centre Z(m) + centre and radius radius from reference index m (with
    // Z(m) = reference) along a period of single steps, and tells whether it lands inside
    // itself at a pass (a part of the period) or at the period's end.
    Lap CarryDisc(std::int64_t m, Cx<TB> reference, Cx<TB> centre0, TB radius0, std::int64_t period) const
    {
        const TB one = Convert<TB>(1.0);
        const TB three = Convert<TB>(3.0);
        const TB gamma = Convert<TB>(kGamma);
        const TB onePlus = one + gamma;
        const TB base = gamma * dcMagnitude_ + referenceError_ * Convert<TB>(13.0) + ballRadius_ * onePlus + Tiny();
        const std::int64_t length = orbit_ ? orbit_->length : -1;
        const Cx<TB> unit{one, TB{}};
        Lap lap;
        // No disc without a radius; the comparisons below, by magnitude for the floats with an
        // exponent, hold for quantities that are not negative.
        if (!(TB{} < radius0))
            return lap;
        Cx<TB> zr = reference;  // Z at index
        Cx<TB> centre = centre0;
        Cx<TB> d = unit;
        TB r = radius0;
        TB reach{};
        TB growth{};
        std::int64_t index = m;
        for (std::int64_t k = 0; k <= period; ++k) {
            if (k > 0 && (k == period || Norm(zr) < Convert<TB>(kAnchorNorm))) {
                if (!(reach < three))
                    return lap;
                const TB distance = DistanceUp(zr, centre, reference, centre0);
                if (k == period) {
                    lap.finished = true;
                    lap.ratio = (distance + r) / radius0;
                    lap.carried = r / radius0;
                    lap.ballGrowth = growth;
                    lap.move = Difference(zr, centre, reference, centre0);
                    lap.derivative = d;
                }
                if (distance + r < radius0) {
                    lap.proven = true;
                    lap.at = k;
                    return lap;
                }
            }
            if (k == period)
                break;
            const Cx<TB> w = zr + centre;
            d = TwiceCx(w) * d;
            // |Z| and |centre| enter the roundings only, where |x| + |y| bounds them well
            // enough; the step's own |w| is taken exactly and rounded up.
            const TB magZ = AbsOf(zr.x) + AbsOf(zr.y);
            const TB magC = AbsOf(centre.x) + AbsOf(centre.y);
            const TB magW = Magnitude(w) * onePlus + gamma * (magZ + magC);
            // The true orbit in the disc: inside |w| < 3 at every step of the lap (NaN included).
            if (!(magW + r < reach))
                reach = magW + r;
            if (!(reach < three))
                return lap;
            // The reference's next value is its MPFR step rounded, which moves from Z^2 + c by
            // at most referenceError (|Z|^2 + |c|) < 13 referenceError (the orbit's |Z|^2 stays
            // below 9, |c| below 4 wherever a lap runs: in base); the difference's step rounds
            // by gamma (2 |Z| |z| + |z|^2 + |dc|); a c of the ball moves it by ballRadius more.
            const TB rounding = gamma * magC * (Twice(magZ) + magC) + base;
            if constexpr (std::is_same_v<TB, double>)
                growth = Twice(magW) * growth + one;  // the radius's linear part, for a ball's size
            r = (r * (Twice(magW) + r) + rounding) * onePlus;
            centre = (TwiceCx(zr) + centre) * centre + dc_;
            ++index;
            zr = ReferenceAt(index);
            // At the orbit's end the difference becomes the whole point, its rounding taken
            // into the radius. (The point's other rebasing is left out: its cycle passes near
            // 0 where the reference does, and a larger difference only costs rounding.)
            if (index == length) {
                const Cx<TB> full = zr + centre;
                r = (r + gamma * (AbsOf(zr.x) + AbsOf(zr.y) + AbsOf(centre.x) + AbsOf(centre.y)) + Tiny()) * (one + gamma);
                centre = full;
                index = 0;
                zr = ReferenceAt(0);
            }
        }
        return lap;
    }

    // Whether every c of the ball has an attracting cycle, by a disc about the cycle's point
    // `cycle` (in full, as a hint keeps it, and on success the one proven) carried from the
    // reference's pass at index m: the rule for a block of a column's points, with no step of
    // their own. The first disc's radius is the larger of `radius` and `spread`, how far the
    // cycle's point moves across the ball. The lap's carried radius over the first, about
    // |d| + k r + g / r with g from the ball, tells the radius for a second disc, about the
    // centre moved by a Newton step, and the largest ball that could be proven about there.
    struct Ball {
        bool proven = false;
        TB largest{};  // the largest ball radius the laps suggest; 0: no suggestion
    };
    Ball ProveBall(std::int64_t m, std::int64_t period, Cx<TB>& cycle, TB radius, TB spread) const
    {
        Ball result;
        if (period <= 0 || maxIterations_ <= kNewtonWorth * period)
            return result;
        const TB one = Convert<TB>(1.0);
        const Cx<TB> unit{one, TB{}};
        const Cx<TB> reference = ReferenceAt(m);
        Cx<TB> centre = Sub(cycle, reference);
        if (radius < spread)
            radius = spread;
        for (int attempt = 0; attempt < kBallDiscs; ++attempt) {
            const Lap disc = CarryDisc(m, reference, centre, radius, period);
            if (!disc.finished)
                return result;
            const TB shrink = Magnitude(disc.derivative);
            const TB fromBall = disc.ballGrowth * ballRadius_ / radius;
            // What is neither the derivative nor the ball: the square terms and the roundings.
            TB rest = disc.carried - shrink - fromBall;
            if (!(rest > Convert<TB>(1e-6)))
                rest = Convert<TB>(1e-6);
            // The ball of radius b gives g ~ b: the least carried, |d| + 2 sqrt(k g), is
            // (1 + |d|) / 2 at 16 k g = (1 - |d|)^2; twice that ball measured best.
            const TB room = one - shrink;
            result.largest = shrink < Convert<TB>(kMaxShrink) && TB{} < fromBall
                                 ? ballRadius_ * room * room / (Convert<TB>(8.0) * fromBall * rest)
                                 : TB{};
            if (disc.proven) {
                result.proven = true;
                cycle = reference + centre;
                return result;
            }
            if (!(shrink < Convert<TB>(kMaxShrink)) || !(shrink + Twice(SqrtOf(fromBall * rest)) < one))
                return result;  // this ball is too wide for any disc
            TB factor = SqrtOf(fromBall / rest);
            factor = std::clamp(factor, Convert<TB>(0.125), Convert<TB>(8.0));
            radius = radius * factor;
            centre = centre + Divide(disc.move, Sub(unit, disc.derivative));
        }
        return result;
    }

private:
    // |w - w'|^2 against |w|^2 for a return: a tenth of |w|. The disc need not hold the point,
    // so a return far from the cycle is enough to find its period and a first estimate.
    static constexpr double kReturnNorm = 1e-2;
    // Relative bound of the roundings of one step, 16 units of the last place: the reference's
    // own rounding to double and the few products and sums (its MPFR steps: referenceError).
    static constexpr double kGamma = 0x1p-48;
    static constexpr double kMaxShrink = 0.999;  // no disc maps into itself near |d| = 1
    static constexpr double kMaxNewton = 2.0;   // a lap's derivative past which its centre is lost
    static constexpr double kWait = 0.5;  // the point's distance from its cycle between tries
    static constexpr std::int64_t kWindow = 2048;
    static constexpr std::int64_t kRetryLaps = 8;  // after a lap that measured nothing useful
    // The first disc's radius over the point's distance from its centre.
    static constexpr double kMargin = 2.0;

    // A disc's lap takes single steps, each worth many of the approximation's: it is carried
    // only when the iterations it may save are many more than those of a lap.
    bool Worth(std::int64_t n, std::int64_t period) const
    {
        const std::int64_t worth = std::is_same_v<TB, double> ? 4 : 96;
        return maxIterations_ - n > worth * period;
    }

    // Steps until the next anchor, the longest period found: it grows with n as in Brent's
    // cycle search, but a fixed window of a few thousand keeps the anchors fresh, so that a
    // point is caught soon after it comes near its cycle.
    static std::int64_t Window(std::int64_t n) { return std::min(n / 4 + 16, std::max<std::int64_t>(kWindow, n / 16)); }
    // The far anchor's window, for the periods longer than kWindow: Brent's growth alone.
    static std::int64_t FarWindow(std::int64_t n) { return std::max<std::int64_t>(kWindow, n / 3); }

    // Doubles round below 2^-1022 absolutely; the floats with an exponent do not.
    static TB Tiny()
    {
        if constexpr (std::is_same_v<TB, double>)
            return 0x1p-1000;
        else
            return TB{};
    }

    Cx<TB> ReferenceAt(std::int64_t index) const
    {
        if (!orbit_)
            return {};
        if (index == orbit_->length)
            return ConvertCx<TB>(orbit_->last);
        return ConvertCx<TB>(orbit_->z[static_cast<std::size_t>(index)]);
    }

    // From the point w to the cycle's point, by the last lap's derivative and a lap's move m:
    // w - w* = d (w' - w*) with w' = w - m gives w* - w = d m / (1 - d).
    Cx<TB> CycleShift(Cx<TB> moved) const
    {
        const Cx<TB> one{Convert<TB>(1.0), TB{}};
        return Divide(d_ * moved, Sub(one, d_));
    }

    static Cx<TB> Sub(Cx<TB> a, Cx<TB> b) { return {a.x - b.x, a.y - b.y}; }
    static Cx<TB> Divide(Cx<TB> a, Cx<TB> b)
    {
        const TB norm = Norm(b);
        const Cx<TB> conj{b.x, -b.y};
        const Cx<TB> p = a * conj;
        return {p.x / norm, p.y / norm};
    }
    // (Z + z) - (Z' + z') as (Z - Z') + (z - z'), both near 0.
    static Cx<TB> Difference(Cx<TB> reference, Cx<TB> z, Cx<TB> reference0, Cx<TB> z0)
    {
        return {(reference.x - reference0.x) + (z.x - z0.x), (reference.y - reference0.y) + (z.y - z0.y)};
    }
    // |(Z + z) - (Z' + z')| rounded up: the difference in doubles plus its roundings, the
    // reference's rounding to double included.
    static TB DistanceUp(Cx<TB> reference, Cx<TB> z, Cx<TB> reference0, Cx<TB> z0)
    {
        const TB gamma = Convert<TB>(kGamma);
        const TB spread = Magnitude(reference) + Magnitude(reference0) + Magnitude(z) + Magnitude(z0);
        return Magnitude(Difference(reference, z, reference0, z0)) * (Convert<TB>(1.0) + gamma) + gamma * spread + Tiny();
    }
    // Discs about the cycle's point w + shift, the first with kMargin times the point's
    // distance from it; after each that does not map into itself, the centre takes a Newton
    // step on F^p(w) = w and the radius shrinks where the lap was far from linear.
    bool TryDiscs(Cx<TB> reference, Cx<TB> z, std::int64_t n, std::int64_t m, std::int64_t period, Cx<TB> shift)
    {
        const TB one = Convert<TB>(1.0);
        const Cx<TB> unit{one, TB{}};
        Cx<TB> centre = z + shift;
        TB radius = Convert<TB>(kMargin) * DistanceUp(reference, z, reference, centre);
        // Not below the roundings of the point itself, which no disc could absorb.
        const TB floor = Convert<TB>(0x1p-30) * Magnitude(reference + z);
        if (radius < floor)
            radius = floor;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const Lap lap = CarryDisc(m, reference, centre, radius, period);
            if (lap.proven) {
                Settle(n, m, reference + centre, radius, lap.at);
                return true;
            }
            if (!lap.finished)
                break;
            // Far from a cycle's point, where the lap's derivative is past 1, the Newton step
            // may still bring the centre near it.
            const TB shrink = Magnitude(lap.derivative);
            if (!(shrink < Convert<TB>(kMaxNewton)))
                break;
            if (shrink < Convert<TB>(kMaxShrink))
                d_ = lap.derivative;
            // The carried radius over the first is about |d| + k r: half way to 1 - |d|.
            const TB half = (one + shrink) * Convert<TB>(0.5);
            if (half < lap.carried) {
                TB factor = (one - shrink) / (Twice(lap.carried - shrink));
                // Negative past |d| = 1: 0 < factor tells, where the floats with an exponent
                // compare 1/64 < factor by magnitude alone.
                if (!(Convert<TB>(1.0 / 64) < factor) || !(TB{} < factor))
                    factor = Convert<TB>(1.0 / 64);
                radius = radius * factor;
            } else if (!(shrink < Convert<TB>(kMaxShrink))) {
                radius = radius * Convert<TB>(0.25);
            }
            centre = centre + Divide(lap.move, Sub(unit, lap.derivative));
            if (radius < floor)
                radius = floor;
        }
        // Again once the point's distance from its cycle has shrunk by kWait, and later after
        // every failure, so that a point whose discs never close costs few laps.
        const TB shrink = Magnitude(d_);
        const double laps = std::ceil(std::log(kWait) / std::log(Convert<double>(shrink)));
        const std::int64_t wait = std::max<std::int64_t>(static_cast<std::int64_t>(laps - 1), 1) * period << failures_;
        failures_ = std::min(failures_ + 1, 20);
        StopLap(n, wait, true);
        return false;
    }

    // F^p at the point Z(m) + centre0, carried in plain arithmetic along the reference as the
    // disc is: its move F^p(w) - w, first and second derivative. Only an estimate (the disc
    // proves), so that it may run in doubles without the roundings.
    struct Orbit {
        bool finished = false;  // stayed inside |w| < 3
        Cx<TB> move, derivative, second;
    };
    Orbit Follow(std::int64_t m, Cx<TB> reference, Cx<TB> centre0, std::int64_t period) const
    {
        const TB nine = Convert<TB>(9.0);
        const std::int64_t length = orbit_ ? orbit_->length : -1;
        Cx<TB> zr = reference;
        Cx<TB> centre = centre0;
        Cx<TB> d{Convert<TB>(1.0), TB{}};
        Cx<TB> second;
        std::int64_t index = m;
        Orbit result;
        for (std::int64_t k = 0; k < period; ++k) {
            const Cx<TB> w = zr + centre;
            second = TwiceCx(d * d + w * second);
            d = TwiceCx(w) * d;
            centre = (TwiceCx(zr) + centre) * centre + dc_;
            ++index;
            zr = ReferenceAt(index);
            if (index == length) {
                centre = zr + centre;
                index = 0;
                zr = ReferenceAt(0);
            }
            if (!(Norm(zr + centre) < nine))
                return result;
        }
        result.finished = true;
        result.move = Difference(zr, centre, reference, centre0);
        result.derivative = d;
        result.second = second;
        return result;
    }

    // At every pass the point is compared with the last few passes; when it has come within
    // kNewtonReturn of one, that gap is taken for the period and Newton's method on F^p(w) = w
    // finds the cycle's point from wherever the point is, long before the point itself comes
    // near it (an orbit with a multiplier of 0.9 a period takes dozens of periods to). A disc
    // about it, of a radius from the lap's derivatives, is then carried.
    // Out of line: the point's iteration, which calls AtPass, keeps its registers.
    [[gnu::noinline]] bool NewtonAtPass(Cx<TB> reference, Cx<TB> z, std::int64_t n, std::int64_t m)
    {
        if constexpr (!std::is_same_v<TB, double>) {
            newton_ = false;
            return false;
        }
        bool proven = false;
        if (hint_ && hint_->period > 0 && newtonFailures_ == 0) {
            Cx<TB> cycle = hint_->w;
            if (hint_->hasBefore)
                cycle = Sub(TwiceCx(cycle), hint_->before);
            if (maxIterations_ - n > kNewtonWorth * hint_->period && TryHint(reference, Sub(cycle, reference), n, m))
                return true;
            // Not the neighbour's cycle: most likely none.
            newtonFailures_ = kNewtonTries;
        }
        if (n >= nextNewton_ && newtonFailures_ < kNewtonTries && !(hint_ && hint_->quiet)) {
            const TB limit = Convert<TB>(kNewtonReturn) * Norm(reference + z);
            for (int back = 1; back <= passCount_; ++back) {
                const Pass& pass = passes_[(passNext_ + kPasses - back) % kPasses];
                // The gaps grow with back.
                const std::int64_t period = n - pass.n;
                if (maxIterations_ - n <= kNewtonWorth * period)
                    break;
                if (!(Norm(Difference(reference, z, pass.reference, pass.z)) < limit))
                    continue;
                proven = TryNewton(reference, z, n, m, period);
                if (!proven) {
                    // Later after every failure, so that a point with no cycle costs few laps.
                    nextNewton_ = n + (period << newtonFailures_);
                    newtonFailures_ = std::min(newtonFailures_ + 1, 20);
                }
                break;
            }
        }
        passes_[passNext_] = {reference, z, n};
        passNext_ = (passNext_ + 1) % kPasses;
        passCount_ = std::min(passCount_ + 1, kPasses);
        // No tries left: the passes need not be kept either.
        newton_ = newtonFailures_ < kNewtonTries && !(hint_ && hint_->quiet);
        return proven;
    }

    // The neighbour's disc about its cycle's point, moved to this point's (start, as a
    // difference from Z(m) = reference) by Newton steps on the laps of the disc itself: near
    // enough, the first is proven. After a few the plain laps of TryNewton take over.
    bool TryHint(Cx<TB> reference, Cx<TB> start, std::int64_t n, std::int64_t m)
    {
        const TB one = Convert<TB>(1.0);
        const Cx<TB> unit{one, TB{}};
        const std::int64_t period = hint_->period;
        Cx<TB> centre = start;
        TB radius = hint_->radius;
        for (int attempt = 0; attempt < kHintDiscs; ++attempt) {
            const Lap disc = CarryDisc(m, reference, centre, radius, period);
            if (disc.proven) {
                Settle(n, m, reference + centre, radius, disc.at);
                return true;
            }
            if (!disc.finished)
                return false;
            const TB shrink = Magnitude(disc.derivative);
            if (!(shrink < Convert<TB>(kMaxShrink)))
                return false;  // no attracting cycle near the neighbour's
            centre = centre + Divide(disc.move, Sub(unit, disc.derivative));
            // The carried radius over the first is about |d| + k r: half way to 1 - |d|.
            const TB half = (one + shrink) * Convert<TB>(0.5);
            if (half < disc.carried) {
                TB factor = (one - shrink) / Twice(disc.carried - shrink);
                if (!(Convert<TB>(1.0 / 64) < factor))
                    factor = Convert<TB>(1.0 / 64);
                radius = radius * factor;
            }
        }
        return TryNewton(reference, centre, n, m, period);
    }

    void Settle(std::int64_t n, std::int64_t m, Cx<TB> cycle, TB radius, std::int64_t period)
    {
        settledAt_ = n;
        if (hint_) {
            const bool same = hint_->period == period;
            const Cx<TB> before = hint_->w;
            *hint_ = CycleHint<TB>{};
            hint_->w = cycle;
            hint_->radius = radius;
            hint_->period = period;
            hint_->m = m;
            hint_->before = before;
            hint_->hasBefore = same;
        }
    }

    // Newton's method from the difference start (at reference index m, Z(m) = reference), then
    // discs about the cycle's point it finds.
    bool TryNewton(Cx<TB> reference, Cx<TB> start, std::int64_t n, std::int64_t m, std::int64_t period)
    {
        const TB one = Convert<TB>(1.0);
        const Cx<TB> unit{one, TB{}};
        Cx<TB> centre = start;
        for (int step = 0; step < kNewtonSteps; ++step) {
            const Orbit lap = Follow(m, reference, centre, period);
            if (!lap.finished)
                return false;
            const TB shrink = Magnitude(lap.derivative);
            if (!(shrink < Convert<TB>(kMaxNewton)))
                return false;
            const Cx<TB> move = Divide(lap.move, Sub(unit, lap.derivative));
            centre = centre + move;
            if (!(shrink < Convert<TB>(kMaxShrink))) {
                // Near a cycle's point that does not attract: no disc there.
                if (Magnitude(move) < Convert<TB>(kNewtonNear) * Magnitude(reference + centre))
                    return false;
                continue;
            }
            // About the cycle's point F^p(w* + h) = w* + d h + s h^2 / 2 + ...: a disc of radius
            // r lands within |d| r + |s| r^2 / 2, half way inside at r = (1 - |d|) / |s|; the
            // centre's error must stay well below the room left, (1 - |d|) r / 2.
            const TB room = one - shrink;
            const TB curve = Magnitude(lap.second);
            const TB floor = Convert<TB>(0x1p-30) * Magnitude(reference + centre);
            TB radius = TB{} < curve ? Convert<TB>(kNewtonRadius) * room / curve : floor;
            if (radius < floor)
                radius = floor;
            if (!(Magnitude(move) < Convert<TB>(0.125) * room * radius))
                continue;
            for (int attempt = 0; attempt < 2; ++attempt) {
                const Lap disc = CarryDisc(m, reference, centre, radius, period);
                if (disc.proven) {
                    Settle(n, m, reference + centre, radius, disc.at);
                    return true;
                }
                // The carried radius over the first is about |d| + k r: half way to 1 - |d|.
                if (!disc.finished || !(shrink < disc.carried))
                    return false;
                TB factor = room / Twice(disc.carried - shrink);
                if (!(Convert<TB>(1.0 / 64) < factor))
                    factor = Convert<TB>(1.0 / 64);
                if (!(factor < Convert<TB>(0.5)))
                    factor = Convert<TB>(0.5);
                radius = radius * factor;
                if (radius < floor)
                    return false;
            }
            return false;
        }
        return false;
    }

    void Anchor(Cx<TB> reference, Cx<TB> z, std::int64_t n)
    {
        anchorReference_ = reference;
        anchorZ_ = z;
        anchorN_ = n;
        saved_ = true;
    }

    // A lap that measures the derivative over a period, with the approximation's long steps.
    void StartLap(Cx<TB> reference, Cx<TB> z, std::int64_t n)
    {
        const std::int64_t period = n - anchorN_;
        Anchor(reference, z, n);
        lap_ = true;
        d_ = {Convert<TB>(1.0), TB{}};
        lapLimit_ = n + 2 * period + 64;
    }

    // Back to searching. A new anchor `wait` steps on, and a try at the return to it, so that
    // the lap's move is one period; a measured derivative is kept for that try.
    void StopLap(std::int64_t n, std::int64_t wait, bool measured)
    {
        measured_ = measured;
        lap_ = false;
        saved_ = false;
        farSaved_ = false;
        nextFarSave_ = n + wait;
        nextSave_ = n + wait;
        nextLap_ = n + wait;
    }

    static constexpr int kAttempts = 4;  // discs at a return
    // The Newton tries: |w - w'|^2 against |w|^2 for a return, the laps of Newton's method,
    // and the iterations left, in periods, that make one worth its laps.
    static constexpr double kNewtonReturn = 0.25;
    static constexpr int kNewtonSteps = 8;
    static constexpr double kNewtonRadius = 0.5;
    static constexpr double kNewtonNear = 1.0 / 64;  // a Newton step this small of |w| is near the cycle
    static constexpr std::int64_t kNewtonWorth = std::is_same_v<TB, double> ? 16 : 96;
    static constexpr int kPasses = 8;  // the passes kept for the Newton tries' returns
    static constexpr int kHintDiscs = 2;  // discs moved from the neighbour's before the plain laps
    static constexpr int kBallDiscs = 2;
    static constexpr int kNewtonTries = 1;  // at returns, before only the laps above are left

    struct Pass {
        Cx<TB> reference;
        Cx<TB> z;
        std::int64_t n = 0;
    };

    Cx<TB> dc_;
    TB dcMagnitude_;
    TB referenceError_;
    TB ballRadius_;
    std::int64_t maxIterations_;
    const ReferenceOrbit* orbit_;
    Cx<TB> anchorReference_;  // the anchor, the lap's start
    Cx<TB> anchorZ_;
    std::int64_t anchorN_ = 0;
    bool saved_ = false;
    bool lap_ = false;
    Cx<TB> d_;        // the point's derivative over the lap
    bool measured_ = false;  // d_ is a whole lap's derivative
    Cx<TB> farReference_;  // the far anchor
    Cx<TB> farZ_;
    std::int64_t farN_ = 0;
    bool farSaved_ = false;
    std::int64_t nextFarSave_ = 0;
    std::int64_t nextSave_ = 0;
    std::int64_t nextLap_ = 0;
    std::int64_t lapLimit_ = 0;
    std::int64_t settledAt_ = -1;
    int failures_ = 0;  // of TryDiscs
    Pass passes_[kPasses];
    int passNext_ = 0;
    int passCount_ = 0;
    std::int64_t nextNewton_ = 0;
    int newtonFailures_ = 0;
    bool newton_ = true;  // NewtonAtPass has tries left
    CycleHint<TB>* hint_ = nullptr;
};
