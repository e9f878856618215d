# The object of the double-double re-run built for AVX2, read back from the library: it defines
# no global symbol but its entry point (no inline function or template of the shared headers,
# which the linker could pick for callers on processors without AVX2), and no fused
# multiply-add, which would change the roundings the lanes share with the scalar loop.
# Run with -DNM=... -DOBJDUMP=... -DLIBRARY=libdeep.a.

execute_process(COMMAND ${NM} -g --defined-only -A ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*preciseorbit_avx2[^\n:]*\\.o[^\n]*" lane_symbols "${symbols}")
# Data the compiler may emit there, not code: type information and the reference to the
# exception personality (sanitizer builds).
list(FILTER lane_symbols EXCLUDE REGEX " V (_ZT[IS]|DW\\.ref\\.__gxx_personality_v0)")
list(LENGTH lane_symbols count)
if(NOT count EQUAL 1 OR NOT lane_symbols MATCHES " T _Z23IteratePreciselyInLanes")
  string(REPLACE ";" "\n" lane_symbols "${lane_symbols}")
  message(FATAL_ERROR "the lanes' object defines other global symbols than its entry point:\n${lane_symbols}")
endif()
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY} OUTPUT_VARIABLE code RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()
string(REGEX MATCH "[^\n]*[ \t]vfn?m(add|sub)[a-z0-9]*[ \t][^\n]*" fused "${code}")
if(fused)
  message(FATAL_ERROR "${LIBRARY} contains a fused multiply-add:\n${fused}")
endif()
