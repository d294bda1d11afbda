// libFuzzer target over the clip reader's own parsing (not the MXF library's): ANC
// elements and the reassembly of their acquisition-metadata payloads, the dark-property
// values, and the essence locator over crafted partitions and index segments.
//
// The first byte picks the part; the rest is its input. With MODULE_FUZZ_SEEDS=DIR and
// MODULE_FUZZ_CLIPS=a.mxf:b.mxf in the environment the program writes seeds taken from
// those clips into DIR and exits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <smdk/handlers.h>

#include "AncPackets.h"
#include "F65EssenceBuffer.h"
#include "F65EssenceLocator.h"
#include "F65MXFGCEssenceHandler.h"
#include "F65MXFIndexHandler.h"
#include "F65MXFStructureHandler.h"
#include "SMDKParser.h"

namespace {

enum Mode : uint8_t { kAnc = 0, kDark = 1, kLocator = 2, kModes = 3 };

// Reads little-endian fields off the input; past the end every field reads 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    template <class T>
    T Take() {
        T v{};
        const size_t k = std::min(sizeof v, n_ - at_);
        std::memcpy(&v, p_ + at_, k);
        at_ += k;
        return v;
    }
    size_t Left() const { return n_ - at_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};

template <class T>
void Put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void FuzzAnc(const uint8_t* data, size_t size) {
    try {
        std::vector<AncPacket> packets;
        ParseAncElement(std::vector<uint8_t>(data, data + size), packets);
        JoinAcquisitionPayloads(packets);
    } catch (const std::exception&) {
    }
    // The whole element path as the reader runs it on edit unit 0.
    F65MXFGCEssenceHandler handler;
    handler.SetAcceptElements(1);
    try {
        if (handler.AcceptElement(kAcquisitionMetadataElementKey))
            handler.OnElement(kAcquisitionMetadataElementKey, data, size);
    } catch (const std::exception&) {
    }
}

void FuzzDark(const uint8_t* data, size_t size) {
    // Three values from three slices of the input.
    Input in(data, size);
    const uint8_t a = in.Take<uint8_t>() % 16, b = in.Take<uint8_t>() % 16;
    const uint8_t* rest = data + std::min<size_t>(size, 2);
    const size_t left = in.Left();
    const size_t la = std::min<size_t>(a, left), lb = std::min<size_t>(b, left - la);
    const std::vector<uint8_t> first(rest, rest + la), second(rest + la, rest + la + lb),
        third(rest + la + lb, rest + left);
    try {
        uint8_t v8 = 0;
        ParseU8Property(first, v8);
    } catch (const std::exception&) {
    }
    try {
        uint16_t v16 = 0;
        ParseU16Property(second, v16);
    } catch (const std::exception&) {
    }
    try {
        uint32_t x = 0, y = 0;
        ParseU32PairProperty(third, x, y);
    } catch (const std::exception&) {
    }
}

void FuzzLocator(const uint8_t* data, size_t size) {
    Input in(data, size);
    auto structure = std::make_shared<F65MXFStructureHandler>();
    auto index = std::make_shared<F65MXFIndexHandler>();
    const uint8_t partitions = in.Take<uint8_t>() % 9, segments = in.Take<uint8_t>() % 4;
    for (uint8_t i = 0; i < partitions; ++i) {
        smdk::PartitionPack pack;
        smdk::UL key{};
        key[13] = in.Take<uint8_t>();
        pack.ThisPartition = in.Take<uint64_t>();
        pack.BodyOffset = in.Take<uint64_t>();
        pack.BodySID = in.Take<uint32_t>();
        pack.HeaderByteCount = in.Take<uint64_t>();
        pack.IndexByteCount = in.Take<uint64_t>();
        structure->OnPartitionPack(key, pack, in.Take<uint64_t>());
    }
    for (uint8_t i = 0; i < segments; ++i) {
        smdk::IndexTableSegment s;
        s.IndexStartPosition = in.Take<int64_t>();
        s.IndexDuration = in.Take<int64_t>();
        s.EditUnitByteCount = in.Take<uint32_t>();
        s.IndexSID = in.Take<uint32_t>();
        s.BodySID = in.Take<uint32_t>();
        const uint8_t deltas = in.Take<uint8_t>() % 10;
        for (uint8_t d = 0; d < deltas; ++d) {
            smdk::DeltaEntry e;
            e.PosTableIndex = in.Take<int8_t>();
            e.Slice = in.Take<uint8_t>();
            e.ElementDelta = in.Take<uint32_t>();
            s.DeltaEntries.push_back(e);
        }
        const uint8_t entries = in.Take<uint8_t>() % 17;
        for (uint8_t k = 0; k < entries; ++k) {
            smdk::IndexEntry e;
            e.Flags = in.Take<uint8_t>();
            e.StreamOffset = in.Take<uint64_t>();
            s.IndexEntries.push_back(e);
        }
        index->OnIndexTableSegment(s);
    }
    F65EssenceLocator locator;
    locator.SetIndexHandler(index);
    locator.SetStructureHandler(structure);
    for (int q = 0; q < 16 && in.Left() > 0; ++q) {
        const uint64_t frame = in.Take<uint64_t>();
        const int32_t element = in.Take<int32_t>();
        uint64_t offset = 0, partition = 0;
        uint32_t bytes = 0;
        locator.GetElementOffset(frame, element, offset);
        locator.GetElementSize(frame, element, bytes);
        locator.FindPartition(frame, partition);
    }
}

// ---- seeds from clips ------------------------------------------------------------------

std::vector<uint8_t> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteSeed(const std::string& dir, const std::string& name, uint8_t part, const std::string& body) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.put(char(part));
    out << body;
}

