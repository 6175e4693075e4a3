// Draws a tree as text: each node's label, with its children's subtrees
// above it, joined by '+', '-' and '|' connectors. The root's label is the
// bottom line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace glr {

struct TreeChild {
    const void* node = nullptr;  // null: no child at this index
    bool isLast = false;
};

// The label of a node.
using TreeLabelFunction = std::function<std::string(const void* node)>;
// Child `index` of a node; it must mark the last child. A missing child ends
// the list.
using TreeChildFunction = std::function<TreeChild(const void* node, size_t index)>;

class TreeDiagram {
public:
    TreeDiagram(TreeLabelFunction label, TreeChildFunction child, int32_t gap);

    // Draws the subtree of `node` with its label at row `row` from `column`;
    // returns the rightmost column used.
    size_t render(const void* node, size_t row, size_t column);
    // The rows from the last to the first, each with a newline.
    void write(std::ostream& os) const;

private:
    void ensureRow(size_t row);
    static void extendTo(std::string& row, int64_t length, char fill);

    std::vector<std::string> rows_;
    int32_t gap_;  // extra columns between sibling subtrees
    TreeLabelFunction label_;
    TreeChildFunction child_;
};

void writeTreeDiagram(std::ostream& os, size_t startColumn, const TreeLabelFunction& label,
                      const TreeChildFunction& child, const void* root, int32_t gap);

}  // namespace glr
