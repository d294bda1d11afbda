// The interface of compositing engines: a composition expression over the named
// inputs of a data provider rendered into a caller's frame buffer. Engines above
// this library implement it.
#pragma once

#include "tinctor/foundation/MvString.h"
#include "tinctor/foundation/MvTypes.h"

class CMvFrameBuffer;
class CMvThread;
class IMvCompDataProvider;

namespace Tinctor {
class CMvComplexFrameBuffer;
}

struct SMvRenderSize {
  u32 width;
  u32 height;
};

struct SMvRenderRect {
  i32 x;
  i32 y;
  i32 width;
  i32 height;
};

class IMvCompositingEngine {
 public:
  // Thrown by value inside a render and kept by Render as the last error.
  enum ERenderError : u32 {
    kErrorNone = 0,
    kErrorNoExpressionOrOutput = 1,
    kErrorBadStretch = 2,
    kErrorPushOnEmptyStack = 3,
    kErrorPopWithoutPush = 4,
    kErrorMissingOperand = 5,
    kErrorUnknownOperator = 6,
    kErrorUnknownFloatingWindow = 8,
    kErrorUnaryOnEmptyStack = 9,
    kErrorTooFewOperands = 10,
    kErrorApplyFailed = 11,
    kErrorDeferredFailed = 12,
    kErrorTemplateNotFound = 13,
    kErrorNoLUTOperand = 14,
    kErrorLUTLoadFailed = 15,
    kErrorLUTFileMissing = 17,
    kErrorCancelled = 20,
    kErrorNoPixels = 21,
    kErrorOther = 255,
  };

  virtual ~IMvCompositingEngine() = default;
  virtual bool QueryFlag1() = 0;
  virtual void Hook2() = 0;
  virtual u32 GetEngineType() = 0;
  virtual void Hook4() = 0;
  // renderSize: colour operands and transformed buffers; viewSize: the
  // reference of pan and scan and floating windows.
  virtual bool Render(const CMvString& expression, IMvCompDataProvider* provider, const SMvRenderSize& renderSize,
                      const SMvRenderSize& viewSize, const SMvRenderRect& rectangle, CMvFrameBuffer* output,
                      void* reserved1, void* reserved2, bool rightEye, u8 bufferSet, bool useReadout, double scale,
                      i32 algorithmVersion) = 0;
  virtual u32 GetLastError() = 0;
  virtual u32 GetTextureLoadFailed() = 0;
  virtual bool QueryFlag8() = 0;
  virtual bool QueryFlag9() = 0;
  virtual const CMvString& GetMessage() = 0;
  virtual void* GetHandle11() = 0;
  virtual u32 GetPassRunCount() = 0;
  virtual void RemoveOperator(const CMvString& shaderName) = 0;
  virtual void SetBuffer(CMvThread* readoutThread, u32 role, u8 set) = 0;
  virtual Tinctor::CMvComplexFrameBuffer* GetPartnerBuffer(CMvThread* readoutThread, u32 role) = 0;
};
