/*
 * Reads the instances and parameters that a component factory describes, prints them as text or
 * JSON, and checks settings against them. The catalog copies paths and type names but points to
 * the factory's parameter records, so the listings depend on those records staying alive. Checking
 * settings does not use the catalog: it asks the factory for each path and yields the parameters
 * to build the tree with. Both ways share the helpers for type names and ranges, so error messages
 * and listings agree.
 */
#include "rvx/framework/rvx_parameter_catalog.h"

#include "debug/core/parameter_text.h"
#include "debug/core/qedi_target_records.h"
#include "framework/generated/published_parameter.h"
#include "framework/json/json_writer.h"
#include "runtime/bool_text.h"

#include <algorithm>
#include <optional>

namespace rvx {

namespace {
// The top's own parameters have no instance prefix: an empty instance and "size" give "size",
// while "cpu0" and "size" give "cpu0.size".
std::string join_path(const std::string& instance, const char* name) {
    return instance.empty() ? std::string(name) : instance + "." + name;
}

// The value as the component receives it: booleans as "1" or "0", other
// values unchanged.
std::string checked_value(loom::ComponentFactory& factory, const std::string& path,
                          const std::string& value) {
    const std::optional<quorix::QEDIParameterInfo_t> info =
        ZRK_TQB2_Tessel_Z44_UVO_NMS::findPublishedParameter(factory, path);
    if (!info) {
        // The cast gives null for a factory that does not offer rvx_fixed_parameters; its
        // unpublished paths are then reported as unknown. For one that does, a fixed path gets its
        // own message with the value in force.
        const auto* fixed_parameters = dynamic_cast<const rvx_fixed_parameters*>(&factory);
        if (const char* fixed = fixed_parameters ? fixed_parameters->fixed_parameter_value(path) : nullptr)
            throw rvx_usage_error("parameter " + quoted(path) + " is fixed by the platform at " + fixed +
                                  " and cannot be set");
        throw rvx_usage_error("unknown parameter " + quoted(path) +
                              " (--list-parameters lists those that can be set)");
    }
    quorix::QEDIFactoryErrorMessage_t error;
    if (!checkParameterText(*info, value, error)) {
        std::string text = "bad value " + quoted(value) + " for parameter " + quoted(path) + " (" +
                           parameter_type_name(info->dataType);
        const std::string range = parameter_range_text(*info);
        if (!range.empty()) text += ", range " + range;
        throw rvx_usage_error(text + "): " + error.message);
    }
    // Converted only after the text has passed the check, so that a bad boolean is reported
    // instead of being turned into "0".
    if (info->dataType == quorix::QEDI_PARAM_BOOL) return parseBool(value.c_str(), nullptr) ? "1" : "0";
    return value;
}
}  // namespace

loom::Params checked_settings(loom::ComponentFactory& factory, const std::vector<rvx_setting>& settings) {
    loom::Params params;
    for (const rvx_setting& setting : settings) {
        try {
            // Assigning through the path's key lets a later setting replace an earlier one. Both
            // are checked, so a bad value is an error even when a later setting would replace it.
            params[setting.path] = checked_value(factory, setting.path, setting.value);
        } catch (const rvx_usage_error& e) {
            // A command-line error passes through unchanged. With the origin "run.cfg:3" the
            // message becomes "run.cfg:3: unknown parameter ...".
            if (setting.origin.empty()) throw;
            throw rvx_usage_error(setting.origin + ": " + e.what());
        }
    }
    return params;
}

const char* parameter_type_name(uint32_t data_type) {
    switch (data_type) {
        case quorix::QEDI_PARAM_STRING:
            return "string";
        case quorix::QEDI_PARAM_BOOL:
            return "bool";
        case quorix::QEDI_PARAM_INT:
            return "int";
        default:
            return "unknown";
    }
}

std::string parameter_range_text(const quorix::QEDIParameterInfo_t& info) {
    if (info.dataType != quorix::QEDI_PARAM_INT) return "";
    // An extreme bound on either side counts as no range. So does 0 with -1, since -1 read as
    // unsigned is the largest 64-bit value and the pair covers everything.
    const bool unbounded = info.maxValue == INT64_MAX || info.minValue == INT64_MIN ||
                           (info.minValue == 0 && info.maxValue == -1);
    if (unbounded) return "";
    // A minimum above the maximum means that the bounds are unsigned values held in signed fields:
    // 0 and -2 print as "0..18446744073709551614".
    if (info.minValue > info.maxValue)
        return std::to_string(static_cast<uint64_t>(info.minValue)) + ".." +
               std::to_string(static_cast<uint64_t>(info.maxValue));
    return std::to_string(info.minValue) + ".." + std::to_string(info.maxValue);
}

rvx_parameter_catalog::rvx_parameter_catalog(loom::ComponentFactory& factory) {
    const uint32_t count = factory.getNumberOfEntries();
    for (uint32_t i = 0; i < count; ++i) {
        const loom::ComponentInstanceInfo* entry = factory.getEntry(i);
        // An entry without target information has no type name to show, so it is left out together
        // with its parameters.
        if (!entry || !entry->targetInfo) continue;
        instances_.push_back({entry->instancePath, entry->targetInfo->targetName});
        for (uint32_t p = 0; p < entry->parameterCount && entry->parameterInfos; ++p) {
            const quorix::QEDIParameterInfo_t& info = entry->parameterInfos[p];
            // Stores the address of the record, not a copy, so the record must outlive this
            // catalog.
            parameters_.push_back({join_path(entry->instancePath, info.name), &info});
        }
    }
}

// Returns a pointer into the catalog's own vector, valid as long as the catalog, or null for an
// unknown path.
const rvx_parameter_catalog::parameter* rvx_parameter_catalog::find(const std::string& path) const {
    for (const parameter& p : parameters_) {
        if (p.path == path) return &p;
    }
    return nullptr;
}

void rvx_parameter_catalog::list_components(std::ostream& out) const {
    for (const instance& i : instances_) {
        // The depth is the number of path parts: "cpu0" has no dot and gives 1, "cpu0.l1" gives 2,
        // and each level indents by two spaces.
        const size_t depth = i.path.empty() ? 0 : 1 + std::count(i.path.begin(), i.path.end(), '.');
        // Without a dot rfind returns npos, and adding 1 wraps to 0, so the whole path is taken as
        // the name.
        const std::string name = i.path.empty() ? "(top)" : i.path.substr(i.path.rfind('.') + 1);
        out << std::string(depth * 2, ' ') << name << "  " << i.type_name << "\n";
    }
}

void rvx_parameter_catalog::list_parameters_text(std::ostream& out) const {
    for (const parameter& p : parameters_) {
        out << p.path << "  " << parameter_type_name(p.info->dataType)
            << "  default=" << parameterDefaultText(*p.info);
        const std::string range = parameter_range_text(*p.info);
        if (!range.empty()) out << "  range=" << range;
        if (p.info->description[0]) out << "  " << p.info->description;
        out << "\n";
    }
}

void rvx_parameter_catalog::list_parameters_json(std::ostream& out) const {
    loom::JSONValue list = loom::JSONValue::makeArray();
    for (const parameter& p : parameters_) {
        loom::JSONValue item = loom::JSONValue::makeObject();
        item.member("path") = loom::JSONValue(p.path);
        item.member("type") = loom::JSONValue(parameter_type_name(p.info->dataType));
        item.member("default") = loom::JSONValue(parameterDefaultText(*p.info));
        const std::string range = parameter_range_text(*p.info);
        // Both members are left out when there is no range, so a reader of the JSON must treat
        // them as optional.
        if (!range.empty()) {
            item.member("min") = loom::JSONValue(static_cast<int64_t>(p.info->minValue));
            item.member("max") = loom::JSONValue(static_cast<int64_t>(p.info->maxValue));
        }
        item.member("description") = loom::JSONValue(p.info->description);
        list.append(std::move(item));
    }
    loom::JSONStreamWriter writer(false, true);
    writer.write(out, list);
    out << "\n";
}

}  // namespace rvx