// The value of every acquisition-metadata element of the file.
std::vector<std::string> AncElements(const std::vector<uint8_t>& file) {
    std::vector<std::string> values;
    for (size_t at = 0; at + 17 <= file.size(); ++at) {
        smdk::UL key;
        std::memcpy(key.data(), file.data() + at, 16);
        if (!KeysEqualIgnoringVersion(key, kAcquisitionMetadataElementKey)) continue;
        const uint8_t first = file[at + 16];
        const size_t field = first < 0x80 ? 1 : (first & 0x0F) + 1u;
        if (field > 9 || at + 16 + field > file.size()) continue;
        uint16_t consumed = 0;
        const uint64_t length = DecodeBerLength(file.data() + at + 16, consumed);
        const size_t begin = at + 16 + consumed;
        if (length > file.size() - begin) continue;
        values.emplace_back(reinterpret_cast<const char*>(file.data() + begin), size_t(length));
        at = begin + length - 1;
    }
    return values;
}

std::string LocatorSeed(const SMDKParser& parser) {
    std::string s;
    const auto& partitions = parser.GetStructureHandler()->Partitions();
    const auto& segments = parser.GetIndexHandler()->Segments();
    Put<uint8_t>(s, uint8_t(std::min<size_t>(partitions.size(), 8)));
    Put<uint8_t>(s, uint8_t(std::min<size_t>(segments.size(), 3)));
    for (size_t i = 0; i < partitions.size() && i < 8; ++i) {
        const F65PartitionRecord& p = partitions[i];
        Put<uint8_t>(s, p.partitionKey[13]);
        Put(s, p.thisPartition);
        Put(s, p.bodyOffset);
        Put(s, p.bodySID);
        Put(s, p.headerByteCount);
        Put(s, p.indexByteCount);
        Put(s, p.packLength);
    }
    for (size_t i = 0; i < segments.size() && i < 3; ++i) {
        const smdk::IndexTableSegment& g = segments[i];
        Put(s, g.IndexStartPosition);
        Put(s, g.IndexDuration);
        Put(s, g.EditUnitByteCount);
        Put(s, g.IndexSID);
        Put(s, g.BodySID);
        Put<uint8_t>(s, uint8_t(std::min<size_t>(g.DeltaEntries.size(), 9)));
        for (size_t d = 0; d < g.DeltaEntries.size() && d < 9; ++d) {
            Put(s, g.DeltaEntries[d].PosTableIndex);
            Put(s, g.DeltaEntries[d].Slice);
            Put(s, g.DeltaEntries[d].ElementDelta);
        }
        Put<uint8_t>(s, uint8_t(std::min<size_t>(g.IndexEntries.size(), 16)));
        for (size_t k = 0; k < g.IndexEntries.size() && k < 16; ++k) {
            Put(s, g.IndexEntries[k].Flags);
            Put(s, g.IndexEntries[k].StreamOffset);
        }
    }
    for (uint64_t frame : {0u, 1u, 2u})
        for (int32_t element : {1, 2, 3}) {
            Put(s, frame);
            Put(s, element);
        }
    return s;
}

void WriteSeeds(const std::string& dir, const std::string& clips) {
    int n = 0;
    for (size_t at = 0; at <= clips.size();) {
        const size_t end = std::min(clips.find(':', at), clips.size());
        const std::string path = clips.substr(at, end - at);
        at = end + 1;
        if (path.empty()) continue;
        int k = 0;
        for (const std::string& value : AncElements(Slurp(path)))
            if (k++ < 2) WriteSeed(dir, "anc-" + std::to_string(n) + "-" + std::to_string(k), kAnc, value);
        const boost::shared_ptr<SMDKParser> parser = SMDKParser::Create(path.c_str());
        if (parser && OpenClipReader(*parser, path.c_str(), 0)) WriteSeed(dir, "locator-" + std::to_string(n), kLocator,
                                                                         LocatorSeed(*parser));
        ++n;
    }
    WriteSeed(dir, "dark-u8", kDark, std::string("\x01\x02\x07\x01\x02\x00\x00\x00\x01\x00\x00\x00\x02", 13));
    WriteSeed(dir, "dark-short", kDark, std::string("\x00\x01\x05", 3));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* seeds = std::getenv("MODULE_FUZZ_SEEDS");
    const char* clips = std::getenv("MODULE_FUZZ_CLIPS");
    if (seeds != nullptr && clips != nullptr) {
        WriteSeeds(seeds, clips);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    switch (data[0] % kModes) {
        case kAnc: FuzzAnc(data + 1, size - 1); break;
        case kDark: FuzzDark(data + 1, size - 1); break;
        case kLocator: FuzzLocator(data + 1, size - 1); break;
    }
    return 0;
}
