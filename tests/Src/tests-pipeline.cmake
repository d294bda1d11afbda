# Tests of the frame pipeline: clip selectors, request manager and asynchronous importers
# (included from tests/Src/CMakeLists.txt).
set(pipeline_test_dir ${CMAKE_CURRENT_LIST_DIR}/pipeline)

# In process: the request manager's lists and threads.
add_executable(pipeline_unit_tests ${pipeline_test_dir}/RequestManagerTest.cpp)
target_link_libraries(pipeline_unit_tests PRIVATE brindle_core GTest::gtest_main)
gtest_discover_tests(pipeline_unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS tsan)

# The rest needs the host simulator and the clip writer (their folders come later in the
# build) and the development library's test variant.
set(pipeline_with_host ON)
foreach(folder tools/montara-host tools/clipgen platform/rawdev)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt OR (BRINDLE_ONLY AND NOT folder IN_LIST BRINDLE_ONLY))
    set(pipeline_with_host OFF)
  endif()
endforeach()
if(pipeline_with_host)
  # In process: failures injected into every step of imOpenFile8 (the program replaces the
  # array allocation functions), and the time-to-frame rule.
  add_executable(pipeline_open_tests ${pipeline_test_dir}/OpenFailureTest.cpp ${pipeline_test_dir}/TimeToFrameTest.cpp)
  target_link_libraries(pipeline_open_tests PRIVATE brindle_core hostsim GTest::gtest_main)
  target_compile_definitions(pipeline_open_tests PRIVATE PIPELINE_FIXTURES_DIR="${CMAKE_BINARY_DIR}/fixtures")
  gtest_discover_tests(pipeline_open_tests DISCOVERY_TIMEOUT 60 PROPERTIES FIXTURES_REQUIRED clips)

  # A few clips of their own beside the clip writer's fixtures; requiring the writer's fixtures
  # here makes them a prerequisite of every test that requires these.
  set(pipeline_clips ${CMAKE_CURRENT_BINARY_DIR}/pipeline-clips)
  file(MAKE_DIRECTORY ${pipeline_clips})
  set(pipeline_small --sample-bits 12 --packing 12p)
  set(pipeline_clip_names)
  macro(pipeline_clip name)
    add_test(NAME pipeline.clips.${name} COMMAND $<TARGET_FILE:clipgen> -o ${pipeline_clips}/${name}.mxf ${ARGN})
    set_tests_properties(pipeline.clips.${name} PROPERTIES FIXTURES_SETUP pipeline_clips FIXTURES_REQUIRED clips)
  endmacro()
  pipeline_clip(eight-channels --camera f55 --size 2048x1080 --channels 8 --bits 16 --frames 3 ${pipeline_small})
  pipeline_clip(aspect-17-9 --camera f65 --aspect 17/9 --frames 2 --payload-size 64x32 ${pipeline_small})
  pipeline_clip(pal-2k --camera f55 --size 2048x1080 --rate 25 --timecode 10:11:12:13 --channels 0 --frames 8
                ${pipeline_small})

  # The module through the host simulator, with the development library's test variant
  # loaded first (the module binds to the soname already in the process).
  foreach(suite selectors stress)
    add_executable(pipeline_${suite}_tests ${pipeline_test_dir}/${suite}_test.cpp)
    target_include_directories(pipeline_${suite}_tests PRIVATE ${pipeline_test_dir})
    target_link_libraries(pipeline_${suite}_tests PRIVATE hostsim SonyRawDevTesting GTest::gtest_main ${CMAKE_DL_LIBS})
    target_compile_definitions(pipeline_${suite}_tests PRIVATE
      BRINDLE_MODULE_PATH="$<TARGET_FILE:Brindle>"
      PIPELINE_FIXTURES_DIR="${CMAKE_BINARY_DIR}/fixtures"
      PIPELINE_CLIPS_DIR="${pipeline_clips}")
    set_target_properties(pipeline_${suite}_tests PROPERTIES
      BUILD_RPATH "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/testing;${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
    add_dependencies(pipeline_${suite}_tests Brindle)
  endforeach()
  # imInit reads and may write the preferences file: keep it in the build folder, not the
  # developer's own configuration.
  set(pipeline_config ENVIRONMENT XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/pipeline-config)
  gtest_discover_tests(pipeline_selectors_tests DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED pipeline_clips LABELS tsan ${pipeline_config})
  gtest_discover_tests(pipeline_stress_tests DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED pipeline_clips LABELS tsan TIMEOUT 300 ${pipeline_config})
endif()
