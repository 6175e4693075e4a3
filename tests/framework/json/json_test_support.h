// Reading JSON text in tests: with the string reader or the stream reader,
// keeping the result, the value and the messages recorded.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "framework/json/json_stream_reader.h"
#include "framework/json/json_string_reader.h"

namespace json_test {

struct ReadResult {
    bool ok = false;
    loom::JSONValue value;
    std::string errorText;

    // The messages of the error records, without their positions.
    std::vector<std::string> messages() const {
        std::vector<std::string> result;
        std::istringstream lines(errorText);
        const std::string prefix = "Error: ";
        for (std::string line; std::getline(lines, line);) {
            if (line.compare(0, prefix.size(), prefix) == 0) result.push_back(line.substr(prefix.size()));
        }
        return result;
    }
};

inline ReadResult readString(const std::string& text) {
    ReadResult result;
    loom::JSONStringReader reader(text.data(), text.data() + text.size());
    result.ok = reader.parse(result.value, false);
    result.errorText = reader.errorText();
    return result;
}

inline ReadResult readStream(const std::string& text) {
    ReadResult result;
    std::istringstream input(text);
    loom::JSONStreamReader reader(input);
    result.ok = reader.parse(result.value, false);
    result.errorText = reader.errorText();
    return result;
}

}  // namespace json_test
