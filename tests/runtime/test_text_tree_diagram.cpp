/*
 * Checks the drawing of a tree with the children above their parent, joined by lines of bars and
 * plus signs. The writer knows nodes just as untyped pointers and asks two callbacks for a node's
 * label and for its child at an index, which draw() supplies for Node.
 */
#include "runtime/text/tree_diagram.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct Node {
    std::string label;
    std::vector<Node> children;
    // Children beyond this count are reported missing without a last mark.
    size_t reported = SIZE_MAX;
};

std::string draw(const Node& root, size_t column, int32_t gap) {
    std::ostringstream os;
    glr::writeTreeDiagram(
        os, column, [](const void* n) { return static_cast<const Node*>(n)->label; },
        [](const void* n, size_t index) {
            const Node& node = *static_cast<const Node*>(n);
            const size_t count = std::min(node.children.size(), node.reported);
            if (index >= count) return glr::TreeChild{};
            // Compared with the real number of children, so a list cut short by reported ends in
            // an empty TreeChild with no last mark before it.
            const bool last = index + 1 == node.children.size();
            return glr::TreeChild{&node.children[index], last};
        },
        &root, gap);
    return os.str();
}

TEST(TreeDiagram, DrawsChildrenAboveTheirParent) {
    struct Case {
        Node root;
        size_t column;
        int32_t gap;
        const char* drawn;
    };
    // Siblings stand gap + 1 blanks apart, counted from the whole subtree: with gap 1, the
    // children of P fill columns 0 to 3, so Q starts at column 6.
    const Case cases[] = {
        {{"R", {{"A", {}}, {"B", {}}}}, 0, 2, "A   B\n|   |\n+---+\nR\n"},
        {{"R", {}}, 0, 2, "R\n"},
        {{"R", {}}, 3, 2, "   R\n"},
        {{"root", {{"x", {}}}}, 0, 1, "x\n|\n+\nroot\n"},
        {{"R", {{"AA", {}}, {"B", {}}}}, 1, 0, " AA B\n |  |\n +--+\n R\n"},
        {{"R", {{"P", {{"a", {}}, {"b", {}}}}, {"Q", {}}}},
         0,
         1,
         "a  b  \n|  |  \n+--+  \nP     Q\n|     |\n+-----+\nR\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(draw(c.root, c.column, c.gap), c.drawn) << c.drawn;
}

TEST(TreeDiagram, AMissingLaterChildEndsTheList) {
    Node root{"R", {{"A", {}}, {"B", {}}, {"C", {}}}};
    root.reported = 2;  // child 2 is missing although child 1 was not marked last
    EXPECT_EQ(draw(root, 0, 2), "A   B\n|   |\n+---+\nR\n");
    root.reported = 1;
    EXPECT_EQ(draw(root, 0, 2), "A\n|\n+\nR\n");
}

}  // namespace
