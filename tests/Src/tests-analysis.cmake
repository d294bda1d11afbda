# Tests of the analysis text, audio import, preferences and the source-settings dialog
# (included from tests/Src/CMakeLists.txt).
set(analysis_test_dir ${CMAKE_CURRENT_LIST_DIR}/analysis)

# In process, over brindle_core and the host simulator's suites.
# The host simulator's folder comes later in the build, so its target is only named here.
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/montara-host/CMakeLists.txt AND
   (NOT BRINDLE_ONLY OR "tools/montara-host" IN_LIST BRINDLE_ONLY))
  add_executable(analysis_unit_tests
    ${analysis_test_dir}/PreferencesTest.cpp
    ${analysis_test_dir}/SetupDialogTest.cpp
    ${analysis_test_dir}/PreviewTest.cpp
  )
  target_link_libraries(analysis_unit_tests PRIVATE brindle_core hostsim zelui GTest::gtest_main)
  target_compile_definitions(analysis_unit_tests PRIVATE BRINDLE_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
  gtest_discover_tests(analysis_unit_tests DISCOVERY_TIMEOUT 60)

  # Through Brindle.so as the host loads it.
  add_executable(analysis_module_tests ${analysis_test_dir}/ModuleSettingsTest.cpp)
  target_link_libraries(analysis_module_tests PRIVATE hostsim zelui GTest::gtest_main ${CMAKE_DL_LIBS})
  target_compile_definitions(analysis_module_tests PRIVATE BRINDLE_MODULE_PATH="$<TARGET_FILE:Brindle>")
  add_dependencies(analysis_module_tests Brindle)
  gtest_discover_tests(analysis_module_tests DISCOVERY_TIMEOUT 60)
endif()

# Over the clip writer's fixtures (CTest fixture "clips") and a few clips of its own,
# checked against the manifests and FFmpeg.
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/clipgen/CMakeLists.txt AND
   (NOT BRINDLE_ONLY OR "tools/clipgen" IN_LIST BRINDLE_ONLY))
  find_package(nlohmann_json 3 REQUIRED)
  set(analysis_own_clips ${CMAKE_CURRENT_BINARY_DIR}/analysis-clips)
  file(MAKE_DIRECTORY ${analysis_own_clips})
  set(analysis_clip_common --frames 2 --channels 1 --sample-bits 12 --packing 12p --payload-size 64x32)
  set(analysis_clip_fs700-lite --camera fs700 --size 2048x1080 --recording-mode 0x30 --wb 3200 --awb 3 --iso 400
      --ei 1000 --black 256 --white 4000 --attributes "He said \"cut\", 100% %s" --creation "1999-12-31 23:59:58")
  set(analysis_clip_f5-sq-hfr --camera f5 --rate 60000/1001 --recording-mode 0x22 --awb 1 --wb 4300
      --creation "0001-02-03 04:05:06")
  set(analysis_clip_f55-nc --camera f55 --size 2048x1080 --recording-mode 0x40 --awb 2 --iso 3200 --ei 200
      --attributes "  padded  ")
  foreach(clip fs700-lite f5-sq-hfr f55-nc)
    add_test(NAME analysis.clips.${clip}
             COMMAND $<TARGET_FILE:clipgen> -o ${analysis_own_clips}/analysis-${clip}.mxf ${analysis_clip_common}
                     ${analysis_clip_${clip}})
    set_tests_properties(analysis.clips.${clip} PROPERTIES FIXTURES_SETUP analysis_clips FIXTURES_REQUIRED clips)
  endforeach()

  add_executable(analysis_clip_tests ${analysis_test_dir}/AudioImportTest.cpp ${analysis_test_dir}/AnalysisTest.cpp)
  target_link_libraries(analysis_clip_tests PRIVATE brindle_core smdk zelcore nlohmann_json::nlohmann_json
    GTest::gtest_main)
  target_compile_definitions(analysis_clip_tests PRIVATE ANALYSIS_FIXTURES_DIR="${CMAKE_BINARY_DIR}/fixtures"
                                                         ANALYSIS_OWN_CLIPS_DIR="${analysis_own_clips}")
  gtest_discover_tests(analysis_clip_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES FIXTURES_REQUIRED analysis_clips LABELS ffmpeg)

  add_executable(analysis_audio_threads_tests ${analysis_test_dir}/AudioThreadsTest.cpp)
  target_link_libraries(analysis_audio_threads_tests PRIVATE brindle_core smdk GTest::gtest_main)
  target_compile_definitions(analysis_audio_threads_tests PRIVATE ANALYSIS_FIXTURES_DIR="${CMAKE_BINARY_DIR}/fixtures")
  gtest_discover_tests(analysis_audio_threads_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES FIXTURES_REQUIRED clips LABELS tsan)
endif()

# End to end over the fixtures: the module through the host simulator, and montara-host.
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/clipgen/CMakeLists.txt AND EXISTS ${CMAKE_SOURCE_DIR}/tools/montara-host/CMakeLists.txt
   AND (NOT BRINDLE_ONLY OR ("tools/clipgen" IN_LIST BRINDLE_ONLY AND "tools/montara-host" IN_LIST BRINDLE_ONLY)))
  add_executable(analysis_module_clip_tests ${analysis_test_dir}/ModuleClipTest.cpp)
  target_link_libraries(analysis_module_clip_tests PRIVATE hostsim nlohmann_json::nlohmann_json GTest::gtest_main)
  target_compile_definitions(analysis_module_clip_tests PRIVATE
    BRINDLE_MODULE_PATH="$<TARGET_FILE:Brindle>"
    MONTARA_HOST_PATH="$<TARGET_FILE:montara-host>"
    ANALYSIS_FIXTURES_DIR="${CMAKE_BINARY_DIR}/fixtures")
  add_dependencies(analysis_module_clip_tests Brindle montara-host)
  gtest_discover_tests(analysis_module_clip_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES FIXTURES_REQUIRED clips LABELS ffmpeg)
endif()
