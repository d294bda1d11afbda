#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "zelcore/Export.h"
#include "zelui/ui/UI_Node.h"

namespace zelui::ui {

// Draws into the host's windows. This one draws nothing and records each call as a line.
class ZEL_EXPORT UI_DrawSupplier {
public:
    UI_DrawSupplier();
    virtual ~UI_DrawSupplier();

    virtual void FillRect(const UI_Rect& rect, std::uint32_t colour);
    virtual void DrawHostFrame(std::uint64_t hostFrame, std::int32_t renderID, const UI_Rect& target,
                               const UI_Matrix3& transform);

    std::vector<std::string> TakeCalls();

protected:
    void Record(std::string call);

private:
    std::mutex mMutex;
    std::vector<std::string> mCalls;
};

// The host's one node manager.
class ZEL_EXPORT UI_NodeManager {
public:
    // The manager, whatever the argument.
    static UI_NodeManager* Get(bool create);
    UI_DrawSupplier* GetDefaultDrawSupplier();

private:
    UI_NodeManager();
    ~UI_NodeManager();
    UI_DrawSupplier mDrawSupplier;
};

}  // namespace zelui::ui
