/*
 * Reads the log into lines, then deletes the file, which the script's next append creates anew; a
 * missing file gives no lines.
 */
#include "script_log.h"

#include <cstdio>
#include <fstream>

namespace bridges_test {

std::vector<std::string> takeScriptLog(const std::string& directory) {
    const std::string name = directory + "/log.txt";
    std::vector<std::string> lines;
    std::ifstream in(name);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove(name.c_str());
    return lines;
}

}  // namespace bridges_test
