# Gameplay: the round, its pools and the loader, driven without a window.
qh_gtest(test_game LABELS unit
  SOURCES test_game_round.cpp test_game_pools.cpp
  LIBS quillhop_game)
