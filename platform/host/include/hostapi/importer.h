// The host editor's importer interface: selector numbers, result codes, pixel formats,
// file types and the byte offsets of every record the module reads or writes.
#pragma once

#include <cstdint>

#include "hostapi/record.h"

namespace hostapi {

// Selectors of xImportEntry. Only the named numbers exist in the host's vocabulary;
// the module answers every number it does not handle with kUnhandled.
enum Selector : uint32_t {
    imInit = 0,
    imShutdown = 1,
    imImportImage = 5,
    imQuietFile = 8,
    imCloseFile = 9,
    imAnalysis = 12,
    imDataRateAnalysis = 13,
    imGetIndFormat = 14,
    imGetMetaData = 23,
    imSetMetaData = 24,
    imImportAudio7 = 25,
    imGetIndPixelFormat = 27,
    imGetSupports7 = 28,
    imResetSequentialAudio = 29,
    imGetSequentialAudio = 30,
    imGetRollCrawlInfo = 32,
    imRollCrawlRenderPage = 33,
    imGetSupports8 = 36,
    imGetInfo8 = 37,
    imGetPrefs8 = 38,
    imOpenFile8 = 39,
    imSaveFile8 = 40,
    imDeleteFile8 = 41,
    imCalcSize8 = 42,
    imCheckTrim8 = 43,
    imTrimFile8 = 44,
    imGetPreferredFrameSize = 45,
    imCreateAsyncImporter = 46,
    imGetSourceVideo = 47,
    imDeferredProcessing = 48,
    imGetPeakAudio = 49,
    imRetargetAccelerator = 50,
    imCopyFile = 51,
    imGetTimeInfo8 = 52,
    imSetTimeInfo8 = 53,
    imGetSubTypeNames = 54,
    imGetFileAttributes = 55,
    imQueryDestinationPath = 56,
    imQueryContentState = 57,
    imGetIndColorProfile = 58,
    imQueryInputFileList = 59,
    imQueryStreamLabel = 60,
    imPerformSourceSettingsCommand = 66,
};

struct SelectorInfo {
    uint32_t number;
    const char* name;
    bool handled;  // by this module
};

inline constexpr SelectorInfo kSelectors[] = {
    {imInit, "imInit", true},
    {imShutdown, "imShutdown", true},
    {imImportImage, "imImportImage", false},
    {imQuietFile, "imQuietFile", true},
    {imCloseFile, "imCloseFile", true},
    {imAnalysis, "imAnalysis", true},
    {imDataRateAnalysis, "imDataRateAnalysis", false},
    {imGetIndFormat, "imGetIndFormat", true},
    {imGetMetaData, "imGetMetaData", false},
    {imSetMetaData, "imSetMetaData", false},
    {imImportAudio7, "imImportAudio7", true},
    {imGetIndPixelFormat, "imGetIndPixelFormat", true},
    {imGetSupports7, "imGetSupports7", false},
    {imResetSequentialAudio, "imResetSequentialAudio", false},
    {imGetSequentialAudio, "imGetSequentialAudio", false},
    {imGetRollCrawlInfo, "imGetRollCrawlInfo", false},
    {imRollCrawlRenderPage, "imRollCrawlRenderPage", false},
    {imGetSupports8, "imGetSupports8", true},
    {imGetInfo8, "imGetInfo8", true},
    {imGetPrefs8, "imGetPrefs8", true},
    {imOpenFile8, "imOpenFile8", true},
    {imSaveFile8, "imSaveFile8", true},
    {imDeleteFile8, "imDeleteFile8", true},
    {imCalcSize8, "imCalcSize8", false},
    {imCheckTrim8, "imCheckTrim8", false},
    {imTrimFile8, "imTrimFile8", false},
    {imGetPreferredFrameSize, "imGetPreferredFrameSize", true},
    {imCreateAsyncImporter, "imCreateAsyncImporter", true},
    {imGetSourceVideo, "imGetSourceVideo", true},
    {imDeferredProcessing, "imDeferredProcessing", false},
    {imGetPeakAudio, "imGetPeakAudio", false},
    {imRetargetAccelerator, "imRetargetAccelerator", false},
    {imCopyFile, "imCopyFile", false},
    {imGetTimeInfo8, "imGetTimeInfo8", true},
    {imSetTimeInfo8, "imSetTimeInfo8", false},
    {imGetSubTypeNames, "imGetSubTypeNames", false},
    {imGetFileAttributes, "imGetFileAttributes", false},
    {imQueryDestinationPath, "imQueryDestinationPath", false},
    {imQueryContentState, "imQueryContentState", false},
    {imGetIndColorProfile, "imGetIndColorProfile", false},
    {imQueryInputFileList, "imQueryInputFileList", false},
    {imQueryStreamLabel, "imQueryStreamLabel", false},
    {imPerformSourceSettingsCommand, "imPerformSourceSettingsCommand", true},
};

// "unknown" for a number without a name.
constexpr const char* SelectorName(uint32_t selector) {
    for (const SelectorInfo& s : kSelectors)
        if (s.number == selector) return s.name;
    return "unknown";
}

constexpr bool IsHandledSelector(uint32_t selector) {
    for (const SelectorInfo& s : kSelectors)
        if (s.number == selector) return s.handled;
    return false;
}

// Selectors of xAsyncImportEntry.
enum AsyncSelector : uint32_t {
    kAsyncQueue = 0,     // record: AsyncRequest
    kAsyncCancel = 1,    // record: AsyncRequest
    kAsyncFlush = 2,     // argument: the importer itself
    kAsyncGetFrame = 3,  // record: AsyncGetFrame
    kAsyncClose = 4,     // argument: the importer itself
};

enum Result : int32_t {
    kOk = 0,
    kAsyncUnhandled = 1,   // xAsyncImportEntry: selector not handled
    kFailed = 2,
    kUnhandled = 3,        // xImportEntry: selector not handled
    kNotReady = 3,         // xAsyncImportEntry: request not accepted, frame not ready
    kAudioOutOfMemory = 4,
    kOutOfRange = 5,
    kCopyFailed = 14,
    kDeleteFailed = 15,
    kMoreStreams = 18,
    kNoMoreStreams = 19,
    kMoreSizes = 24,
    kSupports = 101,
    kNoMoreFormats = 301,
    kInitOk = 400,
};

// Pixel formats: first character in the lowest byte.
inline constexpr uint32_t kBgrx8 = FourCCLow("bgrx");    // 0x78726762, four 8-bit channels
inline constexpr uint32_t kBgrx16 = FourCCLow("Bgrx");   // 0x78726742, four 16-bit channels
inline constexpr uint32_t kBgrx32f = FourCCLow("BGrx");  // 0x78724742, four 32-bit floats
static_assert(kBgrx8 == 0x78726762 && kBgrx16 == 0x78726742 && kBgrx32f == 0x78724742);

// File types are plain numbers.
inline constexpr uint32_t kFileTypeSraw = FourCC("SRAW");  // 0x53524157
inline constexpr uint32_t kFileTypeSrm = FourCC("SRM_");   // 0x53524D5F, written by imOpenFile8
inline constexpr uint32_t kSubtypeRaw = FourCC("RAW ");    // 0x52415720
static_assert(kFileTypeSraw == 0x53524157 && kFileTypeSrm == 0x53524D5F && kSubtypeRaw == 0x52415720);

extern "C" {
using ImportEntryFn = int32_t (*)(uint32_t selector, void* stdParams, void* param1, void* param2);
using AsyncImportEntryFn = int32_t (*)(uint32_t selector, void* record);
}

// Record offsets. Each namespace: one Field per used position, kFields[] (for poison
// checks) and kMinSize, the smallest record the host may pass.
namespace rec {

namespace StdParams {
inline constexpr Field<int32_t> kInterfaceVersion{0};  // compared with 6
inline constexpr Field<const void*> kSuites{12};
inline constexpr FieldSpec kFields[] = {
    Spec("interfaceVersion", kInterfaceVersion, Dir::in),
    Spec("suites", kSuites, Dir::in),
};
inline constexpr uint32_t kMinSize = 20;
}  // namespace StdParams

// p1 of imInit. The host gives these positions their meaning; the module writes fixed values.
namespace ImporterInfo {
inline constexpr Field<uint32_t> kAt8{8};
inline constexpr Field<uint32_t> kAt24{24};
inline constexpr Field<uint32_t> kAt32{32};
inline constexpr Field<uint64_t> kAt36{36};
inline constexpr Field<uint32_t> kAt48{48};
inline constexpr Field<uint32_t> kAt52{52};
inline constexpr Bytes kAt60{60, 16};
inline constexpr Field<uint32_t> kAt84{84};
inline constexpr Field<uint32_t> kAt92{92};
inline constexpr FieldSpec kFields[] = {
    Spec("at8", kAt8, Dir::out),   Spec("at24", kAt24, Dir::out), Spec("at32", kAt32, Dir::out),
    Spec("at36", kAt36, Dir::out), Spec("at48", kAt48, Dir::out), Spec("at52", kAt52, Dir::out),
    Spec("at60", kAt60, Dir::out), Spec("at84", kAt84, Dir::out), Spec("at92", kAt92, Dir::out),
};
inline constexpr uint32_t kMinSize = 96;
}  // namespace ImporterInfo

// p2 of imGetIndPixelFormat.
namespace PixelFormat {
inline constexpr Field<uint32_t> kFormat{8};
inline constexpr FieldSpec kFields[] = {Spec("format", kFormat, Dir::out)};
inline constexpr uint32_t kMinSize = 12;
}  // namespace PixelFormat

// p2 of imGetIndFormat.
namespace FileType {
inline constexpr Field<uint32_t> kType{0};
inline constexpr Field<uint32_t> kFlags{4};
inline constexpr Field<uint32_t> kFlagsHigh{8};
inline constexpr Bytes kFormatName{12, 256};
inline constexpr Bytes kShortName{268, 32};
inline constexpr Bytes kExtensions{300, 256};
inline constexpr FieldSpec kFields[] = {
    Spec("type", kType, Dir::out),
    Spec("flags", kFlags, Dir::out),
    Spec("flagsHigh", kFlagsHigh, Dir::out),
    Spec("formatName", kFormatName, Dir::out),
    Spec("shortName", kShortName, Dir::out),
    Spec("extensions", kExtensions, Dir::out),
};
inline constexpr uint32_t kMinSize = 556;
}  // namespace FileType

// p2 of imOpenFile8; p1 is an 8-byte host file-handle slot, written 0.
namespace Open {
inline constexpr Field<uint32_t> kFileType{8};
inline constexpr Field<const char16_t*> kPath{12};
inline constexpr Field<uint64_t> kAt20{20};
inline constexpr Field<void*> kPrivate{36};
inline constexpr Field<uint32_t> kClipId{52};
inline constexpr Field<uint32_t> kStreamIndex{64};
inline constexpr FieldSpec kFields[] = {
    Spec("fileType", kFileType, Dir::out),   Spec("path", kPath, Dir::in),
    Spec("at20", kAt20, Dir::out),           Spec("private", kPrivate, Dir::inout),
    Spec("clipId", kClipId, Dir::in),        Spec("streamIndex", kStreamIndex, Dir::in),
};
inline constexpr uint32_t kMinSize = 68;
}  // namespace Open

// p2 of imGetInfo8.
namespace FileInfo {
inline constexpr Field<uint8_t> kHasVideo{0};
inline constexpr Field<uint8_t> kHasAudio{1};
inline constexpr Field<uint32_t> kWidth{2};
inline constexpr Field<uint32_t> kHeight{6};
inline constexpr Field<uint16_t> kDepth{12};
inline constexpr Field<uint32_t> kSubtype{14};
inline constexpr Field<uint8_t> kAt18{18};
inline constexpr Field<uint8_t> kAt22{22};
inline constexpr Field<uint32_t> kPixelAspectNum{34};
inline constexpr Field<uint32_t> kPixelAspectDen{38};
inline constexpr Field<uint32_t> kAt50{50};
inline constexpr Field<uint64_t> kAt54{54};
inline constexpr Field<uint32_t> kRateNum{162};
inline constexpr Field<uint32_t> kRateDen{166};
inline constexpr Field<uint32_t> kDuration{170};
inline constexpr Field<uint32_t> kChannels{174};
inline constexpr Field<float> kSampleRate{178};
inline constexpr Field<uint32_t> kSampleType{182};
inline constexpr Field<uint64_t> kSamples{186};
inline constexpr Field<uint32_t> kAt194{194};
inline constexpr Field<void*> kPrivate{198};
inline constexpr Field<void*> kSettings{206};
inline constexpr Field<uint8_t> kAt214{214};
inline constexpr Field<uint32_t> kStreamIndex{215};
inline constexpr Field<uint8_t> kAt219{219};
inline constexpr Bytes kMatchName{4837, 68};  // char16[34] at an odd offset: accessors only
inline constexpr FieldSpec kFields[] = {
    Spec("hasVideo", kHasVideo, Dir::out),
    Spec("hasAudio", kHasAudio, Dir::out),
    Spec("width", kWidth, Dir::out),
    Spec("height", kHeight, Dir::out),
    Spec("depth", kDepth, Dir::out),
    Spec("subtype", kSubtype, Dir::out),
    Spec("at18", kAt18, Dir::out),
    Spec("at22", kAt22, Dir::out),
    Spec("pixelAspectNum", kPixelAspectNum, Dir::out),
    Spec("pixelAspectDen", kPixelAspectDen, Dir::out),
    Spec("at50", kAt50, Dir::out),
    Spec("at54", kAt54, Dir::out),
    Spec("rateNum", kRateNum, Dir::out),
    Spec("rateDen", kRateDen, Dir::out),
    Spec("duration", kDuration, Dir::out),
    Spec("channels", kChannels, Dir::out),
    Spec("sampleRate", kSampleRate, Dir::out),
    Spec("sampleType", kSampleType, Dir::out),
    Spec("samples", kSamples, Dir::out),
    Spec("at194", kAt194, Dir::out),
    Spec("private", kPrivate, Dir::in),
    Spec("settings", kSettings, Dir::inout),
    Spec("at214", kAt214, Dir::out),
    Spec("streamIndex", kStreamIndex, Dir::in),
    Spec("at219", kAt219, Dir::out),
    Spec("matchName", kMatchName, Dir::out),
};
inline constexpr uint32_t kMinSize = 4905;
}  // namespace FileInfo

// p2 of imGetTimeInfo8. The host zeroes bytes 16..33 before the call.
namespace TimeInfo {
inline constexpr Field<void*> kPrivate{0};
inline constexpr Bytes kTimecode{16, 18};
inline constexpr Field<uint32_t> kRateNum{34};
inline constexpr Field<uint32_t> kRateDen{38};
inline constexpr FieldSpec kFields[] = {
    Spec("private", kPrivate, Dir::in),
    Spec("timecode", kTimecode, Dir::out),
    Spec("rateNum", kRateNum, Dir::out),
    Spec("rateDen", kRateDen, Dir::out),
};
inline constexpr uint32_t kMinSize = 42;
}  // namespace TimeInfo

// p1 of imGetPreferredFrameSize.
namespace FrameSize {
inline constexpr Field<int32_t> kIndex{20};
inline constexpr Field<uint32_t> kWidth{24};
inline constexpr Field<uint32_t> kHeight{28};
inline constexpr FieldSpec kFields[] = {
    Spec("index", kIndex, Dir::in),
    Spec("width", kWidth, Dir::out),
    Spec("height", kHeight, Dir::out),
};
inline constexpr uint32_t kMinSize = 32;
}  // namespace FrameSize

// p1 of imCreateAsyncImporter.
namespace CreateAsync {
inline constexpr Field<void*> kPrivate{0};
inline constexpr Field<AsyncImportEntryFn> kEntry{16};
inline constexpr Field<void*> kImporter{24};
inline constexpr FieldSpec kFields[] = {
    Spec("private", kPrivate, Dir::in),
    Spec("entry", kEntry, Dir::out),
    Spec("importer", kImporter, Dir::out),
};
inline constexpr uint32_t kMinSize = 32;
}  // namespace CreateAsync

// The requested frame format that source-video and asynchronous records point to.
namespace FrameFormat {
inline constexpr Field<uint32_t> kWidth{0};
inline constexpr Field<uint32_t> kHeight{4};
inline constexpr Field<uint32_t> kPixelFormat{8};
inline constexpr FieldSpec kFields[] = {
    Spec("width", kWidth, Dir::in),
    Spec("height", kHeight, Dir::in),
    Spec("pixelFormat", kPixelFormat, Dir::in),
};
inline constexpr uint32_t kMinSize = 12;
}  // namespace FrameFormat

// p2 of imGetSourceVideo.
namespace SourceVideo {
inline constexpr Field<void*> kPrivate{0};
inline constexpr Field<int64_t> kTime{12};
inline constexpr Field<const void*> kFormat{20};
inline constexpr Field<uint64_t*> kFrameSlot{36};
inline constexpr Field<const uint32_t*> kColourSpace{44};
inline constexpr FieldSpec kFields[] = {
    Spec("private", kPrivate, Dir::in),
    Spec("time", kTime, Dir::in),
    Spec("format", kFormat, Dir::in),
    Spec("frameSlot", kFrameSlot, Dir::in),
    Spec("colourSpace", kColourSpace, Dir::in),
};
inline constexpr uint32_t kMinSize = 52;
}  // namespace SourceVideo

// p2 of imAnalysis.
namespace Analysis {
inline constexpr Field<void*> kPrivate{0};
inline constexpr Field<uint32_t> kSize{16};
inline constexpr Field<char*> kBuffer{20};
inline constexpr FieldSpec kFields[] = {
    Spec("private", kPrivate, Dir::in),
    Spec("size", kSize, Dir::in),
    Spec("buffer", kBuffer, Dir::in),
};
inline constexpr uint32_t kMinSize = 28;
}  // namespace Analysis

// p2 of imImportAudio7.
namespace Audio {
inline constexpr Field<int64_t> kStart{0};  // negative: continue where the last call ended
inline constexpr Field<uint32_t> kCount{8};
inline constexpr Field<float**> kBuffers{12};  // entry 0's buffer is written
inline constexpr Field<void*> kPrivate{20};
inline constexpr FieldSpec kFields[] = {
    Spec("start", kStart, Dir::in),
    Spec("count", kCount, Dir::in),
    Spec("buffers", kBuffers, Dir::in),
    Spec("private", kPrivate, Dir::in),
};
inline constexpr uint32_t kMinSize = 28;
}  // namespace Audio

// p2 of imGetPrefs8.
namespace Settings {
inline constexpr Field<void*> kBuffer{0};  // 4-byte buffer (io) or null
inline constexpr Field<uint32_t> kSize{8};  // 4 written when the buffer is null
inline constexpr Field<uint8_t> kReturnAtOnce{12};
inline constexpr FieldSpec kFields[] = {
    Spec("buffer", kBuffer, Dir::in),
    Spec("size", kSize, Dir::inout),
    Spec("returnAtOnce", kReturnAtOnce, Dir::in),
};
inline constexpr uint32_t kMinSize = 16;
}  // namespace Settings

// p1 of imGetPrefs8.
namespace FileAccess {
inline constexpr Field<uint64_t> kFileValue{12};
inline constexpr FieldSpec kFields[] = {Spec("fileValue", kFileValue, Dir::in)};
inline constexpr uint32_t kMinSize = 20;
}  // namespace FileAccess

// p1 of imSaveFile8.
namespace Save {
inline constexpr Field<const char16_t*> kSource{16};
inline constexpr Field<const char16_t*> kDestination{24};
inline constexpr Field<uint8_t> kMove{32};
inline constexpr FieldSpec kFields[] = {
    Spec("source", kSource, Dir::in),
    Spec("destination", kDestination, Dir::in),
    Spec("move", kMove, Dir::in),
};
inline constexpr uint32_t kMinSize = 33;
}  // namespace Save

// p1 of imDeleteFile8.
namespace Delete {
inline constexpr Field<const char16_t*> kPath{4};
inline constexpr FieldSpec kFields[] = {Spec("path", kPath, Dir::in)};
inline constexpr uint32_t kMinSize = 12;
}  // namespace Delete

// Asynchronous selectors 0 (queue) and 1 (cancel). The request proper starts at kRequest.
namespace AsyncRequest {
inline constexpr Field<void*> kImporter{0};
inline constexpr uint32_t kRequest = 12;
inline constexpr uint32_t kRequestSize = 96;
inline constexpr Field<int64_t> kTime{kRequest + 12};
inline constexpr Field<const void*> kFormat{kRequest + 20};
inline constexpr Field<const uint32_t*> kColourSpace{kRequest + 44};
inline constexpr FieldSpec kFields[] = {
    Spec("importer", kImporter, Dir::in),
    Spec("time", kTime, Dir::in),
    Spec("format", kFormat, Dir::in),
    Spec("colourSpace", kColourSpace, Dir::in),
};
inline constexpr uint32_t kMinSize = 108;
}  // namespace AsyncRequest

// Asynchronous selector 3 (get frame).
namespace AsyncGetFrame {
inline constexpr Field<void*> kImporter{0};
inline constexpr Field<int64_t> kTime{12};
inline constexpr Field<const void*> kFormat{20};
inline constexpr Field<uint64_t*> kFrameSlot{36};
inline constexpr Field<const uint32_t*> kColourSpace{44};
inline constexpr FieldSpec kFields[] = {
    Spec("importer", kImporter, Dir::in),
    Spec("time", kTime, Dir::in),
    Spec("format", kFormat, Dir::in),
    Spec("frameSlot", kFrameSlot, Dir::in),
    Spec("colourSpace", kColourSpace, Dir::in),
};
inline constexpr uint32_t kMinSize = 52;
}  // namespace AsyncGetFrame

}  // namespace rec
}  // namespace hostapi
