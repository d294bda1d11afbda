/*
 * Takes the values the module needs out of a clip's header metadata and formats timecodes as text.
 * OnHeaderMetadata walks from the preface through the content storage to the first source package,
 * then reads its picture and sound descriptors and derives the duration from its tracks. A missing
 * storage or package ends the walk with the fields unchanged, while a root that is not a preface
 * throws. The timecode functions stand apart from the class: FormatStartTimecode creates a
 * calculator, which splits the frame count for FormatTimecodeText.
 */
#include "F65SMDKMetadataHandler.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace {

const smdk::UL kRawCodingF65 = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x06,
                                0x0E, 0x06, 0x04, 0x01, 0x02, 0x03, 0x02, 0x01};
// Differs from the label above in byte 13 alone, which is the last byte CodingLabelsMatch
// compares; a shorter comparison could not tell the two apart.
const smdk::UL kRawCodingF55 = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x06,
                                0x0E, 0x06, 0x04, 0x01, 0x02, 0x04, 0x02, 0x01};

// The first 14 bytes, except byte 7: the version byte of a universal label never tells
// two codings apart.
bool CodingLabelsMatch(const smdk::UL& a, const smdk::UL& b) {
    for (int i = 0; i < 14; ++i)
        if (i != 7 && a[i] != b[i]) return false;
    return true;
}

// A null track or a track without a segment counts as length 0, so callers need no checks of their
// own.
int64_t SegmentDuration(const std::shared_ptr<smdk::Track>& track) {
    const auto segment = track ? track->GetSegment() : nullptr;
    return segment ? segment->GetDuration() : 0;
}

}  // namespace

F65SMDKMetadataHandler::F65SMDKMetadataHandler() {
    // The current UTC time serves as the creation time until master metadata replaces it. If the
    // conversion fails, the value-initialised timestamp stays.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) {
        // The tm structure counts years from 1900 and months from 0, so 124 and 0 become 2024 and
        // 1.
        creationTime_.year = static_cast<uint16_t>(utc.tm_year + 1900);
        creationTime_.month = static_cast<uint8_t>(utc.tm_mon + 1);
        creationTime_.day = static_cast<uint8_t>(utc.tm_mday);
        creationTime_.hour = static_cast<uint8_t>(utc.tm_hour);
        creationTime_.minute = static_cast<uint8_t>(utc.tm_min);
        creationTime_.second = static_cast<uint8_t>(utc.tm_sec);
        creationTime_.fraction = 0;
    }
}

F65SMDKMetadataHandler::~F65SMDKMetadataHandler() = default;

void F65SMDKMetadataHandler::OnHeaderMetadata(std::shared_ptr<smdk::MetadataRoot> root) {
    const auto preface = std::dynamic_pointer_cast<smdk::Preface>(root);
    // A null root fails the cast too and ends up here.
    if (!preface) throw std::runtime_error("Media File Format Error");

    const auto storage = preface->GetContentStorage();
    if (!storage) return;
    std::shared_ptr<smdk::SourcePackage> package;
    // The cast gives null for a package of another kind, so after the loop package is null unless
    // one matched. The first source package wins.
    for (const auto& candidate : storage->GetPackages()) {
        package = std::dynamic_pointer_cast<smdk::SourcePackage>(candidate);
        if (package) break;
    }
    if (!package) return;

    const auto descriptor = package->GetDescriptor();
    const auto multiple = std::dynamic_pointer_cast<smdk::MultipleDescriptor>(descriptor);
    std::shared_ptr<smdk::PictureDescriptor> picture;
    // A multiple descriptor wraps several descriptors, of which the first picture is taken;
    // otherwise the package's single descriptor is itself the candidate.
    if (multiple) {
        for (const auto& sub : multiple->GetSubDescriptors()) {
            picture = std::dynamic_pointer_cast<smdk::PictureDescriptor>(sub);
            if (picture) break;
        }
    } else {
        picture = std::dynamic_pointer_cast<smdk::PictureDescriptor>(descriptor);
    }

    const auto tracks = package->GetTracks();
    if (picture) {
        editRate_ = picture->GetSampleRate();
        const smdk::UL coding = picture->GetPictureEssenceCoding();
        // For any other coding both flags keep their value of 0.
        if (CodingLabelsMatch(coding, kRawCodingF65))
            rawCodingF65_ = 1;
        else if (CodingLabelsMatch(coding, kRawCodingF55))
            rawCodingF55_ = 1;
        aspectRatio_ = picture->GetAspectRatio();
        displayWidth_ = picture->GetDisplayWidth();
        displayHeight_ = picture->GetDisplayHeight();

        std::shared_ptr<smdk::Track> chosen;
        int64_t origin = 0;
        // The first timeline track ends the search. A track of another kind is taken only if the
        // picture descriptor links to its ID and no timeline track came before it.
        for (const auto& track : tracks) {
            if (!track) continue;
            if (const auto timeline = std::dynamic_pointer_cast<smdk::TimelineTrack>(track)) {
                chosen = track;
                origin = timeline->GetOrigin();
                break;
            }
            if (picture->HasLinkedTrackID() && picture->GetLinkedTrackID() == track->GetTrackID()) {
                chosen = track;
                break;
            }
        }
        // The origin stays 0 when the track was chosen through its link. Without a chosen track
        // the duration is left as it was.
        if (chosen) duration_ = origin + SegmentDuration(chosen);

        const auto master = smdk::createSMDKMasterMetadata(preface);
        // Without master metadata the creation time set by the constructor and the zero defaults
        // of the other three fields remain.
        if (master) {
            creationTime_ = master->GetCreationTimestamp();
            recordingMode_ = master->GetRecordingMode();
            dropFrame_ = master->GetDropFrame() ? 1 : 0;
            startTimecode_ = master->GetStartTimecode();
        }
    }

    if (multiple) {
        // Descriptors are stored in the order of the subdescriptors, and that position is the
        // index GetSoundDescriptor takes.
        for (const auto& sub : multiple->GetSubDescriptors())
            if (const auto sound = std::dynamic_pointer_cast<smdk::AES3AudioDescriptor>(sub))
                soundDescriptors_.push_back(sound);
    } else if (const auto sound = std::dynamic_pointer_cast<smdk::AES3AudioDescriptor>(descriptor)) {
        soundDescriptors_.push_back(sound);
    }
    // This has to follow the picture block: for a clip with sound, the segment length of the first
    // track replaces the duration derived there, and no origin is added.
    if (!soundDescriptors_.empty() && !tracks.empty()) duration_ = SegmentDuration(tracks[0]);
}

