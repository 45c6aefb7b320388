# Engine services: draw records, bitmap text, files, strings, maths,
# scrambling, the log and dates. No window, no sound device.
qh_gtest(test_core LABELS unit
  SOURCES
    test_core_draw.cpp
    test_core_text.cpp
    test_core_files.cpp
    test_core_strings.cpp
    test_core_maths.cpp
    test_core_scramble_log.cpp
  LIBS zoltframe)
