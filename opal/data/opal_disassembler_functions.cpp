// The disassembler add-on's functions with their descriptions, in the order
// of registration.
#include "opal/data/opal_instance_disassembler.h"

namespace opal {
namespace r0main {

// One member of an args object, without a comma or brace around it. Each entry that splices it in
// supplies those itself: disassembler_getModes closes the object right after it, while
// disassembler_getDisassembly goes on with a comma.
#define ZRK_DISASSEMBLER_INST_ID R"("instId":{"type":"NumberU64","description":"Id of the instance."})"
// Adjacent literals are joined with nothing between them, so the space at the end of the first one
// is what separates "mode" from 'Current'.
#define ZRK_DISASSEMBLER_MODE                                                                             \
    R"("mode":{"type":"String","description":"A mode from disassembler_getModes(), or the special mode )" \
    R"('Current' for the mode that suits the current PC."})"

// Each entry ties a function's public name to its handler and to a JSON description pieced
// together from literals. The compiler checks only the handler, so the name, the argument names
// and the braces have to be kept right by hand; the last brace of each text closes the one that
// opens before "description". A fifth entry needs a larger bound here and in the class. By its
// description, disassembler_getDisassembly returns one element more than its lines: a count of 10
// can give 11, and the addr of the last is where the next call starts.
const OpalAddonFunction<OpalInstanceDisassembler> OpalInstanceDisassembler::kFunctions[4] = {
    {"disassembler_getModes", &OpalInstanceDisassembler::disassembler_getModes,
     R"({"description":"Retrieves a list of supported disassembly modes.",)"
     R"("args":{)" ZRK_DISASSEMBLER_INST_ID R"(},)"
     R"("errors":["E_unknown_instance_id"],)"
     R"("retval":{"type":"DisassemblyMode[]","description":"The modes; empty when the target doesn't )"
     R"(disassemble."}})"},
    {"disassembler_getCurrentMode", &OpalInstanceDisassembler::disassembler_getCurrentMode,
     R"({"description":"Gets a hint from the target about which disassembly mode is best suited to )"
     R"(disassemble the memory around the current PC location of the target.",)"
     R"("args":{)" ZRK_DISASSEMBLER_INST_ID R"(},)"
     R"("errors":["E_unknown_instance_id"],)"
     R"("retval":{"type":"String","description":"The mode; empty when the target doesn't disassemble."}})"},
    {"disassembler_getDisassembly", &OpalInstanceDisassembler::disassembler_getDisassembly,
     R"({"description":"Disassembles a chunk of memory.",)"
     R"("args":{)" ZRK_DISASSEMBLER_INST_ID R"(,)"
     R"("address":{"type":"NumberU64","description":"Address of the first instruction."},)"
     R"("attrib":{"type":"Object","optional":true,"description":"Transaction attributes of the space."},)"
     R"("count":{"type":"NumberU64","description":"The maximum number of lines, which must be greater than )"
     R"(0."},)"
     R"("maxAddr":{"type":"NumberU64","optional":true,"description":"The last address to disassemble."},)" ZRK_DISASSEMBLER_MODE
     R"(,)"
     R"("spaceId":{"type":"NumberU64","description":"Id of the memory space."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_memory_space_id","E_data_size_error",)"
     R"("E_unknown_disassembly_mode","E_address_out_of_range","E_unaligned_access",)"
     R"("E_unsupported_attribute_name","E_unsupported_attribute_value",)"
     R"("E_unsupported_attribute_combination."],)"
     R"("retval":{"type":"DisassemblyLine[]","description":"At most 'count' lines followed by one trailing )"
     R"(element whose addr is the next address to disassemble from."}})"},
    {"disassembler_disassembleOpcode", &OpalInstanceDisassembler::disassembler_disassembleOpcode,
     R"({"description":"Retrieves the disassembly for an individual opcode.",)"
     R"("args":{)"
     R"("address":{"type":"NumberU64","description":"Context for relative branches, 0 when unknown."},)"
     R"("context":{"type":"Object","optional":true,"description":"Mode-specific context; reasonable defaults )"
     R"(when missing."},)" ZRK_DISASSEMBLER_INST_ID R"(,)" ZRK_DISASSEMBLER_MODE R"(,)"
     R"("opcode":{"type":"NumberU64[]","description":"The opcode in 64-bit units, little-endian."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_disassembly_mode."],)"
     R"("retval":{"type":"DisassemblyLine","description":"The disassembled opcode."}})"},
};

#undef ZRK_DISASSEMBLER_MODE
#undef ZRK_DISASSEMBLER_INST_ID

}  // namespace r0main
}  // namespace opal
