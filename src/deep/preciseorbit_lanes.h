#pragma once

// The re-run of deep/preciseorbit.h with four points in the lanes of AVX2 vectors, in its own
// file built for AVX2; picked at run time. That file instantiates nothing from the shared
// headers (which the linker could then pick for every caller, on any processor): its points'
// bookkeeping is here, built for every processor.

#include "deep/preciseorbit.h"

#include <cstddef>

bool IteratePreciselyInLanes(const PreciseContext& ctx, PreciseTask* tasks, std::size_t count);

namespace precise_lanes {

// Before a lane's single step from Z(m) + z at iteration n, as the scalar loop does: the count
// limit, the table's runs while one applies (each with the tests after it), the inside rule.
// The point's count once known, or -1 with z, m and n moved on.
std::int64_t BeforeStep(const PreciseContext& ctx, PreciseTask& task, double* zxh, double* zxl, double* zyh, double* zyl,
                        std::int64_t& m, std::int64_t& n);
bool Lapping(const PreciseTask& task);
// The rebased difference Z + z, as Advance forms it.
void Rebase(const Cx<DoubleDouble>& reference, double* zxh, double* zxl, double* zyh, double* zyl);

}  // namespace precise_lanes
