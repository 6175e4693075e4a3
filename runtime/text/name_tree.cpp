/*
 * Reads a nested name expression into a tree of owned nodes and writes it back, in both directions
 * without recursion. parseNameTree splits the text at the delimiters and moves a current-node
 * pointer: '(' goes down to a first child, ',' across to a new sibling and ')' up to the parent.
 * Ownership runs from parent to child through unique_ptr, while the parent links are plain
 * pointers.
 */
#include "runtime/text/name_tree.h"

#include "runtime/text/char_class.h"
#include "runtime/text/string_helpers.h"

namespace glr {

NameTreeNode::~NameTreeNode() {
    // Each node's children move to the pending list before the node dies, so its own destructor
    // finds nothing left and the call depth stays constant.
    std::vector<std::unique_ptr<NameTreeNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<NameTreeNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

namespace {

constexpr size_t npos = std::string::npos;

size_t firstNonBlank(const std::string& text, size_t from) {
    const size_t p = skipBlanks(text, from, text.size());
    return p < text.size() ? p : npos;
}

std::string trimmed(std::string piece) {
    trimWhitespace(piece);
    return piece;
}

bool hasNonBlank(const std::string& piece) {
    for (char c : piece) {
        if (!isBlankChar(c)) return true;
    }
    return false;
}

// The returned pointer stays valid when the children vector grows, because the node itself lives
// on the heap.
NameTreeNode* appendChild(NameTreeNode* parent, size_t start, size_t textSize) {
    auto child = std::make_unique<NameTreeNode>();
    child->parent = parent;
    child->start = start < textSize ? start : npos;
    parent->children.push_back(std::move(child));
    return parent->children.back().get();
}

}  // namespace

std::pair<std::unique_ptr<NameTreeNode>, size_t> parseNameTree(const std::string& text) {
    if (!hasNonBlank(text)) return {nullptr, npos};
    std::vector<std::string> pieces;
    splitString(text, ",()", false, pieces, false);
    auto root = std::make_unique<NameTreeNode>();
    NameTreeNode* current = root.get();
    bool closed = false;  // the current node's own list was just closed
    size_t pos = 0;
    for (const std::string& piece : pieces) {
        // d is the delimiter behind this piece. The sum holds only if the pieces come untrimmed
        // and the empty ones are kept.
        const size_t d = pos + piece.size();
        // After a closed list only blanks may stand before the next delimiter.
        if (closed && hasNonBlank(piece)) {
            // In "a(b(c) x, d)" the result is 6, just after the ')'; without a comma next, as in
            // "a(b(c) x)", it is 7, the stray text itself.
            const bool comma = d < text.size() && text[d] == ',';
            return {std::move(root), comma ? pos : firstNonBlank(text, pos)};
        }
        if (!closed) current->name = trimmed(piece);
        if (d == text.size()) return {std::move(root), npos};  // unclosed lists are not reported
        switch (text[d]) {
            case '(':
                if (closed) return {std::move(root), d};
                current = appendChild(current, d + 1, text.size());
                break;
            case ',':
                current->end = d;
                // The root has no siblings, so "a,b" stops at 1 with only "a" read.
                if (current == root.get()) return {std::move(root), d};
                current = appendChild(current->parent, d + 1, text.size());
                closed = false;
                break;
            default:  // ')'
                current->end = d;
                if (current == root.get()) return {std::move(root), d};
                current = current->parent;
                if (current == root.get()) {
                    // The ')' that closes the root's list is recorded as the end of its last
                    // child; the root itself keeps npos.
                    root->end = npos;
                    return {std::move(root), d + 1 == text.size() ? npos : firstNonBlank(text, d + 1)};
                }
                // The parent's name was read before its '(', so the flag keeps the next piece from
                // overwriting it. A ',' clears it, and another ')' closes one more level.
                closed = true;
                break;
        }
        pos = d + 1;
    }
    return {std::move(root), npos};
}

void writeNameTree(const NameTreeNode& node, std::ostream& os) {
    // Each frame is a node and the index of its next child to write.
    std::vector<std::pair<const NameTreeNode*, size_t>> stack{{&node, 0}};
    os << node.name;
    while (!stack.empty()) {
        // These references point into the stack and die with the push_back below, so the index is
        // advanced before it.
        auto& [current, index] = stack.back();
        if (current->children.empty()) {
            stack.pop_back();
            continue;
        }
        if (index == current->children.size()) {
            os << ')';
            stack.pop_back();
            continue;
        }
        os << (index == 0 ? "(" : ", ");
        const NameTreeNode* child = current->children[index++].get();
        os << child->name;
        stack.push_back({child, 0});
    }
}

}  // namespace glr
