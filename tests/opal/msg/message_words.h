#pragma once
// Message words of the message-layer tests, parsed from JSON-RPC text.

#include <cstdint>
#include <string>
#include <vector>

#include "opal/core/opal_wordjson_writer.h"
#include "opal/json/opal_json_parser.h"

namespace opal_msg_test {

using Words = std::vector<uint64_t>;

inline Words messageFrom(const std::string& text) {
    opal::r0main::OpalWordJsonWriter writer;
    opal::r0main::OpalJsonParser().parseInto(text, writer);
    return Words(writer.data(), writer.data() + writer.size());
}

}  // namespace opal_msg_test
