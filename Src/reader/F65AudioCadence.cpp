// Audio cadence of a clip: samples per frame over five frames, and the mapping
// between sample positions and frames.
#include <algorithm>
#include <cstdint>
#include <memory>

#include <smdk/metadata.h>

#include "F65EssenceBuffer.h"
#include "F65FileReader.h"
#include "F65SMDKMetadataHandler.h"
#include "SMDKParser.h"

namespace {

// Consults descriptor 0 alone, and leaves rate untouched when it returns false.
bool FirstAudioRate(const F65SMDKMetadataHandler* handler, smdk::Rational& rate) {
    std::shared_ptr<smdk::SoundDescriptor> sound;
    if (handler == nullptr || !handler->GetSoundDescriptor(0, sound) || !sound) return false;
    rate = sound->GetAudioSamplingRate();
    return true;
}

// For an edit rate of 30000/1001 and audio at 48000/1 the product is 1001 * 48000 * 5 = 240240000,
// and dividing by 1 and then 30000 gives 8008 samples per five frames. Zero means the rates give
// no usable cadence.
uint32_t ComputeSamplesPer5(smdk::Rational editRate, smdk::Rational audioRate) {
    if (audioRate.denominator == 0 || editRate.numerator == 0) return 0;
    const uint32_t product = editRate.denominator * audioRate.numerator * 5u;  // 32-bit, as measured
    return product / audioRate.denominator / editRate.numerator;
}

}  // namespace

uint32_t SMDKParser::GetSamplesPer5() const {
    smdk::Rational audio{0, 0};
    if (!FirstAudioRate(metadataHandler_.get(), audio)) return 0;
    return ComputeSamplesPer5(metadataHandler_->GetEditRate(), audio);
}

bool SMDKParser::HasUsableRates() const {
    if (!metadataHandler_) return false;
    const smdk::Rational edit = metadataHandler_->GetEditRate();
    if (edit.numerator == 0 || edit.denominator == 0) return false;
    // A clip without sound needs only a valid edit rate.
    if (metadataHandler_->GetSoundDescriptorCount() == 0) return true;
    smdk::Rational audio{0, 0};
    if (!FirstAudioRate(metadataHandler_.get(), audio)) return false;
    if (audio.numerator == 0 || audio.denominator == 0) return false;
    // SampleToFrame divides by this count, so rates that round down to zero are rejected too.
    return ComputeSamplesPer5(edit, audio) != 0;
}

// Measures the samples of each of the first five frames from the KLV length of its sound element.
// The table is cleared first, so a three-frame clip leaves its last two entries at 0. A clip
// without sound succeeds with all zeros.
bool SMDKParser::MeasureAudioCadence(uint32_t /*clipId*/, const char* path) {
    for (uint32_t& n : samplesPerFrame_) n = 0;
    if (!metadataHandler_) return false;
    if (metadataHandler_->GetSoundDescriptorCount() == 0) return true;
    std::shared_ptr<smdk::SoundDescriptor> sound;
    if (!metadataHandler_->GetSoundDescriptor(0, sound) || !sound) return false;
    const uint32_t bytesPerSample = sound->GetQuantizationBits() / 8;
    if (bytesPerSample == 0) return false;
    const uint64_t duration = static_cast<uint64_t>(GetDuration());
    const uint64_t frames = duration < 5 ? duration : 5;

    F65FileReader reader;
    if (!reader.Open(path, 0)) return false;
    bool ok = true;
    for (uint64_t i = 0; i < frames && ok; ++i) {
        F65EssenceBuffer buffer(16);
        ok = ReadSoundElementsOf(*this, i, buffer, reader);
        if (!ok) break;
        // The raw accessors do not narrow the view, so the 16-byte key is still in front and the
        // length field starts at raw[16]. Data() could already have moved past both.
        const uint8_t* raw = buffer.RawData();
        const uint32_t available = buffer.SizeWithKlvHeader();
        // The length field must lie inside what was read.
        if (raw == nullptr || available < 17) {
            ok = false;
            break;
        }
        // DecodeBerLength does no bounds check, so the size of the field is worked out first. A
        // first byte of 0x83 means four bytes, which requires 20 available.
        const uint32_t fieldBytes = raw[16] < 0x80 ? 1u : (raw[16] & 0x0Fu) + 1u;
        if (16u + fieldBytes > available) {
            ok = false;
            break;
        }
        uint16_t consumed = 0;
        const uint64_t v = DecodeBerLength(raw + 16, consumed);
        if (v > 0xFFFFFFFFu) {
            ok = false;
            break;
        }
        // At 24 bits a sample takes 3 bytes, so a value of 6006 bytes counts as 2002 samples.
        samplesPerFrame_[i] = static_cast<uint32_t>(v / bytesPerSample);
    }
    // Failures inside the loop break rather than return, so that they also reach this Close.
    reader.Close();
    return ok;
}

namespace {

// Samples of `duration` frames, in 128 bits: nothing here can overflow.
__int128 SampleCount(int64_t duration, uint32_t per5, const uint32_t (&perFrame)[5]) {
    if (duration <= 0) return 0;
    const int64_t q = duration / 5;
    const int64_t r = duration - 5 * q;
    // Whole groups of five use the computed count, the remainder the measured frames. With 8008
    // per group and frames of 1602, 1601, 1602, 1601, 1602, a duration of 7 gives 8008 + 1602 +
    // 1601 = 11211.
    __int128 total = __int128(per5) * q;
    for (int64_t i = 0; i < r; ++i) total += perFrame[i];
    return total;
}

}  // namespace

int64_t SMDKParser::GetAudioSampleCount() const {
    const __int128 total = SampleCount(GetDuration(), GetSamplesPer5(), samplesPerFrame_);
    // Validation refuses clips beyond 63 bits; a parser never validated saturates.
    return total > INT64_MAX ? INT64_MAX : int64_t(total);
}

bool SMDKParser::AudioExtentFits() const {
    if (!metadataHandler_) return false;
    const uint32_t channels = metadataHandler_->GetSoundDescriptorCount();
    if (channels == 0) return true;
    std::shared_ptr<smdk::SoundDescriptor> sound;
    if (!metadataHandler_->GetSoundDescriptor(0, sound) || !sound) return false;
    // Depths below 8 bits count as one byte, which keeps the extent from collapsing to zero.
    const uint32_t bytesPerSample = std::max(1u, sound->GetQuantizationBits() / 8);
    const __int128 samples = SampleCount(GetDuration(), GetSamplesPer5(), samplesPerFrame_);
    // The limit covers the bytes of all channels together. The first test also bounds the product:
    // 63 bits of samples times two 32-bit factors fits in 128 bits.
    return samples <= INT64_MAX && samples * bytesPerSample * channels <= INT64_MAX;
}

void SMDKParser::SampleToFrame(uint64_t sample, uint64_t& frame, uint64_t& offsetInFrame) const {
    const uint64_t per5 = GetSamplesPer5();
    if (per5 == 0) {  // refused at validation; answer frame 0 rather than divide by zero
        frame = 0;
        offsetInFrame = sample;
        return;
    }
    // With the pattern 1602, 1601, 1602, 1601, 1602, sample 10000 lies in the second group with
    // remainder 1992. Frame 5 takes 1602 of that, leaving frame 6 at offset 390.
    uint64_t rem = sample % per5;
    frame = 5 * (sample / per5);
    for (int i = 0; i < 5; ++i) {
        if (rem < samplesPerFrame_[i]) break;
        rem -= samplesPerFrame_[i];
        ++frame;
    }
    offsetInFrame = rem;
}
