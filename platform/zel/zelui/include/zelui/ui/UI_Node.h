#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zelcore/Export.h"
#include "zelcore/UTF16String.h"

namespace zelui::ui {

class UI_Node;
ZEL_EXPORT void intrusive_ptr_add_ref(const UI_Node* node) noexcept;
ZEL_EXPORT void intrusive_ptr_release(const UI_Node* node) noexcept;

// A node of a user-interface tree, shared by intrusive reference count. A parent holds its
// children; a child knows its parent without holding it.
class ZEL_EXPORT UI_Node {
public:
    virtual ~UI_Node();
    UI_Node(const UI_Node&) = delete;
    UI_Node& operator=(const UI_Node&) = delete;

    // The element kind of the layout script ("row", "zel_popup", ...).
    const std::string& GetKind() const { return mKind; }

    const zelcore::UTF16String& GetIdentifier() const { return mIdentifier; }
    void SetIdentifier(const zelcore::UTF16String& identifier) { mIdentifier = identifier; }

    // The shown text of the "name" attribute: the default after "=" of a "$$$/key=Default" text,
    // any other text as it is.
    const std::string& GetName() const { return mName; }
    void SetName(std::string_view text);

    // Attributes of the script element, kept as text; null when absent.
    const std::string* FindAttribute(std::string_view name) const;
    void SetAttribute(std::string name, std::string value);
    const std::vector<std::pair<std::string, std::string>>& GetAttributes() const { return mAttributes; }

    UI_Node* GetParent() const { return mParent; }
    std::size_t GetChildCount() const { return mChildren.size(); }
    UI_Node* GetChild(std::size_t index) const { return index < mChildren.size() ? mChildren[index].get() : nullptr; }
    void AddChild(UI_Node* child);
    void RemoveChildren();

    int GetRefCount() const noexcept { return mRefs.load(std::memory_order_relaxed); }

protected:
    explicit UI_Node(std::string kind);

private:
    friend void intrusive_ptr_add_ref(const UI_Node*) noexcept;
    friend void intrusive_ptr_release(const UI_Node*) noexcept;

    mutable std::atomic<int> mRefs{0};
    std::string mKind;
    zelcore::UTF16String mIdentifier;
    std::string mName;
    std::vector<std::pair<std::string, std::string>> mAttributes;
    UI_Node* mParent = nullptr;
    std::vector<boost::intrusive_ptr<UI_Node>> mChildren;
};

using UI_NodePtr = boost::intrusive_ptr<UI_Node>;

namespace detail {
[[noreturn]] ZEL_EXPORT void ThrowInvalidTypeConversion();
}

// The node as a T: null for null; a node of another kind raises the host's type-conversion error.
template <class T>
T* UI_NodeCast(UI_Node* node) {
    if (!node) return nullptr;
    if (auto* cast = dynamic_cast<T*>(node)) return cast;
    detail::ThrowInvalidTypeConversion();
}

// A container of nodes ("row", "column").
class ZEL_EXPORT UI_View : public UI_Node {
public:
    explicit UI_View(std::string kind = "row");
    ~UI_View() override;
};

// A view whose value the user changes; notifications run in registration order.
class ZEL_EXPORT UI_ControlView : public UI_View {
public:
    ~UI_ControlView() override;
    void NotifyWhenChanged(std::function<void()> notification);
    // Runs every notification (host side: the user changed the control).
    void NotifyChanged();
    std::size_t GetNotificationCount() const { return mNotifications.size(); }

protected:
    explicit UI_ControlView(std::string kind);

private:
    std::vector<std::function<void()>> mNotifications;
};

// A modal dialog view.
class ZEL_EXPORT UI_Dialog : public UI_View {
public:
    UI_Dialog();
    ~UI_Dialog() override;

    // Closes the dialog. The response is the pressed button's when called during its
    // notifications, else the scripted close step's, else 0. Later calls change nothing.
    virtual void Close();

    bool IsClosed() const { return mClosed; }
    std::int32_t GetResponse() const { return mResponse; }

    // Host side: the response a Close during the current action gives (null: none).
    void SetActionResponse(std::optional<std::int32_t> response) { mActionResponse = response; }
    std::optional<std::int32_t> GetActionResponse() const { return mActionResponse; }

    // Host side: while modal, the close handling waits for EndModal; a run that fails ends
    // without it.
    void BeginModal() { mModal = true; }
    void EndModal(bool handleClose = true);
    bool IsModal() const { return mModal; }

protected:
    // Called once, right after the dialog closed.
    virtual void HandleClosed(std::int32_t response);

private:
    bool mClosed = false;
    bool mModal = false;
    bool mClosedHandled = false;
    std::int32_t mResponse = 0;
    std::optional<std::int32_t> mActionResponse;
};

struct UI_Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A 3 x 3 transformation, row by row.
struct UI_Matrix3 {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

class UI_DrawSupplier;

// A view that draws itself, such as a frame preview.
class ZEL_EXPORT UI_SubView : public UI_View {
public:
    UI_SubView();
    ~UI_SubView() override;
    const UI_Rect& GetBounds() const { return mBounds; }
    void SetBounds(const UI_Rect& bounds) { mBounds = bounds; }
    virtual void Draw(UI_DrawSupplier* supplier);

private:
    UI_Rect mBounds;
};

}  // namespace zelui::ui
