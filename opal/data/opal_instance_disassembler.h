#pragma once
// The disassembler add-on: the instance's disassembly modes, and the
// disassembly of memory (read through the instance's own memory_read) and of
// single opcodes, both done by the component's delegates.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_value.h"
#include "opal/data/opal_instance_memory.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

struct DisassemblyMode {
    std::string name;
    std::string description;
};

struct DisassemblyLine {
    uint64_t addr = 0;
    std::string opcode;
    std::string disass;
};

// (mode out): the mode best suited to the current program counter.
using GetCurrentModeDelegate = OpalDelegate<std::string&>;
// (address, mode, memory read, count, maxAddr, lines): at most count lines
// and one trailing element whose addr is the next address.
using GetDisassemblyDelegate = OpalDelegate<uint64_t, const std::string&, const MemoryReadResult&, uint64_t,
                                            uint64_t, std::vector<DisassemblyLine>&>;
// (opcode words, address, mode, context, line).
using DisassembleOpcodeDelegate = OpalDelegate<const std::vector<uint64_t>&, uint64_t, const std::string&,
                                               const std::map<std::string, OpalValue>&, DisassemblyLine&>;

// An Object with "addr", "opcode" and "disass", always all three.
void writeDisassemblyLine(OpalWordJsonWriter& writer, const DisassemblyLine& line);

// Filled by the component before requests arrive; the handlers run on the
// thread that delivers the instance's requests. No lock.
class OpalInstanceDisassembler {
public:
    static const OpalAddonFunction<OpalInstanceDisassembler> kFunctions[4];

    // Attaches when an instance is given.
    explicit OpalInstanceDisassembler(OpalInstance* instance = nullptr);
    OpalInstanceDisassembler(const OpalInstanceDisassembler&) = delete;
    OpalInstanceDisassembler& operator=(const OpalInstanceDisassembler&) = delete;

    // Stores the instance, names the logger after it and registers the four
    // functions.
    void attach(OpalInstance* instance);

    // Appended without a check for duplicates.
    void addDisassemblyMode(const std::string& name, const std::string& description);
    // "Current" is known and becomes the current mode (the delegate's code
    // is returned); another name is known when a listed mode has exactly
    // that name (E_ok either way).
    OpalErrorCode resolveMode(std::string& mode, bool& known);

    GetCurrentModeDelegate getCurrentModeDelegate;
    GetDisassemblyDelegate getDisassemblyDelegate;
    DisassembleOpcodeDelegate disassembleOpcodeDelegate;
    // The channel of the memory_read to the own instance: Raising throws an
    // error answer out of the handler (the debugger gets it), Event hands
    // the delegate an empty read.
    OpalRequestChannel memoryReadChannel = OpalRequestChannel::Raising;

    const std::vector<DisassemblyMode>& modes() const { return modes_; }

    OpalLogger logger{""};

private:
    void disassembler_getModes(OpalReceivedRequest& request);
    void disassembler_getCurrentMode(OpalReceivedRequest& request);
    void disassembler_getDisassembly(OpalReceivedRequest& request);
    void disassembler_disassembleOpcode(OpalReceivedRequest& request);

    // Reads "mode" and resolves it; false after answering an unknown mode.
    bool readMode(OpalReceivedRequest& request, std::string& mode);
    // memory_read of count bytes at the own instance.
    MemoryReadResult readMemory(uint64_t spaceId, uint64_t address, uint64_t count);

    OpalInstance* instance_ = nullptr;
    std::vector<DisassemblyMode> modes_;
};

}  // namespace r0main
}  // namespace opal
