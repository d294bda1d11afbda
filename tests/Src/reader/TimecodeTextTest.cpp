/*
 * Checks timecode text in two stages: first the separators for given fields, then the whole
 * conversion from a frame count and a rate. The conversion is held against values worked out by
 * hand and then against libavutil as an independent reference.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <libavutil/rational.h>
#include <libavutil/timecode.h>
}

#include "F65SMDKMetadataHandler.h"

namespace {

TEST(TimecodeText, Separators) {
    struct Case {
        bool drop, fieldOption;
        uint8_t fieldMark;
        const char* text;
    };
    // Drop-frame turns the last colon into a semicolon. With the field option on, a field mark of
    // 0 changes these to a point and a comma, and a mark of 1 leaves them alone.
    const Case cases[] = {
        {false, false, 0, "01:02:03:04"}, {false, true, 0, "01:02:03.04"}, {true, false, 0, "01:02:03;04"},
        {true, true, 0, "01:02:03,04"},   {false, true, 1, "01:02:03:04"}, {true, true, 1, "01:02:03;04"},
    };
    for (const Case& c : cases) {
        std::string text;
        FormatTimecodeText(text, 1, 2, 3, 4, c.fieldMark, c.drop, c.fieldOption);
        EXPECT_EQ(text, c.text);
    }
    std::string wide;
    FormatTimecodeText(wide, 123, 0, 0, 5, 0, false, false);
    // Hours are neither cut to two digits nor wrapped at 24 here.
    EXPECT_EQ(wide, "123:00:00:05");
}

// One rate with a frame count and the text it must give; an empty text means the rate is unusable.
struct StartCase {
    uint32_t num, den;
    uint8_t dropFlag;
    uint64_t frames;
    const char* text;
};

TEST(TimecodeText, StartTimecodeByRate) {
    // Drop-frame skips two numbers at 30 fps in every minute but each tenth. Frame 1800 is
    // therefore 00:01:00;02, and an hour takes 108000 - 2 * 54 = 107892 frames. At 60 fps four are
    // skipped: 216000 - 4 * 54 = 215784.
    const StartCase cases[] = {
        {24000, 1001, 1, 86400, "01:00:00:00"},  // 24 fps is never drop-frame
        {24000, 1001, 0, 86400, "01:00:00:00"},
        {30000, 1001, 1, 107892, "01:00:00;00"},
        {30000, 1001, 1, 1800, "00:01:00;02"},
        {30000, 1001, 0, 108000, "01:00:00:00"},
        {60000, 1001, 1, 215784, "01:00:00;00"},
        {25, 1, 1, 90000, "01:00:00:00"},       // 25 fps never
        {50, 1, 0, 49, "00:00:00:49"},
        {30, 1, 1, 107892, "01:00:00;00"},      // a multiple of 30 counts as drop-frame
        {0, 1, 0, 10, ""},                      // no calculator at 0 frames per second
        {24, 0, 0, 10, ""},
    };
    for (const StartCase& c : cases)
        EXPECT_EQ(FormatStartTimecode({c.num, c.den}, c.dropFlag, c.frames), c.text) << c.num << "/" << c.den;
}

TEST(TimecodeText, AgreesWithLibavutil) {
    struct Rate {
        uint32_t num, den;
        bool drop;
    };
    for (const Rate r : {Rate{24000, 1001, false}, Rate{25, 1, false}, Rate{30000, 1001, true},
                         Rate{30000, 1001, false}, Rate{60000, 1001, true}, Rate{50, 1, false}}) {
        // The counts sit around the drop-frame steps: 1800 begins the second minute and 17982 is
        // ten minutes at 30 fps. None reaches 24 hours, which takes 2073600 frames even at 24 fps.
        for (uint32_t frames : {0u, 1u, 1799u, 1800u, 17982u, 17983u, 107891u, 107892u, 863136u, 2000000u}) {
            AVTimecode tc;
            ASSERT_EQ(av_timecode_init(&tc, AVRational{static_cast<int>(r.num), static_cast<int>(r.den)},
                                       r.drop ? AV_TIMECODE_FLAG_DROPFRAME | AV_TIMECODE_FLAG_24HOURSMAX
                                              : AV_TIMECODE_FLAG_24HOURSMAX,
                                       0, nullptr),
                      0);
            char expected[AV_TIMECODE_STR_SIZE];
            av_timecode_make_string(&tc, expected, static_cast<int>(frames));
            EXPECT_EQ(FormatStartTimecode({r.num, r.den}, r.drop ? 1 : 0, frames), expected)
                << r.num << "/" << r.den << " frame " << frames;
        }
    }
}

}  // namespace
