/*
 * Forwards each request's captured arguments to the owner and keeps the returned status for the
 * caller to read.
 */
#include "debug/qedi/qedi_exec_runnables.h"

#include "debug/qedi/qedi_base.h"

namespace loom {

void QEDIXfaceBypassRunnable::run() {
    status = owner.handleBypassCommand(commandSize, command, responseSize, response);
}

void QEDIExecLoadApplicationRunnable::run() {
    status = owner.loadApplicationImpl(fileName, loadData != 0, verbose != 0, parameters);
}

}  // namespace loom
