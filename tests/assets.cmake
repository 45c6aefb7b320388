# The committed assets are exactly what the generator makes.
if(TARGET assetgen)
  add_test(NAME assets.reproduce_byte_for_byte
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/test_assets_reproduce.sh $<TARGET_FILE:assetgen> ${QH_DATA_DIR}
      ${CMAKE_SOURCE_DIR}/game/web)
  set_tests_properties(assets.reproduce_byte_for_byte PROPERTIES LABELS assets TIMEOUT 300)
endif()

# The committed assets through the real loaders.
qh_gtest(test_assets_load LABELS unit SOURCES test_assets_load.cpp LIBS quillhop_game_null)
target_compile_definitions(test_assets_load PRIVATE QH_DATA_PARENT="${CMAKE_SOURCE_DIR}")
