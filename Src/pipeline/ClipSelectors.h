// The clip selectors' helpers that other parts of the pipeline share.
#pragma once

#include <cstdint>

#include <smdk/types.h>

struct F65ImporterFileRecord;

// The frame at a host time for an edit rate: ticks per frame = denominator x ticks per
// second / numerator. 0xFFFFFFFF when the time suite fails, the rate or the ticks per
// frame is 0, the time is negative or the frame does not fit 32 bits.
uint32_t FrameAtTime(int64_t time, smdk::Rational editRate);

// The frame of a private record's clip at a host time (0xFFFFFFFF as above, or when
// the clip is not open).
uint32_t TimeToFrame(const F65ImporterFileRecord* record, int64_t time);

// Pixel aspect of a display size and aspect ratio a / b, reduced: (b x w) : (a x h).
// 1 : 1 when either term is 0; terms too large for 32 bits are scaled down together.
void ComputePixelAspect(uint32_t width, uint32_t height, smdk::Rational aspect, uint32_t& first,
                        uint32_t& second);

// The clip whose video stream the host described last (imGetInfo8): the frame-size record
// names no clip, and the host asks for a clip's sizes after describing it.
void NoteDescribedClip(uint32_t clipId);
uint32_t LastDescribedClip();

int32_t FillVideoInfo(const F65ImporterFileRecord* record, void* info);
int32_t FillAudioInfo(const F65ImporterFileRecord* record, void* info, uint32_t descriptorIndex);
