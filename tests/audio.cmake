# Audio: WAV reading and music file checks without a device (unit), and real
# output through OpenAL Soft's wave backend (audio).
find_package(PkgConfig REQUIRED)
pkg_check_modules(QH_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)

qh_gtest(test_audio_wav LABELS unit SOURCES test_audio_wav.cpp LIBS zoltframe PkgConfig::QH_VORBISENC)
# The test replaces operator new/delete with malloc/free to watch allocation
# sizes; g++ cannot see they pair up and warns wherever delete is inlined.
target_compile_options(test_audio_wav PRIVATE -Wno-mismatched-new-delete)
qh_gtest(test_audio_output LABELS audio SOURCES test_audio_output.cpp LIBS zoltframe PkgConfig::QH_VORBISENC)
# The placement of effects on the other output layouts: OpenAL reads its
# configuration once per process, so each layout runs in its own.
foreach(layout surround51 headphones)
  add_test(NAME SfxOutput.PlacedInFrontOfTheListener.${layout}
           COMMAND test_audio_output --gtest_filter=SfxOutput.PlacedInFrontOfTheListener)
  set_tests_properties(SfxOutput.PlacedInFrontOfTheListener.${layout} PROPERTIES
    LABELS audio ENVIRONMENT QH_AUDIO_LAYOUT=${layout} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endforeach()
