# Persistence and online scores: settings and score files, the staged save,
# scoreboards, the score exchange against the reference server and
# misbehaving servers on loopback (python3 helpers), browser opening.
qh_gtest(test_persist LABELS unit
  SOURCES test_persist_files.cpp test_persist_scores.cpp test_persist_online.cpp
  LIBS quillhop_game)
target_compile_definitions(test_persist PRIVATE QH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# Rounds on the network: the POST and whole-body GET, uploads after the
# exchange and downloads, against a recording server (round_server.py).
qh_gtest(test_net_rounds LABELS unit
  SOURCES test_net_rounds.cpp
  LIBS quillhop_game)
target_compile_definitions(test_net_rounds PRIVATE QH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QH_REPLAY_TOOL="$<TARGET_FILE:quillhop-replay>")
add_dependencies(test_net_rounds quillhop-replay)

# End to end: the real game's score exchange against loopback servers that
# behave like ordinary (and broken) web hosts, under X.
add_executable(online_prime online_prime.cpp)
target_link_libraries(online_prime PRIVATE quillhop_game)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME persist_e2e_online_servers
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_online_servers.py
          $<TARGET_FILE:quillhop> $<TARGET_FILE:online_prime>)
set_tests_properties(persist_e2e_online_servers PROPERTIES LABELS e2e TIMEOUT 900)

# Under X: the window keeps taking events while an exchange waits.
qh_gtest(test_persist_window LABELS window
  SOURCES test_persist_window.cpp
  LIBS zoltframe glfw X11)

# The real game keeps its window shape and full screen across runs.
add_test(NAME persist_e2e_window_shape
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_window_shape.py $<TARGET_FILE:quillhop>)
set_tests_properties(persist_e2e_window_shape PROPERTIES LABELS "e2e;window" TIMEOUT 300)

# Watching the best round in the real game with key presses and clicks (the
# round is made by the verifier's bot).
if(TARGET quillhop-replay)
  add_test(NAME persist_e2e_watch_rounds
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e_watch_rounds.py
            $<TARGET_FILE:quillhop> $<TARGET_FILE:quillhop-replay> $<TARGET_FILE:online_prime>)
  set_tests_properties(persist_e2e_watch_rounds PROPERTIES LABELS "e2e;window" TIMEOUT 600)
endif()
