# Front end: the menu widgets and screens driven without a window.
qh_gtest(test_front LABELS unit
  SOURCES test_front_widgets.cpp test_front_screens.cpp
  LIBS quillhop_game)
