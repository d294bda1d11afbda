# Tests of the foundation's thread, time, timer, timecode and processor units;
# included by this folder's CMakeLists.txt.
add_executable(foundation_lock_tests
  ${CMAKE_CURRENT_LIST_DIR}/lock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_test.cpp)
target_link_libraries(foundation_lock_tests PRIVATE tinctor_foundation GTest::gtest_main Threads::Threads)
gtest_discover_tests(foundation_lock_tests PROPERTIES LABELS tsan)

add_executable(foundation_time_tests
  ${CMAKE_CURRENT_LIST_DIR}/datetime_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timecode_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cpuinfo_test.cpp)
target_link_libraries(foundation_time_tests PRIVATE tinctor_foundation GTest::gtest_main Threads::Threads)
# The correctable timer is read from several threads in these tests.
gtest_discover_tests(foundation_time_tests PROPERTIES LABELS tsan)

# A whole day of frames against libavutil: not worth ThreadSanitizer's time.
add_executable(foundation_timecode_ffmpeg_tests ${CMAKE_CURRENT_LIST_DIR}/timecode_ffmpeg_test.cpp)
target_link_libraries(foundation_timecode_ffmpeg_tests PRIVATE tinctor_foundation GTest::gtest_main)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TINCTOR_AVUTIL QUIET IMPORTED_TARGET libavutil)
endif()
if(TINCTOR_AVUTIL_FOUND)
  target_link_libraries(foundation_timecode_ffmpeg_tests PRIVATE PkgConfig::TINCTOR_AVUTIL)
  target_compile_definitions(foundation_timecode_ffmpeg_tests PRIVATE HAVE_LIBAVUTIL=1)
else()
  message(STATUS "libavutil not found: the timecode comparison with FFmpeg is skipped")
endif()
gtest_discover_tests(foundation_timecode_ffmpeg_tests PROPERTIES LABELS ffmpeg)
