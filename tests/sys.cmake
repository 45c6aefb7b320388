# The headless backend on its own.
qh_gtest(test_sys_null LABELS unit SOURCES test_sys_null.cpp LIBS zoltframe_null lodepng)
# The Windows mixer's levels and rules, checked on Linux.
qh_gtest(test_sys_winmix LABELS unit SOURCES test_sys_winmix.cpp LIBS zoltsys_winmix)
