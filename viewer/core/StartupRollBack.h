// The window's side of the start-up roll-back, without a window: what the window says while an
// interrupted update is put back, what a close asked for meanwhile comes to, where the notice
// sits, and what follows the end (the rest of start-up or the close, and the quick-search
// box's focus).
#pragma once

#include <string_view>

#include "WindowLayout.h"

namespace viewer {

inline constexpr const char* kRollBackUndoing = "Undoing an interrupted update. Please wait.";
inline constexpr const char* kRollBackClosing =
    "Undoing an interrupted update. It cannot be cut off half-way: the window closes as soon as it is done.";
// The notice's width; its height follows from the text.
inline constexpr int kRollBackNoticeWidth = 480;

class StartupRollBack {
public:
    void Begin() { running_ = true; }
    bool Running() const { return running_; }
    // What the window says while the roll-back runs.
    std::string_view Text() const { return closeAsked_ ? kRollBackClosing : kRollBackUndoing; }

    // The user closes the window. While a roll-back runs the window stays: cut off, it would
    // end unseen and no start would tell it. The close is kept for the end.
    bool MayClose();
    // The one-shot focus tick: whether the quick-search box takes the focus now. A window the
    // roll-back keeps disabled gives no control the focus, so the box takes it at the end.
    bool FocusOnTick();

    struct End {
        bool close = false;        // the user closed the window meanwhile: close it, the rest of start-up is moot
        bool focusSearch = false;  // the tick came meanwhile: the quick-search box takes the focus now
    };
    End Ended();

private:
    bool running_ = false;
    bool closeAsked_ = false;
    bool focusDue_ = false;
};

// Where the roll-back's notice of size `notice` sits: in the middle of the window, where the
// eye lands, and within it.
Box RollBackNoticeBox(Size window, Size notice);

}  // namespace viewer
