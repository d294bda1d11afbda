// imOpenFile8, imGetIndFormat, imGetInfo8 and imGetTimeInfo8: opening a clip and
// describing it to the host.

#include "ClipSelectors.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <string>

#include "ColorSpacePreference.h"
#include "F65ImporterFileRecord.h"
#include "F65SMDKMetadataHandler.h"
#include "HostSuites.h"
#include "ReaderMemory.h"
#include "SMDKParser.h"
#include "SMDKParserRegistry.h"
#include "SelectorHandlers.h"
#include "TBX/PathUtils.h"
#include "hostapi/importer.h"

using namespace hostapi;

namespace {

constexpr char kMatchName[] = "Jq.QRVL SonyRawF65.SourceSettings";

// A clip's first open creates and validates its parser. Two first opens of one clip must
// not both see an empty slot, nor may the second use a parser the first is still
// validating, so first opens run one at a time.
std::mutex gFirstOpenMutex;

// Stays 0xFFFFFFFF until imGetInfo8 describes a video stream. Atomic, so a selector on another
// thread reads a whole id without taking a lock.
std::atomic<uint32_t> gDescribedClip{0xFFFFFFFFu};

// Owns the narrow path that the host's conversion hands out, so every early return of
// HandleOpenFile8 gives it back.
struct NarrowPath {
    char* text = nullptr;
    ~NarrowPath() { HostSuites::Free(text); }
};

// The record holds only a clip id, so the parser is looked up on each call. The shared pointer
// returned keeps the parser alive until the caller is done, even if the registry drops its own
// reference meanwhile.
boost::shared_ptr<SMDKParser> ParserOf(const F65ImporterFileRecord* record) {
    if (record == nullptr) return {};
    return SMDKParserRegistry::GetParser(record->clipId);
}

// Opens a new private record for the clip; 0 with the record, or 2 with nothing left behind.
int32_t OpenNewRecord(const char* path, uint32_t clipId, uint32_t streamIndex, F65ImporterFileRecord*& out) {
    // Nothing is visible to the caller until the last step: each failure below deletes the record
    // and, once Acquire has been called, also releases the clip, so acquires and releases stay
    // balanced.
    F65ImporterFileRecord* record = HostNew<F65ImporterFileRecord>();
    if (record == nullptr) return kFailed;
    record->streamIndex = streamIndex;
    record->clipId = clipId;

    // Held from the registry lookup until the parser is validated or withdrawn, so a second open
    // of the clip finds either no parser or a validated one.
    std::unique_lock<std::mutex> firstOpen(gFirstOpenMutex);
    SMDKParserRegistry::Slot* slot = nullptr;
    if (!SMDKParserRegistry::Acquire(clipId, slot) || slot == nullptr) {
        // A failed entry creation leaves an empty entry behind; releasing removes it.
        SMDKParserRegistry::Release(clipId);
        HostDelete(record);
        return kFailed;
    }
    // An empty slot means this is the clip's first open. Later opens find the parser there and
    // skip both creation and validation.
    if (!*slot) {
        boost::shared_ptr<SMDKParser> parser = SMDKParser::Create(path);
        if (!parser) {
            SMDKParserRegistry::Release(clipId);
            HostDelete(record);
            return kFailed;
        }
        *slot = parser;
        if (!OpenClipReader(*parser, path, clipId)) {
            // Nobody may pick up a parser that failed validation.
            slot->reset();
            // The local reference goes too, before the release, so this function does not keep the
            // rejected parser alive beyond its registry entry.
            parser.reset();
            SMDKParserRegistry::Release(clipId);
            HostDelete(record);
            return kFailed;
        }
    }
    // The rest touches only the new record's own reader, so other clips' first opens need not wait
    // for it.
    firstOpen.unlock();

    // On failure here the slot keeps its parser, which has passed validation and may be serving
    // other records; only this record's hold on the clip is released.
    if (!record->reader.Open(path, 0)) {
        record->reader.Close();
        SMDKParserRegistry::Release(clipId);
        HostDelete(record);
        return kFailed;
    }
    out = record;
    return kOk;
}

}  // namespace

void NoteDescribedClip(uint32_t clipId) { gDescribedClip.store(clipId); }
uint32_t LastDescribedClip() { return gDescribedClip.load(); }

