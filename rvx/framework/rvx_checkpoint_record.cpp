/*
 * Builds, writes, reads back and compares the description of a platform. Settings are first
 * brought to one spelling per value and stripped of those equal to a default, then turned into
 * JSON. On the way back the JSON gives a platform without defaults, so a comparison takes them
 * from the current platform for both sides. Paths are gathered in a sorted set, which keeps the
 * difference text in a stable order.
 */
#include "rvx/framework/rvx_checkpoint_record.h"

#include "debug/core/parameter_text.h"
#include "framework/json/json_stream_reader.h"
#include "framework/json/json_value.h"
#include "framework/json/json_writer.h"
#include "rvx/framework/rvx_options.h"
#include "rvx/framework/rvx_parameter_catalog.h"

#include <set>
#include <sstream>
#include <stdexcept>

namespace rvx {

const char* const kCheckpointRecordName = "platform.json";

namespace {

// `text` as the value text that parameterValueToText gives, so that "1",
// "true" and "0x1" compare equal where the parameter's type makes them so.
std::string canonical_text(const quorix::QEDIParameterInfo_t& info, const std::string& text) {
    if (info.dataType == quorix::QEDI_PARAM_STRING) return text;
    quorix::QEDIParameterValue_t value;
    value.dataType = info.dataType;
    std::string canonical = text;
    // A text that the parameter's type does not accept leaves `canonical` as it was, so it is
    // still compared and recorded as written.
    if (setParameterValueFromText(value, text) == quorix::QEDI_RET_OK) parameterValueToText(value, canonical);
    return canonical;
}

// The value of `path` in `values`, else its default.
std::string value_or_default(const loom::Params& values, const loom::Params& defaults,
                             const std::string& path) {
    for (const loom::Params* found : {&values, &defaults}) {
        const auto it = found->find(path);
        if (it != found->end()) return it->second;
    }
    // Reached when neither map knows the path, for instance a saved parameter that the current
    // platform no longer has; the text then stands in the difference as that side's value.
    return "(no such parameter)";
}

}  // namespace

checkpoint_platform parsed_checkpoint_record(const std::string& text) {
    std::istringstream in(text);
    loom::JSONStreamReader reader(in);
    loom::JSONValue root;
    // Both checks throw instead of giving an empty platform, which would be compared as if it had
    // been saved with default values.
    if (!reader.parse(root, false) || root.getType() != loom::JSONValue::Object)
        throw std::runtime_error("it is no JSON object");
    checkpoint_platform saved;
    saved.program = root.get("program").getString();
    const loom::JSONValue& parameters = root.get("parameters");
    if (parameters.getType() != loom::JSONValue::Object)
        throw std::runtime_error("\"parameters\" is no JSON object");
    for (auto it = parameters.objectBegin(); it != parameters.objectEnd(); ++it)
        saved.parameters[it->first] = it->second.getString();
    return saved;
}

std::string platform_differences(const checkpoint_platform& saved, const checkpoint_platform& now) {
    std::string text;
    auto add = [&text](const std::string& difference) { text += (text.empty() ? "" : "; ") + difference; };
    if (saved.program != now.program)
        add("program " + quoted(saved.program) + " (now " + quoted(now.program) + ")");
    // The union of both sides is needed: a parameter set only before or only now can differ too,
    // and one set on both sides must be reported once.
    std::set<std::string> paths;
    for (const loom::Params* values : {&saved.parameters, &now.parameters})
        for (const auto& [path, value] : *values) paths.insert(path);
    for (const std::string& path : paths) {
        // With a default of 4, a saved 8 and nothing set now, `before` is "8" and `after` is "4",
        // reported as path=8 (now 4).
        const std::string before = value_or_default(saved.parameters, now.defaults, path);
        const std::string after = value_or_default(now.parameters, now.defaults, path);
        if (before != after) add(escaped(path) + "=" + escaped(before) + " (now " + escaped(after) + ")");
    }
    return text;
}

checkpoint_platform platform_of(const std::string& program, const loom::Params& settings,
                                const rvx_parameter_catalog& catalog) {
    checkpoint_platform platform;
    platform.program = program;
    // The defaults must be complete before the settings are looked at, and take the same canonical
    // form, because the loop below compares the two as plain text.
    for (const rvx_parameter_catalog::parameter& p : catalog.parameters())
        platform.defaults[p.path] = canonical_text(*p.info, parameterDefaultText(*p.info));
    for (const auto& [path, value] : settings) {
        const rvx_parameter_catalog::parameter* p = catalog.find(path);
        const std::string text = p ? canonical_text(*p->info, value) : value;
        const auto found = platform.defaults.find(path);
        // A setting of "0x10" for an integer whose default is 16 becomes "16" and is left out. A
        // path without a default is kept, with its value unchanged if the catalog does not know
        // it.
        if (found == platform.defaults.end() || found->second != text) platform.parameters[path] = text;
    }
    return platform;
}

std::string checkpoint_record_text(const checkpoint_platform& platform) {
    loom::JSONValue record = loom::JSONValue::makeObject();
    record.member("program") = loom::JSONValue(platform.program);
    // The reference is to the member inside `record`, so the entries added next become part of
    // what is written.
    loom::JSONValue& parameters = record.member("parameters") = loom::JSONValue::makeObject();
    for (const auto& [path, value] : platform.parameters) parameters.member(path) = loom::JSONValue(value);
    std::ostringstream text;
    loom::JSONStreamWriter(false, true).write(text, record);
    text << "\n";
    return text.str();
}

}  // namespace rvx
