# Whole-program checks of the release build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(QH_SANITIZE)
  # The real game under the sanitizers for a few minutes of ticks.
  add_test(NAME soak.game_under_sanitizers
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/soak_game.py $<TARGET_FILE:quillhop> 150)
  set_tests_properties(soak.game_under_sanitizers PROPERTIES LABELS soak TIMEOUT 900)
endif()
