# Replays: the file format, rounds recorded through the update step and
# played again, the best round kept, watching; the verifier tool.
qh_gtest(test_replay LABELS unit
  SOURCES test_replay_file.cpp test_replay_round.cpp
  LIBS quillhop_game)
add_test(NAME replay_tool
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/replay_tool.sh $<TARGET_FILE:quillhop-replay>)
set_tests_properties(replay_tool PROPERTIES LABELS unit)
