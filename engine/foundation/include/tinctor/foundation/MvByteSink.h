// CMvByteSink: the engine's abstract byte stream, written by files and heap
// buffers alike.
#pragma once

#include "tinctor/foundation/MvObjectBase.h"
#include "tinctor/foundation/MvString.h"

class CMvByteSink : public CMvRunTimeTypeInfo {
 public:
  MV_DECLARE_CLASS_TYPE_ID()
  CMvByteSink() { AddTypeId(ClassTypeId()); }
  ~CMvByteSink() override = default;

  // Bytes written.
  virtual u64 Write(const void* data, u64 length) = 0;
  // origin 0 begin, 1 current, 2 end; the new position.
  virtual u64 Seek(u64 offset, u32 origin) = 0;
  virtual u64 Tell() = 0;
  virtual u64 GetSize() = 0;
  // A name for messages.
  virtual CMvString GetName() { return CMvString(); }

  bool WriteAll(const void* data, u64 length) { return Write(data, length) == length; }
  // Writes text (plus a line end when asked) with every line end as "\r\n";
  // true when every byte went out.
  bool WriteText(const CMvString& text, bool addLineEnd);
};
