# Replays: verifier CPU time and file size of ten-minute rounds
# (`cmake --build build --target bench_replay`, or run the script).
add_custom_target(bench_replay
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/bench_replay.sh $<TARGET_FILE:quillhop-replay>
  DEPENDS quillhop-replay
  USES_TERMINAL)
