// The disassembler add-on's modes and its four functions.
#include "opal/data/opal_instance_disassembler.h"

#include "opal/data/opal_data_keys.h"
#include "opal/instance/opal_connection_interface.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

using namespace datakeys;

namespace {

// Answers a debugger's questions about disassembly by gathering the input and leaving the decoding
// to the component's delegates. Both disassembly requests take the same path: read the arguments,
// turn the requested mode into one the delegate can use, call the delegate, then write its lines
// with writeDisassemblyLine. Disassembly of memory adds a step in between, a memory_read sent to
// the same instance. The modes are filled in through addDisassemblyMode and the delegates are set
// before requests arrive, and attach must have run, since each handler answers through instance_.
constexpr char kCurrentMode[] = "Current";

}  // namespace

void writeDisassemblyLine(OpalWordJsonWriter& writer, const DisassemblyLine& line) {
    RecordObjectWriter object(writer);
    object.addU64(kAddr, line.addr);
    object.addString(kOpcode, line.opcode);
    object.addString(kDisass, line.disass);
}

OpalInstanceDisassembler::OpalInstanceDisassembler(OpalInstance* instance) {
    if (instance) attach(instance);
}

// Takes no null, unlike the constructor: the instance is dereferenced at once for its name.
void OpalInstanceDisassembler::attach(OpalInstance* instance) {
    instance_ = instance;
    logger.name = instance->getInstName();
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceDisassembler");
}

void OpalInstanceDisassembler::addDisassemblyMode(const std::string& name, const std::string& description) {
    modes_.push_back({name, description});
}

// mode is both input and output. "Current" is compared first, so a listed mode of that name is
// never consulted, and what the delegate writes is not looked up in modes_: if it writes "X", the
// result is "X" and known, listed or not. If it writes nothing, mode stays "Current".
OpalErrorCode OpalInstanceDisassembler::resolveMode(std::string& mode, bool& known) {
    known = false;
    if (mode == kCurrentMode) {
        known = true;
        return getCurrentModeDelegate(mode);
    }
    for (const DisassemblyMode& listed : modes_) {
        if (listed.name == mode) known = true;
    }
    return E_ok;
}

bool OpalInstanceDisassembler::readMode(OpalReceivedRequest& request, std::string& mode) {
    request.getMandatoryArg(kMode, mode);
    bool known = false;
    // The code of the current-mode delegate is not looked at: the mode is
    // whatever it left.
    resolveMode(mode, known);
    // An unknown mode is answered here, so a caller that gets false must return without answering
    // again.
    if (!known) answerError(*instance_, request, E_unknown_disassembly_mode, "mode is not supported");
    return known;
}

MemoryReadResult OpalInstanceDisassembler::readMemory(uint64_t spaceId, uint64_t address, uint64_t count) {
    OpalOutgoingRequest read;
    read.beginRequest("memory_read", instance_->getInstId());
    OpalWordJsonObjectWriter& params = read.getParams();
    params.addU64(kSpaceId, spaceId);
    params.addU64(kAddress, address);
    // With a width of 1, count is a number of bytes.
    params.addU64(kByteWidth, 1);
    params.addU64(kCount, count);
    MemoryReadResult memory;
    // The thread serves the others while it waits for the read; what the
    // asking connection sends meanwhile waits, as it came after.
    const OpalServedConnectionHold served(instance_->connectionInterface);
    // The hold above must exist before this call, which is where the thread waits. On the Event
    // channel a failed read skips the block, and the delegate sees empty data and error lists.
    if (instance_->sendRequest(read, memoryReadChannel)) {
        OpalWordJsonObjectReader result = read.result.beginObject();
        readMandatoryMember(result, kData, [&](OpalWordJsonReader& r) { r.readU64Array(memory.data); });
        // A result without an error member leaves memory.error empty.
        readOptionalMember(result, kError, [&](OpalWordJsonReader& r) { r.readU64Array(memory.error); });
    }
    return memory;
}

// Modes come out in the order they were added; "Current" appears only if the component added it.
void OpalInstanceDisassembler::disassembler_getModes(OpalReceivedRequest& request) {
    answerResult(*instance_, request, [&](OpalWordJsonWriter& out) {
        writeRecordArray(out, modes_, [](OpalWordJsonWriter& w, const DisassemblyMode& mode) {
            RecordObjectWriter object(w);
            object.addString(kName, mode.name);
            object.addString(kDescription, mode.description);
        });
    });
}

void OpalInstanceDisassembler::disassembler_getCurrentMode(OpalReceivedRequest& request) {
    // Starts empty here, whereas resolveMode hands the same delegate a string holding "Current".
    std::string mode;
    const OpalErrorCode code = getCurrentModeDelegate(mode);
    answerDelegateResult(*instance_, request, code, "Failed to get the current disassembly mode",
                         [&](OpalWordJsonWriter& out) { out.writeString(mode); });
}

void OpalInstanceDisassembler::disassembler_getDisassembly(OpalReceivedRequest& request) {
    uint64_t spaceId = 0;
    uint64_t address = 0;
    // All ones, the highest address, stands when the request gives no maxAddr, so the delegate
    // then gets no lower bound on where to stop.
    uint64_t maxAddr = ~uint64_t{0};
    uint64_t count = 0;
    std::map<std::string, OpalValue> attributes;
    request.getMandatoryArgU64(kSpaceId, spaceId);
    request.getMandatoryArgU64(kAddress, address);
    request.getArgU64(kMaxAddr, maxAddr);
    // Read only to refuse a value of the wrong type: the memory is read with
    // the space's default attributes.
    request.getArgMap(kAttrib, attributes);
    request.getMandatoryArgU64(kCount, count);
    // Tested before the mode, so a zero count with an unknown mode is answered with
    // E_data_size_error.
    if (count == 0) {
        answerError(*instance_, request, E_data_size_error, "Count must be non-zero");
        return;
    }
    std::string mode;
    // Resolved before the read, so an unsupported mode causes no memory_read.
    if (!readMode(request, mode)) return;
    const MemoryReadResult memory = readMemory(spaceId, address, count);
    std::vector<DisassemblyLine> lines;
    const OpalErrorCode code = getDisassemblyDelegate(address, mode, memory, count, maxAddr, lines);
    answerDelegateResult(
        *instance_, request, code, "Failed to get the disassembly",
        [&](OpalWordJsonWriter& out) { writeRecordArray(out, lines, writeDisassemblyLine); });
}

// Works on the opcode words in the request alone and reads no memory; address is only passed on to
// the delegate.
void OpalInstanceDisassembler::disassembler_disassembleOpcode(OpalReceivedRequest& request) {
    uint64_t address = 0;
    std::vector<uint64_t> opcode;
    std::map<std::string, OpalValue> context;
    request.getMandatoryArgU64(kAddress, address);
    request.getMandatoryArgU64Array(kOpcode, opcode);
    // Optional: without it the delegate gets an empty map.
    request.getArgMap(kContext, context);
    std::string mode;
    if (!readMode(request, mode)) return;
    DisassemblyLine line;
    const OpalErrorCode code = disassembleOpcodeDelegate(opcode, address, mode, context, line);
    answerDelegateResult(*instance_, request, code, "Failed to get the current opcode disassembly",
                         [&](OpalWordJsonWriter& out) { writeDisassemblyLine(out, line); });
}

}  // namespace r0main
}  // namespace opal
