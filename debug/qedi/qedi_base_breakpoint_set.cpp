// Setting a breakpoint: the checks of a debugger's request, in their order,
// and the filing into one of the three lists.
#include <algorithm>
#include <optional>

#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_register_helpers.h"

namespace loom {

namespace {

// Indexed by the request's type, so the order here must follow the numbering of the QEDI_BPT_
// constants. It is read only for types up to EXCEPTION; a larger one would index past the end.
constexpr const char* kBreakpointTypeNames[] = {"PROGRAM",   "MEMORY",        "REGISTER",
                                                "INST_STEP", "PROGRAM_RANGE", "EXCEPTION"};
// Types above EXCEPTION but below this value are refused as unknown. From this value on they are
// refused as user defined, with a different return code.
constexpr uint32_t kFirstUserBreakpointType = quorix::kLastPredefinedBptTypeRange + 1;
// Leaves only the low three bits usable: a triggerType of 0x05 passes, 0x09 is refused.
constexpr uint8_t kUnsupportedTriggerBits = 0xF8;
// Condition operators that requests may not use.
constexpr uint32_t kFirstRefusedOperator = 7;
// Both ends belong to the refused range: operators 6 and 11 pass, 7 and 10 do not.
constexpr uint32_t kLastRefusedOperator = 10;
// GetCurrentValue reads a memory value into an eight-byte buffer using the stored width, so a
// larger limit would let that read run past the buffer.
constexpr uint32_t kMaxValueByteWidth = 8;

// These are the types whose requests must name a trigger, and the same two for which
// GetCurrentValue can fetch a value.
bool watchesAValue(uint32_t type) {
    return type == quorix::QEDI_BPT_MEMORY || type == quorix::QEDI_BPT_REGISTER;
}

// Whether the watched resource can break on what triggerType asks for.
bool triggerPossible(uint8_t triggerType, uint8_t readPossible, uint8_t writePossible) {
    // A trigger that asks for reads and writes needs both capabilities. One with neither bit set
    // passes whatever the resource can do.
    return ((triggerType & quorix::QEDI_BPT_TRIGGER_READ) == 0 || readPossible != 0) &&
           ((triggerType & quorix::QEDI_BPT_TRIGGER_WRITE) == 0 || writePossible != 0);
}

// Whether the `rangeSize` units from `address`, which `block` holds, end
// within it.
bool rangeFitsBlock(const QEDIMemoryBlockEntry& block, uint64_t address, uint64_t rangeSize) {
    // Comparing with the units left avoids address + rangeSize, which could wrap around. In a
    // block starting at 100 with size 50, address 120 leaves 30 units, so a range of 30 fits and
    // 31 does not. The address must already lie in the block, or the subtraction itself would
    // wrap.
    return rangeSize <= block.size - (address - block.start);
}

}  // namespace

// Validates the request, stores a copy under a new id in the list for its type, then updates the
// masks and tells the debugger. A component that implements the operation receives the arguments
// untouched, even null ones. In the built-in path a caller who passed valid pointers finds the id
// at 0 after every refusal.
quorix::QEDIReturn_t QEDIBase::QEDIBptSet(quorix::QEDIBptRequest_t* request, uint32_t* breakpointId) {
    auto& forward = userForwards().QEDIBptSet;
    if (!forward.isUnbound()) return forward(request, breakpointId);
    if (request == nullptr || breakpointId == nullptr) {
        reportError("QEDIBptSet(): Both pointer arguments 'request' and 'breakpoint_id' must not be 0.\n");
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    *breakpointId = 0;
    // Must run before the copy below, because the check may rewrite the condition fields. The
    // caller's own request shows that change too.
    if (const quorix::QEDIReturn_t refused = checkBreakpointRequest(*request);
        refused != quorix::QEDI_RET_OK) {
        return refused;
    }
    Breakpoint made;
    // Taken before filing, so a request refused while filing still uses up an id and the next
    // breakpoint gets a later one.
    made.id = allocateBreakpointId();
    made.request = *request;
    quorix::QEDIReturn_t filed = quorix::QEDI_RET_OK;
    switch (request->type) {
        case quorix::QEDI_BPT_MEMORY:
            filed = fileMemoryBreakpoint(made);
            break;
        case quorix::QEDI_BPT_REGISTER:
            filed = fileRegisterBreakpoint(made);
            break;
        // Only PROGRAM, INST_STEP and PROGRAM_RANGE can arrive here, since the check has already
        // turned away exceptions, unknown types and user defined types.
        default:
            programBreakpoints.push_back(made);
    }
    // Both filing methods append as their last step before success, so a refusal leaves the lists,
    // and therefore the masks, as they were.
    if (filed != quorix::QEDI_RET_OK) return filed;
    // The masks are derived from the lists and have to be rebuilt after the new entry is in place,
    // before the refresh callback runs.
    updateBreakpointMasks();
    *breakpointId = made.id;
    callbacks.refresh(kBreakpointRefreshReason);
    return quorix::QEDI_RET_OK;
}

// The order of the tests matters: the type is limited to the predefined range before it serves as
// a shift count and as an index for the general name lookup. The request is not const because an
// empty free-form condition is rewritten at the end.
quorix::QEDIReturn_t QEDIBase::checkBreakpointRequest(quorix::QEDIBptRequest_t& request) {
    const uint32_t type = request.type;
    // Indexing the name table is possible this early because only MEMORY and REGISTER enter the
    // branch.
    if (watchesAValue(type)) {
        if (request.triggerType == 0) {
            reportError(
                "QEDIBptSet(): No trigger type bit set in 'triggerType' for breakpoint of type "
                "'QEDI_BPT_%s'.",
                kBreakpointTypeNames[type]);
            return quorix::QEDI_RET_INVALID_ARGUMENT;
        }
        if ((request.triggerType & kUnsupportedTriggerBits) != 0) {
            reportError(
                "QEDIBptSet(): Unsupported trigger type bit set in 'triggerType' for breakpoint of type "
                "'QEDI_BPT_%s'.",
                kBreakpointTypeNames[type]);
            return quorix::QEDI_RET_INVALID_ARGUMENT;
        }
    }
    if (type > quorix::QEDI_BPT_EXCEPTION && type < kFirstUserBreakpointType) {
        reportError("QEDIBptSet(): Unknown and unsupported breakpoint type '%u'.", type);
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    if (type == quorix::QEDI_BPT_EXCEPTION) {
        reportError("QEDIBptSet(): Breakpoint type 'quorix::QEDI_BPT_EXCEPTION' is not supported.");
        return quorix::QEDI_RET_BAD_VALUE;
    }
    if (type >= kFirstUserBreakpointType) {
        reportError(
            "QEDIBptSet(): There was an attempt to use an unknown user defined breakpoint type in this "
            "model.");
        return quorix::QEDI_RET_BAD_VALUE;
    }
    // Bit n of the mask stands for type n, so a mask of 0x5 admits types 0 and 2 only. The type is
    // at most EXCEPTION by now, which keeps the shift within the word.
    if ((targetFeatures.supportedBreakpointTypes >> type & 1u) == 0) {
        reportError("QEDIBptSet(): Breakpoints of type 'QEDI_BPT_%s' are not supported in this model.",
                    kBreakpointTypeNames[type]);
        return quorix::QEDI_RET_BAD_VALUE;
    }
    if (request.conditionOperator >= kFirstRefusedOperator &&
        request.conditionOperator <= kLastRefusedOperator) {
        reportError(
            "QEDIBptSet(): Unsupported condition operator set in 'formalCondition.conditionOperator'.");
        return quorix::QEDI_RET_BAD_VALUE;
    }
    // A register breakpoint is identified by regNumber, so its address fields are not examined.
    if (type != quorix::QEDI_BPT_REGISTER) {
        if (request.address.memorySpaceId >= memorySpaces.size()) {
            reportError("QEDIBptSet(): Cannot find memory space requested by breakpoint.");
            return quorix::QEDI_RET_GENERAL_ERROR;
        }
        const quorix::QEDIAddress_t address = request.address;  // an aligned copy of a packed field
        const std::optional<uint32_t> block = findMemoryBlock(address);
        // A plain address only has to fall in some block, while a program range must also end
        // inside that same block. Testing the optional first guards the dereference and gives
        // rangeFitsBlock the containing block it relies on.
        if (!block || (type == quorix::QEDI_BPT_PROGRAM_RANGE &&
                       !rangeFitsBlock(memorySpaces[request.address.memorySpaceId].blocks[*block],
                                       request.address.address, request.sizeOfAddressRange))) {
            reportError("QEDIBptSet(): Breakpoint for invalid address requested.");
            return quorix::QEDI_RET_GENERAL_ERROR;
        }
    }
    // Empty condition text is accepted and turned into a formal condition with operator 0, the
    // same form the default instruction step builds. Stored requests that passed this check
    // therefore have useFormalCondition set.
    if (request.useFormalCondition == 0) {
        if (request.conditions[0] != '\0') {
            reportError("QEDIBptSet(): Free form breakpoint conditions are not supported.");
            return quorix::QEDI_RET_BAD_VALUE;
        }
        request.useFormalCondition = 1;
        request.conditionOperator = 0;
    }
    return quorix::QEDI_RET_OK;
}

// Works on its own copy of the breakpoint, adding the value width and a first reading before
// storing it. The space's properties come from memorySpaces, reached through the id map.
quorix::QEDIReturn_t QEDIBase::fileMemoryBreakpoint(Breakpoint made) {
    const uint32_t spaceId = made.request.address.memorySpaceId;
    for (uint32_t index = 0; index < targetFeatures.memorySpaceCount; ++index) {
        quorix::QEDIMemorySpaceInfo_t info;
        uint32_t listed = 0;
        if (QEDIGetMemorySpaces(index, 1, &listed, &info) != quorix::QEDI_RET_OK || listed != 1) {
            reportError(
                "QEDIBptSet(): No memory space with index %u found when querying for memory breakpoint.",
                spaceId);
            return quorix::QEDI_RET_GENERAL_ERROR;
        }
        if (info.memorySpaceId != spaceId) continue;
        const auto entry = memorySpaceIndexById.find(spaceId);
        // A missing id or an index outside the table ends the request here, before the table is
        // accessed.
        if (entry == memorySpaceIndexById.end() || entry->second >= memorySpaces.size()) {
            return quorix::QEDI_RET_GENERAL_ERROR;
        }
        const QEDIMemorySpaceEntry& space = memorySpaces[entry->second];
        if (!triggerPossible(made.request.triggerType, space.readBreakpointPossible,
                             space.writeBreakpointPossible)) {
            return quorix::QEDI_RET_BAD_VALUE;
        }
        made.valueBitWidth = space.bitsPerUnit;
        // Rounds up to whole bytes, then caps: 12 bits give 2 bytes, 32 give 4, and 128 would give
        // 16 but are cut to 8.
        made.valueByteWidth = std::min((space.bitsPerUnit + 7) / 8, kMaxValueByteWidth);
        // Needs valueByteWidth to be set already, because the read uses it. A failed read yields 0
        // and the breakpoint is still filed.
        made.lastValue = made.GetCurrentValue(*this);
        break;
    }
    memoryBreakpoints.push_back(made);
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::fileRegisterBreakpoint(Breakpoint made) {
    const uint32_t registerId = made.request.regNumber;
    quorix::QEDIRegisterInfo_t info;
    if (!findRegisterInfo(*this, registerId, info)) {
        reportError(
            "QEDIBptSet(): No register with index %u found when querying registers for register breakpoint.",
            registerId);
        return quorix::QEDI_RET_GENERAL_ERROR;
    }
    // Imported registers carry no breakpoint capabilities here.
    const bool own = registerId < registerTable.size();
    // Testing the id against the table size keeps the lookups in bounds. A register outside the
    // table counts as unable to break on reads or writes, so a trigger asking for either is
    // refused.
    if (!triggerPossible(made.request.triggerType, own ? registerTable[registerId].readBreakpointPossible : 0,
                         own ? registerTable[registerId].writeBreakpointPossible : 0)) {
        return quorix::QEDI_RET_BAD_VALUE;
    }
    // No byte width is set here, since GetCurrentValue copies a fixed eight bytes for a register.
    made.valueBitWidth = info.bitsWide;
    made.lastValue = made.GetCurrentValue(*this);
    registerBreakpoints.push_back(made);
    return quorix::QEDI_RET_OK;
}

}  // namespace loom
