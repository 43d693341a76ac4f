// The viewer that the test update server hands out as a program update reports the version that
// server offers (served-version), so that once it is installed nothing more is offered. Linked
// into that program alone, where it stands in for the version the viewer's library holds.
#include "Identity.h"

namespace viewer {

const char* ProgramVersion() { return VB_SERVED_VERSION; }

}  // namespace viewer
