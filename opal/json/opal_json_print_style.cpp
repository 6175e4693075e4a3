#include "opal/json/opal_json_print_engine.h"

namespace opal {
namespace r0main {

namespace {

// Indexed by the format number.
const OpalJsonPrintStyle kStyles[] = {
    // itemSeparator, nameSeparator, indented, quoteNames, numbers, shortestDoubles
    {",", ":", false, true, OpalJsonPrintStyle::Plain, true},
    {",", ":", false, true, OpalJsonPrintStyle::Markers, true},
    {",", ": ", true, true, OpalJsonPrintStyle::Plain, true},
    {", ", ":", false, false, OpalJsonPrintStyle::Annotated, false},
    {",", ": ", true, false, OpalJsonPrintStyle::Annotated, false},
};

}  // namespace

const OpalJsonPrintStyle* OpalJsonPrintStyle::forFormat(unsigned format) {
    return format < sizeof kStyles / sizeof kStyles[0] ? &kStyles[format] : nullptr;
}

}  // namespace r0main
}  // namespace opal
