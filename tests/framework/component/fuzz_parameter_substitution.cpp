// Parameter substitution and the domain property checks on arbitrary text:
// the first input byte picks the start position, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/component/loom_composer_component.h"
#include "framework/property/parameter_substitution.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const loom::Params params{{"W", "4"}, {"LONG", "a much longer value"}, {"E", ""}, {"D", "$W"}};
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<loom::SubstitutionError> errors;
    loom::substituteParameters(params, text, errors, data[0] % 8, data[0] / 8);
    for (const loom::SubstitutionError& error : errors) {
        if (error.position > text.size()) __builtin_trap();
    }
    const loom::StaticProperty table[] = {
        {"mtdomains_tool_config", text.c_str(), 0}, {"mtdomains", text.c_str(), 0}, {nullptr, nullptr, 0}};
    LoomComposerComponent component("fuzz:component", nullptr, params, table);
    loom::MTDomainsResult checked;
    component.parseMTDomains(checked);
    return 0;
}
