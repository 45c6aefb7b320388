# Render pass frame times in a real window (needs an X display).
add_executable(bench_render bench_render.cpp)
target_link_libraries(bench_render PRIVATE zoltframe)
