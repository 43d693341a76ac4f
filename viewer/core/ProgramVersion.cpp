// Nothing else may go into this file: a program that links its own ProgramVersion() leaves this
// one out only while nothing else here is needed.
#include "Identity.h"

namespace viewer {

const char* ProgramVersion() { return kProgramVersion; }

}  // namespace viewer
