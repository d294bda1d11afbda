// Malformed input: every case throws smdk::Error with the offset and reason,
// and nothing reads outside the file (the suite also runs under ASan).

#include <gtest/gtest.h>

#include <functional>

#include "mxf_builder.h"
#include "recorder.h"
#include "smdk/inspect.h"

using namespace mxftest;
using namespace smdk;

namespace {

// The read that a case drives. The digit after EditUnit is the edit unit position; EditUnitSid5
// instead asks for position 0 of container 5, which the default clip does not have.
enum class Op { Header, Walk, EditUnit0, EditUnit3, EditUnitSid5 };

// One row of the table. The file comes from a function, so it is built when its test runs and not
// while the static table is initialized.
struct Case {
  const char* name;
  std::function<Bytes()> make;
  Op op;
  const char* error;  // expected part of the message; nullptr: no error
};

// Assemble gives the same bytes for the same spec, so these offsets also hold for a separately
// assembled default clip.
Layout DefaultLayout() {
  Layout l;
  Assemble(DefaultClip(), &l);
  return l;
}

// For damage made after assembly: lengths and offsets stored elsewhere in the file keep their old
// values, and the layout describes the file as it was before the edit.
Bytes Mutated(const std::function<void(Bytes&, const Layout&)>& edit) {
  Layout l;
  Bytes b = Assemble(DefaultClip(), &l);
  edit(b, l);
  return b;
}

// For damage made before assembly: HeaderByteCount and the partition offsets are computed from the
// new set, so the set itself is the only thing wrong. A replacement that keeps the uid of the old
// set still satisfies the references to it.
Bytes WithSet(size_t index, const Bytes& set) {
  ClipSpec spec = DefaultClip();
  spec.sets[index] = set;
  return Assemble(spec);
}

// Overwrites eight bytes in place, big-endian: v = 9 writes seven zeros and then 9. The caller
// must make sure that at + 8 lies within b.
void Put64(Bytes& b, uint64_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = uint8_t(v >> (56 - 8 * i));
}

// Value offsets in these edits follow from the builder's encodings. A partition pack has a
// one-byte length, so its value starts at +17, with ThisPartition at +8 and HeaderByteCount at +32
// inside it. Essence elements have a four-byte length field (0x83 and three bytes), so
// soundKeys[2] + 17 is the top length byte, and 0x7F there claims more than eight million bytes.
const Case kCases[] = {
    {"truncated inside a picture element",
     [] { Layout l = DefaultLayout(); Bytes b = Assemble(DefaultClip()); b.resize(l.pictureKeys[1] + 50); return b; },
     Op::Walk, "runs past the end"},
    {"truncated inside a key",
     [] { Layout l = DefaultLayout(); Bytes b = Assemble(DefaultClip()); b.resize(l.footerPack + 10); return b; },
     Op::Walk, "truncated KLV"},
    {"BER length of nine bytes", [] { return Mutated([](Bytes& b, const Layout& l) { b[l.bodyPack + 16] = 0x89; }); },
     Op::Walk, "more than 8 bytes"},
    {"indefinite BER length", [] { return Mutated([](Bytes& b, const Layout& l) { b[l.bodyPack + 16] = 0x80; }); },
     Op::Walk, "indefinite"},
    {"element length past the end of the file",
     [] { return Mutated([](Bytes& b, const Layout& l) { b[l.soundKeys[2] + 17] = 0x7F; }); }, Op::Walk,
     "runs past the end"},
    {"eight-byte BER length near 2^64",
     [] {
       Layout l = DefaultLayout();
       Bytes b = Assemble(DefaultClip());
       // Keeps the 16-byte key of the last sound element and drops the rest, so that a new length
       // field can follow it.
       b.resize(l.soundKeys[2] + 16);
       // The length is 2^64 - 4. Added to the value's offset it would wrap round to four bytes
       // before the value, so a bounds check has to compare it with the bytes that remain.
       const Bytes big = Cat({Bytes{0x88}, U64(~0ull - 3), Bytes(8, 0)});
       b.insert(b.end(), big.begin(), big.end());
       return b;
     },
     Op::Walk, "runs past the end"},
    {"partition pack value too short",
     [] { return Mutated([](Bytes& b, const Layout& l) { b[l.footerPack + 16] = 0x20; }); }, Op::Walk,
     "truncated partition pack"},
    {"garbage where a key belongs",
     [] { return Mutated([](Bytes& b, const Layout& l) { b[l.footerPack] = 0x07; }); }, Op::Walk,
     "not a KLV key"},
    {"no header partition pack",
     [] { ClipSpec s = DefaultClip(); s.runIn = Bytes(65536, 0); return Assemble(s); }, Op::Header,
     "no header partition pack"},
    {"header pack not at position 0 (strict)",
     [] { return Mutated([](Bytes& b, const Layout& l) { Put64(b, l.headerPack + 17 + 8, 9); }); }, Op::Header,
     "own position"},
    {"no primer after the header pack",
     [] { return Mutated([](Bytes& b, const Layout& l) { b[l.headerPack + l.packTriplet + 13] = 0x06; }); },
     Op::Header, "primer pack expected"},
    {"HeaderByteCount past the end of the file",
     [] { return Mutated([](Bytes& b, const Layout& l) { Put64(b, l.headerPack + 17 + 32, 1ull << 40); }); },
     Op::Header, "HeaderByteCount"},
    {"primer count does not match its length",
     [] { return Mutated([](Bytes& b, const Layout& l) { b[l.headerPack + l.packTriplet + 20 + 3] = 9; }); },
     Op::Header, "primer item count"},
    {"no set at all", [] { ClipSpec s = DefaultClip(); s.sets.clear(); return Assemble(s); }, Op::Header,
     "no set"},
    {"dangling strong reference", [] { return WithSet(kContentStorageSet, Set(0x18, 2, {{0x1901, Batch({Uid(3), Uid(77)})}})); },
     Op::Header, "dangling strong reference"},
    {"reference cycle between sequence and track",
     [] { return WithSet(kSrcPicSequence, Set(0x0F, 12, {{0x1001, Batch({Uid(11)})}})); }, Op::Header,
     "cycle"},
    {"set that references itself", [] { return WithSet(kSrcPicClip, Set(0x11, 13, {{0x4701, Of(Uid(13))}})); },
     Op::Header, "cycle"},
    {"strong references nested deeper than 64 sets",
     [] {
       // The source picture sequence heads a chain of 64 further sequences.
       ClipSpec s = DefaultClip();
       // Preface, storage, package, track and this sequence are the first five sets of the path.
       // Uids 100 to 164 follow, which makes 70 and passes the limit of 64.
       s.sets[kSrcPicSequence] = Set(0x0F, 12, {{0x1001, Batch({Uid(100)})}});
       for (uint8_t i = 100; i < 164; ++i)
         s.sets.push_back(Set(0x0F, i, {{0x1001, Batch({Uid(uint8_t(i + 1))})}}));
       // The last set has no references, so the chain fails for its depth and not for a dangling
       // reference.
       s.sets.push_back(Set(0x0F, 164, {}));
       return Assemble(s);
     },
     Op::Header, "nest deeper than 64"},
    {"known property of the wrong length", [] { return WithSet(kSrcPicTrack, Set(0x3B, 11, {{0x4801, U16(1)}})); },
     Op::Header, "wrong length"},
    {"reference batch with 15-byte items",
     [] { return WithSet(kSourceSet, Set(0x37, 10, {{0x4403, Cat({U32(1), U32(15), Bytes(15, 0)})}})); },
     Op::Header, "wrong length"},
    {"local item past the end of its set",
     [] { return WithSet(kMatPicClip, Klv(SetKey(0x11), Cat({U16(0x3C0A), U16(32), Of(Uid(9))}), 4)); },
     Op::Header, "truncated local item value"},
    {"InstanceUID of 8 bytes", [] { return WithSet(kMatPicClip, Klv(SetKey(0x11), Cat({U16(0x3C0A), U16(8), U64(1)}), 4)); },
     Op::Header, "wrong length"},
    {"index entry array length mismatch",
     [] {
       ClipSpec s = DefaultClip();
       // The item is 23 bytes long, 4 + 4 + 15, and so is well formed in itself. Its count of 2
       // would need 30 bytes of entries where only 15 follow.
       s.indexOverride = Cat({U16(0x3F0A), U16(23), U32(2), U32(15), Bytes(15, 0)});
       return Assemble(s);
     },
     Op::Walk, "index entry array length mismatch"},
    {"delta entries of 5 bytes",
     [] {
       ClipSpec s = DefaultClip();
       // Again the item length is right (4 + 4 + 5 = 13); only the entry size differs from the 6
       // bytes that Assemble writes for a delta entry.
       s.indexOverride = Cat({U16(0x3F09), U16(13), U32(1), U32(5), Bytes(5, 0)});
       return Assemble(s);
     },
     Op::Walk, "delta entry size"},
    {"no index table", [] { ClipSpec s = DefaultClip(); s.indexInFooter = false; return Assemble(s); },
     Op::EditUnit0, "no index table"},
    {"edit unit past the index", [] { return Assemble(DefaultClip()); }, Op::EditUnit3, "no index segment covers"},
    {"essence container without index", [] { return Assemble(DefaultClip()); }, Op::EditUnitSid5,
     "no index segment covers"},
    // Not errors: what a reader must tolerate.
    {"unknown set kinds and properties are kept or skipped",
     [] {
       ClipSpec s = DefaultClip();
       // Tag 0x7777 has an entry in the default primer and 0x9999 has none, so both kinds of
       // unfamiliar property are met.
       s.sets.push_back(Set(0x7E, 50, {{0x7777, U32(5)}, {0x9999, U8(1)}}));
       // This key is no local set key: its bytes 4 and 5 are 01 01 where SetKey writes 02 53. Its
       // three value bytes would not parse as items.
       s.sets.push_back(Klv(UL{0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x01, 0x0E, 0, 0, 0, 0, 0, 0, 0}, Bytes(3, 1)));
       s.sets.push_back(Klv(kFill, Bytes(10, 0)));
       return Assemble(s);
     },
     Op::Header, nullptr},
    {"no preface: the root is the first unreferenced set",
     [] { return WithSet(kPrefaceSet, Klv(kFill, Bytes(4, 0))); }, Op::Header, nullptr},
    {"edit unit from the first essence container", [] { return Assemble(DefaultClip()); }, Op::EditUnit0, nullptr},
};

class Malformed : public ::testing::TestWithParam<Case> {};

TEST_P(Malformed, ThrowsWithOffsetAndReason) {
  const Case& c = GetParam();
  MemoryClip clip(c.make());
  // Wrapped in a lambda so that the same read can be checked for throwing nothing and for throwing
  // the right message.
  auto run = [&] {
    switch (c.op) {
      case Op::Header: clip.reader->ReadHeaderMetadata(0); break;
      case Op::Walk: clip.reader->ReadPartitions(); break;
      case Op::EditUnit0: clip.reader->ReadEditUnit(0, 0); break;
      case Op::EditUnit3: clip.reader->ReadEditUnit(3, 1); break;
      case Op::EditUnitSid5: clip.reader->ReadEditUnit(0, 5); break;
    }
  };
  // These cases only show that the read completes; the Tolerated tests look at what it delivers.
  if (!c.error) {
    EXPECT_NO_THROW(run());
    return;
  }
  try {
    run();
    FAIL() << "no error";
  } catch (const Error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(c.error), std::string::npos) << what;
    // rfind with position 0 matches only at the start of the text, so this is a test for the
    // prefix.
    EXPECT_EQ(what.rfind("MXF error at offset ", 0), 0u) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Malformed, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  // gtest accepts only letters, digits and underscores in these names, and they must be unique:
  // "header pack not at position 0 (strict)" becomes header_pack_not_at_position_0__strict_. Case
  // names that differ only in punctuation would collide.
  for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(Tolerated, UnknownSetsAreKeptAsPlainRoots) {
  ClipSpec s = DefaultClip();
  // Nothing refers to uid 50, yet it must not displace the preface as the root.
  s.sets.push_back(Set(0x7E, 50, {{0x7777, U32(5)}}));
  MemoryClip clip(Assemble(s));
  clip.reader->ReadHeaderMetadata(0);
  ASSERT_TRUE(std::dynamic_pointer_cast<Preface>(clip.rec.roots.at(0)));
}

TEST(Tolerated, WithoutPrefaceTheRootIsTheFirstUnreferencedSet) {
  ClipSpec s = DefaultClip();
  // With the preface turned into fill, nothing refers to the content storage, uid 2, any more. The
  // packages are still referenced by it, so it is the first set that can be the root.
  s.sets[kPrefaceSet] = Klv(kFill, Bytes(4, 0));
  MemoryClip clip(Assemble(s));
  clip.reader->ReadHeaderMetadata(0);
  auto root = clip.rec.roots.at(0);
  EXPECT_TRUE(std::dynamic_pointer_cast<ContentStorage>(root));
  EXPECT_EQ(root->GetInstanceUID(), Uid(2));
}

TEST(Tolerated, SequenceDurationsWrapInsteadOfOverflowing) {
  // A sequence without its own duration sums its components'.
  ClipSpec s = DefaultClip();
  // Component 13 lasts 3 frames and component 60, added below, the largest int64_t. The sum is
  // 0x8000000000000002, which is negative as int64_t, so the check compares unsigned values.
  s.sets[kSrcPicSequence] = Set(0x0F, 12, {{0x1001, Batch({Uid(13), Uid(60)})}});
  s.sets.push_back(Set(0x11, 60, {{0x0202, U64(0x7FFFFFFFFFFFFFFFull)}}));
  MemoryClip clip(Assemble(s));
  clip.reader->ReadHeaderMetadata(0);
  auto preface = std::dynamic_pointer_cast<Preface>(clip.rec.roots.at(0));
  ASSERT_TRUE(preface);
  std::shared_ptr<SourcePackage> source;
  for (const auto& p : preface->GetContentStorage()->GetPackages())
    if (!source) source = std::dynamic_pointer_cast<SourcePackage>(p);
  ASSERT_TRUE(source);
  const int64_t frames = DefaultClip().frames;
  EXPECT_EQ(uint64_t(source->GetTracks().at(0)->GetSegment()->GetDuration()),
            0x7FFFFFFFFFFFFFFFull + uint64_t(frames));
}

TEST(Tolerated, StrongReferencesNest64SetsDeep) {
  ClipSpec s = DefaultClip();
  // Preface, storage, package, track and sequence make five; 59 more sequences reach 64.
  s.sets[kSrcPicSequence] = Set(0x0F, 12, {{0x1001, Batch({Uid(100)})}});
  // Uids 100 to 157 are 58 sequences and uid 158 ends the chain as the 59th. One more would put
  // the path over the limit that the table above tests.
  for (uint8_t i = 100; i < 158; ++i) s.sets.push_back(Set(0x0F, i, {{0x1001, Batch({Uid(uint8_t(i + 1))})}}));
  s.sets.push_back(Set(0x0F, 158, {}));
  MemoryClip clip(Assemble(s));
  EXPECT_NO_THROW(clip.reader->ReadHeaderMetadata(0));
}

TEST(Tolerated, UnknownSetAsRootIsPlain) {
  ClipSpec s = DefaultClip();
  // Placed first because both this set and the content storage end up unreferenced, and file order
  // decides between them.
  s.sets.insert(s.sets.begin(), Set(0x7E, 50, {{0x1901, Batch({Uid(3)})}}));
  // The insertion above moved every set up by one, hence the + 1.
  s.sets[kPrefaceSet + 1] = Klv(kFill, Bytes(4, 0));
  MemoryClip clip(Assemble(s));
  clip.reader->ReadHeaderMetadata(0);
  auto root = clip.rec.roots.at(0);
  EXPECT_FALSE(std::dynamic_pointer_cast<Preface>(root));
  EXPECT_EQ(root->GetInstanceUID(), Uid(50));
}

}  // namespace
