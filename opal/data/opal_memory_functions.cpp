// The memory add-on's functions with their descriptions, in the order of
// registration.
#include "opal/data/opal_instance_memory.h"

namespace opal {
namespace r0main {

// A macro rather than a constant, because the compiler joins only adjacent string literals and the
// descriptions are built that way. The fragment is one member of "args" with neither a comma nor
// the closing brace of "args", so that it can stand in the middle or at the end: the user adds a
// comma when another argument follows, or a brace and a comma when it is the last.
#define ZRK_MEMORY_INST_ID R"("instId":{"type":"NumberU64","description":"Id of the instance."})"
// Shared by memory_read, memory_write and memory_getSidebandInfo, the handlers that pass the
// attributes through checkAttributes. It has no comma at either end: the argument before it must
// end with one, and the user adds the one after it.
#define ZRK_MEMORY_ATTRIB                                                                                    \
    R"("attrib":{"type":"Map[String]Value","optional":true,"description":"Transaction attributes by name, )" \
    R"(as the space's attrib lists them; those left out take the space's attribDefaults."})"
// The whole "errors" member for memory_read and memory_write, which share the checks of
// readAccess; a new code returned there belongs in this list as well. It closes its own array but
// brings no comma, so the user puts one before "retval". memory_getSidebandInfo spells out its own
// list, without E_data_size_error, since it takes neither a width nor a count.
#define ZRK_MEMORY_ACCESS_ERRORS                                                            \
    R"("errors":["E_unknown_instance_id","E_unknown_memory_space_id","E_data_size_error",)" \
    R"("E_address_out_of_range","E_unaligned_access","E_unsupported_attribute_name",)"      \
    R"("E_unsupported_attribute_value","E_unsupported_attribute_combination."])"

// Each entry ties a function name to its handler and to a JSON description assembled from literals
// and the fragments above. For memory_getMemorySpaces the pieces "args":{ and the instId member
// and }, join into a complete "args" object followed by a comma; a brace lost at such a seam still
// compiles, but breaks the JSON. The word formula for "data" rounds up to whole words: 3 elements
// of 4 bytes are 12 bytes, and (12 + 7) / 8 gives 2 words. memory_write refuses an array shorter
// than that before it calls the delegate.
const OpalAddonFunction<OpalInstanceMemory> OpalInstanceMemory::kFunctions[6] = {
    {"memory_getMemorySpaces", &OpalInstanceMemory::memory_getMemorySpaces,
     R"({"description":"Gets a list of all memory spaces and their static information. A space's id is its )"
     R"(position in the list.",)"
     R"("args":{)" ZRK_MEMORY_INST_ID R"(},)"
     R"("errors":["E_unknown_instance_id"],)"
     R"("retval":{"type":"MemorySpaceInfo[]","description":"The spaces in the order of their ids."}})"},
    {"memory_read", &OpalInstanceMemory::memory_read,
     R"({"description":"Reads data from the target's memory view of a given memory space. The elements are )"
     R"(packed into 64-bit words, the lowest address in the lowest bits.",)"
     R"("args":{)"
     R"("address":{"type":"NumberU64","description":"Address of the first element, a multiple of byteWidth."},)" ZRK_MEMORY_ATTRIB
     R"(,)"
     R"("byteWidth":{"type":"NumberU64","description":"Bytes per element, a power of 2."},)"
     R"("count":{"type":"NumberU64","description":"Number of elements to read, at least 1."},)" ZRK_MEMORY_INST_ID
     R"(,)"
     R"("spaceId":{"type":"NumberU64","description":"Id of the memory space."}},)" ZRK_MEMORY_ACCESS_ERRORS
     R"(,)"
     R"("retval":{"type":"MemoryReadResult","description":"The words read and the failed elements, if any."}})"},
    {"memory_write", &OpalInstanceMemory::memory_write,
     R"({"description":"Writes data into the target's memory view of a given memory space. The elements are )"
     R"(packed into 64-bit words, the lowest address in the lowest bits.",)"
     R"("args":{)"
     R"("address":{"type":"NumberU64","description":"Address of the first element, a multiple of byteWidth."},)" ZRK_MEMORY_ATTRIB
     R"(,)"
     R"("byteWidth":{"type":"NumberU64","description":"Bytes per element: 1, 2, 4 or 8."},)"
     R"("count":{"type":"NumberU64","description":"Number of elements to write, at least 1."},)"
     R"("data":{"type":"NumberU64[]","description":"The elements, floor((byteWidth * count + 7) / 8) words."},)" ZRK_MEMORY_INST_ID
     R"(,)"
     R"("spaceId":{"type":"NumberU64","description":"Id of the memory space."}},)" ZRK_MEMORY_ACCESS_ERRORS
     R"(,)"
     R"("retval":{"type":"MemoryWriteResult","description":"The failed elements, if any."}})"},
    {"memory_translateAddress", &OpalInstanceMemory::memory_translateAddress,
     R"({"description":"Translates an address of one memory space into an address of another memory space.",)"
     R"("args":{)" ZRK_MEMORY_INST_ID R"(,)"
     R"("address":{"type":"NumberU64","description":"Address in the input space."},)"
     R"("outSpaceId":{"type":"NumberU64","description":"Id of the output space."},)"
     R"("spaceId":{"type":"NumberU64","description":"Id of the input space."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_memory_space_id","E_address_out_of_range",)"
     R"("E_unsupported_translation"],)"
     R"("retval":{"type":"MemoryAddressTranslationResult","description":"The addresses in the output space."}})"},
    {"memory_getUsefulAddressTranslations", &OpalInstanceMemory::memory_getUsefulAddressTranslations,
     R"({"description":"Returns a list of useful address translations that are supported by )"
     R"(memory_translateAddress().",)"
     R"("args":{)" ZRK_MEMORY_INST_ID R"(},)"
     R"("errors":["E_unknown_instance_id"],)"
     R"("retval":{"type":"MemorySupportedAddressTranslationResult[]","description":"The pairs of spaces."}})"},
    {"memory_getSidebandInfo", &OpalInstanceMemory::memory_getSidebandInfo,
     R"({"description":"Gets sideband information for a specific memory address of a specific memory space.",)"
     R"("args":{)"
     R"("address":{"type":"NumberU64","description":"Address in the space."},)" ZRK_MEMORY_ATTRIB
     R"(,)" ZRK_MEMORY_INST_ID R"(,)"
     R"("request":{"type":"String[]","optional":true,"description":"Names of the information wanted."},)"
     R"("spaceId":{"type":"NumberU64","description":"Id of the memory space."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_memory_space_id","E_address_out_of_range",)"
     R"("E_unaligned_access","E_unsupported_attribute_name","E_unsupported_attribute_value",)"
     R"("E_unsupported_attribute_combination."],)"
     R"("retval":{"type":"Map[String]Value","description":"The information by name."}})"},
};

#undef ZRK_MEMORY_ACCESS_ERRORS
#undef ZRK_MEMORY_ATTRIB
#undef ZRK_MEMORY_INST_ID

}  // namespace r0main
}  // namespace opal
