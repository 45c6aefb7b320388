# Input: the poll from injected snapshots, bindings and names, pointers;
# and the real window driven from outside with xdotool.
qh_gtest(test_input LABELS unit
  SOURCES test_input_poll.cpp test_input_bindings.cpp test_input_pointer.cpp
  LIBS zoltframe)
qh_gtest(test_input_window LABELS window
  SOURCES test_input_window.cpp
  LIBS zoltframe X11)
