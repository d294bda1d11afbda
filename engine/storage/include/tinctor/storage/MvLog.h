// CMvLog: the engine's channel logger interface, and the route from storage
// code (the localiser) to the process's one log, which the global settings own.
#pragma once

#include "tinctor/foundation/MvString.h"

class CMvLog {
 public:
  // One line: local time, " [", channel cut to 15 characters, "] ", padding
  // to 15, the formatted message and a line feed when it lacks one.
  virtual void Log(const char* channel, const char* format, ...) MV_PRINTF_FORMAT(3, 4);
  virtual ~CMvLog() = default;
  virtual void Write(const char* text) = 0;

  // The line Log writes, without writing it.
  static CMvString FormatLine(const char* channel, const CMvString& message);
};

using MvLogProviderFn = CMvLog* (*)();

// Null at first: lines are dropped until the settings install their log.
void SetEngineLogProvider(MvLogProviderFn fn);
CMvLog* GetEngineLog();
