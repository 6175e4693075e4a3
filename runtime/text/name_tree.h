// Reader and writer of one nested name expression such as "a(b, c(d, e))".
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace glr {

struct NameTreeNode {
    NameTreeNode() = default;
    NameTreeNode(const NameTreeNode&) = delete;
    NameTreeNode& operator=(const NameTreeNode&) = delete;
    // Releases the subtree without recursing, however deep it is.
    ~NameTreeNode();

    NameTreeNode* parent = nullptr;
    size_t start = 0;                // after the opening delimiter; npos when that was the last character
    size_t end = std::string::npos;  // the closing delimiter; npos while open
    std::string name;                // trimmed of blanks
    std::vector<std::unique_ptr<NameTreeNode>> children;
};

// The tree of `text` and npos, or the tree read so far and the position of
// left-over or malformed text. An empty or blank text gives no tree.
std::pair<std::unique_ptr<NameTreeNode>, size_t> parseNameTree(const std::string& text);
// "name" or "name(child, child)".
void writeNameTree(const NameTreeNode& node, std::ostream& os);

}  // namespace glr
