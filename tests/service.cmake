# The score service (server/), started for real: tools/scoreserver.py under
# gunicorn, against SQLite and against a PostgreSQL server each run starts
# itself (skipped, saying why, where PostgreSQL is not installed); nginx in
# front of it as deploy/ sets it up. Debian's Python, where gunicorn and the
# drivers are installed.
find_program(QH_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
foreach(case test_service.SqliteTest test_service.PostgresTest test_store.SqliteStoreTest
        test_store.PostgresStoreTest test_app)
  string(REGEX REPLACE "^test_[a-z]+\\." "" name ${case})
  string(REPLACE "test_app" "RequestRules" name ${name})
  add_test(NAME service_${name}
    COMMAND ${QH_SYSTEM_PYTHON} -m unittest -v ${case}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/service)
  set_tests_properties(service_${name} PROPERTIES LABELS service TIMEOUT 900
    ENVIRONMENT PYTHONDONTWRITEBYTECODE=1
    SKIP_REGULAR_EXPRESSION "skipped '")
endforeach()
# Verified scores: the game's verifier (tools/quillhop-replay) plays the
# uploaded rounds again; the tests make their rounds with its bot.
foreach(case SqliteReplayTest PostgresReplayTest AddressRefusalsTest)
  add_test(NAME service_${case}
    COMMAND ${QH_SYSTEM_PYTHON} -m unittest -v test_replays.${case}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/service)
  set_tests_properties(service_${case} PROPERTIES LABELS service TIMEOUT 900
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;QH_VERIFIER=${CMAKE_BINARY_DIR}/tools/quillhop-replay"
    SKIP_REGULAR_EXPRESSION "skipped '")
endforeach()
add_test(NAME service_deploy
  COMMAND ${QH_SYSTEM_PYTHON} -m unittest -v test_deploy
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/service)
set_tests_properties(service_deploy PROPERTIES LABELS service TIMEOUT 600
  ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1;QH_VERIFIER=${CMAKE_BINARY_DIR}/tools/quillhop-replay")
