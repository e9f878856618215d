# Runs PROGRAM with ARGS (a ;-list) and checks its exit code (EXIT) and that its
# standard output and error together match OUTPUT.
#   cmake -DPROGRAM=... -DARGS=... -DEXIT=0 -DOUTPUT=regex -P expect_output.cmake
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT code STREQUAL EXIT)
  message(FATAL_ERROR "exit code ${code}, expected ${EXIT}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${OUTPUT}")
  message(FATAL_ERROR "output does not match '${OUTPUT}':\n${out}${err}")
endif()
