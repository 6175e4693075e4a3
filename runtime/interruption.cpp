/*
 * Both functions use the one atomic flag that processEnding() gives access to.
 */
#include "runtime/interruption.h"

#include "runtime/process_ending.h"

namespace glr {

void setInterrupted(bool interrupted) {
    processEnding().interrupted.store(interrupted);
}

bool interrupted() {
    return processEnding().interrupted.load();
}

}  // namespace glr
