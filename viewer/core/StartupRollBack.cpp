/*
 * Tracks whether a roll-back runs. A close or focus tick that arrives meanwhile is refused and
 * recorded, and Ended reports both once and clears all three flags. The notice box is centred in
 * the window and clamped to it.
 */
#include "StartupRollBack.h"

#include <algorithm>

namespace viewer {

bool StartupRollBack::MayClose() {
    if (!running_) return true;
    closeAsked_ = true;
    return false;
}

bool StartupRollBack::FocusOnTick() {
    if (!running_) return true;
    focusDue_ = true;
    return false;
}

StartupRollBack::End StartupRollBack::Ended() {
    End end;
    if (!running_) return end;
    end.close = closeAsked_;
    // A pending close outweighs the focus, since the window goes anyway.
    end.focusSearch = focusDue_ && !closeAsked_;
    running_ = closeAsked_ = focusDue_ = false;
    return end;
}

Box RollBackNoticeBox(Size window, Size notice) {
    const int width = std::clamp(notice.width, 0, std::max(window.width, 0));
    const int height = std::clamp(notice.height, 0, std::max(window.height, 0));
    return {(window.width - width) / 2, (window.height - height) / 2, width, height};
}

}  // namespace viewer
