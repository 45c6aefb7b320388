# Gameplay: the round, its pools and the loader, driven without a window.
qh_gtest(test_game LABELS unit
  SOURCES test_game_round.cpp test_game_pools.cpp
  LIBS quillhop_game_null)
# The same round in a real window, read back pixel by pixel.
qh_gtest(test_game_window LABELS window
  SOURCES test_game_window.cpp
  LIBS quillhop_game)
target_compile_definitions(test_game_window PRIVATE QH_DATA_DIR="${QH_DATA_DIR}")
