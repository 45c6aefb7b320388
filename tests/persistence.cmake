# Persistence and online scores: settings and score files, the staged save,
# scoreboards, the score exchange against the reference server and
# misbehaving servers on loopback (python3 helpers), browser opening.
qh_gtest(test_persist LABELS unit
  SOURCES test_persist_files.cpp test_persist_scores.cpp test_persist_online.cpp
  LIBS quillhop_game)
target_compile_definitions(test_persist PRIVATE QH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
