// Reads a golden text from tests/debug/golden.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// Returns the file's bytes unchanged, using binary mode; a file that cannot be opened gives an
// empty string.
inline std::string readGolden(const std::string& name) {
    std::ifstream file(std::string(ZRK_DEBUG_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
