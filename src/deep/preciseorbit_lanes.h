#pragma once

// The re-run of deep/preciseorbit.h with four points in the lanes of AVX2 vectors, in its own
// file built for AVX2; picked at run time. That file instantiates nothing from the shared
// headers (which the linker could then pick for every caller, on any processor): its points'
// bookkeeping is here, built for every processor.

#include "deep/preciseorbit.h"

#include <cstddef>

bool IteratePreciselyInLanes(const PreciseContext& ctx, PreciseTask* tasks, std::size_t count);

namespace precise_lanes {

// Before the step from Z + z at iteration n, reference index m: true when the inside rule has
// settled the point; during a lap the rule rides along.
bool SettledBeforeStep(PreciseTask& task, double referenceX, double referenceY, double zx, double zy, std::int64_t n,
                       std::int64_t m);
bool Lapping(const PreciseTask& task);
// The rebased difference Z + z, as Advance forms it.
void Rebase(const Cx<DoubleDouble>& reference, double* zxh, double* zxl, double* zyh, double* zyl);

}  // namespace precise_lanes
