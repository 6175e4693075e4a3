// Every description text that the data add-ons register: it parses, begins
// with its function's first sentence, and declares exactly the arguments of
// its function and its result type.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "opal/data/opal_instance_disassembler.h"
#include "opal/data/opal_instance_image.h"
#include "opal/data/opal_instance_image_callback.h"
#include "opal/data/opal_instance_memory.h"
#include "opal/data/opal_instance_table.h"
#include "opal/json/opal_json_parser.h"
#include "opal/records/opal_function_info.h"
#include "tests/opal/data/data_test_support.h"

namespace {

using namespace opal_data_test;

// The texts of an add-on's table as members of one JSON object text.
template <class T, size_t N>
void appendDescriptions(std::string& object, const OpalAddonFunction<T> (&functions)[N]) {
    // The comma is left out while the text is just the opening brace, so the caller starts with
    // "{" and adds the closing brace after the last table. The description goes in without quotes
    // because it is itself JSON text; one malformed description therefore spoils the joined
    // object, not just its own entry.
    for (const OpalAddonFunction<T>& function : functions)
        object +=
            (object.size() > 1 ? "," : "") + std::string("\"") + function.name + "\":" + function.description;
}

// Joins the five tables into one object text, encodes it once and decodes the words into a map
// keyed by function name. Going through the parser and readFunctionInfoMap lets the test compare
// decoded records instead of raw JSON. The map is returned by value, since the test erases from
// it.
std::map<std::string, FunctionInfo> dataDescriptions() {
    std::string object = "{";
    appendDescriptions(object, OpalInstanceMemory::kFunctions);
    appendDescriptions(object, OpalInstanceDisassembler::kFunctions);
    appendDescriptions(object, OpalInstanceImage::kFunctions);
    appendDescriptions(object, OpalInstanceImage_Callback::kFunctions);
    appendDescriptions(object, OpalInstanceTable::kFunctions);
    object += "}";
    // The reader gets a begin and an end pointer into these words, so they have to stay alive and
    // unchanged until readFunctionInfoMap has returned.
    OpalWordJsonWriter words;
    OpalJsonParser().parseInto(object, words);
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    std::map<std::string, FunctionInfo> infos;
    readFunctionInfoMap(reader, infos);
    return infos;
}

// What one description must say. A row is matched by its function name, so the order of the rows
// carries no meaning.
struct DescriptionRow {
    const char* function;
    // Compared as a prefix: the registered description may go on after it.
    const char* firstSentence;
    // "name:type", "?" when optional, in name order.
    const char* args;
    // Compared whole, so a missing "[]" counts as a different type.
    const char* retval;
};

// A function added to one of the five tables needs a row here, and a removed one must lose its
// row, or the test fails. instId is spelled out in each row because it is a declared argument like
// the others.
const DescriptionRow kDescriptionRows[] = {
    {"memory_getMemorySpaces", "Gets a list of all memory spaces and their static information.",
     "instId:NumberU64", "MemorySpaceInfo[]"},
    {"memory_read", "Reads data from the target's memory view of a given memory space.",
     "address:NumberU64 attrib:Map[String]Value? byteWidth:NumberU64 count:NumberU64 instId:NumberU64 "
     "spaceId:NumberU64",
     "MemoryReadResult"},
    {"memory_write", "Writes data into the target's memory view of a given memory space.",
     "address:NumberU64 attrib:Map[String]Value? byteWidth:NumberU64 count:NumberU64 data:NumberU64[] "
     "instId:NumberU64 spaceId:NumberU64",
     "MemoryWriteResult"},
    {"memory_translateAddress",
     "Translates an address of one memory space into an address of another memory space.",
     "address:NumberU64 instId:NumberU64 outSpaceId:NumberU64 spaceId:NumberU64",
     "MemoryAddressTranslationResult"},
    {"memory_getUsefulAddressTranslations",
     "Returns a list of useful address translations that are supported by memory_translateAddress().",
     "instId:NumberU64", "MemorySupportedAddressTranslationResult[]"},
    {"memory_getSidebandInfo",
     "Gets sideband information for a specific memory address of a specific memory space.",
     "address:NumberU64 attrib:Map[String]Value? instId:NumberU64 request:String[]? spaceId:NumberU64",
     "Map[String]Value"},
    {"disassembler_getModes", "Retrieves a list of supported disassembly modes.", "instId:NumberU64",
     "DisassemblyMode[]"},
    {"disassembler_getCurrentMode",
     "Gets a hint from the target about which disassembly mode is best suited to disassemble the memory "
     "around the "
     "current PC location of the target.",
     "instId:NumberU64", "String"},
    {"disassembler_getDisassembly", "Disassembles a chunk of memory.",
     "address:NumberU64 attrib:Object? count:NumberU64 instId:NumberU64 maxAddr:NumberU64? mode:String "
     "spaceId:NumberU64",
     "DisassemblyLine[]"},
    {"disassembler_disassembleOpcode", "Retrieves the disassembly for an individual opcode.",
     "address:NumberU64 context:Object? instId:NumberU64 mode:String opcode:NumberU64[]", "DisassemblyLine"},
    {"image_loadFile", "Loads an image from a file.",
     "instId:NumberU64 path:String rawAddr:NumberU64? rawSpaceId:NumberU64?", "Null"},
    {"image_loadData", "Loads an image from a data buffer.",
     "data:ByteArray instId:NumberU64 path:String? rawAddr:NumberU64? rawSpaceId:NumberU64?", "Null"},
    {"image_getMetaInfoList",
     "Gets image filenames and other meta information as loaded by the client using image_loadData(), or by "
     "the "
     "target instance using image_loadFile(), since the list of meta information was last reset using "
     "image_clearMetaInfoList().",
     "instId:NumberU64", "ImageMetaInfo[]"},
    {"image_clearMetaInfoList",
     "Clears the list of meta information for the loaded images in the target instance.", "instId:NumberU64",
     "Null"},
    {"image_loadDataPull", "Loads an image from a data buffer.",
     "instId:NumberU64 path:String? rawAddr:NumberU64? rawSpaceId:NumberU64? tag:NumberU64", "Null"},
    {"image_loadDataRead", "Reads and returns a chunk of data.",
     "end:Boolean? instId:NumberU64 position:NumberU64 size:NumberU64 tag:NumberU64", "ImageReadResult"},
    {"table_getList", "Gets the static meta information of all tables exposed by an instance.",
     "instId:NumberU64", "TableInfo[]"},
    {"table_read", "Reads data from a table in order to display it to the user.",
     "count:NumberU64? index:NumberU64 instId:NumberU64 tableId:NumberU64", "TableReadResult"},
    {"table_write", "Writes individual fields in individual table records.",
     "instId:NumberU64 records:TableRecord[] tableId:NumberU64", "TableWriteResult"},
};

// Checks both directions: a row without a registered function fails at the lookup, and a
// registered function without a row is left over in the map at the end.
TEST(DataDescriptions, EveryRegisteredTextDeclaresWhatItsFunctionTakesAndAnswers) {
    std::map<std::string, FunctionInfo> infos = dataDescriptions();
    for (const DescriptionRow& row : kDescriptionRows) {
        // The lookup is asserted because the iterator is dereferenced next. The later checks are
        // expectations, so one wrong text does not hide the others.
        const auto found = infos.find(row.function);
        ASSERT_NE(found, infos.end()) << row.function;
        const FunctionInfo& info = found->second;
        // A description shorter than the sentence compares unequal; position 0 is valid even in an
        // empty string.
        EXPECT_EQ(info.description.compare(0, std::strlen(row.firstSentence), row.firstSentence), 0)
            << row.function;
        // Rebuilds the row's notation, for table_read first "count:NumberU64?" and then "
        // index:NumberU64". Comparing one string catches a missing, extra, renamed or retyped
        // argument as well as a changed optional flag.
        std::string args;
        for (const auto& [name, arg] : info.args)
            args += (args.empty() ? "" : " ") + name + ":" + arg.type + (arg.optional ? "?" : "");
        EXPECT_EQ(args, row.args) << row.function;
        EXPECT_EQ(info.retval.type, row.retval) << row.function;
        // Has to come last in the loop body, since info refers into the erased element. A second
        // row for the same function would then fail its lookup.
        infos.erase(found);
    }
    // What remains was claimed by no row.
    for (const auto& unchecked : infos) ADD_FAILURE() << "no row for " << unchecked.first;
}

}  // namespace
