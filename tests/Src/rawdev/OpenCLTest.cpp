// OpenCL device selection over a fake platform library with scripted platforms, and
// over the installed OpenCL loader with PoCL.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <vector>

#include "BrindleTesting.h"
#include "DecoderPool.h"
#include "FakeOpenCL.h"
#include "OpenCLDevice.h"
#include "RawdevSupport.h"
#include "sonyrawdev/SonyRawDevTesting.h"

namespace {

// The fixture and the code under test open the same fake library by path. The dynamic loader keeps
// one copy per process, so platforms scripted through this handle are the ones device selection
// finds.
class OpenCL : public ::testing::Test {
protected:
    void SetUp() override {
        handle = dlopen(FAKE_OPENCL_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        script = reinterpret_cast<FakeClScriptFn>(dlsym(handle, "FakeClScript"));
        stats = reinterpret_cast<FakeClStatsFn>(dlsym(handle, "FakeClGetStats"));
        ASSERT_TRUE(script && stats);
        // Must be set before a test makes its first device query, so that the search goes to the
        // fake and not to an installed loader.
        SetOpenCLLibraryName(FAKE_OPENCL_PATH);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, and the handle may then be null.
        if (handle != nullptr) dlclose(handle);
    }
    // Each platform is written as its number of GPUs, its number of processor devices and an error
    // code for its device query. A nonzero contextError makes creating a context fail.
    void Script(std::vector<FakeClPlatform> platforms, int32_t contextError = 0) {
        script(platforms.data(), uint32_t(platforms.size()), contextError);
    }

    void* handle = nullptr;
    FakeClScriptFn script = nullptr;
    FakeClStatsFn stats = nullptr;
};

TEST_F(OpenCL, FindsTheNthDeviceOfTheTypeAcrossPlatforms) {
    // A platform without a GPU does not end the search.
    Script({{0, 1, 0}, {2, 0, 0}, {3, 2, 0}});
    struct Case {
        uint32_t n, type;
        const char* platform;
        const char* device;
    };
    // The index runs on across platforms. GPU 2 skips the two on platform 1 and becomes GPU 0 of
    // platform 2, and GPU 5 is past the total of five. Type 4 asks for GPUs and type 2 for
    // processor devices.
    const Case cases[] = {{0, 4, "Fake platform 1", "P1 GPU 0"}, {1, 4, "Fake platform 1", "P1 GPU 1"},
                          {2, 4, "Fake platform 2", "P2 GPU 0"}, {4, 4, "Fake platform 2", "P2 GPU 2"},
                          {5, 4, nullptr, nullptr},              {0, 2, "Fake platform 0", "P0 CPU 0"},
                          {1, 2, "Fake platform 2", "P2 CPU 0"}, {3, 2, nullptr, nullptr}};
    for (const Case& c : cases) {
        // A new device for each case, so the empty name expected after a failed search cannot be
        // hidden by an earlier hit.
        OpenCLDevice d;
        void* id = d.FindDevice(c.n, c.type);
        if (c.device == nullptr) {
            EXPECT_EQ(id, nullptr) << c.n;
            EXPECT_EQ(d.GetDeviceName(), "");
            continue;
        }
        EXPECT_NE(id, nullptr) << c.n;
        EXPECT_EQ(d.GetPlatformName(), c.platform);
        EXPECT_EQ(d.GetDeviceName(), c.device);
    }
    EXPECT_TRUE(IsOpenCLLibraryLoaded());
}

TEST_F(OpenCL, SearchesAtMostFivePlatformsAndTwentyDevicesEach) {
    Script({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    OpenCLDevice d;
    EXPECT_EQ(d.FindDevice(0, 4), nullptr) << "the sixth platform is never asked";

    // The platform reports 25 GPUs but only the first 20 can be reached. Indices 20 to 24 find
    // nothing, and index 25 is the next platform's first GPU, because the full 25 is subtracted.
    Script({{25, 0, 0}, {1, 0, 0}});
    OpenCLDevice e;
    EXPECT_NE(e.FindDevice(19, 4), nullptr);
    EXPECT_EQ(e.GetDeviceName(), "P0 GPU 19");
    EXPECT_EQ(e.FindDevice(20, 4), nullptr) << "beyond the first twenty";
    EXPECT_NE(e.FindDevice(25, 4), nullptr) << "the platform's count is skipped whole";
    EXPECT_EQ(e.GetDeviceName(), "P1 GPU 0");
}

TEST_F(OpenCL, AQueryFailureEndsTheSearch) {
    // The second platform has a GPU, so a null result proves that the search stopped at the error
    // instead of moving on.
    Script({{0, 0, -5}, {1, 0, 0}});  // CL_OUT_OF_RESOURCES on the first platform
    OpenCLDevice d;
    EXPECT_EQ(d.FindDevice(0, 4), nullptr);
    Script({});
    EXPECT_EQ(d.FindDevice(0, 4), nullptr) << "no platform";
    EXPECT_FALSE(d.SelectGPUDevice(0));
    EXPECT_EQ(d.GetDeviceId(), nullptr);
}

TEST_F(OpenCL, SelectCreatesAContextThatTheDeviceReleases) {
    Script({{1, 1, 0}});
    {
        // The inner block ends the device's life before the count of live contexts is read again.
        OpenCLDevice d;
        EXPECT_EQ(d.GetDeviceType(), OpenCLDevice::kDeviceTypeGPU);
        EXPECT_TRUE(d.CreateContext()) << "no device yet: no context";
        ASSERT_TRUE(d.SelectCPUDevice(0));
        EXPECT_EQ(d.GetDeviceType(), OpenCLDevice::kDeviceTypeCPU);
        EXPECT_NE(d.GetContext(), nullptr);
        EXPECT_NE(d.GetDeviceId(), nullptr);
        EXPECT_EQ(d.GetDeviceIndex(), 0u);
        EXPECT_EQ(d.GetDeviceName(), "P0 CPU 0");
        EXPECT_EQ(stats().contextsLive, 1u);
        // The processor device chosen before stays selected: the search runs first, and the old
        // context is given up only after a hit.
        EXPECT_FALSE(d.SelectGPUDevice(1)) << "only one GPU";
        EXPECT_NE(d.GetContext(), nullptr) << "a failed search changes nothing";
    }
    EXPECT_EQ(stats().contextsLive, 0u);

    // Now the device is found but its context cannot be created. The selection is undone
    // completely, so id and context are null and the index is back at 0xFFFFFFFF.
    Script({{1, 1, 0}}, -6);  // CL_OUT_OF_HOST_MEMORY
    OpenCLDevice d;
    EXPECT_FALSE(d.SelectGPUDevice(0));
    EXPECT_EQ(d.GetDeviceId(), nullptr);
    EXPECT_EQ(d.GetDeviceIndex(), 0xFFFFFFFFu);
    EXPECT_EQ(d.GetContext(), nullptr);
}

TEST_F(OpenCL, PoolOutsideProcessorModeSharesGPUsAndFallsBackToOneProcessorDevice) {
    rawdev_test::HostFixture fx;
    struct Case {
        std::vector<FakeClPlatform> platforms;
        uint32_t instances;
        bool gpu;
        const char* device1;
    };
    const Case cases[] = {
        {{{1, 1, 0}}, 2, true, "P0 GPU 0"},   // two instances on GPU 0
        {{{0, 1, 0}}, 1, false, "P0 CPU 0"},  // one instance on the processor device
        {{}, 1, false, ""},                   // no OpenCL device at all
    };
    for (const Case& c : cases) {
        // The script has to be in place before Create, which looks for devices and decides the
        // number of instances.
        Script(c.platforms);
        DecoderPool pool;
        ASSERT_TRUE(pool.Create(false));
        ASSERT_EQ(pool.GetCount(), c.instances);
        std::vector<F65DecoderPtr> lent;
        // All instances are held at the same time, so each Acquire returns a different one and
        // every instance gets checked.
        for (uint32_t i = 0; i < c.instances; ++i) lent.push_back(pool.Acquire());
        for (const F65DecoderPtr& d : lent) {
            EXPECT_EQ(d->GetGPUFlag(), c.gpu);
            EXPECT_EQ(d->GetDeviceName(), c.device1);
            // The 8 bytes at offset 48 of the settings must be nonzero exactly when the case names
            // a device.
            EXPECT_EQ(rawdev_test::Get<uint64_t>(d->GetSettings(), 48) != 0, c.device1[0] != 0);
        }
        // Every instance goes back before Destroy, and the count after the loop then shows that no
        // context outlived its pool.
        for (F65DecoderPtr& d : lent) pool.Release(std::move(d));
        pool.Destroy();
    }
    EXPECT_EQ(stats().contextsLive, 0u);
}

// The installed loader with PoCL: a processor device, and no GPU.
TEST(OpenCLPoCL, FindsTheProcessorDeviceAndNoGPU) {
    void* loader = dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (loader == nullptr) GTEST_SKIP() << "no OpenCL loader installed";
    dlclose(loader);
    // The tests above leave the fake library's path set, so the name has to be changed back to the
    // real loader.
    SetOpenCLLibraryName("libOpenCL.so.1");
    OpenCLDevice d;
    // A loader can be installed without any platform behind it. That is a matter of the machine
    // and not a failure, so the test is skipped.
    if (d.FindDevice(0, OpenCLDevice::kDeviceTypeCPU) == nullptr) GTEST_SKIP() << "no OpenCL platform (ICD) installed";
    ASSERT_TRUE(d.SelectCPUDevice(0));
    EXPECT_NE(d.GetContext(), nullptr);
    EXPECT_FALSE(d.GetPlatformName().empty());
    EXPECT_FALSE(d.GetDeviceName().empty());
    std::printf("OpenCL processor device: %s / %s\n", d.GetPlatformName().c_str(), d.GetDeviceName().c_str());
    OpenCLDevice g;
    EXPECT_FALSE(g.SelectGPUDevice(0));
}

}  // namespace
