# The Debian package: the files a desktop and a software centre need besides
# the programs, and CPack's DEB generator (`./setup package`, or `cpack -G DEB`
# in a build).
#
# The version is project(... VERSION ...) in the top CMakeLists.txt; the
# package, the AppStream release, the changelog, the manual pages and the
# About box all take it from there. The release date below goes with it:
# bump both together.
set(QUORVEL4_RELEASE_DATE 2026-12-22)

# Where the project lives and who packages it, set here only: the package's
# Homepage and Maintainer, the metainfo's homepage and the copyright file's
# contact take them from these. The project has no public address yet: with
# none, the package and the metainfo name none (appstreamcli then notes
# url-homepage-missing, the one note tests/package-check.sh accepts).
# The maintainer defaults to the packager's DEBFULLNAME and DEBEMAIL, as
# Debian's tools do.
set(QUORVEL4_HOMEPAGE "" CACHE STRING "The project's public web address (https://...), empty while it has none")
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(default_maintainer "The Quorvel4 developers <quorvel4@example.org>")
endif()
set(QUORVEL4_MAINTAINER ${default_maintainer} CACHE STRING "The package's maintainer: Name <address>")
if(QUORVEL4_HOMEPAGE AND NOT QUORVEL4_HOMEPAGE MATCHES "^https?://[^ ]+$")
  message(FATAL_ERROR "QUORVEL4_HOMEPAGE must be an http(s) address: ${QUORVEL4_HOMEPAGE}")
endif()
set(QUORVEL4_CONTACT ${QUORVEL4_MAINTAINER})
set(QUORVEL4_DATA_OUT ${CMAKE_BINARY_DIR}/data)
if(QUORVEL4_HOMEPAGE)
  set(QUORVEL4_METAINFO_URLS "<url type=\"homepage\">${QUORVEL4_HOMEPAGE}</url>")
  set(QUORVEL4_COPYRIGHT_SOURCE "\nSource: ${QUORVEL4_HOMEPAGE}")
else()
  set(QUORVEL4_METAINFO_URLS "<!-- no homepage yet: QUORVEL4_HOMEPAGE in cmake/Packaging.cmake -->")
  set(QUORVEL4_COPYRIGHT_SOURCE "")
endif()

# The package's version: the project's with the Debian release it is built
# on, ~debNN from VERSION_ID in /etc/os-release (1.0~deb12 on Debian 12,
# 1.0~deb13 on 13), so that an admin tells the two builds apart and apt ranks
# them as two versions. The tilde sorts below the bare version: 1.0~deb12 <
# 1.0~deb13 < 1.0 < 1.1~deb12, so a move to the next release upgrades the
# package, a newer upstream version always wins, and a plain 1.0 (a
# distribution's own, one built elsewhere) replaces these builds rather than
# ranking below them, as +debNN would have it; +debNNuM also means a stable
# update of a Debian package, which this is not. On a release with no
# VERSION_ID (testing, unstable) or not Debian, the bare version.
set(QUORVEL4_PACKAGE_VERSION ${PROJECT_VERSION})
if(EXISTS /etc/os-release)
  file(STRINGS /etc/os-release os_id REGEX "^ID=")
  file(STRINGS /etc/os-release os_version REGEX "^VERSION_ID=")
  string(REGEX REPLACE "^ID=\"?([^\"]*)\"?$" "\\1" os_id "${os_id}")
  string(REGEX REPLACE "^VERSION_ID=\"?([^\"]*)\"?$" "\\1" os_version "${os_version}")
  if(os_id STREQUAL "debian" AND os_version MATCHES "^[0-9]+$")
    set(QUORVEL4_PACKAGE_VERSION "${PROJECT_VERSION}~deb${os_version}")
  endif()
endif()

# The Debian changelog wants the date in RFC 2822 form.
execute_process(COMMAND date -u -R -d "${QUORVEL4_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE QUORVEL4_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

configure_file(data/quorvel4-replay.1.in ${QUORVEL4_DATA_OUT}/quorvel4-replay.1 @ONLY)
configure_file(data/quorvel4.1.in ${QUORVEL4_DATA_OUT}/quorvel4.1 @ONLY)
configure_file(data/copyright ${QUORVEL4_DATA_OUT}/copyright @ONLY)
configure_file(data/changelog.in ${QUORVEL4_DATA_OUT}/changelog @ONLY)

# Debian wants manual pages and changelogs compressed, reproducibly (-n: no
# name or time stamp in the gzip header).
find_program(QUORVEL4_GZIP gzip REQUIRED)
set(QUORVEL4_DATA_FILES)
set(QUORVEL4_COMPRESSED quorvel4-replay.1 changelog)
if(TARGET quorvel4)
  list(APPEND QUORVEL4_COMPRESSED quorvel4.1)
endif()
foreach(file ${QUORVEL4_COMPRESSED})
  add_custom_command(OUTPUT ${QUORVEL4_DATA_OUT}/${file}.gz
                     COMMAND ${QUORVEL4_GZIP} -9nkf ${QUORVEL4_DATA_OUT}/${file}
                     DEPENDS ${QUORVEL4_DATA_OUT}/${file}
                     COMMENT "Compressing ${file}")
  list(APPEND QUORVEL4_DATA_FILES ${QUORVEL4_DATA_OUT}/${file}.gz)
endforeach()

install(FILES ${QUORVEL4_DATA_OUT}/quorvel4-replay.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QUORVEL4_DATA_OUT}/copyright ${QUORVEL4_DATA_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel4)

if(TARGET quorvel4)
  set(QUORVEL4_METAINFO ${QUORVEL4_DATA_OUT}/org.quorvel4.quorvel4.metainfo.xml)
  configure_file(data/quorvel4.metainfo.xml.in ${QUORVEL4_METAINFO} @ONLY)
  install(FILES ${QUORVEL4_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  install(FILES ${QUORVEL4_DATA_OUT}/quorvel4.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # PNG icons for menus, panels and title bars that do not scale the SVG,
  # rendered from it once (rsvg-convert -w N -h N -o data/icons/quorvel4-N.png
  # data/quorvel4.svg); the window carries the same ones as its icon.
  foreach(size ${QUORVEL4_ICON_SIZES})
    install(FILES data/icons/quorvel4-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME quorvel4.png)
  endforeach()
endif()
add_custom_target(quorvel4-data ALL DEPENDS ${QUORVEL4_DATA_FILES})

# The package, of the program with its window (a build without the GUI makes
# none). Its runtime dependencies come from the binaries (dpkg-shlibdeps); the
# window's typeface is built into the program, so no font package is needed.
if(TARGET quorvel4)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME quorvel4)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${QUORVEL4_PACKAGE_VERSION})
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
  if(QUORVEL4_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUORVEL4_HOMEPAGE})
  endif()
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  include(CPack)
endif()
