// The window's side of the start-up roll-back, without a window: what the window says while an
// interrupted update is put back, and where the notice sits.
#pragma once

#include <string_view>

#include "WindowLayout.h"

namespace viewer {

inline constexpr const char* kRollBackUndoing = "Undoing an interrupted update. Please wait.";
// The notice's width; its height follows from the text.
inline constexpr int kRollBackNoticeWidth = 480;

class StartupRollBack {
public:
    void Begin() { running_ = true; }
    bool Running() const { return running_; }
    // What the window says while the roll-back runs.
    std::string_view Text() const { return kRollBackUndoing; }
    void Ended() { running_ = false; }

private:
    bool running_ = false;
};

// Where the roll-back's notice of size `notice` sits: in the middle of the window, where the
// eye lands, and within it.
Box RollBackNoticeBox(Size window, Size notice);

}  // namespace viewer
