# The score service benchmark's load generator (bench/scores/run.py drives it).
add_executable(scores_loadgen scores/loadgen.cpp)
