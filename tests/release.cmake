# Whole-program checks of the release build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(QH_SANITIZE)
  # The real game under the sanitizers for a few minutes of ticks.
  add_test(NAME soak.game_under_sanitizers
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/soak_game.py $<TARGET_FILE:quillhop> 150)
  set_tests_properties(soak.game_under_sanitizers PROPERTIES LABELS soak TIMEOUT 900)
endif()

# The installed game as a player meets it: a temporary prefix, run as an
# unprivileged user through PATH under its own Xvfb with real key presses
# (files in the XDG folder, no display, quit signal, read-only folder,
# window re-creation failure). Skipped when not run as root.
add_test(NAME e2e.installed_game
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_install.py ${CMAKE_BINARY_DIR})
set_tests_properties(e2e.installed_game PROPERTIES LABELS "e2e;window" TIMEOUT 900 SKIP_RETURN_CODE 77)
