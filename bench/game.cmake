# Update-step cost of a busy round (prints figures).
add_executable(bench_update bench_update.cpp)
target_link_libraries(bench_update PRIVATE quillhop_game)
target_compile_definitions(bench_update PRIVATE QH_HOME="${CMAKE_SOURCE_DIR}")
