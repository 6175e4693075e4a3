/*
 * Draws a tree recursively into rows of text held bottom-up: row 0 takes the root's label, the two
 * rows over a label take its connectors, and its children start three rows up. Each render call
 * returns a right edge that places the next sibling, and writing the rows in reverse puts the root
 * last.
 */
#include "runtime/text/tree_diagram.h"

#include <algorithm>

namespace glr {

TreeDiagram::TreeDiagram(TreeLabelFunction label, TreeChildFunction child, int32_t gap)
    : gap_(gap), label_(std::move(label)), child_(std::move(child)) {
    rows_.reserve(64);
}

void TreeDiagram::ensureRow(size_t row) {
    while (rows_.size() <= row) {
        const size_t width = rows_.empty() ? 0 : rows_.back().size();
        rows_.emplace_back(width, ' ');
    }
}

void TreeDiagram::extendTo(std::string& row, int64_t length, char fill) {
    if (length > static_cast<int64_t>(row.size())) row.resize(static_cast<size_t>(length), fill);
}

size_t TreeDiagram::render(const void* node, size_t row, size_t column) {
    ensureRow(row);
    TreeChild child = child_(node, 0);
    if (child.node != nullptr) ensureRow(row + 2);
    // A new row copies the width of the last row, its '|' included, so this cuts as well as pads.
    for (size_t r = row; r < rows_.size(); ++r) rows_[r].resize(column, ' ');
    rows_[row] += label_(node);
    for (size_t index = 1; child.node != nullptr; ++index) {
        rows_[row + 1] += '+';
        rows_[row + 2] += '|';
        const size_t used = render(child.node, row + 3, rows_[row + 2].size() - 1);
        if (child.isLast) return std::max(rows_[row].size(), used);
        child = child_(node, index);
        if (child.node == nullptr) return std::max(rows_[row].size(), used);
        // With gap 1, a first child "bb" at column 0 uses 2 columns, so the next one starts at 1 +
        // 2 + 1 = 4.
        const int64_t next = static_cast<int64_t>(gap_) + static_cast<int64_t>(used) + 1;
        extendTo(rows_[row + 2], next, ' ');
        extendTo(rows_[row + 1], next, '-');
    }
    return rows_[row].size();
}

void TreeDiagram::write(std::ostream& os) const {
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) os << *it << '\n';
}

void writeTreeDiagram(std::ostream& os, size_t startColumn, const TreeLabelFunction& label,
                      const TreeChildFunction& child, const void* root, int32_t gap) {
    TreeDiagram diagram(label, child, gap);
    diagram.render(root, 0, startColumn);
    diagram.write(os);
}

}  // namespace glr