bool F65SMDKMetadataHandler::GetSoundDescriptor(uint32_t index,
                                                std::shared_ptr<smdk::SoundDescriptor>& descriptor) const {
    // An index past the end leaves the caller's descriptor untouched.
    if (index >= soundDescriptors_.size()) return false;
    descriptor = soundDescriptors_[index];
    return true;
}

void FormatTimecodeText(std::string& text, uint32_t hours, uint32_t minutes, uint32_t seconds,
                        uint32_t frames, uint8_t fieldMark, bool drop, bool fieldOption) {
    // The field form needs both the option and a mark of 0; it turns ":" into "." and ";" into
    // ",". So 1, 2, 3, 4 with drop set and no option gives 01:02:03;04.
    const bool field = fieldOption && fieldMark == 0;
    const char* separator = drop ? (field ? "," : ";") : (field ? "." : ":");
    // Four 32-bit numbers of up to 10 digits, three separators and the terminator take at most 44
    // bytes, so the text is never cut.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u%s%02u", hours, minutes, seconds, separator, frames);
    text = buffer;
}

void FormatTimecodeFromCalculator(std::string& text, smdk::TimecodeCalculator& calculator,
                                  uint32_t frameCount, bool drop, bool fieldOption) {
    // The calculator first converts the count to its own packed timecode value, which
    // SplitTimecode then takes apart; the raw frame count must not be passed to the split.
    const uint32_t value = calculator.FramesToTimecode(frameCount);
    uint8_t h = 0, m = 0, s = 0, f = 0, mark = 0;
    calculator.SplitTimecode(value, h, m, s, f, mark);
    FormatTimecodeText(text, h, m, s, f, mark, drop, fieldOption);
}

std::string FormatStartTimecode(smdk::Rational editRate, uint8_t dropFrame, uint64_t startTimecode) {
    std::string text;
    // An edit rate that was never read has denominator 0; the empty text tells the caller that
    // there is no timecode.
    if (editRate.denominator == 0) return text;
    // Adding 0.5 before the truncation rounds to the nearest whole rate: 24000/1001 is about 23.98
    // and gives 24, and 60000/1001 gives 60.
    const double rate = static_cast<double>(editRate.numerator) / editRate.denominator + 0.5;
    const uint32_t fps = static_cast<uint32_t>(rate);
    // The calculator takes 8 bits, so a rate of 256 becomes 0 here and is caught by the check
    // below.
    const uint8_t fps8 = static_cast<uint8_t>(fps);
    // A calculator at 0 frames per second would divide by zero.
    if (fps8 == 0) return text;
    // The drop flag is honoured only at multiples of 30, such as 30 and 60; at 24 or 25 it is
    // ignored and the text uses ":".
    const bool drop = static_cast<uint16_t>(fps) % 30 == 0 && dropFrame != 0;
    smdk::TimecodeCalculator* calculator = smdk::createTimecodeCalculator(fps8, drop, false);
    if (calculator == nullptr) return text;
    try {
        FormatTimecodeFromCalculator(text, *calculator, static_cast<uint32_t>(startTimecode), drop, false);
    } catch (...) {
        // The calculator is a raw pointer released by hand, so an exception while formatting, such
        // as a failed string allocation, must release it before passing on.
        calculator->Release();
        throw;
    }
    calculator->Release();
    return text;
}
