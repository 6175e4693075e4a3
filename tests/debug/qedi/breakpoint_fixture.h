// A debug interface whose breakpoint store, target features and error text
// tests can reach, with helpers that build requests and read the store back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "debug/qedi/qedi_base.h"

namespace bpttest {

class BreakpointInterface : public loom::QEDIBase {
public:
    explicit BreakpointInterface(loom::ComponentBase* system = nullptr) : QEDIBase("top.cpu", system) {
        targetFeatures.supportedBreakpointTypes = 0xFFFF;
    }

    using QEDIBase::allocateBreakpointId;
    using QEDIBase::breakpointCount;
    using QEDIBase::breakpointTriggerMask;
    using QEDIBase::breakpointTypeMask;
    using QEDIBase::cachedCycleCount;
    using QEDIBase::cachedProgramCounter;
    using QEDIBase::findBreakpoint;
    using QEDIBase::lastBreakpointId;
    using QEDIBase::lastError;
    using QEDIBase::memoryBreakpoints;
    using QEDIBase::programBreakpoints;
    using QEDIBase::refreshBreakpointValues;
    using QEDIBase::registerBreakpoints;
    using QEDIBase::removeStepBreakpoint;
    using QEDIBase::reportWarning;
    using QEDIBase::stepBreakpointId;
    using QEDIBase::targetFeatures;
    using QEDIBase::updateBreakpointMasks;

    // A breakpoint put straight into the list its type belongs to.
    Breakpoint& store(uint32_t id, uint32_t type, uint32_t enabled = 1, uint8_t triggerType = 0) {
        Breakpoint stored;
        stored.id = id;
        stored.request.type = type;
        stored.request.enabled = enabled;
        stored.request.triggerType = triggerType;
        std::vector<Breakpoint>& list = type == quorix::QEDI_BPT_REGISTER ? registerBreakpoints
                                        : type == quorix::QEDI_BPT_MEMORY ? memoryBreakpoints
                                                                          : programBreakpoints;
        list.push_back(stored);
        return list.back();
    }

    // The ids of the stored breakpoints in listing order.
    std::vector<uint32_t> storedIds() {
        std::vector<uint32_t> ids;
        for (const auto* list : {&programBreakpoints, &registerBreakpoints, &memoryBreakpoints}) {
            for (const Breakpoint& stored : *list) ids.push_back(stored.id);
        }
        return ids;
    }
};

inline quorix::QEDIBptRequest_t request(uint32_t type, uint8_t triggerType = 0) {
    quorix::QEDIBptRequest_t made;
    made.type = type;
    made.triggerType = triggerType;
    made.enabled = 1;
    made.useFormalCondition = 1;
    return made;
}

// The error text, fetched (and so cleared) through the interface.
inline std::string fetchError(quorix::QEDI& qedi) {
    char text[1024] = {};
    uint32_t length = 0;
    EXPECT_EQ(qedi.QEDIGetErrorMessage(sizeof text, &length, text), quorix::QEDI_RET_OK);
    return std::string(text, length);
}

}  // namespace bpttest
