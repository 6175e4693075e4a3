#pragma once
// The target instance's builder, a component behind its delegates, and the
// target's records as compact JSON text.

#include <cstdint>
#include <string>

#include "opal/builder/opal_instance_builder.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/json/opal_json_printer.h"
#include "opal/records/opal_event_source_info.h"
#include "opal/records/opal_resource_info.h"
#include "tests/opal/services/addon_test_support.h"

namespace opal_builder_test {

using namespace opal::r0main;
using opal_services_test::Answer;

// The target of the add-on fixture with its builder.
struct BuilderFixture : opal_services_test::AddonFixture {
    OpalInstanceBuilder& builder = getBuilder(target);
};

// The record as a debugger receives it.
template <class Record, class Write>
std::string recordText(const Record& record, Write write) {
    OpalWordJsonWriter writer;
    write(writer, record);
    return wordJsonToJsonText(writer.data(), Compact);
}

inline std::string resourceText(const ResourceInfo& info) {
    return recordText(info, writeResourceInfo);
}

inline std::string eventSourceText(const EventSourceInfo& info) {
    return recordText(info, writeEventSourceInfo);
}

}  // namespace opal_builder_test
