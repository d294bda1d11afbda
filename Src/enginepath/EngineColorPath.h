// The importer's one path into the colour engine: a 3x3 colour matrix applied
// to an engine frame buffer by the colour-space shader, rendered on the CPU
// compositing engine. No selector calls it; developed frames take the
// module's own conversion.
#pragma once

#include <memory>

class CMvFrameBuffer;

namespace Tinctor {
class CMvGradingParamStorage;
}

// The frame is the input (registered as "frame") and the output; the matrix
// is row by row. The render's result.
bool ConvertDecodedFrameWithEngine(const std::shared_ptr<CMvFrameBuffer>& frame, const float matrix[9]);

// The twelve "matrixR.X" .. "matrixB.W" parameters of the grading's first
// layer (W is 0). The layer is detached first, so undo records that share
// its values keep theirs; an empty grading gets nothing.
void SetMatrixShaderParameters(Tinctor::CMvGradingParamStorage* grading, const float matrix[9]);
