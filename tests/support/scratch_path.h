// Names in the temporary folder that belong to one test program: the tests
// of two trees may run at once on one machine, and a death test's child,
// run again from the same program, finds the same name.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace zrk_test {

inline std::string scratchPath(const std::string& name) {
    char program[4096];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program);
    const std::string self = length > 0 ? std::string(program, static_cast<size_t>(length)) : "";
    return ::testing::TempDir() + "zrk" + std::to_string(std::hash<std::string>{}(self)) + "_" + name;
}

}  // namespace zrk_test
