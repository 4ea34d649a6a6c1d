# A changed scenario is explained from the reference that --write keeps beside
# the manifest: pinned from one corpus, checked against another with the same
# scenario changed, the check names the scenario, the first field of the state
# that differs (with both values and the script line after which it did) and
# the first draw-log lines that differ, with their script line.
# Run as: cmake -DCHECK=<quorvel4-drawlog-check> -DWORK=<folder> -P DrawLogExplain.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(scenario file name size script)
  string(LENGTH "${script}" bytes)
  file(WRITE "${file}" "=== ${name} ${size} ${bytes}\n${script}\n")
endfunction()

# Each case: the name, the pinned size and script, the changed size and script,
# then the regular expressions the check's output must match.
set(cases "gain" "slider" "size")
set(gain_pinned 700x560 "slider Gain2 100\nidle\nidle")
set(gain_changed 700x560 "slider Gain2 90\nidle\nidle")
set(gain_expect
    "planted/gain \\(700x560\\): the draw log changed\\. The model's state after a handler changed\\."
    "state: after script line 1 \"slider Gain2 90\", VelGain was 500 \\(bits 407f400000000000\\), now 450 \\(bits 407c200000000000\\)"
    "draw log: first differs in the output of script line 1 \"slider Gain2 90\" \\(1 lines, now 1\\), in its lines 1-1 \\(lines 8-8 of the draw log\\); those lines now:\n +8: caption Button2 \"450.0\"\n")
# A later line: the state after the first two lines is the same.
set(slider_pinned 700x560 "idle\nslider Mass 50\nidle\nslider Spring 100\nidle")
set(slider_changed 700x560 "idle\nslider Mass 50\nidle\nslider Spring 120\nidle")
set(slider_expect
    "state: after script line 4 \"slider Spring 120\", SpringRate was"
    "draw log: first differs in the output of script line 4 \"slider Spring 120\"")
# A wider client: the run's columns and the state after it change.
set(size_pinned 700x560 "idle\nidle")
set(size_changed 701x560 "idle\nidle")
set(size_expect
    "planted/size \\(701x560\\): the draw log changed\\."
    "state: after script line 1 \"idle\", MassPosition was 114.86161502459944 \\(bits 405cb724b3581966\\)"
    "draw log: first differs in the output of script line 1 \"idle\" \\(1812 lines, now 1816\\), in its lines 1-128 \\(lines 8-135 of the draw log\\); those lines now:\n +8: fill 250 0 951 560 #FFFFFF\n")

foreach(case IN LISTS cases)
  list(GET ${case}_pinned 0 size)
  list(GET ${case}_pinned 1 script)
  scenario("${WORK}/${case}-pinned.txt" "planted/${case}" ${size} "${script}")
  list(GET ${case}_changed 0 size)
  list(GET ${case}_changed 1 script)
  scenario("${WORK}/${case}-changed.txt" "planted/${case}" ${size} "${script}")
  execute_process(COMMAND "${CHECK}" "${WORK}/${case}-pinned.txt" "${WORK}/${case}.txt" --write
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT EXISTS "${WORK}/${case}.reference")
    message(FATAL_ERROR "${case}: --write (status ${status}) left no ${case}.reference:\n${out}")
  endif()
  execute_process(COMMAND "${CHECK}" "${WORK}/${case}-pinned.txt" "${WORK}/${case}.txt"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${case}: the pinned corpus itself fails (status ${status}):\n${out}")
  endif()
  execute_process(COMMAND "${CHECK}" "${WORK}/${case}-changed.txt" "${WORK}/${case}.txt"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${case}: the changed scenario gives status ${status}, not 1:\n${out}")
  endif()
  foreach(expect IN LISTS ${case}_expect)
    if(NOT out MATCHES "${expect}")
      message(FATAL_ERROR "${case}: the check's output does not match\n  ${expect}\nIt printed:\n${out}")
    endif()
  endforeach()
  message(STATUS "${case}:\n${out}")
endforeach()
