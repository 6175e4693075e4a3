/*
 * Gives a test its own uniquely named directory, writes Python modules into it and deletes the
 * whole tree on destruction.
 */
#include "script_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace bridges_test {

ScriptDir::ScriptDir(const std::string& leaf) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zrk_scripts_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = buffer.data();
    path_ = leaf.empty() ? root_ : root_ + "/" + leaf;
    std::filesystem::create_directories(path_);
}

ScriptDir::~ScriptDir() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void ScriptDir::writeModule(const std::string& module, const std::string& text) const {
    std::ofstream(path_ + "/" + module + ".py") << text;
}

}  // namespace bridges_test
