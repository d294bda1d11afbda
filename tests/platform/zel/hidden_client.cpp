// Built like the module: hidden visibility, loaded with RTLD_LOCAL. It must still catch the
// host's errors and cast the host's nodes, which needs the libraries' exported type information.
#include "zelcore/config.h"
#include "zelui/controls/UI_Controls.h"
#include "zelui/ui/UI_Node.h"

extern "C" __attribute__((visibility("default"))) int zel_client_catch() {
    try {
        zelcore::config::ThrowError(u"$$$/zeltest/Error=Raised.", 1, 105, 77);
    } catch (const zelcore::HostError& e) {
        return e.code2();
    } catch (...) {
        return -1;
    }
}

extern "C" __attribute__((visibility("default"))) int zel_client_cast(zelui::ui::UI_Node* node) {
    try {
        return zelui::ui::UI_NodeCast<zelui::controls::UI_Popup>(node) ? 1 : 0;
    } catch (const zelcore::HostError& e) {
        return e.code2();
    } catch (...) {
        return -1;
    }
}
