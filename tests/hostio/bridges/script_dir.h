// A fresh temporary directory for the scripts of one test, removed with its
// files at the end of the test.
#pragma once

#include <string>

namespace bridges_test {

class ScriptDir {
public:
    // With `leaf`, the scripts live in a sub-directory of that name.
    explicit ScriptDir(const std::string& leaf = "");
    ~ScriptDir();
    ScriptDir(const ScriptDir&) = delete;
    ScriptDir& operator=(const ScriptDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `text` as the file `<module>.py`.
    void writeModule(const std::string& module, const std::string& text) const;

private:
    std::string root_;
    std::string path_;
};

}  // namespace bridges_test
