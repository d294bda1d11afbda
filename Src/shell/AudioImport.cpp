/*
 * Delivers float samples of one audio stream for a requested sample range. HandleImportAudio7
 * turns the range into frames and, for each frame, takes the channel from the shared block cache
 * or reads the frame's sound elements once, has UnpackSoundElements convert all channels, and
 * stores them in the cache. Requests for the other channels that start in the same frame can then
 * be served without another file read. The file record keeps the position where the next
 * sequential request continues.
 */
#include "AudioImport.h"

#include <algorithm>
#include <memory>
#include <new>

#include "F65EssenceLocator.h"
#include "F65ImporterFileRecord.h"
#include "F65SMDKMetadataHandler.h"
#include "PcmConvert.h"
#include "ReaderUtil.h"
#include "SMDKParser.h"
#include "SMDKParserRegistry.h"
#include "SelectorHandlers.h"
#include "hostapi/importer.h"

using namespace hostapi;

namespace {

// Bytes of the key at the start of each KLV element; the length field follows directly after it.
constexpr uint32_t kKeySize = 16;

}  // namespace

// Walks the elements by the locator's offsets rather than by adding up lengths. Channels converted
// before a failure stay in record, so the caller must drop the record unless the answer is kOk.
int32_t UnpackSoundElements(F65EssenceBuffer sound, uint64_t frame, uint8_t bytesPerSample, uint32_t channelCount,
                            const F65EssenceLocator* locator, F65AudioFrameRecord* record) {
    if (locator == nullptr || record == nullptr) return kFailed;
    uint64_t base = 0;
    // Element 2 is the first sound element and the point where the read began, so its offset is
    // subtracted from every other one. With element 2 at 5000 and element 3 at 13000, channel 1
    // starts at byte 8000 of the buffer.
    if (!locator->GetElementOffset(frame, 2, base)) return kFailed;
    if (channelCount == 0) return kOk;
    if (bytesPerSample == 0) return kFailed;

    // The read starts at the first sound element's key: keep the KLV header in view.
    const uint8_t* bytes = sound.RawData();
    const uint64_t size = sound.SizeWithKlvHeader();
    if (bytes == nullptr) return kFailed;

    for (uint32_t i = 0; i < channelCount; ++i) {
        uint64_t offset = 0;
        if (!locator->GetElementOffset(frame, static_cast<int32_t>(i + 2), offset)) return kFailed;
        if (offset < base) return kFailed;
        const uint64_t at = offset - base;
        // Key and the length's first byte, then the whole length field, inside the bytes read.
        if (at >= size || size - at < kKeySize + 1) return kFailed;
        // The keys are SMPTE universal labels, which begin with 0x06; any other byte means the
        // offset did not land on an element.
        if (bytes[at] != 0x06) return kFailed;
        const uint8_t first = bytes[at + kKeySize];
        // Short form, or long form with 1 to 8 length bytes; never the indefinite form.
        if (first >= 0x80 && ((first & 0x7Fu) == 0 || (first & 0x7Fu) > 8)) return kFailed;
        // Size of the whole length field: 0x50 is itself the length, so 1 byte; 0x83 announces 3
        // more, so 4 bytes. It is checked against the buffer before DecodeBerLength reads those
        // bytes.
        const uint64_t fieldBytes = first < 0x80 ? 1u : (first & 0x0Fu) + 1u;
        if (size - at - kKeySize < fieldBytes) return kFailed;
        uint16_t consumed = 0;
        const uint64_t length = DecodeBerLength(bytes + at + kKeySize, consumed);
        // Rounds down, so trailing bytes that do not fill a sample are dropped: 100 bytes of
        // 3-byte samples give 33 samples and 132 bytes of floats.
        const uint64_t samples = length / bytesPerSample;
        // Each sample becomes a 4-byte float, and the size passed to Reserve is 32 bits wide; a
        // larger product would be cut by the cast.
        if (samples * 4 > 0xFFFFFFFFu) return kFailed;
        const uint64_t value = at + kKeySize + consumed;
        // value is tested first, so that size - value cannot wrap below zero.
        if (value > size || length > size - value) return kFailed;

        F65EssenceBuffer floats(16);
        if (!floats.Reserve(static_cast<uint32_t>(samples * 4))) return kAudioOutOfMemory;
        if (!ConvertPcmToFloat(static_cast<uint32_t>(samples), bytes + value, bytesPerSample,
                               reinterpret_cast<float*>(floats.RawData())))
            return kFailed;
        // Growing the channel list can throw, and the caller expects out-of-memory as a return
        // code.
        try {
            record->channels.push_back(floats);
        } catch (const std::bad_alloc&) {
            return kAudioOutOfMemory;
        }
    }
    return kOk;
}

