// Renders a composition into a frame buffer of the size its framing asks for:
// sizes from the first frame and the framing, a reduced render for proxy
// frames, the engine's render, and the resampling to the output size.
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvFrameBuffer;
class IMvCompDataProvider;
class IMvCompositingEngine;
struct SScaleParameters;

// The operand that gives a composition its size: the first that is not an
// operator, else the first "*rgb" colour, else empty.
CMvString FirstFrameOperand(CMvString expression);

// The given output passes to the renderer: the result is that buffer or its
// replacement (the given one is then deleted). Null on failure, with every
// buffer held deleted, the given output included.
CMvFrameBuffer* RenderComposition(IMvCompositingEngine* engine, CMvString& expression, IMvCompDataProvider* provider,
                                  bool floatOutput, u8 eye, CMvFrameBuffer* output,
                                  const SScaleParameters* outputScale, bool highQuality, bool renderFlag);
