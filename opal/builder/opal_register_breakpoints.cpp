// The routing of breakpoints set and deleted through the breakpoint add-on:
// register breakpoints to the emitters of their register, the rest to the
// fallbacks.
#include "opal/builder/opal_instance_builder.h"

namespace opal {
namespace r0main {

namespace {

bool isRegisterBreakpoint(const BreakpointInfo& breakpoint) {
    return breakpoint.type == "register";
}

// An empty mode counts as "rw", for setting and deleting alike.
bool isReadAndWrite(const std::string& rwMode) {
    return rwMode.empty() || rwMode == "rw";
}

}  // namespace

// The pointer is the one newInstanceBreakpoint registered, an OpalInstanceBuilder*; any other type
// behind it would make this cast invalid.
OpalErrorCode OpalInstanceBuilder::setRegisterBreakpointStub(void* builder, BreakpointInfo& breakpoint) {
    return static_cast<OpalInstanceBuilder*>(builder)->setRegisterBreakpoint(breakpoint);
}

OpalErrorCode OpalInstanceBuilder::deleteRegisterBreakpointStub(void* builder,
                                                                const BreakpointInfo& breakpoint) {
    return static_cast<OpalInstanceBuilder*>(builder)->deleteRegisterBreakpoint(breakpoint);
}

// Independent of the delete fallback: a component that handles other breakpoints itself has to set
// both.
void OpalInstanceBuilder::setBreakpointSetFallback(void* object, BreakpointSetDelegate::Function function) {
    breakpointSetFallback_.set(object, function);
}

void OpalInstanceBuilder::setBreakpointDeleteFallback(void* object,
                                                      BreakpointDeleteDelegate::Function function) {
    breakpointDeleteFallback_.set(object, function);
}

// Changes the caller's breakpoint: rwMode is a reference, so the narrowed mode is seen by the
// caller and by the copies the emitters store. The error returns leave it as it was.
OpalErrorCode OpalInstanceBuilder::setRegisterBreakpoint(BreakpointInfo& breakpoint) {
    const auto found = registerEmitters_.find(breakpoint.rscId);
    if (!isRegisterBreakpoint(breakpoint) || found == registerEmitters_.end())
        return breakpointSetFallback_(breakpoint);
    RegisterAccessEmitter* read = found->second.first;
    RegisterAccessEmitter* update = found->second.second;
    std::string& rwMode = breakpoint.rwMode;
    if (isReadAndWrite(rwMode)) {
        // The mode becomes what the register's emitters can watch.
        if (!read && !update) return E_error_setting_breakpoint;
        // With an empty mode and only an update emitter, this gives "w": the read line below is
        // skipped and the breakpoint is stored once.
        rwMode = read && update ? "rw" : read ? "r" : "w";
    } else if (rwMode == "r") {
        if (!read) return E_error_setting_breakpoint;
    } else if (rwMode == "w") {
        if (!update) return E_error_setting_breakpoint;
    } else {
        return E_invalid_rwMode;
    }
    // Here the mode is "r", "w" or "rw", and the checks above guarantee an emitter for each half
    // it names, so neither pointer needs a null test.
    if (rwMode != "w") read->addBreakpoint(breakpoint);
    if (rwMode != "r") update->addBreakpoint(breakpoint);
    return E_ok;
}

OpalErrorCode OpalInstanceBuilder::deleteRegisterBreakpoint(const BreakpointInfo& breakpoint) {
    const auto found = registerEmitters_.find(breakpoint.rscId);
    if (!isRegisterBreakpoint(breakpoint) || found == registerEmitters_.end())
        return breakpointDeleteFallback_(breakpoint);
    RegisterAccessEmitter* read = found->second.first;
    RegisterAccessEmitter* update = found->second.second;
    const std::string& rwMode = breakpoint.rwMode;
    const bool both = isReadAndWrite(rwMode);
    // Checked before anything is removed, so a bad mode changes nothing.
    if (!both && rwMode != "r" && rwMode != "w") return E_invalid_rwMode;
    // A missing emitter is skipped, unlike when setting. A breakpoint narrowed to "r" can thus be
    // deleted with mode "rw". An id that is not stored still answers E_ok.
    if (read && (both || rwMode == "r")) read->removeBreakpoint(breakpoint.bptId);
    if (update && (both || rwMode == "w")) update->removeBreakpoint(breakpoint.bptId);
    return E_ok;
}

}  // namespace r0main
}  // namespace opal
