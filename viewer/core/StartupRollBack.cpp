#include "StartupRollBack.h"

#include <algorithm>

namespace viewer {

Box RollBackNoticeBox(Size window, Size notice) {
    const int width = std::clamp(notice.width, 0, std::max(window.width, 0));
    const int height = std::clamp(notice.height, 0, std::max(window.height, 0));
    return {(window.width - width) / 2, (window.height - height) / 2, width, height};
}

}  // namespace viewer
