# CheckLayers.cmake on a small tree of its own: the tree passes as planted
# with includes that point down (in both forms) and system headers, and fails
# once an include pointing up is added, in either form.
# Run as: cmake -DCHECK=<CheckLayers.cmake> -DWORK=<folder> -P CheckLayersPlanted.cmake
function(plant extra)
  file(REMOVE_RECURSE "${WORK}")
  file(WRITE "${WORK}/common/Canvas.h" "#pragma once\n#include \"model/SimState.h\"\n")
  file(WRITE "${WORK}/model/SimState.h" "#pragma once\n#include <vector>\n#include <cstdint>\n")
  file(WRITE "${WORK}/app/qt/MainWindow.h" "#pragma once\n#include <QtWidgets/QWidget>\n#include <common/Canvas.h>\n")
  file(WRITE "${WORK}/model/SimState.cpp" "#include \"model/SimState.h\"\n${extra}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -P ${CHECK}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

plant("")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the planted tree without an upward include fails:\n${out}")
endif()
foreach(include "#include <app/qt/MainWindow.h>" "  #  include <common/Canvas.h>" "#include \"app/qt/MainWindow.h\"")
  plant("${include}")
  string(REGEX REPLACE "^[ #a-z]*[\"<]([^\">]+)[\">]$" "\\1" header "${include}")
  if(status EQUAL 0 OR NOT out MATCHES "model/SimState.cpp \\(model\\) includes ${header}")
    message(FATAL_ERROR "${include} in model/ passes the check (status ${status}):\n${out}")
  endif()
endforeach()
