# Front end: the menu widgets and screens driven without a window.
qh_gtest(test_front LABELS unit
  SOURCES test_front_widgets.cpp test_front_screens.cpp
  LIBS quillhop_game_null)

# End to end: the real game played through its menus under X with real key
# presses; a small reader checks the score file with the game's own loader.
add_executable(front_scorecheck front_scorecheck.cpp)
target_link_libraries(front_scorecheck PRIVATE quillhop_game)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME front_e2e_playthrough
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_front_playthrough.py
          $<TARGET_FILE:quillhop> $<TARGET_FILE:front_scorecheck>)
set_tests_properties(front_e2e_playthrough PROPERTIES LABELS e2e TIMEOUT 300)

# End to end: every front-end screen driven with real clicks and keys at
# three window shapes, waiting on the game's screen-change log lines.
add_test(NAME front_e2e_screens
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_front_screens.py $<TARGET_FILE:quillhop>)
set_tests_properties(front_e2e_screens PROPERTIES LABELS e2e TIMEOUT 600)

# End to end: options, name entry and redefine changes survive every way
# out (close button, F4, SIGTERM, SIGINT, SIGHUP).
add_test(NAME front_e2e_exits
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_front_exits.py $<TARGET_FILE:quillhop>)
set_tests_properties(front_e2e_exits PROPERTIES LABELS e2e TIMEOUT 600)
