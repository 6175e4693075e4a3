// The children a composite leaves out because their type is pending, and
// the one message that names them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The children a composite left out, counted by type in the order of each
// type's first child.
class PendingChildren {
public:
    void add(const char* typeName);
    bool empty() const { return counts_.empty(); }
    size_t total() const;
    // "<parentPath>: <n> of <childCount> children are not built yet:
    // <type> (<count>), <type> (<count>), ..."
    std::string message(const std::string& parentPath, size_t childCount) const;

private:
    std::vector<std::pair<std::string, size_t>> counts_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
