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

# Over the clip writer's fixtures (CTest fixture "clips"), checked against FFmpeg.
if(TARGET clipgen OR EXISTS ${CMAKE_SOURCE_DIR}/tools/clipgen/CMakeLists.txt)
  find_package(nlohmann_json 3 REQUIRED)
  add_executable(analysis_clip_tests ${analysis_test_dir}/AudioImportTest.cpp)
  target_link_libraries(analysis_clip_tests PRIVATE brindle_core smdk nlohmann_json::nlohmann_json GTest::gtest_main)
  target_compile_definitions(analysis_clip_tests PRIVATE ANALYSIS_FIXTURES_DIR="${CMAKE_BINARY_DIR}/fixtures")
  gtest_discover_tests(analysis_clip_tests DISCOVERY_TIMEOUT 60 PROPERTIES FIXTURES_REQUIRED clips LABELS ffmpeg)
endif()
