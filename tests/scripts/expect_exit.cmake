# Plays one script headless and checks its exit status and output against the script's header:
#   first line      # expect-exit: N
#   any later line  # expect-output: TEXT     (TEXT must appear in stdout or stderr)
#                   # expect-no-output: TEXT  (TEXT must appear in neither)
#                   # scene: NAME             (the scene it plays; default the small demo scene)
# Called with -DQM_BIN=<game> -DSCRIPT=<script> -DSAVE=<fresh save folder>.
foreach(var QM_BIN SCRIPT SAVE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "expect_exit.cmake needs -D${var}=...")
  endif()
endforeach()

file(STRINGS "${SCRIPT}" lines)
list(LENGTH lines n)
if(n EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: empty; its first line must be '# expect-exit: N'")
endif()
list(GET lines 0 first)
if(NOT first MATCHES "^#[ \t]*expect-exit:[ \t]*([0-9]+)[ \t]*$")
  message(FATAL_ERROR "${SCRIPT}:1: the first line must be '# expect-exit: N', got '${first}'")
endif()
set(want_exit "${CMAKE_MATCH_1}")

set(want_output "")
set(unwanted_output "")
set(scene "Demo")
foreach(line IN LISTS lines)
  if(line MATCHES "^# scene: *(.+)$")
    string(STRIP "${CMAKE_MATCH_1}" scene)
  elseif(line MATCHES "^#[ \t]*expect-output:[ \t]*(.*)$")
    string(STRIP "${CMAKE_MATCH_1}" text)
    list(APPEND want_output "${text}")
  elseif(line MATCHES "^#[ \t]*expect-no-output:[ \t]*(.*)$")
    string(STRIP "${CMAKE_MATCH_1}" text)
    list(APPEND unwanted_output "${text}")
  endif()
endforeach()

file(REMOVE_RECURSE "${SAVE}")
# These scripts are about the script runner itself; most play the small demo scene.
execute_process(COMMAND "${QM_BIN}" --headless --scene "${scene}" --save "${SAVE}" --script "${SCRIPT}"
                RESULT_VARIABLE got_exit OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")

if(NOT got_exit STREQUAL want_exit)
  message(FATAL_ERROR "${SCRIPT}: exit status ${got_exit}, expected ${want_exit}\n"
                      "--- stdout ---\n${out}--- stderr ---\n${err}")
endif()
foreach(text IN LISTS want_output)
  string(FIND "${all}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SCRIPT}: output lacks \"${text}\"\n"
                        "--- stdout ---\n${out}--- stderr ---\n${err}")
  endif()
endforeach()
foreach(text IN LISTS unwanted_output)
  string(FIND "${all}" "${text}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${SCRIPT}: output holds \"${text}\", which it must not\n"
                        "--- stdout ---\n${out}--- stderr ---\n${err}")
  endif()
endforeach()
message(STATUS "${SCRIPT}: exit ${got_exit} as expected")
