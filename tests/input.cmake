# Input: the poll from injected snapshots, bindings and names, pointers;
# and the real window driven from outside with xdotool.
qh_gtest(test_input LABELS unit
  SOURCES test_input_poll.cpp test_input_bindings.cpp test_input_pointer.cpp
  LIBS zoltframe)
qh_gtest(test_input_window LABELS window
  SOURCES test_input_window.cpp
  LIBS zoltframe X11)
# Instant taps and clicks reach the real game slowed to about 10 frames a second.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME input_e2e_instant_taps
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_taps.py $<TARGET_FILE:quillhop>)
set_tests_properties(input_e2e_instant_taps PROPERTIES LABELS e2e TIMEOUT 300)
