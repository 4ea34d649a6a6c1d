# The Debian package: the files a desktop and a software centre need besides
# the programs, and CPack's DEB generator (`./setup package`, or `cpack -G DEB`
# in the release build).
#
# The version is project(... VERSION ...) in the top CMakeLists.txt; the
# package, the AppStream release, the changelog, the manual page and the
# About box all take it from there. The release date below goes with it:
# bump both together.
set(QUORVEL4_RELEASE_DATE 2026-12-22)

set(QUORVEL4_CONTACT "The Quorvel4 developers <quorvel4@example.org>")
set(QUORVEL4_DATA_OUT ${CMAKE_BINARY_DIR}/data)

# The Debian changelog wants the date in RFC 2822 form.
execute_process(COMMAND date -u -R -d "${QUORVEL4_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE QUORVEL4_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

configure_file(data/quorvel4-replay.1.in ${QUORVEL4_DATA_OUT}/quorvel4-replay.1 @ONLY)
configure_file(data/changelog.in ${QUORVEL4_DATA_OUT}/changelog @ONLY)

# Debian wants manual pages and changelogs compressed, reproducibly (-n: no
# name or time stamp in the gzip header).
find_program(QUORVEL4_GZIP gzip REQUIRED)
set(QUORVEL4_DATA_FILES)
foreach(file quorvel4-replay.1 changelog)
  add_custom_command(OUTPUT ${QUORVEL4_DATA_OUT}/${file}.gz
                     COMMAND ${QUORVEL4_GZIP} -9nkf ${QUORVEL4_DATA_OUT}/${file}
                     DEPENDS ${QUORVEL4_DATA_OUT}/${file}
                     COMMENT "Compressing ${file}")
  list(APPEND QUORVEL4_DATA_FILES ${QUORVEL4_DATA_OUT}/${file}.gz)
endforeach()

install(FILES ${QUORVEL4_DATA_OUT}/quorvel4-replay.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/copyright ${QUORVEL4_DATA_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel4)

if(TARGET quorvel4)
  set(QUORVEL4_METAINFO ${QUORVEL4_DATA_OUT}/org.quorvel4.quorvel4.metainfo.xml)
  configure_file(data/quorvel4.metainfo.xml.in ${QUORVEL4_METAINFO} @ONLY)
  install(FILES ${QUORVEL4_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # PNG icons for menus that do not scale the SVG, rendered from it here.
  set(QUORVEL4_ICON_SIZES 48 64 128 256)
  find_program(QUORVEL4_RSVG_CONVERT rsvg-convert)
  if(QUORVEL4_RSVG_CONVERT)
    foreach(size ${QUORVEL4_ICON_SIZES})
      set(png ${QUORVEL4_DATA_OUT}/icons/${size}x${size}/quorvel4.png)
      add_custom_command(OUTPUT ${png}
                         COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL4_DATA_OUT}/icons/${size}x${size}
                         COMMAND ${QUORVEL4_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
                                 ${CMAKE_CURRENT_SOURCE_DIR}/data/quorvel4.svg
                         DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/quorvel4.svg
                         COMMENT "Rendering the ${size}x${size} icon")
      list(APPEND QUORVEL4_DATA_FILES ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  else()
    message(WARNING "rsvg-convert (Debian's librsvg2-bin) not found: the PNG icons are left out "
                    "of the install and the package; `./setup package` installs it")
  endif()
endif()
add_custom_target(quorvel4-data ALL DEPENDS ${QUORVEL4_DATA_FILES})

# The package, of the program with its window (a build without the GUI makes
# none). Its runtime dependencies come from the binaries (dpkg-shlibdeps); the
# window's typeface is built into the program, so no font package is needed.
if(TARGET quorvel4)
  #
  # Lintian warnings kept on purpose (tests/package-check.sh lists them too and
  # fails on any other):
  #   no-manual-page usr/bin/quorvel4   the window program has no options and
  #                                     is started from the menu; its one
  #                                     command-line companion has a page.
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME quorvel4)
  set(CPACK_PACKAGE_VENDOR "The Quorvel4 developers")
  set(CPACK_PACKAGE_CONTACT ${QUORVEL4_CONTACT})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control engineering simulator for teaching")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quorvel4 simulates one mass on a line, pulled by a spring, slowed by a damper
and pushed by an actuator, under a cascaded position and velocity controller.
It redraws the step response five times a second while the sliders for the
gains and the plant's parameters move, and measures by simulation Bode-style
frequency responses of three signal paths for three textbook plants.
.
The package also contains quorvel4-replay, which runs a session from a script
without a display and prints what the window would draw.")
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  include(CPack)
endif()
