#include "rvx/framework/rvx_config_file.h"

#include "rvx/framework/rvx_options.h"

#include <fstream>

namespace rvx {

namespace {
std::string trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
} // namespace

std::vector<std::pair<std::string, std::string>> read_config_file(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw rvx_usage_error("cannot read configuration file '" + path + "'");
    std::vector<std::pair<std::string, std::string>> settings;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        try {
            auto setting = split_setting(text);
            settings.emplace_back(trim(setting.first), trim(setting.second));
        } catch (const rvx_usage_error& e) {
            throw rvx_usage_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    return settings;
}

} // namespace rvx
