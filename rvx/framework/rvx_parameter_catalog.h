// The instances and parameters of a component tree as its top factory
// describes them, before anything is built: the source of the listings, and
// the check of every PATH=VALUE setting.
#pragma once

#include "debug/core/component_factory.h"
#include "debug/core/qedi_parameter_records.h"
#include "rvx/framework/rvx_options.h"
#include "rvx/rvx_fixed_parameters.h"

#include <ostream>
#include <string>
#include <vector>

namespace rvx {

class rvx_parameter_catalog {
public:
    struct instance {
        // Dotted, relative to the top; empty for the top itself.
        std::string path;
        std::string type_name;
    };
    struct parameter {
        // The instance path, ".", the parameter name (the bare name for the top's own).
        std::string path;
        const quorix::QEDIParameterInfo_t* info;
    };

    // Reads every entry of `factory` (which may throw while building them).
    explicit rvx_parameter_catalog(loom::ComponentFactory& factory);

    const std::vector<instance>& instances() const { return instances_; }
    const std::vector<parameter>& parameters() const { return parameters_; }
    const parameter* find(const std::string& path) const;

    void list_components(std::ostream& out) const;
    void list_parameters_text(std::ostream& out) const;
    void list_parameters_json(std::ostream& out) const;

private:
    std::vector<instance> instances_;
    std::vector<parameter> parameters_;
};

// Checks every setting against what `factory` publishes, without listing
// the tree: each path is looked up by walking to its instance. A value
// reaches the component as given, booleans as "1" or "0"; the later of two
// settings of one path wins. Throws rvx_usage_error for an unknown or fixed
// path, a value of the wrong type or out of range; an error about a setting
// from a file starts with its origin.
loom::Params checked_settings(loom::ComponentFactory& factory, const std::vector<rvx_setting>& settings);

// "string", "bool", "int".
const char* parameter_type_name(uint32_t data_type);
// "min..max", or empty when the integer parameter has no range.
std::string parameter_range_text(const quorix::QEDIParameterInfo_t& info);

}  // namespace rvx
