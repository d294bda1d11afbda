// imImportAudio7: float samples of one audio stream, read frame by frame with one file read
// for all of a frame's channels, kept in the audio block cache for the other channels.
#pragma once

#include <cstdint>

#include "F65AudioBlockCache.h"
#include "F65EssenceBuffer.h"

class F65EssenceLocator;

// Unpacks frame's sound elements (one read from the first sound element's key on) into one
// float buffer per channel, appended to record in channel order. 0, 2 (bad data) or 4 (no
// memory for a buffer).
int32_t UnpackSoundElements(F65EssenceBuffer sound, uint64_t frame, uint8_t bytesPerSample, uint32_t channelCount,
                            const F65EssenceLocator* locator, F65AudioFrameRecord* record);
