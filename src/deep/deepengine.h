#pragma once

// Iteration counts of views of any depth (deep/deepview.h), the same counts as the plain
// escape-time loop of engine/engine.h would give in exact arithmetic: escape radius 3
// (the loop runs while |z|^2 < 9), at most maxIterations steps.
//
// Perturbation: one reference orbit at the view's centre in MPFR, and per grid point its
// difference from that orbit in hardware precision: double while the view's point spacing
// is within the double range, a float with an exponent of its own (deep/floatexp.h) below it.
// Rebasing (back to the start of the reference when |Z + z| < |z|) keeps the differences
// small, and bilinear approximation (tables of z -> A z + B c over runs of iterations, each
// valid while |z| stays below its radius) skips the runs that need no full iteration.
//
// Mpfr: the plain loop itself at every point, in MPFR at a given precision. Slow; the
// reference for correctness.

#include "deep/deepview.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

enum class DeepEngineKind {
    Perturbation,
    Mpfr,
};

// Where a deep render's time went (filled in by the engine when not null).
struct DeepStats {
    double referenceMs = 0;  // the reference orbit in MPFR
    double tableMs = 0;      // the approximation tables
    std::int64_t referenceLength = 0;  // iterations of the reference orbit
    long bits = 0;           // MPFR precision used
    bool floatExp = false;   // deltas as floats with exponents
    std::int64_t settled = 0;  // points the inside rule gave the limit before reaching it
    std::int64_t rechecked = 0;  // points iterated again in double-double
};

struct DeepJob {
    const DeepView* view = nullptr;
    int gridWidth = 640;   // >= 0
    int gridHeight = 640;  // >= 0
    std::int32_t maxIterations = 0;
    // (gridWidth+1)*(gridHeight+1) counts, column-major, as in EngineJob.
    std::int32_t* counts = nullptr;
    int threads = 0;  // 0: AllowedCpuCount()
    // As in EngineJob: the render stops soon after it becomes true; columns not reported
    // through columnDone are left unwritten.
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(int column)> columnDone;  // from worker threads; must not throw
    long mpfrBits = 0;  // Mpfr engine: the precision; 0 for DeepViewBits of the view
    DeepStats* stats = nullptr;
    // When not null, (gridWidth+1)*(gridHeight+1) flags like counts: 1 where the inside rule
    // proved the orbit bounded and gave the limit early, else 0.
    std::uint8_t* settled = nullptr;
    // As in EngineJob: may be empty (the engine starts threads of its own), else runs work on
    // up to `threads` threads at once, the caller among them, and returns when all have returned.
    std::function<void(int threads, const std::function<void()>& work)> spread;
};

// A render the engine refuses before allocating: the reference orbit and its tables would
// not fit in memory. what() is a sentence for the user.
class DeepRenderRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes the perturbation engine allocates for a view at this depth and count.
std::uint64_t DeepRenderBytes(const DeepView& view, std::int32_t maxIterations);

// What a render at this depth and count needs against what may be used: it fits while
// needed <= available / 2, leaving the other half to the rest of the program and the system.
struct DeepMemory {
    std::uint64_t needed = 0;
    std::uint64_t available = 0;
    bool Fits() const { return needed <= available / 2; }
};
DeepMemory DeepMemoryFor(const DeepView& view, std::int32_t maxIterations);

// Empty when the render fits in memory, else the reason (the text of DeepRenderRefused).
std::string DeepRenderRefusal(const DeepView& view, std::int32_t maxIterations);

// Blocks until every column is done or the job was cancelled. Throws std::invalid_argument for
// a bad job and DeepRenderRefused for one that would not fit in memory.
void ComputeDeepIterations(DeepEngineKind kind, const DeepJob& job);
