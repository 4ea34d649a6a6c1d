# The browser build's tests, run by ctest from the native build. Each one
# goes through web/test/run.sh, which skips (status 77) with a message when a
# tool is missing, and fails instead when CI=true.
# A build configured with -DQUORVEL4_WEB=OFF (the sanitizer and Qt-free
# builds) has none of them.
if(NOT QUORVEL4_WEB)
  message(STATUS "Browser tests left out: QUORVEL4_WEB=OFF")
  return()
endif()
set(web_run ${PROJECT_SOURCE_DIR}/web/test/run.sh)

# The Node replay's draw log, status and messages equal the native tool's on
# every script the core tests run (the pinned corpus, and the replay tests'
# command lines), the fuzzer's seeds and a few hundred seeded random sessions.
add_test(NAME WebReplay.SameDrawLogAsTheNativeReplay
  COMMAND ${web_run} ${QUORVEL4_WEB_DIR} compare-replay.mjs
    --native $<TARGET_FILE:quorvel4-replay>
    --web ${QUORVEL4_WEB_DIR}/quorvel4-replay.js
    --corpus ${PROJECT_SOURCE_DIR}/tests/drawlog/corpus.txt
    --core-tests $<TARGET_FILE:core_tests>
    --random-script $<TARGET_FILE:quorvel4-random-script>
    --sessions 300 --events 30)
set_tests_properties(WebReplay.SameDrawLogAsTheNativeReplay PROPERTIES SKIP_RETURN_CODE 77 LABELS web TIMEOUT 600)

# The page's tests, each in headless Chromium (NAME) and in Firefox ESR
# (NAME.Firefox).
function(quorvel4_page_test name)
  add_test(NAME ${name} COMMAND ${web_run} ${QUORVEL4_WEB_DIR} ${ARGN})
  add_test(NAME ${name}.Firefox COMMAND ${web_run} ${QUORVEL4_WEB_DIR} ${ARGN} --browser firefox)
  set_tests_properties(${name} ${name}.Firefox PROPERTIES SKIP_RETURN_CODE 77 LABELS web TIMEOUT 300)
endfunction()

# The page as a student uses it.
quorvel4_page_test(WebPage.WhatAStudentSees browser-page.mjs)
# The link that carries the setup, the one script reader, the hidden page.
quorvel4_page_test(WebPage.LinkAndHiddenPage browser-link.mjs)
# Names, values and roles on the DOM, and axe-core.
quorvel4_page_test(WebPage.Accessibility browser-access.mjs)
# The data, the measurements and the pictures the page hands over; the
# report figure against the native replay's.
quorvel4_page_test(WebPage.DataAndPictures browser-data.mjs --native $<TARGET_FILE:quorvel4-replay>)
# Record Session: a session recorded in the page replays to its pixels and data.
quorvel4_page_test(WebPage.RecordSession browser-record.mjs --native $<TARGET_FILE:quorvel4-replay>)
# The Theory panel: its key, its words, the locus moved by keys and pointer.
quorvel4_page_test(WebPage.TheoryPanel browser-theory.mjs)
# The SVG figure where the window's face is not installed.
quorvel4_page_test(WebPage.FigureTextFits browser-figures.mjs)
# Phones, tablets, zoom and large screens; a new size without a reload.
quorvel4_page_test(WebPage.EveryScreen browser-screens.mjs)
# Play Response: the AudioBuffer against the core's sound, the commands.
quorvel4_page_test(WebPage.ResponseSound browser-sound.mjs)
# A challenge's scan in workers, the same report as the native tool's.
quorvel4_page_test(WebPage.ChallengeScan browser-scan.mjs --native $<TARGET_FILE:quorvel4-replay>)
# The served page: installable, and offline after the first visit.
quorvel4_page_test(WebPage.ServedAndOffline browser-served.mjs)
# A challenge: the panel, locked and hidden sliders, the report to a host
# page of another origin.
quorvel4_page_test(WebPage.ChallengeAndReport browser-challenge.mjs)
# The SCORM 1.2 package under scorm-again's run-time, and without one.
quorvel4_page_test(WebPage.CoursePackage browser-scorm.mjs)
# Setup files opened and saved, and New Challenge, by the keyboard too.
quorvel4_page_test(WebPage.SetupFilesAndNewChallenge browser-setup.mjs)

# The page's pixels against the desktop surface's for the same scripted
# sessions and client sizes, at device pixel ratios 1 and 2: lines and fills
# exactly, text within the measured differences of the two font renderers.
if(TARGET quorvel4qt)
  add_executable(quorvel4-surface-dump ${PROJECT_SOURCE_DIR}/tests/SurfaceDump.cpp)
  target_link_libraries(quorvel4-surface-dump PRIVATE quorvel4qt)
  quorvel4_page_test(WebPage.SamePixelsAsTheDesktopSurface browser-pixels.mjs
    --surface-dump $<TARGET_FILE:quorvel4-surface-dump>)
endif()

# The page heard through a real screen reader: Firefox ESR, headed, on the
# Orca lab's Xvfb (tests/a11y/orca-page.py); the screen reader's bus lock
# shared with the desktop's Orca and AT-SPI checks.
add_test(NAME Orca.page COMMAND ${PROJECT_SOURCE_DIR}/tests/a11y/run.sh orca-page ${QUORVEL4_WEB_DIR}/quorvel4.html)
set_tests_properties(Orca.page PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RESOURCE_LOCK screen-reader-bus LABELS "e2e;web")
