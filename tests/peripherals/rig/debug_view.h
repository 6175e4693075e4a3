// A component's debug interface as a debugger uses it: registers and
// parameters found by name, read and written with side effects (or a
// register read without them). A name the
// interface lacks, or a refused call, fails the script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/core/qedi.h"

namespace periph_rig {

class DebugView {
public:
    // `target` may not be null; `step` names it in failures.
    DebugView(quorix::QEDI* target, const std::string& step);

    // The registers of the first group named `group`, in table order, as
    // "<name>: <description>".
    std::vector<std::string> registersIn(const std::string& group);

    // The parameters' names, in list order; none when the interface offers
    // no parameter list.
    std::vector<std::string> parameterNames();

    // The debugger's id of the register named `name`.
    uint32_t registerId(const std::string& name);
    uint64_t readRegister(const std::string& name);
    // A read that asks for no side effects.
    uint64_t peekRegister(const std::string& name);
    void writeRegister(const std::string& name, uint64_t value);
    // Integers and booleans as numbers.
    int64_t readParameter(const std::string& name);
    std::string readTextParameter(const std::string& name);
    // The debugger's status of the write.
    quorix::QEDIReturn_t writeParameter(const std::string& name, int64_t value);
    quorix::QEDIReturn_t writeTextParameter(const std::string& name, const std::string& text);

    quorix::QEDI& target() { return target_; }

private:
    std::vector<quorix::QEDIRegisterGroup_t> registerGroups();
    uint64_t readRegisterValue(const std::string& name, uint32_t doSideEffects);
    quorix::QEDIParameterInfo_t parameterInfo(const std::string& name);
    quorix::QEDIParameterValue_t readParameterValue(const std::string& name);
    quorix::QEDIReturn_t writeParameterValue(const std::string& name, int64_t value, const std::string& text);

    quorix::QEDI& target_;
    std::string step_;
};

}  // namespace periph_rig
