// The store behind the breakpoint operations: lookup, ids, summary masks and
// the watched values.
#include <algorithm>
#include <cstring>

#include "debug/qedi/qedi_base.h"

namespace loom {

namespace {

// Keeps 0xFFFFFFFF out of the ids given out, because QEDIBptClear takes that number to mean all
// temporary breakpoints.
constexpr uint32_t kLastBreakpointId = 0xFFFFFFFEu;
// Bit of triggerType that selects the trigger mask over the type mask.
constexpr uint8_t kTriggerMaskSelect = quorix::QEDI_BPT_TRIGGER_BIT2;

}  // namespace

// Reads the watched memory unit or register through the owner's ordinary read operations. The
// buffer starts zeroed, so a value narrower than eight bytes leaves zeros behind it: the bytes 34
// 12 become 0x1234 on a little-endian host. A failed read also returns 0, which the caller cannot
// tell from a real zero.
uint64_t QEDIStoredBreakpoint::GetCurrentValue(QEDIBase& owner) const {
    uint8_t bytes[sizeof(uint64_t)] = {};
    switch (request.type) {
        case quorix::QEDI_BPT_MEMORY: {
            uint32_t unitsDone = 0;
            // The request is packed: the address is read from an aligned copy.
            const quorix::QEDIAddress_t address = request.address;
            if (owner.QEDIMemRead(&address, 1, valueByteWidth, bytes, &unitsDone, 0) != quorix::QEDI_RET_OK) {
                owner.reportError("Breakpoint::GetCurrentValue: Could not read memory value");
                return 0;
            }
            break;
        }
        case quorix::QEDI_BPT_REGISTER: {
            quorix::QEDIRegisterValue_t value;
            value.registerId = request.regNumber;
            uint32_t done = 0;
            if (owner.QEDIRegisterRead(1, &value, &done, 0) != quorix::QEDI_RET_OK || done != 1) {
                owner.reportError("Breakpoint::GetCurrentValue: Could not read register value");
                return 0;
            }
            std::memcpy(bytes, value.bytes, sizeof bytes);
            break;
        }
        default:
            return 0;
    }
    uint64_t result = 0;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

// The order decides the mask bits in updateBreakpointMasks (program 0, register 1, memory 2) and
// the listing order in QEDIBptGetList. Pointers are returned so that callers can change the lists
// themselves.
std::array<std::vector<QEDIBase::Breakpoint>*, 3> QEDIBase::breakpointLists() {
    return {&programBreakpoints, &registerBreakpoints, &memoryBreakpoints};
}

std::size_t QEDIBase::breakpointCount() const {
    return programBreakpoints.size() + registerBreakpoints.size() + memoryBreakpoints.size();
}

// The result points into a vector, so it must not be kept across an insertion or removal in that
// list.
QEDIBase::Breakpoint* QEDIBase::findBreakpoint(uint32_t id) {
    for (std::vector<Breakpoint>* list : breakpointLists()) {
        const auto found = std::find_if(list->begin(), list->end(),
                                        [id](const Breakpoint& stored) { return stored.id == id; });
        if (found != list->end()) return &*found;
    }
    return nullptr;
}

uint32_t QEDIBase::allocateBreakpointId() {
    do {
        // Wraps to 1, never to 0, and the loop skips ids still in use: after 0xFFFFFFFE comes 1,
        // or 2 if 1 is still stored.
        lastBreakpointId = lastBreakpointId >= kLastBreakpointId ? 1 : lastBreakpointId + 1;
    } while (findBreakpoint(lastBreakpointId) != nullptr);
    return lastBreakpointId;
}

// Rebuilds both masks from nothing, so call it after any change to the lists or to an enabled
// flag. Each list sets at most one bit, and its first enabled breakpoint picks the mask: with the
// select bit set, a memory breakpoint adds 4 to the trigger mask.
void QEDIBase::updateBreakpointMasks() {
    breakpointTypeMask = 0;
    breakpointTriggerMask = 0;
    const auto lists = breakpointLists();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const auto enabled = std::find_if(lists[i]->begin(), lists[i]->end(), [](const Breakpoint& stored) {
            return stored.request.enabled != 0;
        });
        if (enabled == lists[i]->end()) continue;
        uint32_t& mask = (enabled->request.triggerType & kTriggerMaskSelect) != 0 ? breakpointTriggerMask
                                                                                  : breakpointTypeMask;
        mask |= 1u << i;
    }
}

void QEDIBase::refreshBreakpointValues() {
    cachedCycleCount = -2;
    cachedProgramCounter = -1;
    for (std::vector<Breakpoint>* list : breakpointLists()) {
        for (Breakpoint& stored : *list) stored.counter = 0;
    }
    // Program breakpoints watch no value, so only the other two lists are read again.
    for (std::vector<Breakpoint>* list : {&registerBreakpoints, &memoryBreakpoints}) {
        for (Breakpoint& stored : *list) stored.lastValue = stored.GetCurrentValue(*this);
    }
}

void QEDIBase::removeStepBreakpoint() {
    if (!programBreakpoints.empty()) {
        // Ids start at 1, so a step marked with 0 matches no entry and only the mark is cleared.
        // The cast restores ids that became negative when stored as a signed number.
        const uint32_t stepId = static_cast<uint32_t>(stepBreakpointId);
        programBreakpoints.erase(
            std::remove_if(programBreakpoints.begin(), programBreakpoints.end(),
                           [stepId](const Breakpoint& stored) { return stored.id == stepId; }),
            programBreakpoints.end());
        updateBreakpointMasks();
    }
    // Done even when the list is empty; otherwise every later instruction step would be answered
    // as busy.
    stepBreakpointId = -1;
}

}  // namespace loom
