// Every description text that the add-ons register: it parses, begins with
// its function's first sentence, and declares exactly the arguments, errors
// and result type of its function.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "opal/core/opal_key.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/json/opal_json_parser.h"
#include "opal/json/opal_json_printer.h"
#include "opal/records/opal_function_arg_info.h"
#include "opal/records/opal_record_codec.h"
#include "opal/services/opal_instance_resource.h"

namespace {

using namespace opal::r0main;

// The descriptions of every add-on's table by function name.
template <class T, size_t N>
void collect(std::map<std::string, std::string>& texts, const OpalAddonFunction<T> (&functions)[N]) {
    // The array bound is deduced from the table, so a table that grows is still collected whole.
    // Names are map keys: if two tables offered the same name, the later text would replace the
    // earlier one and only that one would be checked.
    for (const OpalAddonFunction<T>& function : functions) texts[function.name] = function.description;
}

// A further add-on's table takes part only through its own collect() call here. Its functions then
// need rows in kRows, or the final loop of the test reports them.
std::map<std::string, std::string> registeredDescriptions() {
    std::map<std::string, std::string> texts;
    collect(texts, OpalInstanceResource::kFunctions);
    return texts;
}

// "name:type", "?" when optional, "=defval" when given, " enums=n" when
// enumerated; arguments in name order, separated by blanks.
std::string argsLine(const FunctionArgInfoMap& args) {
    std::ostringstream line;
    for (const auto& [name, info] : args) {
        // The write position is 0 until the first item is out, so a blank goes between items and
        // not before the first.
        if (line.tellp() > 0) line << ' ';
        line << name << ':' << info.type << (info.optional ? "?" : "");
        // A default that is an explicit null prints like no default at all. Any other default
        // changes the line, so a row with a bare "?" also states that no default is declared.
        if (info.defval.getType() != OpalValue::Null) line << '=' << info.defval;
        // Only the number of enum values reaches the line; renaming one of them leaves the
        // comparison unchanged.
        if (!info.enums.empty()) line << " enums=" << info.enums.size();
    }
    return line.str();
}

// What one description text declares, flattened to strings so that a mismatch shows up as one
// readable line.
struct Described {
    std::string description;
    std::string args;
    std::string errors;
    std::string retval;
};

// Turns the JSON text into words first and then decodes those with the record readers. The reader
// works on pointers into the writer's words, so these must stay alive and unchanged until the last
// member is read.
Described readDescription(const std::string& text) {
    OpalWordJsonWriter words;
    OpalJsonParser().parseInto(text, words);
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    OpalWordJsonObjectReader object = reader.beginObject();
    Described described;
    object.getMandatoryString(OpalPreEncodedKey("description"), described.description);
    FunctionArgInfoMap args;
    readMandatoryMember(object, OpalPreEncodedKey("args"),
                        [&](OpalWordJsonReader& r) { readFunctionArgInfoMap(r, args); });
    described.args = argsLine(args);
    std::vector<std::string> errors;
    readMandatoryMember(object, OpalPreEncodedKey("errors"),
                        [&](OpalWordJsonReader& r) { r.readStringArray(errors); });
    // Errors keep the order of the text, unlike the arguments, so a row must list them in that
    // same order.
    for (const std::string& error : errors) described.errors += (described.errors.empty() ? "" : " ") + error;
    FunctionArgInfo retval;
    readMandatoryMember(object, OpalPreEncodedKey("retval"),
                        [&](OpalWordJsonReader& r) { readFunctionArgInfo(r, retval); });
    // Only the type of the result is kept; the wording of its description is not compared.
    described.retval = retval.type;
    return described;
}

// The expected side of Described: args and errors are written in exactly the form that
// readDescription() produces, while firstSentence is only the beginning of the description.
struct Row {
    const char* function;
    const char* firstSentence;
    const char* args;
    const char* errors;
    const char* retval;
};

const Row kRows[] = {
    {"resource_getList", "Retrieves the static aspects of a resource.",
     "group:String? instId:NumberU64 rscId:NumberU64?",
     "E_unknown_instance_id E_unknown_resource_id E_unknown_resource_group", "ResourceInfo[]"},
    {"resource_getListOfResourceGroups", "Gets the meta information of all resource groups.",
     "instId:NumberU64", "E_unknown_instance_id", "ResourceGroupInfo[]"},
    {"resource_getResourceInfo",
     "Get the ResourceInfo object from a specific resource that belongs to a specific group.",
     "group:String instId:NumberU64 name:String", "E_unknown_resource_group E_unknown_resource_name",
     "ResourceInfo"},
    {"resource_read", "Reads the values of a set of resources.", "instId:NumberU64 rscIds:NumberU64[]",
     "E_unknown_instance_id E_unknown_resource_id", "ResourceReadResult"},
    {"resource_write", "Writes values to a set of resources.",
     "data:NumberU64[] instId:NumberU64 rscIds:NumberU64[] strings:String[]?",
     "E_unknown_instance_id E_unknown_resource_id E_data_size_error", "ResourceWriteResult"},
};

TEST(AddonDescriptions, EveryRegisteredTextDeclaresWhatItsFunctionTakesAndAnswers) {
    // A map of its own, because checked entries are erased from it; what is left at the end has no
    // row.
    std::map<std::string, std::string> texts = registeredDescriptions();
    for (const Row& row : kRows) {
        const auto found = texts.find(row.function);
        // Has to be an ASSERT: the next line dereferences the iterator.
        ASSERT_NE(found, texts.end()) << row.function;
        const Described described = readDescription(found->second);
        // Compares just the prefix. A description shorter than the sentence gives a non-zero
        // result too, so it fails instead of reading past its end.
        EXPECT_EQ(described.description.compare(0, std::strlen(row.firstSentence), row.firstSentence), 0)
            << row.function;
        EXPECT_EQ(described.args, row.args) << row.function;
        EXPECT_EQ(described.errors, row.errors) << row.function;
        EXPECT_EQ(described.retval, row.retval) << row.function;
        // Erased last, since found is used up to here. A second row for the same function would
        // therefore fail at the lookup above.
        texts.erase(found);
    }
    for (const auto& unchecked : texts) ADD_FAILURE() << "no row for " << unchecked.first;
}

}  // namespace
