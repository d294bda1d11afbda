/*
 * Builds the plain-text clip summary for the host in two stages. HandleAnalysis resolves the
 * clip's parser from the file record, borrows a decoder from the pool, configures it if it last
 * served another clip, and gathers everything into an AnalysisValues. WriteAnalysisText then
 * formats those values line by line through TextWriter, which tracks the write position and stops
 * at the first line that does not fit. The decoder must be configured before its settings and
 * parameters are read, and the metadata record must live until the text is written.
 */
#include "Analysis.h"

#include <cstring>

#include "DecoderPool.h"
#include "F65AcquisitionMetadata.h"
#include "F65Decoder.h"
#include "F65ImporterFileRecord.h"
#include "F65SMDKMetadataHandler.h"
#include "ReaderMemory.h"
#include "ReaderUtil.h"
#include "SMDKParser.h"
#include "SMDKParserRegistry.h"
#include "SelectorHandlers.h"
#include "hostapi/importer.h"
#include "zelcore/config.h"
#include "zelcore/utility.h"

using namespace hostapi;

namespace {

// Goes between a line's label and its value when the presence flag is clear; the value after it is
// still printed, for example "Exposure Index: Not found in file. Using: 800".
constexpr const char* kNotFound = "Not found in file. Using: ";

const char* ModelText(uint32_t model) {
    switch (model) {
        case 1: return "F65";
        case 2: return "F55";
        case 3: return "F5";
        case 4: return "FS700";
        default: return "";
    }
}

// The mode byte holds two fields: the high nibble picks the recording mode here and the low nibble
// the frame rate in FrameRateText. 0x12 gives 1 and 2, so the two together print "HQ HFR".
const char* RecordingModeText(uint8_t mode) {
    switch (mode >> 4) {
        case 1: return "HQ";
        case 2: return "SQ";
        case 3: return "Lite";
        case 4: return "NC";
        default: return "";
    }
}

// The space is part of the result because the caller's format joins this text directly to the
// mode; any low nibble but 2 adds nothing.
const char* FrameRateText(uint8_t mode) { return (mode & 0x0F) == 2 ? " HFR" : ""; }

const char* AutoWhiteBalanceText(uint8_t mode) {
    switch (mode) {
        case 0: return "Preset";
        case 1: return "Auto";
        case 2: return "Hold";
        case 3: return "One Push";
        default: return "Undefined";
    }
}

// The text so far and the room left after it. Each line is formatted at At() into Left()
// bytes and handed to Add; a line that does not fit ends the text, and no later line is
// attempted.
class TextWriter {
public:
    // A null buffer counts as zero room, so the terminator is written only where a byte exists.
    // Starting with an empty string means a caller that writes no line still leaves a valid text.
    TextWriter(char* buffer, uint32_t size) : at_(buffer), left_(buffer != nullptr ? size : 0) {
        if (left_ != 0) at_[0] = '\0';
    }

    bool Open() const { return !ended_; }
    char* At() const { return at_; }
    uint32_t Left() const { return left_; }

    // n: what FormatText answered. On -1 it left an empty string at the write position, so
    // the text ends with the last whole line.
    void Add(int n) {
        if (n < 0) {
            ended_ = true;
            return;
        }
        // n leaves out the terminator, so the next line starts on top of the old one and the text
        // stays one string. With 10 bytes left, a line of 6 leaves 4, the first of which holds the
        // current terminator.
        at_ += n;
        left_ -= uint32_t(n);
        length_ += uint32_t(n);
    }

    uint32_t Length() const { return length_; }

private:
    char* at_;
    uint32_t left_;
    uint32_t length_ = 0;
    bool ended_ = false;
};

// Copies four bytes and keeps the low 16 bits, so offset + 4 must lie inside the settings block.
// memcpy is used because the offset need not be aligned for a 32-bit read.
uint16_t SettingsU16(const uint8_t* settings, uint32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, settings + offset, sizeof value);
    return static_cast<uint16_t>(value);
}

}  // namespace

