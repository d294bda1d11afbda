#pragma once

// Host-side controls of the dialog library: who answers a modal dialog, and what happened.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelcore/Export.h"

namespace zelui::host {

// Answers a modal dialog one step at a time: "select ID LABEL", "press ID" or "close N".
class ZEL_EXPORT ResponseProvider {
public:
    virtual ~ResponseProvider();
    // The next step; none when the steps have run out.
    virtual std::optional<std::string> NextStep() = 0;
};

// Sets the process-wide provider; null means none (every dialog is dismissed as Cancel).
ZEL_EXPORT void SetResponseProvider(std::shared_ptr<ResponseProvider> provider);
ZEL_EXPORT std::shared_ptr<ResponseProvider> GetResponseProvider();

// A provider giving the steps of a script, separated by ";" ("'" quotes, "''" is one "'").
// "none" gives null: no provider.
ZEL_EXPORT std::shared_ptr<ResponseProvider> ParseScript(std::string_view script);

// The lines of every modal run since the last take: steps, notifications, closes, responses.
ZEL_EXPORT std::vector<std::string> TakeDialogTrace();

}  // namespace zelui::host
