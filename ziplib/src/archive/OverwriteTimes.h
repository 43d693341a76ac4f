// The overwrite modes that go by time, shared by extraction (an item over a file on disk) and by
// an update (a file on disk over an item), so both sides count an unknown time alike.
#pragma once

#include <cstdint>

#include "ziplib/ZAEnums.h"

namespace ziplib {

// A file's DOS date-time as the overwrite rules compare it. A file whose time can't be told (-1:
// gone, or dated outside the DOS range, as before 1980) counts as the oldest; a real time from
// 2044 on has the top bit set and is not mistaken for that.
inline std::uint32_t ComparableFileTime(std::int32_t dosDateTime) {
    return dosDateTime == -1 ? 0 : static_cast<std::uint32_t>(dosDateTime);
}

// Whether `incoming` may take the place of `existing`. Date-times compare as 32-bit numbers with
// the date in the high half; modes that don't go by time allow it here.
inline bool TimeAllows(TZAOverwriteMode mode, std::uint32_t incoming, std::uint32_t existing) {
    if (mode == TZAOverwriteMode::omIfNewer) return incoming > existing;
    if (mode == TZAOverwriteMode::omIfOlder) return incoming < existing;
    return true;
}

}  // namespace ziplib
