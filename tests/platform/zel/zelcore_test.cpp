/*
 * Exercises zelcore through its public calls and the inspection hooks in zelcore::host, which
 * expose live allocation counts, the pending error and recorded contract reports. Text, strings,
 * mutex and version are checked by value; errors are followed from the throw, through the caught
 * HostError, to the copy left in a per-thread slot. Resource lookups go from a function's address
 * to its module and then to the bytes stored there. Version, reports and the pending slot outlive
 * a single test, so a test that reads one sets, clears or asserts it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "zelcore/config.h"
#include "zelcore/debug.h"
#include "zelcore/host.h"
#include "zelcore/utility.h"
#include "zelcore/zelcore.h"

// The tests take the addresses of these two functions and do not call them. Each address leads
// GetModuleFromAddress to the module that holds the function.
extern "C" void zelrsrc_good_anchor();
extern "C" void zelrsrc_bad_anchor();

namespace {

using zelcore::utility::UTF16to8;

// One row of the conversion table; why is printed on a mismatch, because the converted bytes alone
// rarely show which row failed.
struct Utf16Case {
    const char* why;
    std::u16string in;
    std::string out;
};

TEST(ZelcoreUtf16, ConvertsToUtf8) {
    // The rows with unpaired surrogates fix the recovery rule: one bad unit becomes one U+FFFD (EF
    // BF BD) and decoding resumes at the very next unit. For D800 D800 DC00 the first unit is
    // replaced, and the second still pairs with DC00 to give U+10000, F0 90 80 80.
    const Utf16Case cases[] = {
        {"empty", u"", ""},
        {"ascii", u"F65Setup", "F65Setup"},
        {"two-byte", u"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},
        {"three-byte", u"\u20ac", "\xE2\x82\xAC"},
        {"last BMP", u"\uFFFF", "\xEF\xBF\xBF"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"highest pair", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"lone high at end", std::u16string(u"a") + char16_t(0xD83D), "a\xEF\xBF\xBD"},
        {"lone low", std::u16string(1, char16_t(0xDE00)) + u"b", "\xEF\xBF\xBD" "b"},
        {"high then ascii", std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBD" "x"},
        {"reversed pair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"two highs then low", std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},
         "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {"embedded NUL kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(UTF16to8(c.in), c.out) << c.why;
}

TEST(ZelcoreStrings, AllocatorCountsLiveBlocks) {
    // The count is compared with a starting value, not with zero, since other strings may be alive
    // already.
    const auto before = zelcore::host::LiveSmallBlocks();
    {
        zelcore::UTF16String s(200, u'x');  // beyond the small-string buffer
        EXPECT_EQ(zelcore::host::LiveSmallBlocks(), before + 1);
        // The copy needs a block of its own, so the count rises by one more; a shared buffer would
        // leave it at before + 1.
        zelcore::UTF16String copy = s;
        EXPECT_EQ(zelcore::host::LiveSmallBlocks(), before + 2);
    }
    EXPECT_EQ(zelcore::host::LiveSmallBlocks(), before);
}

TEST(ZelcoreMutex, IsRecursive) {
    zelcore::RecursiveMutex m;
    m.lock();
    // A second acquisition by the owner succeeds and raises the depth to two, which is why two
    // unlocks follow.
    EXPECT_TRUE(m.try_lock());
    bool otherGot = true;
    // The attempt has to come from another thread, as the owner would succeed. Joining at once
    // makes otherGot readable without a race.
    std::thread([&] { otherGot = m.try_lock(); }).join();
    EXPECT_FALSE(otherGot);
    m.unlock();
    m.unlock();
    // The thread that gets the lock must also release it, because ownership belongs to the thread
    // and the mutex is destroyed at the end of the test.
    std::thread([&] {
        otherGot = m.try_lock();
        if (otherGot) m.unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(ZelcoreConfig, ClientVersionIsWhatTheHostSet) {
    zelcore::host::SetClientVersion(u"12.10.3");
    EXPECT_EQ(UTF16to8(zelcore::config::GetClientVersion()), "12.10.3");
    // A second, different value shows that the getter follows the latest call and does not keep
    // the first answer.
    zelcore::host::SetClientVersion(u"9.0.0");
    EXPECT_EQ(UTF16to8(zelcore::config::GetClientVersion()), "9.0.0");
}

TEST(ZelcoreErrors, PendingErrorRoundTrip) {
    // An error left on this thread would be mistaken for the one raised below, so the test stops
    // here if the slot is full.
    ASSERT_FALSE(zelcore::host::TakePendingError().has_value());
    try {
        zelcore::config::ThrowError(u"$$$/zelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.", 1,
                                    105, 21);
        FAIL() << "ThrowError returned";
    } catch (const zelcore::HostError& e) {
        EXPECT_EQ(e.key(), u"$$$/zelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.");
        EXPECT_EQ(e.level(), 1);
        EXPECT_EQ(e.code1(), 105);
        EXPECT_EQ(e.code2(), 21);
        // key() keeps the whole string, while the default text is the part after '='.
        EXPECT_EQ(e.defaultText(), "Invalid type conversion.");
        const std::string what = e.what();
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the readable text.
        EXPECT_EQ(what.rfind("Invalid type conversion.", 0), 0u) << what;
        EXPECT_NE(what.find("$$$/zelcore/utility/Error/InvalidTypeConversion"), std::string::npos) << what;
        EXPECT_NE(what.find("level 1"), std::string::npos) << what;
        EXPECT_NE(what.find("105, 21"), std::string::npos) << what;
    }
    // Catching the exception does not clear the slot: the throw left a copy there, which stays
    // until it is taken.
    auto pending = zelcore::host::TakePendingError();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->key(), u"$$$/zelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.");
    EXPECT_EQ(pending->code2(), 21);
    EXPECT_FALSE(zelcore::host::TakePendingError().has_value()) << "taking empties the slot";
}

TEST(ZelcoreErrors, PendingSlotIsPerThreadAndLatestWins) {
    std::thread([] {
        try {
            zelcore::config::ThrowError(u"$$$/a=A", 0, 1, 2);
        } catch (const zelcore::HostError&) {
        }
    }).join();
    EXPECT_FALSE(zelcore::host::TakePendingError().has_value()) << "another thread's error";

    // Two errors are raised without taking the first, so code 26 must replace 25; the slot holds
    // one error, not a queue.
    for (int code : {25, 26}) {
        try {
            zelcore::config::ThrowError(u"$$$/b", 0, 105, code, {3, 7, "unexpected '}'"});
        } catch (const zelcore::HostError& e) {
            EXPECT_EQ(e.line(), 3);
            EXPECT_EQ(e.column(), 7);
            EXPECT_EQ(e.defaultText(), "$$$/b") << "no '=': the key is the text";
            EXPECT_NE(std::string(e.what()).find("line 3, column 7: unexpected '}'"), std::string::npos);
        }
    }
    auto pending = zelcore::host::TakePendingError();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->code2(), 26);
    EXPECT_EQ(pending->reason(), "unexpected '}'");
}

TEST(ZelcoreDebug, ContractReportIsRecordedAndReturns) {
    zelcore::host::ClearContractReports();
    ASSERT_FALSE(zelcore::debug::IsDebuggerAttached()) << "run the tests without a debugger";
    // The report is written to stderr, so capture must begin before the call and end before the
    // text is compared.
    testing::internal::CaptureStderr();
    zelcore::debug::BreakAfterContractDialog("inDialogID == kF65SetupDialogID", "..\\..\\Src\\F65SetupDialog",
                                             "F65::SettingsDialog::HandleF65SetupDialog", 98);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "contract violation: inDialogID == kF65SetupDialogID in F65::SettingsDialog::HandleF65SetupDialog "
              "(..\\..\\Src\\F65SetupDialog:98)\n");
    const auto reports = zelcore::host::ContractReports();
    // Fatal on a wrong size, since the lines below index element 0.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].condition, "inDialogID == kF65SetupDialogID");
    EXPECT_EQ(reports[0].file, "..\\..\\Src\\F65SetupDialog");
    EXPECT_EQ(reports[0].function, "F65::SettingsDialog::HandleF65SetupDialog");
    EXPECT_EQ(reports[0].line, 98);
}

struct ResourceCase {
    const char* why;
    void (*anchor)();
    const char* type;
    const char* name;
    std::string data;  // empty: not found (or empty entry)
};

TEST(ZelcoreResources, GetBinaryFromModule) {
    // Type and name match without regard to case but only as a whole, so both "F65" and
    // "F65SETUPX" miss "F65SETUP". In the second module the entry ahead of the bad one is still
    // readable, and the one that runs past the note gives empty data.
    const ResourceCase cases[] = {
        {"numeric id", zelrsrc_good_anchor, "TYPE", "#1000", "IMPT"},
        {"exact", zelrsrc_good_anchor, "TAVI", "F65SETUP", "ab\r\nc"},
        {"case ignored", zelrsrc_good_anchor, "tavi", "F65Setup", "ab\r\nc"},
        {"after an odd entry", zelrsrc_good_anchor, "TEXT", "f65setup", "xyz"},
        {"empty entry", zelrsrc_good_anchor, "EMPT", "EMPTY", ""},
        {"unknown name", zelrsrc_good_anchor, "TAVI", "F65SETUPX", ""},
        {"prefix of a name", zelrsrc_good_anchor, "TAVI", "F65", ""},
        {"unknown type", zelrsrc_good_anchor, "IMPT", "#1000", ""},
        {"entry before a bad one", zelrsrc_bad_anchor, "GOOD", "ONE", "xy"},
        {"entry past the note", zelrsrc_bad_anchor, "LONG", "TWO", ""},
    };
    for (const auto& c : cases) {
        auto module = zelcore::utility::GetModuleFromAddress(reinterpret_cast<const void*>(c.anchor));
        // A null module also yields empty data, so without this check the rows that expect ""
        // would pass for the wrong reason.
        ASSERT_NE(module, nullptr) << c.why;
        auto data = zelcore::utility::GetBinaryFromModule(module, c.type, c.name);
        EXPECT_EQ(std::string(data.begin(), data.end()), c.data) << c.why;
    }
}

TEST(ZelcoreResources, ModulesAreToldApart) {
    auto good = zelcore::utility::GetModuleFromAddress(reinterpret_cast<const void*>(zelrsrc_good_anchor));
    auto bad = zelcore::utility::GetModuleFromAddress(reinterpret_cast<const void*>(zelrsrc_bad_anchor));
    // UTF16to8 stands for a module that carries no resources, which must give an empty result and
    // not an error.
    auto self = zelcore::utility::GetModuleFromAddress(reinterpret_cast<const void*>(&UTF16to8));
    EXPECT_NE(good, bad);
    EXPECT_NE(good, self);
    EXPECT_TRUE(zelcore::utility::GetBinaryFromModule(bad, "TAVI", "F65SETUP").empty());
    EXPECT_TRUE(zelcore::utility::GetBinaryFromModule(self, "TAVI", "F65SETUP").empty()) << "no note";
    // A stack address is valid memory but lies in no loaded module, so it tests a different path
    // from the null pointer.
    int onStack = 0;
    EXPECT_EQ(zelcore::utility::GetModuleFromAddress(&onStack), nullptr);
    EXPECT_EQ(zelcore::utility::GetModuleFromAddress(nullptr), nullptr);
    EXPECT_TRUE(zelcore::utility::GetBinaryFromModule(nullptr, "TAVI", "F65SETUP").empty());
    EXPECT_TRUE(zelcore::utility::GetBinaryFromModule(&onStack, "TAVI", "F65SETUP").empty()) << "in no object";
}

}  // namespace
