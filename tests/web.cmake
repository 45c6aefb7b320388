# The browser build in Debian's headless chromium: tests/web/run.sh builds
# build-web (scripts/web.sh), installs the test's npm packages and runs the
# cases of tests/web/run.js.
add_test(NAME web_e2e_browser COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/web/run.sh)
set_tests_properties(web_e2e_browser PROPERTIES LABELS "e2e;web" TIMEOUT 1800)
