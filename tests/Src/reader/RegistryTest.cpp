/*
 * Checks that the registry keeps one counted entry per clip id and that a parser lives as long as
 * someone holds it. Acquire hands out a slot that starts empty, the caller puts a parser in it,
 * and the last Release removes the entry. The registry is reached through static calls and shared
 * by the tests, so each uses its own ids and gives back what it acquired.
 */
#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include "SMDKParser.h"
#include "SMDKParserRegistry.h"

namespace {

TEST(ParserRegistry, CountsAndParserLifetime) {
    const uint32_t clip = 0xFFFFFFF0u;  // a negative id as a signed key
    SMDKParserRegistry::Slot* slot = nullptr;
    ASSERT_TRUE(SMDKParserRegistry::Acquire(clip, slot));
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(*slot) << "the caller creates the parser";
    *slot = SMDKParser::Create("/nonexistent/clip.mxf");
    ASSERT_TRUE(*slot);
    // A weak pointer sees the parser's end without prolonging its life.
    boost::weak_ptr<SMDKParser> watch = *slot;

    SMDKParserRegistry::Slot* again = nullptr;
    ASSERT_TRUE(SMDKParserRegistry::Acquire(clip, again));
    EXPECT_EQ(again, slot) << "a re-open shares the entry";
    EXPECT_EQ(SMDKParserRegistry::ReferenceCount(clip), 2u);
    EXPECT_EQ(SMDKParserRegistry::Get(clip), slot);

    boost::shared_ptr<SMDKParser> importer = SMDKParserRegistry::GetParser(clip);  // an importer's reference
    SMDKParserRegistry::Release(clip);
    EXPECT_EQ(SMDKParserRegistry::ReferenceCount(clip), 1u);
    EXPECT_FALSE(watch.expired());
    SMDKParserRegistry::Release(clip);
    EXPECT_EQ(SMDKParserRegistry::Get(clip), nullptr);
    EXPECT_FALSE(watch.expired()) << "the importer still holds it";
    importer.reset();
    EXPECT_TRUE(watch.expired()) << "the last reference destroys the parser";
}

// Releasing an unknown id must neither create an entry nor take a count below zero.
TEST(ParserRegistry, UnknownIdsChangeNothing) {
    const uint32_t clip = 424242;
    EXPECT_EQ(SMDKParserRegistry::Get(clip), nullptr);
    EXPECT_FALSE(SMDKParserRegistry::GetParser(clip));
    SMDKParserRegistry::Release(clip);
    EXPECT_EQ(SMDKParserRegistry::Get(clip), nullptr);
    EXPECT_EQ(SMDKParserRegistry::ReferenceCount(clip), 0u);
}

TEST(ParserRegistry, DistinctIdsHaveDistinctEntries) {
    SMDKParserRegistry::Slot* a = nullptr;
    SMDKParserRegistry::Slot* b = nullptr;
    ASSERT_TRUE(SMDKParserRegistry::Acquire(5001, a));
    ASSERT_TRUE(SMDKParserRegistry::Acquire(5002, b));
    EXPECT_NE(a, b);
    SMDKParserRegistry::Release(5001);
    // Callers keep raw slot pointers, so removing one entry must not move another.
    EXPECT_EQ(SMDKParserRegistry::Get(5002), b);
    SMDKParserRegistry::Release(5002);
}

TEST(Parser, AFileThatCannotBeOpenedStopsValidationAtTheFirstStep) {
    const uint32_t clip = 5100;
    SMDKParserRegistry::Slot* slot = nullptr;
    ASSERT_TRUE(SMDKParserRegistry::Acquire(clip, slot));
    *slot = SMDKParser::Create("/nonexistent/clip.mxf");
    ASSERT_TRUE(*slot);
    SMDKParser& parser = **slot;
    // Creating the parser needs no file; opening is the first step that can fail. The later calls
    // must then answer with failure or zero, while the path stays readable.
    EXPECT_FALSE(parser.Open());
    EXPECT_FALSE(OpenClipReader(parser, "/nonexistent/clip.mxf", clip));
    EXPECT_FALSE(parser.ReadHeaderMetadata()) << "no library reader";
    EXPECT_EQ(parser.GetCameraModel(), 0u);
    EXPECT_STREQ(parser.GetPath(), "/nonexistent/clip.mxf");
    SMDKParserRegistry::Release(clip);
}

}  // namespace
