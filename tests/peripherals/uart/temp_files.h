// Files of a test in a folder of the test process's own, which goes with
// everything in it when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace uart_test {

class ProcessFolder {
public:
    ProcessFolder() {
        std::string pattern = ::testing::TempDir() + "uart_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder at " + pattern);
        path_ = pattern + "/";
    }
    ~ProcessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string tempPath(const std::string& tag) {
    static const ProcessFolder folder;
    return folder.path() + tag;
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
