# Render pass frame times in a real window (needs an X display).
add_executable(bench_render bench_render.cpp)
target_link_libraries(bench_render PRIVATE zoltframe)
# The same scenes of 2D work as a peer framework script runs (bench/peer).
add_executable(bench_scenes bench_scenes.cpp)
target_link_libraries(bench_scenes PRIVATE zoltframe lodepng)
# Game-loop frame rate with F10 held, against F10 up (needs an X display).
add_executable(bench_screenshot bench_screenshot.cpp)
target_link_libraries(bench_screenshot PRIVATE quillhop_game)
target_compile_definitions(bench_screenshot PRIVATE QH_HOME="${CMAKE_SOURCE_DIR}")
