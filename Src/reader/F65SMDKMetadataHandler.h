// What the module keeps of a clip's header metadata.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <smdk/handlers.h>
#include <smdk/master.h>
#include <smdk/metadata.h>
#include <smdk/timecode.h>

// Holds values copied out of the header metadata, so the getters are plain reads that call nothing
// in the library. Before OnHeaderMetadata has run they give the defaults: zeros, rates of 0/0 and,
// as creation time, the moment of construction. Sound descriptors are the exception, being shared
// with the library's objects and not copied.
class F65SMDKMetadataHandler : public smdk::SMDKMetadataHandler {
public:
    F65SMDKMetadataHandler();
    ~F65SMDKMetadataHandler() override;

    void OnHeaderMetadata(std::shared_ptr<smdk::MetadataRoot> root) override;

    bool GetSoundDescriptor(uint32_t index, std::shared_ptr<smdk::SoundDescriptor>& descriptor) const;
    uint32_t GetSoundDescriptorCount() const { return static_cast<uint32_t>(soundDescriptors_.size()); }
    // Tests the low four bits of the mode, independently of the bits IsRawHQ looks at: 0x12
    // satisfies both.
    bool IsHighFrameRate() const { return ((recordingMode_ & 0xFF) & 0x0F) == 2; }
    // Tests bits 4 to 7, so 0x10 to 0x1F pass whatever the low four bits are.
    bool IsRawHQ() const { return ((recordingMode_ & 0xFF) & 0xF0) == 0x10; }

    uint8_t GetRawCodingF65() const { return rawCodingF65_; }
    uint8_t GetRawCodingF55() const { return rawCodingF55_; }
    int64_t GetDuration() const { return duration_; }
    uint64_t GetStartTimecode() const { return startTimecode_; }
    uint8_t GetDropFrame() const { return dropFrame_; }
    uint16_t GetRecordingMode() const { return recordingMode_; }
    smdk::Rational GetEditRate() const { return editRate_; }
    smdk::Rational GetAspectRatio() const { return aspectRatio_; }
    uint32_t GetDisplayWidth() const { return displayWidth_; }
    uint32_t GetDisplayHeight() const { return displayHeight_; }
    // Height comes before width. Both are references of the same type, so swapped arguments
    // compile without a warning.
    void GetDisplaySize(uint32_t& height, uint32_t& width) const {
        height = displayHeight_;
        width = displayWidth_;
    }
    smdk::Timestamp GetCreationTime() const { return creationTime_; }

private:
    std::vector<std::shared_ptr<smdk::SoundDescriptor>> soundDescriptors_;
    uint64_t startTimecode_ = 0;
    uint8_t dropFrame_ = 0;
    // Taken from the picture's track, or from the package's first track when there are sound
    // descriptors.
    int64_t duration_ = 0;
    uint16_t recordingMode_ = 0;
    // The denominator of 0 marks a rate not yet read, and FormatStartTimecode returns empty text
    // for it.
    smdk::Rational editRate_{0, 0};
    smdk::Rational aspectRatio_{0, 0};
    // One header sets at most one of these two flags; both stay 0 for another coding or without a
    // picture descriptor.
    uint8_t rawCodingF65_ = 0;
    uint8_t rawCodingF55_ = 0;
    uint32_t displayHeight_ = 0;
    uint32_t displayWidth_ = 0;
    smdk::Timestamp creationTime_{};
};

// hours:minutes:seconds, a separator (":" "." ";" ","), frames; two digits at least.
void FormatTimecodeText(std::string& text, uint32_t hours, uint32_t minutes, uint32_t seconds,
                        uint32_t frames, uint8_t fieldMark, bool drop, bool fieldOption);
// The calculator stays the caller's: it is used here but not released.
void FormatTimecodeFromCalculator(std::string& text, smdk::TimecodeCalculator& calculator,
                                  uint32_t frameCount, bool drop, bool fieldOption);
// The start timecode text for an edit rate, drop-frame flag and frame count.
std::string FormatStartTimecode(smdk::Rational editRate, uint8_t dropFrame, uint64_t startTimecode);
