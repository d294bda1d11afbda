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
