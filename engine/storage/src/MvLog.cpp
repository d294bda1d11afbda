#include "tinctor/storage/MvLog.h"

#include <atomic>

#include "tinctor/foundation/MvDateTime.h"

namespace {
std::atomic<MvLogProviderFn> g_logProvider{nullptr};
}  // namespace

void SetEngineLogProvider(MvLogProviderFn fn) { g_logProvider.store(fn); }

CMvLog* GetEngineLog() {
  const MvLogProviderFn fn = g_logProvider.load();
  return fn ? fn() : nullptr;
}

CMvString CMvLog::FormatLine(const char* channel, const CMvString& message) {
  CMvString name(channel ? channel : "");
  if (name.GetLength() > 15) name = name.Left(15);
  CMvString line = CMvDateTime::Now().FormatLocaleTime();
  line += " [";
  line += name;
  line += "] ";
  line += CMvString::Spaces(15 - name.GetLength());
  line += message;
  if (line.LastChar() != '\n') line += '\n';
  return line;
}

void CMvLog::Log(const char* channel, const char* format, ...) {
  CMvString message;
  va_list args;
  va_start(args, format);
  message.FormatV(format, args);
  va_end(args);
  Write(FormatLine(channel, message).GetText());
}
