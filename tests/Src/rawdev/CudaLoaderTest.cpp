// The CUDA driver loader: no driver on this machine, and stub drivers with chosen exports.
#include <gtest/gtest.h>

#include "BrindleTesting.h"
#include "CudaDriverLoader.h"

namespace {

TEST(CudaLoader, NoDriverHereFailsCleanly) {
    SetCudaDriverLibraryName(nullptr);
    // The handle starts non-null, so the null check below proves that a failed load overwrites it
    // rather than leaving it alone.
    void* module = reinterpret_cast<void*>(1);
    EXPECT_EQ(LoadCudaDriverLibrary(&module), kCudaLoaderMissing);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(LoadCudaDriverEntryPoints(0, 4010), kCudaLoaderMissing);
    // After a failed load a lookup answers null, so a caller can test the pointer instead of
    // remembering the load result.
    EXPECT_EQ(CudaDriverEntryPoint("cuInit"), nullptr);
}

// One row of the table below: the stub library, the API version asked for, the result expected
// from LoadCudaDriverEntryPoints, and names that must or must not resolve afterwards.
struct Case {
    const char* stub;
    int32_t api;
    int32_t result;
    std::vector<const char*> bound;
    std::vector<const char*> unbound;
};

class CudaStubs : public ::testing::TestWithParam<Case> {};

TEST_P(CudaStubs, BindTheFormsTheVersionsAskFor) {
    const Case& c = GetParam();
    SetCudaDriverLibraryName(c.stub);
    void* module = nullptr;
    // Opening the library has to succeed for each stub; the rows that expect an error get it from
    // the entry-point step.
    ASSERT_EQ(LoadCudaDriverLibrary(&module), 0);
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(LoadCudaDriverEntryPoints(0, c.api), c.result);
    for (const char* n : c.bound) EXPECT_NE(CudaDriverEntryPoint(n), nullptr) << n;
    for (const char* n : c.unbound) EXPECT_EQ(CudaDriverEntryPoint(n), nullptr) << n;
    SetCudaDriverLibraryName(nullptr);
}

// The requested version picks the suffix: cuTexRefSetAddress2D is bound plain at 3010, as _v2 at
// 3020 and as _v3 at 4010, and the other forms in the lists stay null. Binding goes in stages:
// when cuInit fails with 100, cuDriverGetVersion is still unbound, and when the version query
// fails, cuDeviceGet is. An entry newer than the driver stays null without an error, as
// cuLaunchKernel does on the 3010 driver, but its absence from a driver new enough to have it
// fails the load.
INSTANTIATE_TEST_SUITE_P(
    Variants, CudaStubs,
    ::testing::Values(
        Case{CUDA_STUB_FULL, 4010, 0,
             {"cuInit", "cuCtxDestroy_v2", "cuMemAlloc_v2", "cuTexRefSetAddress2D_v3", "cuIpcOpenMemHandle",
              "cuMipmappedArrayCreate", "cuLaunchKernel", "cuGLCtxCreate_v2", "cuGraphicsResourceGetMappedPointer_v2"},
             {"cuCtxDestroy", "cuMemAlloc", "cuTexRefSetAddress2D_v2", "cuGLCtxCreate"}},
        Case{CUDA_STUB_FULL, 3020, 0,
             {"cuCtxDestroy", "cuMemAlloc_v2", "cuTexRefSetAddress2D_v2", "cuTexRefGetAddress_v2"},
             {"cuCtxDestroy_v2", "cuTexRefSetAddress2D_v3", "cuIpcOpenMemHandle"}},
        Case{CUDA_STUB_FULL, 3010, 0,
             {"cuMemAlloc", "cuTexRefSetAddress2D", "cuTexRefGetAddress", "cuGraphicsResourceGetMappedPointer",
              "cuGLCtxCreate"},
             {"cuMemAlloc_v2", "cuTexRefGetAddress_v2"}},
        Case{CUDA_STUB_NOINIT, 4010, kCudaLoaderMissing, {}, {"cuDeviceGet"}},
        Case{CUDA_STUB_INITFAIL, 4010, 100, {"cuInit"}, {"cuDriverGetVersion", "cuDeviceGet"}},
        Case{CUDA_STUB_VERSIONFAIL, 4010, 3, {"cuDriverGetVersion"}, {"cuDeviceGet"}},
        // Without cuDriverGetVersion the driver counts as version 1000.
        Case{CUDA_STUB_NOVERSION, 4010, 0, {"cuDeviceGet"}, {"cuModuleLoadDataEx", "cuLaunchKernel"}},
        Case{CUDA_STUB_DRIVER3010, 4010, 0, {"cuModuleGetSurfRef"}, {"cuLaunchKernel", "cuMipmappedArrayCreate"}},
        // Below 3020 a missing cuDeviceTotalMem is tolerated; any other missing entry is not.
        Case{CUDA_STUB_NOTOTALMEM, 3010, 0, {"cuMemAlloc"}, {"cuDeviceTotalMem"}},
        Case{CUDA_STUB_NOTOTALMEM, 4010, 0, {"cuDeviceTotalMem_v2"}, {}},
        Case{CUDA_STUB_NOMEMALLOCV2, 4010, kCudaLoaderMissing, {}, {}},
        Case{CUDA_STUB_NOMEMALLOCV2, 3010, 0, {"cuMemAlloc"}, {}},
        Case{CUDA_STUB_NOLAUNCHKERNEL, 4010, kCudaLoaderMissing, {}, {}}));

}  // namespace
