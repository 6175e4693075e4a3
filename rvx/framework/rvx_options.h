// The export layer's command-line grammar: GNU-style long options, each
// also accepted as --option=value, and their short forms.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rvx {

// A command-line or configuration mistake; its text is one line.
class rvx_usage_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class listing_format { none, text, json };

struct rvx_options {
    bool help = false;
    // PATH=VALUE settings in command-line order, configuration files read in place.
    std::vector<std::pair<std::string, std::string>> settings;
    bool list_components = false;
    listing_format list_parameters = listing_format::none;
    std::optional<double> run_time_seconds;
    bool statistics = false;
};

// Parses argv[1..argc-1]; throws rvx_usage_error naming the bad option or value.
rvx_options parse_options(int argc, char** argv);

// PATH=VALUE split at the first '='; throws when there is none or PATH is empty.
std::pair<std::string, std::string> split_setting(const std::string& text);

// The text of the layer's options for --help.
const char* options_help();

} // namespace rvx
