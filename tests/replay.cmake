# Replays: the file format, rounds recorded through the update step and
# played again, the best round kept, watching; the verifier tool.
qh_gtest(test_replay LABELS unit
  SOURCES test_replay_file.cpp test_replay_round.cpp
  LIBS quillhop_game)
add_test(NAME replay_tool
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/replay_tool.sh $<TARGET_FILE:quillhop-replay>)
set_tests_properties(replay_tool PROPERTIES LABELS unit)

# End to end: rounds played with real key presses in the desktop build; the
# verifier gives each the score and tick count the game logged.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME replay_e2e_desktop
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_replay_desktop.py
          $<TARGET_FILE:quillhop> $<TARGET_FILE:quillhop-replay>)
set_tests_properties(replay_e2e_desktop PROPERTIES LABELS e2e TIMEOUT 600)