int32_t HandleImportAudio7(void*, void*, void* param2) {
    namespace r = rec::Audio;
    if (param2 == nullptr) return kFailed;
    auto* file = static_cast<F65ImporterFileRecord*>(Read(param2, r::kPrivate));
    if (file == nullptr) return kFailed;
    const boost::shared_ptr<SMDKParser> parser = SMDKParserRegistry::GetParser(file->clipId);
    if (!parser || !parser->GetMetadataHandler()) return kFailed;
    const F65SMDKMetadataHandler& metadata = *parser->GetMetadataHandler();

    const uint32_t channels = metadata.GetSoundDescriptorCount();
    // Audio streams count from 1: stream 3 is channel 2, which UnpackSoundElements finds in
    // element 4.
    if (file->streamIndex == 0 || file->streamIndex > channels) return kFailed;
    const uint32_t channel = file->streamIndex - 1;

    std::shared_ptr<smdk::SoundDescriptor> descriptor;
    // The first descriptor's sample size is applied to every channel.
    if (!metadata.GetSoundDescriptor(0, descriptor) || !descriptor) return kFailed;
    // Whole bytes only: 20-bit samples taken as 2-byte ones would deliver noise.
    const uint32_t bits = descriptor->GetQuantizationBits();
    if (bits == 0 || bits % 8 != 0 || bits > 32) return kFailed;
    const uint8_t bytesPerSample = static_cast<uint8_t>(bits / 8);
    const int64_t clipSamples = parser->GetAudioSampleCount();
    const uint64_t total = clipSamples > 0 ? static_cast<uint64_t>(clipSamples) : 0;

    const int64_t start = Read(param2, r::kStart);
    // A negative start means "go on from where the last request ended". A start of zero or more
    // moves the stored position at once, even if a later check fails.
    if (start >= 0) file->audioPosition = static_cast<uint64_t>(start);
    const uint64_t position = file->audioPosition;
    if (position > total) return kFailed;  // no frame holds it
    // Cuts the request at the clip's end; output past that point is not written. A position
    // exactly at the end gives zero and answers kOk before the buffers are looked at.
    uint64_t remaining = std::min<uint64_t>(Read(param2, r::kCount), total - position);
    if (remaining == 0) return kOk;

    float* const* buffers = Read(param2, r::kBuffers);
    if (buffers == nullptr || buffers[0] == nullptr) return kFailed;
    float* out = buffers[0];

    uint64_t frame = 0, offset = 0;
    parser->SampleToFrame(position, frame, offset);
    const uint64_t startFrame = frame;
    // The frames from the first to the last sample of the request make up its block.
    uint64_t lastFrame = 0, lastOffset = 0;
    // The last sample is inclusive, hence the - 1, which cannot underflow because remaining is at
    // least 1 here. A range from frame 10 to frame 12 gives a block of 3 frames.
    parser->SampleToFrame(position + remaining - 1, lastFrame, lastOffset);
    if (lastFrame < startFrame || lastFrame - startFrame + 1 > 0xFFFFFFFFu) return kFailed;
    const uint32_t frameLimit = static_cast<uint32_t>(lastFrame - startFrame + 1);

    F65AudioBlockCache& cache = F65AudioBlockCache::Instance();
    const uint32_t clipId = file->clipId;
    uint64_t delivered = 0;
    while (remaining > 0) {
        F65EssenceBuffer samples(16);
        // The start frame is part of the cache key, so a hit needs a request that began in the
        // same frame, not merely one that covers this frame.
        if (!cache.Lookup(clipId, frame, startFrame, channel, samples)) {
            F65EssenceBuffer sound(16);
            if (!ReadSoundElementsOf(*parser, frame, sound, file->reader)) return kFailed;
            F65AudioFrameRecord record;
            record.frame = frame;
            const int32_t unpacked =
                UnpackSoundElements(sound, frame, bytesPerSample, channels, parser->GetEssenceLocator(), &record);
            if (unpacked != kOk) return unpacked;
            if (channel >= record.channels.size()) return kFailed;
            samples.AssignFrom(record.channels[channel]);
            if (!cache.Insert(clipId, frame, startFrame, record, frameLimit, channels)) return kFailed;
        }
        const uint64_t available = samples.SizeWithKlvHeader() / 4;
        // A frame with fewer samples than the cadence gives it: the data is not the clip's.
        if (offset >= available) return kFailed;
        // offset is below available here, so take is at least 1 and the loop always advances. With
        // 2000 samples wanted, 1602 in the frame and an offset of 602, this pass takes 1000 and
        // the next frame supplies the rest.
        const uint64_t take = std::min(remaining, available - offset);
        if (!SafeMemCopy(out, take * 4, samples.RawData() + offset * 4, take * 4)) return kFailed;
        cache.MarkDelivered(clipId, startFrame, frame - startFrame, channel);
        // Only the first frame can be entered in the middle; the following ones are read from
        // their first sample.
        offset = 0;
        remaining -= take;
        out += take;
        delivered += take;
        ++frame;
    }
    // Every channel of every frame delivered: the block has served its purpose.
    if (cache.IsComplete(clipId, startFrame)) cache.RemoveBlock(clipId, startFrame);
    // Reached only when the whole range was delivered. After a failure in the loop the position
    // still marks the start of the request, so a sequential retry repeats it.
    file->audioPosition = position + delivered;
    return kOk;
}
