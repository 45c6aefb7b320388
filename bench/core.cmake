# Engine services throughput: draw-list appends, text, formatting, random draws.
add_executable(bench_core bench_core.cpp)
target_link_libraries(bench_core PRIVATE zoltframe)
