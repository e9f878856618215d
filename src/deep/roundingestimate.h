#pragma once

// A cheap bound on the rounding a point's difference z has amassed in doubles, to tell the
// points whose count doubles may get wrong (deep/preciseorbit.h iterates those again).
//
// An error e in z becomes 2w e after a step from w = Z + z: while the point follows its
// reference the error stays a few units of z's last place, but once it has left it, the
// product of |2w| over the steps grows the error tenfold every few dozen iterations near the
// set. The bound is kept squared, in units of u^2 with u = 2^-53 (no square root a step):
// every step multiplies it by 4|w|^2 and adds the step's own rounding, a few u |z'|;
// a bilinear run multiplies it by |A|^2 and adds its truncation, up to some 2^-40 of |z'|.

#include <cmath>

class RoundingEstimate {
public:
    // Squared roundings of one step in u^2: some 4 units of |z'| (and of |c|, added to it).
    static constexpr double kStep = 16;
    // Squared truncation of one run in u^2: 2^-40 = 2^13 u of |z'|.
    static constexpr double kRun = 0x1p26;

    // Bounds past `error` (absolute, in w) are too large; |c|^2 = normDc.
    RoundingEstimate(double normDc, double error) : normDc_(normDc), limit_(error * 0x1p53 * error * 0x1p53) {}

    // A single step from w (|w|^2 = normW) to z' (|z'|^2 = normNext).
    void Step(double normW, double normNext) { squared_ = squared_ * (4 * normW) + kStep * (normNext + normDc_); }
    // A bilinear run z -> A z + B c.
    void Run(double normA, double normNext) { squared_ = squared_ * normA + kRun * normNext; }
    // z <- Z + z: the sum's rounding and the reference's own, now part of z.
    void Rebase(double normW, double normReference) { squared_ += kStep * (normW + normReference); }

    // True once the bound passes its limit (or is no number).
    bool TooLarge() const { return !(squared_ < limit_); }
    double Squared() const { return squared_; }

private:
    double squared_ = 0;
    double normDc_;
    double limit_;
};
