/*
 * Loads a separately built client with dlopen and checks that C++ exceptions and node casts work
 * across the library boundary. The client turns each outcome into an int, so the test compares
 * plain numbers, then looks at the host's pending error to confirm both sides saw the same one.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>

#include "zelcore/host.h"
#include "zelcore/utility.h"
#include "zeltavi/UI_Tavi.h"

namespace {

TEST(HiddenClient, CatchesHostErrorsAndCastsNodesAcrossLibraries) {
    void* client = dlopen(ZEL_HIDDEN_CLIENT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(client, nullptr) << dlerror();
    auto catchError = reinterpret_cast<int (*)()>(dlsym(client, "zel_client_catch"));
    auto cast = reinterpret_cast<int (*)(zelui::ui::UI_Node*)>(dlsym(client, "zel_client_cast"));
    ASSERT_NE(catchError, nullptr);
    ASSERT_NE(cast, nullptr);

    EXPECT_EQ(catchError(), 77) << "the client caught HostError by type";
    auto pending = zelcore::host::TakePendingError();
    ASSERT_TRUE(pending.has_value()) << "and the host sees the same error";
    EXPECT_EQ(pending->code2(), 77);

    zeltavi::UI_Tavi tavi(u"L", nullptr, nullptr);
    std::istringstream in("layout L { view zel_dialog() { zel_popup(identifier: 'p'); zel_button(identifier: 'b'); } }");
    tavi.ParseTaviScript(in, true);
    struct Case {
        const char16_t* id;
        int result;
    };
    // A popup casts, a button makes the cast throw a HostError with code 21, and an unknown
    // identifier gives null without throwing.
    for (const Case& c : {Case{u"p", 1}, Case{u"b", 21}, Case{u"none", 0}})
        EXPECT_EQ(cast(tavi.GetUINodePtr(c.id, true)), c.result) << zelcore::utility::UTF16to8(c.id);
    zelcore::host::TakePendingError();
    dlclose(client);
}

}  // namespace
