// Files of a test in the test's temporary folder, named per process.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace uart_test {

inline std::string tempPath(const std::string& tag) {
    return ::testing::TempDir() + "uart_" + tag + "_" + std::to_string(getpid());
}

// A new file `tag` holding `content`; its path.
inline std::string writeFile(const std::string& tag, const std::string& content) {
    const std::string path = tempPath(tag);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

inline std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace uart_test
