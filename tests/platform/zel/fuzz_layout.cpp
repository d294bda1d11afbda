// Layout scripts and dialog step scripts from arbitrary bytes: the first byte picks which.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "zelcore/HostError.h"
#include "zelcore/host.h"
#include "zelui/host.h"
#include "zeltavi/UI_Tavi.h"

namespace {

// The fixed dialog for inputs that are step scripts. It gives them a popup with one named and one
// valued item, a button with its own response, and an OK/Cancel row.
const char kDialog[] =
    "layout F65Setup { view zel_dialog(identifier: 'F65Setup') {\n"
    "  zel_popup(identifier: 'ColorSpace') { zel_popup_item(name: '$$$/a=Rec 709'); zel_popup_item(value: 5); }\n"
    "  zel_button(identifier: 'apply', response: 2); zel_ok_cancel_row(); } }\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        zeltavi::UI_Tavi tavi(u"F65Setup", nullptr, nullptr);
        if (data[0] & 1) {
            zelui::host::SetResponseProvider(zelui::host::ParseScript(text));
            std::istringstream in(kDialog);
            tavi.ParseTaviScript(in, false);
        } else {
            // The provider is global and outlives a call, so it is cleared here; otherwise steps
            // from an earlier input would still answer this one.
            zelui::host::SetResponseProvider(nullptr);
            std::istringstream in(text);
            tavi.ParseTaviScript(in, false);
        }
    } catch (const zelcore::HostError&) {
    }
    // Runs after a HostError as well, so that no error or trace carries over into the next input.
    // Other exception types are not caught and end the run.
    zelcore::host::TakePendingError();
    zelui::host::TakeDialogTrace();
    return 0;
}
