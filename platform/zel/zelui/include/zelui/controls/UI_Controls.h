#pragma once

#include <cstdint>
#include <string>

#include "zelcore/Export.h"
#include "zelui/ui/UI_Node.h"

namespace zelui::controls {

class ZEL_EXPORT UI_StaticText : public ui::UI_ControlView {
public:
    UI_StaticText();
    ~UI_StaticText() override;
};

// One entry of a popup; its value is its "value:" or its position from 0.
class ZEL_EXPORT UI_PopupItem : public ui::UI_Node {
public:
    explicit UI_PopupItem(std::int32_t value);
    ~UI_PopupItem() override;
    std::int32_t GetValue() const { return mValue; }

private:
    std::int32_t mValue;
};

class ZEL_EXPORT UI_Popup : public ui::UI_ControlView {
public:
    UI_Popup();
    ~UI_Popup() override;

    // Stores any value; notifies nobody.
    void SetValue(std::int32_t value) { mValue = value; }
    std::int32_t GetValue() const { return mValue; }

    std::size_t GetItemCount() const;
    UI_PopupItem* GetItem(std::size_t index) const;

private:
    std::int32_t mValue = 0;
};

class ZEL_EXPORT UI_Button : public ui::UI_ControlView {
public:
    explicit UI_Button(std::int32_t response = 0);
    ~UI_Button() override;

    std::int32_t GetResponse() const { return mResponse; }
    // Host side: the user pressed the button. Runs its notifications; a dialog closed meanwhile
    // takes this button's response.
    void Press();

private:
    std::int32_t mResponse;
};

}  // namespace zelui::controls
