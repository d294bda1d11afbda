# Tests of RAW development (included from tests/Src/CMakeLists.txt): decode parameters,
# frame conversion, development instances and their pool over the development library's
# test variant, OpenCL device selection over a fake platform library and PoCL, the CUDA
# loader over stub drivers, and frames of the clip writer's clips.
set(rawdev_test_dir ${CMAKE_CURRENT_LIST_DIR}/rawdev)

# The fake OpenCL platform library.
add_library(FakeOpenCL SHARED ${rawdev_test_dir}/fakes/FakeOpenCL.cpp)
target_include_directories(FakeOpenCL PUBLIC ${rawdev_test_dir}/fakes)
set_target_properties(FakeOpenCL PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fakes)

# CUDA driver stubs built from one source with chosen exports:
# name, has cuInit, cuInit result, driver version (0: no cuDriverGetVersion), its result, names left out.
file(STRINGS ${rawdev_test_dir}/fakes/cuda-names.txt cuda_stub_all_names)
set(cuda_stub_variants
  "full|1|0|5000|0|"
  "noinit|0|0|5000|0|"
  "initfail|1|100|5000|0|"
  "versionfail|1|0|5000|3|"
  "noversion|1|0|0|0|cuModuleLoadDataEx,cuMemHostGetFlags,cuGetExportTable,cuLaunchKernel"
  "driver3010|1|0|3010|0|cuLaunchKernel,cuCtxSetCurrent,cuMipmappedArrayCreate,cuFuncSetSharedMemConfig"
  "nototalmem|1|0|5000|0|cuDeviceTotalMem"
  "nomemallocv2|1|0|5000|0|cuMemAlloc_v2"
  "nolaunchkernel|1|0|5000|0|cuLaunchKernel"
)
set(cuda_stub_defines)
foreach(variant IN LISTS cuda_stub_variants)
  string(REPLACE "|" ";" fields "${variant}")
  list(GET fields 0 name)
  list(GET fields 1 has_init)
  list(GET fields 2 init_result)
  list(GET fields 3 driver_version)
  list(GET fields 4 version_result)
  list(GET fields 5 omitted)
  string(REPLACE "," ";" omitted "${omitted}")
  set(names ${cuda_stub_all_names})
  if(omitted)
    list(REMOVE_ITEM names ${omitted})
  endif()
  set(STUB_FUNCTIONS "")
  foreach(fn IN LISTS names)
    string(APPEND STUB_FUNCTIONS "STUB_EXPORT int32_t ${fn}() { return 0; }\n")
  endforeach()
  set(stub_source ${CMAKE_CURRENT_BINARY_DIR}/fakes/StubCuda-${name}.cpp)
  configure_file(${rawdev_test_dir}/fakes/StubCuda.cpp.in ${stub_source} @ONLY)
  add_library(CudaStub-${name} SHARED ${stub_source})
  target_compile_definitions(CudaStub-${name} PRIVATE STUB_HAS_INIT=${has_init} STUB_INIT_RESULT=${init_result}
                             STUB_DRIVER_VERSION=${driver_version} STUB_VERSION_RESULT=${version_result})
  set_target_properties(CudaStub-${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fakes)
  string(TOUPPER "${name}" upper)
  list(APPEND cuda_stub_defines CUDA_STUB_${upper}="$<TARGET_FILE:CudaStub-${name}>")
endforeach()

find_package(nlohmann_json 3 REQUIRED)
add_executable(rawdev_tests
  ${rawdev_test_dir}/DecodeParametersTest.cpp
  ${rawdev_test_dir}/FrameConversionTest.cpp
  ${rawdev_test_dir}/DecoderTest.cpp
  ${rawdev_test_dir}/DecoderPoolTest.cpp
  ${rawdev_test_dir}/OpenCLTest.cpp
  ${rawdev_test_dir}/CudaLoaderTest.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/rawdev/MosaicBuilder.cpp
)
target_include_directories(rawdev_tests PRIVATE ${rawdev_test_dir} ${rawdev_test_dir}/fakes
                                                ${CMAKE_SOURCE_DIR}/tests/platform/rawdev)
# The test variant of the development library comes first and is found first.
target_link_libraries(rawdev_tests PRIVATE SonyRawDevTesting brindle_core hostsim nlohmann_json::nlohmann_json
                                           GTest::gtest_main ${CMAKE_DL_LIBS})
# Both variants carry one soname, so the search path is given by hand.
set_target_properties(rawdev_tests PROPERTIES BUILD_WITH_INSTALL_RPATH TRUE
                                              INSTALL_RPATH "$ORIGIN/../lib/testing;$ORIGIN/../lib")
add_dependencies(rawdev_tests FakeOpenCL)
foreach(variant IN LISTS cuda_stub_variants)
  string(REPLACE "|" ";" fields "${variant}")
  list(GET fields 0 name)
  add_dependencies(rawdev_tests CudaStub-${name})
endforeach()
target_compile_definitions(rawdev_tests PRIVATE
  FAKE_OPENCL_PATH="$<TARGET_FILE:FakeOpenCL>"
  ${cuda_stub_defines})
gtest_discover_tests(rawdev_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS tsan)

# Frames of the clip writer's fixtures (CTest fixture "clips"), developed and converted.
add_executable(rawdev_clip_tests ${rawdev_test_dir}/ClipFrameTest.cpp)
target_include_directories(rawdev_clip_tests PRIVATE ${rawdev_test_dir})
target_link_libraries(rawdev_clip_tests PRIVATE brindle_core hostsim nlohmann_json::nlohmann_json GTest::gtest_main)
target_compile_definitions(rawdev_clip_tests PRIVATE RAWDEV_FIXTURES_DIR="${CMAKE_BINARY_DIR}/fixtures")
gtest_discover_tests(rawdev_clip_tests DISCOVERY_TIMEOUT 60 PROPERTIES FIXTURES_REQUIRED clips LABELS tsan)
