#include "tinctor/foundation/MvLocalizeHook.h"

#include <atomic>

namespace {
std::atomic<MvLocalizeFn> g_localize{nullptr};
}  // namespace

void SetLocalizeHook(MvLocalizeFn fn) { g_localize.store(fn); }

CMvString LocalizeText(const CMvString& key) {
  if (const MvLocalizeFn fn = g_localize.load()) return fn(key);
  if (!key.StartsWith("$$$/")) return key;
  const u32 eq = key.FindChar('=');
  return eq == kMvNotFound ? key : key.Mid(eq + 1);
}