// Both divisions round down, so every time within a frame gives that frame. With 254016000000
// ticks per second and a rate of 24000/1001, a frame lasts 1001 x 254016000000 / 24000 =
// 10594584000 ticks: time 10594583999 is frame 0 and 10594584000 is frame 1.
uint32_t FrameAtTime(int64_t time, smdk::Rational editRate) {
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    int64_t ticksPerSecond = 0;
    if (HostSuites::GetTicksPerSecond(&ticksPerSecond) != 0) return kNone;
    if (editRate.numerator == 0 || ticksPerSecond <= 0 || time < 0) return kNone;
    // The product needs more than 64 bits for a crafted denominator.
    const __int128 ticksPerFrame = __int128(editRate.denominator) * ticksPerSecond / editRate.numerator;
    // The quotient is 0 when the rate has more frames per second than there are ticks; it is the
    // divisor of the next step.
    if (ticksPerFrame <= 0) return kNone;
    const __int128 frame = __int128(time) / ticksPerFrame;
    // The comparison includes 0xFFFFFFFF itself, so that value cannot be mistaken for a real frame
    // number.
    if (frame >= kNone) return kNone;
    return static_cast<uint32_t>(frame);
}

uint32_t TimeToFrame(const F65ImporterFileRecord* record, int64_t time) {
    const boost::shared_ptr<SMDKParser> parser = ParserOf(record);
    if (!parser || !parser->GetMetadataHandler()) return 0xFFFFFFFFu;
    return FrameAtTime(time, parser->GetMetadataHandler()->GetEditRate());
}

// Example: 2048 x 1080 shown at 17 / 9 gives p = 9 x 2048 = 18432 and q = 17 x 1080 = 18360. Their
// greatest common divisor is 72, so the result is 256 : 255.
void ComputePixelAspect(uint32_t width, uint32_t height, smdk::Rational aspect, uint32_t& first,
                        uint32_t& second) {
    uint64_t p = uint64_t(aspect.denominator) * width;
    uint64_t q = uint64_t(aspect.numerator) * height;
    if (p == 0 || q == 0) {
        first = second = 1;
        return;
    }
    const uint64_t g = std::gcd(p, q);
    p /= g;
    q /= g;
    // Runs after the reduction, so precision is lost only when the reduced terms still do not fit.
    // Halving both terms together keeps their ratio apart from the bits shifted out.
    while (p > std::numeric_limits<uint32_t>::max() || q > std::numeric_limits<uint32_t>::max()) {
        p >>= 1;
        q >>= 1;
    }
    // The halving can shift the smaller term down to 0. For p = 2^33 and q = 1, two halvings leave
    // 2^31 and 0, and q is raised to 1 so that neither term of the ratio is 0.
    first = p == 0 ? 1 : uint32_t(p);
    second = q == 0 ? 1 : uint32_t(q);
}

int32_t FillVideoInfo(const F65ImporterFileRecord* record, void* info) {
    namespace r = rec::FileInfo;
    const boost::shared_ptr<SMDKParser> parser = ParserOf(record);
    if (!parser || !parser->GetMetadataHandler()) return kFailed;
    const F65SMDKMetadataHandler& md = *parser->GetMetadataHandler();
    Write(info, r::kHasVideo, 1);
    Write(info, r::kSubtype, kSubtypeRaw);
    Write(info, r::kWidth, md.GetDisplayWidth());
    Write(info, r::kHeight, md.GetDisplayHeight());
    Write(info, r::kDepth, 32);
    Write(info, r::kAt18, 0);
    Write(info, r::kAt22, 7);
    uint32_t first = 1, second = 1;
    ComputePixelAspect(md.GetDisplayWidth(), md.GetDisplayHeight(), md.GetAspectRatio(), first, second);
    Write(info, r::kPixelAspectNum, first);
    Write(info, r::kPixelAspectDen, second);
    const smdk::Rational rate = md.GetEditRate();
    Write(info, r::kRateNum, rate.numerator);
    Write(info, r::kRateDen, rate.denominator);
    // The duration counts units of 1 / numerator second, so each frame adds one denominator: 100
    // frames at 24000/1001 are written as 100100.
    const __int128 duration = __int128(parser->GetDuration()) * rate.denominator;
    // The result must fit a signed 32-bit value. With a denominator of 1001 that allows 2145338
    // frames. The fields above are already written when this fails, so callers must go by the
    // return code.
    if (duration < 0 || duration > 0x7FFFFFFF) return kFailed;
    Write(info, r::kDuration, uint32_t(duration));
    return kOk;
}