// v.metadata is dereferenced without a test, so it must be set. The numbers come from v, while md
// supplies the presence flags, the auto white balance mode and the camera attributes.
uint32_t WriteAnalysisText(char* buffer, uint32_t size, const AnalysisValues& v) {
    TextWriter text(buffer, size);
    const F65AcquisitionMetadata& md = *v.metadata;
    auto prefix = [&](uint32_t flag) { return md.Present(flag) != 0 ? "" : kNotFound; };

    // Sized for a four-digit year: "2024/01/02, 03:04:05" is 20 characters plus the terminator.
    // Any longer field makes FormatText fail, and the function returns with the buffer holding the
    // empty string from TextWriter's constructor.
    char date[21];
    const bool dateFits = FormatText(date, sizeof date, "%d/%02d/%02d, %02d:%02d:%02d", int(v.year), int(v.month),
                                     int(v.day), int(v.hour), int(v.minute), int(v.second)) >= 0;
    if (!dateFits) return 0;  // a year the date text cannot hold: no text at all
    text.Add(FormatText(text.At(), text.Left(), "Creation Date: %s UTC\n\nLarkspan plug-in version: %s\n", date,
                        v.clientVersion.c_str()));
    const char* device = v.deviceName.empty() ? "Internal SonyRaw device" : v.deviceName.c_str();
    // Each later line is guarded by Open(), because a shorter line could still fit after a longer
    // one had failed and would then appear out of sequence.
    if (text.Open())
        text.Add(FormatText(text.At(), text.Left(), "Decoder mode: %s (Using: %s)\n", v.cpuDecoding ? "CPU" : "GPU",
                            device));
    if (text.Open())
        text.Add(FormatText(text.At(), text.Left(), "\nSource Video Format: %s %s%s\n", ModelText(v.cameraModel),
                            RecordingModeText(v.recordingMode), FrameRateText(v.recordingMode)));
    if (text.Open())
        text.Add(FormatText(text.At(), text.Left(), "\nAcquisition Metadata:\nWhite Balance: %s%hu\n",
                            prefix(F65AcquisitionMetadata::kWhiteBalance), v.whiteBalance));
    if (text.Open())
        text.Add(FormatText(text.At(), text.Left(), "Auto White Balance Mode: %s%s\n",
                            prefix(F65AcquisitionMetadata::kAutoWhiteBalanceMode),
                            AutoWhiteBalanceText(md.GetAutoWhiteBalanceMode())));
    if (text.Open())
        text.Add(FormatText(text.At(), text.Left(), "Exposure Index: %s%hu\n",
                            prefix(F65AcquisitionMetadata::kExposureIndex), v.exposureIndex));
    if (text.Open())
        text.Add(FormatText(text.At(), text.Left(), "ISO Sensitivity: %s%hu\n",
                            prefix(F65AcquisitionMetadata::kIsoSensitivity), v.isoSensitivity));
    if (text.Open())
        text.Add(FormatText(text.At(), text.Left(), "Raw Black Code Value: %s%hu\n",
                            prefix(F65AcquisitionMetadata::kRawBlackCode), v.rawBlack));
    if (text.Open())
        text.Add(FormatText(text.At(), text.Left(), "Raw White Code Value: %s%hu\n",
                            prefix(F65AcquisitionMetadata::kRawWhiteCode), v.rawWhite));
    // Unlike the lines above, this one is left out when the clip has no attributes, since there is
    // no substitute value to show.
    if (text.Open() && md.HasCameraAttributes())
        text.Add(FormatText(text.At(), text.Left(), "Camera Attributes: \"%s\"\n", md.GetCameraAttributes().c_str()));
    return text.Length();
}

int32_t HandleAnalysis(void*, void*, void* param2) {
    namespace r = rec::Analysis;
    if (param2 == nullptr) return kFailed;
    const auto* record = static_cast<const F65ImporterFileRecord*>(Read(param2, r::kPrivate));
    if (record == nullptr) return kFailed;
    const boost::shared_ptr<SMDKParser> parser = SMDKParserRegistry::GetParser(record->clipId);
    if (!parser || !parser->GetMetadataHandler()) return kFailed;
    const F65SMDKMetadataHandler& header = *parser->GetMetadataHandler();

    // Holds the decoder until the function returns, on the failure paths too; the tests below must
    // not keep a pointer to it past that.
    BorrowedDecoder borrowed(TheDecoderPool());
    if (!borrowed) return kFailed;
    F65Decoder& decoder = *borrowed;

    // The defaults stand (every flag clear) unless the clip's record can be copied.
    F65AcquisitionMetadata* metadata = HostNew<F65AcquisitionMetadata>();
    if (metadata == nullptr) return kFailed;
    F65AcquisitionMetadata* copy = nullptr;
    if (parser->CopyAcquisitionMetadata(copy) && copy != nullptr) {
        HostDelete(metadata);
        metadata = copy;
    }
    // Declared after the swap above, so it owns whichever record was kept, the defaults or the
    // clip's copy, and frees it on every exit from here on, exceptions included.
    struct Releaser {
        F65AcquisitionMetadata* md;
        ~Releaser() { HostDelete(md); }
    } releaser{metadata};

    // Only the low byte is kept, as the two text lookups each read one nibble of it.
    const uint8_t recordingMode = static_cast<uint8_t>(header.GetRecordingMode() & 0xFF);
    // A pooled decoder may still carry another clip's setup. The owner id tells which clip it was
    // last configured for, so repeated requests for the same clip skip Configure.
    if (decoder.GetOwnerId() != record->clipId) {
        decoder.Configure(metadata, parser->GetCameraModel(), header.IsHighFrameRate(), header.IsRawHQ(),
                          parser->Is2048x1080());
        decoder.SetOwnerId(record->clipId);
    }

    AnalysisValues v;
    const smdk::Timestamp created = header.GetCreationTime();
    v.year = static_cast<int16_t>(created.year);
    v.month = created.month;
    v.day = created.day;
    v.hour = created.hour;
    v.minute = created.minute;
    v.second = created.second;
    // The text is built with narrow %s formats, so the UTF-16 version string has to become UTF-8
    // first.
    v.clientVersion = zelcore::utility::UTF16to8(zelcore::config::GetClientVersion());
    v.cpuDecoding = UseCPUDecoding();
    v.deviceName = decoder.GetDeviceName();
    v.cameraModel = parser->GetCameraModel();
    v.recordingMode = recordingMode;
    v.whiteBalance = SettingsU16(decoder.GetSettings(), SonyRawDevSettings::kWhiteBalance);
    F65DecodeParameters& parameters = decoder.GetParameters();
    v.exposureIndex = parameters.GetExposureIndex();
    v.isoSensitivity = parameters.GetISOSensitivity();
    v.rawBlack = static_cast<uint16_t>(parameters.GetRawBlackCode());
    v.rawWhite = static_cast<uint16_t>(parameters.GetRawWhiteCode());
    v.metadata = metadata;

    // The returned length is not used: a text cut short still answers kOk.
    WriteAnalysisText(Read(param2, r::kBuffer), Read(param2, r::kSize), v);
    return kOk;
}
