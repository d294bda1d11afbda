#pragma once

#include <cstdint>
#include <functional>
#include <istream>

#include "zelcore/Export.h"
#include "zelcore/UTF16String.h"
#include "zelui/ui/UI_DrawSupplier.h"
#include "zelui/ui/UI_Node.h"

namespace zeltavi {

// The dialog view that a layout script's "zel_dialog" builds.
class ZEL_EXPORT UI_TaviDialog : public zelui::ui::UI_Dialog {
public:
    UI_TaviDialog();
    ~UI_TaviDialog() override;

    // Called once after the close with the response; its answer goes to the dialog trace.
    void SetOnHandlePostClosedFnx(std::function<bool(std::int32_t)> handler);

protected:
    void HandleClosed(std::int32_t response) override;

private:
    std::function<bool(std::int32_t)> mPostClosed;
};

// A user interface built from a layout script ("Tavi"), shown modally.
class ZEL_EXPORT UI_Tavi {
public:
    UI_Tavi(const zelcore::UTF16String& layoutName, zelui::ui::UI_DrawSupplier* drawSupplier,
            zelui::ui::UI_Node* parent);
    virtual ~UI_Tavi();
    UI_Tavi(const UI_Tavi&) = delete;
    UI_Tavi& operator=(const UI_Tavi&) = delete;

    // Called once the tree is built.
    virtual void Initialize();
    // Releases the tree; may be called again.
    virtual void Destruction();
    // Called after Initialize, before the dialog runs.
    virtual void InstallCloseHandler();
    // The stream being parsed, else null.
    virtual std::istream* GetLayoutStream();

    // Builds the layout named by the layout name (ASCII case ignored), calls Initialize and
    // InstallCloseHandler and, unless buildOnly, runs the dialog modally until it closes.
    // A script that is not valid raises the host's parse error with line, column and reason.
    void ParseTaviScript(std::istream& script, bool buildOnly);

    // Runs the built dialog modally against the host's response provider.
    void RunModal();

    // The view as a dialog; null when there is none or it is not a dialog.
    zelui::ui::UI_Dialog* GetView();
    zelui::ui::UI_Node* GetRootNode() const { return mRoot.get(); }
    // The first node in document order with the identifier: in the whole tree, or among the
    // view's children only when recursive is false. Null when none.
    zelui::ui::UI_Node* GetUINodePtr(const zelcore::UTF16String& identifier, bool recursive);

    const zelcore::UTF16String& GetLayoutName() const { return mLayoutName; }
    zelui::ui::UI_DrawSupplier* GetDrawSupplier() const { return mDrawSupplier; }
    zelui::ui::UI_Node* GetParentNode() const { return mParent; }

private:
    zelcore::UTF16String mLayoutName;
    zelui::ui::UI_DrawSupplier* mDrawSupplier;
    zelui::ui::UI_Node* mParent;
    zelui::ui::UI_NodePtr mRoot;
    std::istream* mStream = nullptr;
};

}  // namespace zeltavi