// The index counts sound descriptors from 0, without the video stream; HandleGetInfo8 subtracts 1
// from the host's stream index before calling.
int32_t FillAudioInfo(const F65ImporterFileRecord* record, void* info, uint32_t descriptorIndex) {
    namespace r = rec::FileInfo;
    const boost::shared_ptr<SMDKParser> parser = ParserOf(record);
    if (!parser || !parser->GetMetadataHandler()) return kFailed;
    const F65SMDKMetadataHandler& md = *parser->GetMetadataHandler();
    if (descriptorIndex >= md.GetSoundDescriptorCount()) return kNoMoreStreams;
    Write(info, r::kHasAudio, 1);
    Write(info, r::kAt219, 0);
    // Every audio stream describes itself with the clip's first sound descriptor.
    std::shared_ptr<smdk::SoundDescriptor> sound;
    if (!md.GetSoundDescriptor(0, sound) || !sound) return kFailed;
    Write(info, r::kChannels, sound->GetChannelCount());
    const smdk::Rational rate = sound->GetAudioSamplingRate();
    // Tested as the signed value that the next line divides by.
    if (int32_t(rate.denominator) == 0) return kFailed;
    Write(info, r::kSampleRate, float(int32_t(rate.numerator)) / float(int32_t(rate.denominator)));
    // Only 16-bit and 24-bit sound has a sample type here; any other depth fails the stream.
    switch (sound->GetQuantizationBits()) {
        case 16: Write(info, r::kSampleType, 8u); break;
        case 24: Write(info, r::kSampleType, 9u); break;
        default: return kFailed;
    }
    // A negative count is written as 0, as the unsigned conversion would turn it into a huge
    // length.
    const int64_t samples = parser->GetAudioSampleCount();
    Write(info, r::kSamples, uint64_t(samples < 0 ? 0 : samples));
    return kOk;
}

int32_t HandleOpenFile8(void*, void* param1, void* param2) {
    namespace r = rec::Open;
    const char16_t* wide = Read(param2, r::kPath);
    if (wide == nullptr) return kFailed;
    const zelcore::UTF16String stripped = TBX::PathUtils::Win::StripUNC(std::u16string_view(wide));
    NarrowPath path;
    const uint32_t code = HostSuites::ConvertPathToNarrow(stripped.c_str(), &path.text);
    // The conversion's own error code goes to the host unchanged.
    if (code != 0) return int32_t(code);
    if (path.text == nullptr) return kFailed;

    auto* existing = static_cast<F65ImporterFileRecord*>(Read(param2, r::kPrivate));
    // A record that is already there keeps its clip id and its hold on the parser, so only its
    // reader is opened again. Going through OpenNewRecord would acquire the clip a second time for
    // the same record.
    if (existing != nullptr) return existing->reader.Open(path.text, 0) ? kOk : kFailed;

    F65ImporterFileRecord* record = nullptr;
    const int32_t result = OpenNewRecord(path.text, Read(param2, r::kClipId), Read(param2, r::kStreamIndex), record);
    if (result != kOk) return result;
    // The host gets the record only after every step has succeeded, so a failed open leaves no
    // pointer to a deleted record.
    Write(param2, r::kPrivate, record);
    if (param1 != nullptr) Write(param1, Field<uint64_t>{0}, 0);
    Write(param2, r::kAt20, 0);
    Write(param2, r::kFileType, kFileTypeSrm);
    return kOk;
}

