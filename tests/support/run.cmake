# SPDX-License-Identifier: BSL-1.0
# For test scripts run with cmake -P: runs a command, its output into the log,
# and stops the script when it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()
