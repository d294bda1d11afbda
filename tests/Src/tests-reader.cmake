# Tests of the MXF clip reader (included from tests/Src/CMakeLists.txt).
find_package(PkgConfig REQUIRED)
pkg_check_modules(READER_AVUTIL REQUIRED IMPORTED_TARGET libavutil)

set(reader_test_dir ${CMAKE_CURRENT_LIST_DIR}/reader)

add_executable(reader_unit_tests
  ${reader_test_dir}/AncPacketsTest.cpp
  ${reader_test_dir}/AudioBlockCacheTest.cpp
  ${reader_test_dir}/Binary16Test.cpp
  ${reader_test_dir}/EssenceBufferTest.cpp
  ${reader_test_dir}/EssenceHandlerTest.cpp
  ${reader_test_dir}/EssenceLocatorTest.cpp
  ${reader_test_dir}/FileReaderTest.cpp
  ${reader_test_dir}/FileRecordCloseTest.cpp
  ${reader_test_dir}/ReaderUtilTest.cpp
  ${reader_test_dir}/RegistryTest.cpp
  ${reader_test_dir}/TimecodeTextTest.cpp
)
target_link_libraries(reader_unit_tests PRIVATE brindle_core smdk PkgConfig::READER_AVUTIL GTest::gtest_main)
gtest_discover_tests(reader_unit_tests DISCOVERY_TIMEOUT 60)

# FromFloat against the processor's F16C conversion; skips itself on a processor without it.
add_executable(reader_binary16_f16c_tests ${reader_test_dir}/Binary16F16cTest.cpp)
set_source_files_properties(${reader_test_dir}/Binary16F16cTest.cpp PROPERTIES COMPILE_OPTIONS -mf16c)
target_link_libraries(reader_binary16_f16c_tests PRIVATE brindle_core smdk GTest::gtest_main)
gtest_discover_tests(reader_binary16_f16c_tests DISCOVERY_TIMEOUT 60)

# The reader over the clip writer's fixtures (CTest fixture "clips") and a few clips of its own.
find_package(nlohmann_json 3 REQUIRED)
set(reader_own_clips ${CMAKE_CURRENT_BINARY_DIR}/reader-clips)
file(MAKE_DIRECTORY ${reader_own_clips})
set(reader_clip_options --camera f65 --rate 30000/1001 --channels 2 --bits 16 --sample-bits 12 --packing 12p
    --payload-size 64x32)
foreach(frames 7 3)
  add_test(NAME reader.clips.ntsc-${frames}
           COMMAND $<TARGET_FILE:clipgen> -o ${reader_own_clips}/ntsc-${frames}.mxf --frames ${frames}
                   ${reader_clip_options})
  # Requiring the clip writer's fixtures here makes them a prerequisite of every reader clip test.
  set_tests_properties(reader.clips.ntsc-${frames} PROPERTIES FIXTURES_SETUP reader_clips FIXTURES_REQUIRED clips)
endforeach()

add_executable(reader_clip_tests ${reader_test_dir}/ClipTest.cpp)
target_link_libraries(reader_clip_tests PRIVATE brindle_core smdk clipgen_lib nlohmann_json::nlohmann_json
                                               GTest::gtest_main)
target_compile_definitions(reader_clip_tests PRIVATE READER_FIXTURES_DIR="${CMAKE_BINARY_DIR}/fixtures"
                                                     READER_OWN_CLIPS_DIR="${reader_own_clips}")
gtest_discover_tests(reader_clip_tests DISCOVERY_TIMEOUT 60 PROPERTIES FIXTURES_REQUIRED reader_clips)

# The registry, shared parsers and the audio block cache from several threads (run under TSan too).
add_executable(reader_thread_tests ${reader_test_dir}/ReaderThreadsTest.cpp)
target_link_libraries(reader_thread_tests PRIVATE brindle_core smdk GTest::gtest_main)
target_compile_definitions(reader_thread_tests PRIVATE READER_OWN_CLIPS_DIR="${reader_own_clips}")
gtest_discover_tests(reader_thread_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES FIXTURES_REQUIRED reader_clips LABELS tsan)

# Fuzz target of the reader's own parsing (scripts/fuzz module).
brindle_add_fuzzer(module_fuzz SOURCES ${reader_test_dir}/ModuleFuzz.cpp LIBS brindle_core smdk)
