qh_gtest(test_loop LABELS unit SOURCES test_loop.cpp LIBS quillhop_game_null)
