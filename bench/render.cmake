# Render pass frame times in a real window (needs an X display).
add_executable(bench_render bench_render.cpp)
target_link_libraries(bench_render PRIVATE zoltframe)
# The same scenes of 2D work as a peer framework script runs (bench/peer).
add_executable(bench_scenes bench_scenes.cpp)
target_link_libraries(bench_scenes PRIVATE zoltframe lodepng)
