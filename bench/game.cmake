# Update-step cost of a busy round (prints figures).
add_executable(bench_update bench_update.cpp)
target_link_libraries(bench_update PRIVATE quillhop_game)
target_compile_definitions(bench_update PRIVATE QH_HOME="${CMAKE_SOURCE_DIR}")
# The game's own frames: live figures per screen and a replay of the
# recorded draw lists (needs an X display).
add_executable(bench_frames bench_frames.cpp)
target_link_libraries(bench_frames PRIVATE quillhop_game lodepng)
target_compile_definitions(bench_frames PRIVATE QH_HOME="${CMAKE_SOURCE_DIR}")