int32_t HandleGetIndFormat(void*, void* param1, void* param2) {
    namespace r = rec::FileType;
    // param1 carries the format index itself in the pointer's value and must not be dereferenced.
    // Index 0 is the single format; any other index ends the enumeration.
    if (reinterpret_cast<intptr_t>(param1) != 0) return kNoMoreFormats;
    Write(param2, r::kType, kFileTypeSraw);
    Write(param2, r::kFlags, 0xC008u);
    Write(param2, r::kFlagsHigh, 0u);
    // Copies at most width - 1 characters into a zeroed buffer and writes the whole field, so the
    // text ends in a NUL and no old bytes remain behind it. The field must not be wider than the
    // 256-byte buffer.
    auto writeText = [&](hostapi::Bytes field, const char* text) {
        char bytes[256] = {};
        std::strncpy(bytes, text, field.width - 1);
        WriteBytes(param2, field.offset, bytes, field.width);
    };
    writeText(r::kFormatName, "SonyRAW Format");
    writeText(r::kShortName, "SonyRAW File");
    writeText(r::kExtensions, "mxf");
    return kOk;
}

// Stream 0 is the video and streams 1 to n are the sound descriptors. With two descriptors,
// indices 0 and 1 return kMoreStreams and index 2 returns kNoMoreStreams with its fields filled
// in; index 3 returns the same code without any stream description.
int32_t HandleGetInfo8(void* stdParams, void*, void* param2) {
    namespace r = rec::FileInfo;
    const auto* record = static_cast<const F65ImporterFileRecord*>(Read(param2, r::kPrivate));
    if (record == nullptr) return kFailed;

    const zelcore::UTF16String match = TBX::MakeString(kMatchName);
    WriteBytes(param2, r::kMatchName.offset, match.c_str(), (match.size() + 1) * sizeof(char16_t));

    const boost::shared_ptr<SMDKParser> parser = ParserOf(record);
    if (!parser || !parser->GetMetadataHandler()) return kFailed;
    const uint32_t streams = parser->GetMetadataHandler()->GetSoundDescriptorCount();
    const uint32_t index = Read(param2, r::kStreamIndex);

    if (index == 0) {
        Write(param2, r::kAt50, 1u);
        Write(param2, r::kAt54, uint64_t(1));
        Write(param2, r::kAt194, Read(stdParams, rec::StdParams::kInterfaceVersion) >= 6 ? 4u : 0u);
        Write(param2, r::kAt214, 1);
        const int32_t result = FillVideoInfo(record, param2);
        // The clip is noted and the settings are prepared even if the description failed, as the
        // result is tested only afterwards.
        NoteDescribedClip(record->clipId);
        // A settings block the host already passes in is left alone, so a stored colour space is
        // not replaced by the preference. If the allocation fails, the field stays null and the
        // call still succeeds.
        if (Read(param2, r::kSettings) == nullptr) {
            void* settings = HostSuites::HostAllocate(4);
            if (settings != nullptr) {
                std::memcpy(settings, &ColorSpacePreference, 4);
                Write(param2, r::kSettings, settings);
            }
        }
        if (result != kOk) return result;
        return streams > 0 ? kMoreStreams : kNoMoreStreams;
    }

    // The index is at least 1 here, so the unsigned subtraction cannot wrap.
    const uint32_t descriptor = index - 1;
    if (descriptor >= streams) return kNoMoreStreams;
    const int32_t result = FillAudioInfo(record, param2, descriptor);
    if (result != kOk) return result;
    return index == streams ? kNoMoreStreams : kMoreStreams;
}

int32_t HandleGetTimeInfo8(void*, void*, void* param2) {
    namespace r = rec::TimeInfo;
    const auto* record = static_cast<const F65ImporterFileRecord*>(Read(param2, r::kPrivate));
    const boost::shared_ptr<SMDKParser> parser = ParserOf(record);
    if (!parser || !parser->GetMetadataHandler()) return kFailed;
    const std::string text = parser->GetStartTimecodeText();
    // The field is cleared first, so the test below reads this text's bytes only.
    uint8_t field[r::kTimecode.width] = {};
    std::memcpy(field, text.c_str(), std::min<size_t>(text.size() + 1, sizeof field));
    WriteBytes(param2, r::kTimecode.offset, field, sizeof field);
    // For a field of N bytes, a text of N - 1 characters still ends in a NUL; one of N or more
    // fills the last byte and is refused. The cut text is in the record by then, but the rate is
    // not.
    if (field[sizeof field - 1] != 0) return kOutOfRange;
    const smdk::Rational rate = parser->GetMetadataHandler()->GetEditRate();
    Write(param2, r::kRateNum, rate.numerator);
    Write(param2, r::kRateDen, rate.denominator);
    return kOk;
}
