# The browser build beside the native one: the same sources configured with
# emscripten's toolchain in <build>/web, rebuilt with every build of this one,
# so that the web tests always see the current core.
#   -DQUORVEL4_WEB=AUTO  (default) when emcmake is found;  ON  required;  OFF  never
set(QUORVEL4_WEB AUTO CACHE STRING "Build the browser page and the Node replay with emscripten (AUTO, ON, OFF)")
find_program(QUORVEL4_EMCMAKE emcmake)
set(QUORVEL4_WEB_DIR ${CMAKE_BINARY_DIR}/web)

if(QUORVEL4_WEB STREQUAL "AUTO")
  set(build_web ${QUORVEL4_EMCMAKE})
elseif(QUORVEL4_WEB)
  if(NOT QUORVEL4_EMCMAKE)
    message(FATAL_ERROR "QUORVEL4_WEB=ON needs emscripten's emcmake (Debian: emscripten)")
  endif()
  set(build_web ON)
else()
  set(build_web OFF)
endif()

if(build_web)
  include(ExternalProject)
  # Debian's emscripten runs its JavaScript optimiser with node and needs
  # Debian's acorn module, which a node from elsewhere does not look for.
  set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  set(web_args -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release)
  if(CMAKE_COMPILE_WARNING_AS_ERROR)
    list(APPEND web_args -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
  endif()
  # The page's glyph table comes from this build's desktop surface.
  if(TARGET quorvel4-glyph-table)
    list(APPEND web_args -DQUORVEL4_GLYPH_TOOL=$<TARGET_FILE:quorvel4-glyph-table>)
    set(web_depends DEPENDS quorvel4-glyph-table)
  else()
    list(APPEND web_args -DQUORVEL4_GLYPH_TOOL=NONE)
    set(web_depends "")
  endif()
  ExternalProject_Add(quorvel4-web
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${QUORVEL4_WEB_DIR}
    CONFIGURE_COMMAND ${web_env} ${QUORVEL4_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> ${web_args}
    BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON
    ${web_depends})
  message(STATUS "Browser build: ${QUORVEL4_WEB_DIR} (emscripten)")
else()
  message(STATUS "Browser build skipped: emcmake not found (Debian: emscripten)")
endif()
