# Configures the link-check fixture for one case and checks the outcome: with EXPECTED empty the
# configure must succeed; otherwise it must fail and its errors must hold EXPECTED verbatim.
# Called with -DCASE=<case> -DEXPECTED=<text> -DFIXTURE=<fixture folder> -DWORK=<scratch folder>.
foreach(var CASE FIXTURE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "expect_configure.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${FIXTURE}" -B "${WORK}" "-DCASE=${CASE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${WORK}")
if("${EXPECTED}" STREQUAL "")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "case ${CASE}: the configure failed (${rc}), expected it to pass\n"
                        "--- stdout ---\n${out}--- stderr ---\n${err}")
  endif()
else()
  if(rc EQUAL 0)
    message(FATAL_ERROR "case ${CASE}: the configure passed, expected the link check to stop it\n"
                        "--- stdout ---\n${out}--- stderr ---\n${err}")
  endif()
  string(FIND "${err}" "${EXPECTED}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "case ${CASE}: the errors lack \"${EXPECTED}\"\n"
                        "--- stdout ---\n${out}--- stderr ---\n${err}")
  endif()
endif()
message(STATUS "case ${CASE}: as expected")
