/*
 * Renders a colour matrix onto a frame through the compositing engine.
 * ConvertDecodedFrameWithEngine registers the frame and a one-layer grading with a data provider,
 * joins their names into the expression "frame|<grading name>" and has the engine render it back
 * into the same frame. SetMatrixShaderParameters fills in the layer's values and must run after
 * the layer has been added, since it reaches the layer through the grading.
 */
#include "EngineColorPath.h"

#include "tinctor/composition/MvCompDataProvider.h"
#include "tinctor/compositing/MvCPUCompositingEngine.h"
#include "tinctor/foundation/MvString.h"
#include "tinctor/frame/MvFrameBuffer.h"
#include "tinctor/looks/MvGradingParamStorage.h"
#include "tinctor/looks/MvShaderParamStorage.h"
#include "tinctor/storage/MvValue.h"

using Tinctor::CMvGradingParamStorage;
using Tinctor::CMvShaderParamStorage;

namespace {

// Out of every caller's sight: a release seen beside the grading's new draws a
// false free-nonheap-object warning (the shared base sits at an offset).
[[gnu::noipa]] void Drop(Tinctor::CMvSharedObject* object) { object->ReleaseReference(); }

}  // namespace

void SetMatrixShaderParameters(CMvGradingParamStorage* grading, const float matrix[9]) {
  if (!grading || grading->IsEmpty()) return;
  // Detaches the grading's record and the layer's own values.
  CMvShaderParamStorage* layer = grading->GetShaderForEdit(0);
  if (!layer) return;
  layer->Detach();
  static const char kRows[3] = {'R', 'G', 'B'};
  static const char kColumns[4] = {'X', 'Y', 'Z', 'W'};
  for (int i = 0; i < 12; ++i) {
    // Walks a 3x4 grid over a 3x3 source: i = 5 gives row 1, column 1, so "matrixG.Y" takes
    // matrix[4]. The fourth column has no source element and gets 0.
    const int r = i / 4, c = i % 4;
    CMvString name("matrix");
    name += kRows[r];
    name += '.';
    name += kColumns[c];
    const double value = c < 3 ? double(matrix[r * 3 + c]) : 0.0;
    // An existing parameter is changed in place; a new one is added only when the name is not
    // found.
    if (CMvValue* v = layer->FindValue(name))
      v->SetDouble(value);
    else
      layer->SetDoubleValue(name, value, CMvString());
  }
}

bool ConvertDecodedFrameWithEngine(const std::shared_ptr<CMvFrameBuffer>& frame, const float matrix[9]) {
  if (!frame) return false;
  auto engine = std::make_shared<Tinctor::CMvCPUCompositingEngine>();
  auto provider = std::make_shared<CMvSimpleCompDataProvider>(nullptr);
  // The provider is given the bare pointer; the caller's shared_ptr keeps the frame alive through
  // the render.
  provider->RegisterFrame("frame", frame.get(), nullptr);
  CMvString expression("frame");

  auto* grading = new CMvGradingParamStorage();
  auto* layer = new CMvShaderParamStorage();
  // A negative answer means the grading did not take the layer, so it is deleted here by hand;
  // after success it must not be.
  if (grading->AddShader(layer) < 0) {
    delete layer;
    Drop(grading);
    return false;
  }
  CMvShaderParamStorage* first = grading->GetShaderForEdit(0);
  first->Detach();
  first->SetName("MORVEK.ColorSpace");
  SetMatrixShaderParameters(grading, matrix);

  provider->RegisterGrading(grading->GetName(), grading);
  expression += "|";
  expression += grading->GetName();
  // The provider keeps its own reference.
  Drop(grading);

  const u32 width = frame->GetWidth(), height = frame->GetHeight();
  const SMvRenderSize size{width, height};
  const SMvRenderRect origin{};
  const bool ok = engine->Render(expression, provider.get(), size, size, origin, frame.get(), nullptr, nullptr, false,
                                 0, true, 1.0, 2);
  provider.reset();
  engine.reset();
  return ok;
}
