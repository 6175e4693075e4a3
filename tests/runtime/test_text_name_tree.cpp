/*
 * Checks the parser that turns nested text such as "a(b, c(d))" into a tree of named nodes, along
 * with the writer that prints a tree back. The parser returns the root, null for blank text, and
 * the position where it stopped, npos meaning that nothing was left over. Most trees are compared
 * in written form; parents and positions are read from the nodes directly.
 */
#include "runtime/text/name_tree.h"
#include "tests/runtime/text_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using runtime_text_test::npos;

std::string written(const glr::NameTreeNode& node) {
    std::ostringstream os;
    glr::writeNameTree(node, os);
    return os.str();
}

TEST(ParseNameTree, ReadsTreesAndStopsAtLeftOvers) {
    struct Case {
        const char* text;
        const char* tree;  // written back; empty when there is no tree
        size_t stop;
    };
    // Names are trimmed and the writer puts one space after each comma, so the tree column may
    // differ from the input in its blanks. An open list still gets a last child, unnamed if no
    // text follows, and missing closing parentheses are accepted.
    const Case cases[] = {
        {"a(b, c(d))", "a(b, c(d))", npos},
        {"a(b)c", "a(b)", 4},
        {"  a  ", "a", npos},
        {"a(b) ", "a(b)", npos},
        {"a(b)  c", "a(b)", 6},
        {"a, b", "a", 1},
        {"a)", "a", 1},
        {"a(b(c) x, y)", "a(b(c))", 6},  // a comma after text: the text's piece start
        {"a(b(c) x)", "a(b(c))", 7},     // a ')' after text: the text itself
        {"a(b(c)(d))", "a(b(c))", 6},    // no second list after a closed one
        {"a(b(c) x", "a(b(c))", 7},      // left-over text at the end does not rename b
        {"a(b(c) ", "a(b(c))", npos},
        {"a(", "a()", npos},
        {"a(b,", "a(b, )", npos},
        {"a()", "a()", npos},
        {"", "", npos},
        {"  ", "", npos},
    };
    for (const Case& c : cases) {
        const auto r = glr::parseNameTree(c.text);
        EXPECT_EQ(r.first ? written(*r.first) : "", c.tree) << c.text;
        EXPECT_EQ(r.second, c.stop) << c.text;
    }
}

TEST(ParseNameTree, RecordsParentsAndPositions) {
    const auto r = glr::parseNameTree("a(b, c(d))");
    ASSERT_TRUE(r.first);
    const glr::NameTreeNode& a = *r.first;
    EXPECT_EQ(a.parent, nullptr);
    EXPECT_EQ(a.start, 0u);
    EXPECT_EQ(a.end, npos);
    ASSERT_EQ(a.children.size(), 2u);
    const glr::NameTreeNode& b = *a.children[0];
    EXPECT_EQ(b.parent, &a);
    // A node starts right after the delimiter before it and ends at the delimiter behind it. So
    // "c" starts at 4, on the blank before its name, and ends at 9, the parenthesis that closes
    // "a". Nothing follows the root, hence its npos.
    EXPECT_EQ(b.start, 2u);
    EXPECT_EQ(b.end, 3u);
    const glr::NameTreeNode& c = *a.children[1];
    EXPECT_EQ(c.name, "c");
    EXPECT_EQ(c.start, 4u);
    EXPECT_EQ(c.end, 9u);
    ASSERT_EQ(c.children.size(), 1u);
    EXPECT_EQ(c.children[0]->start, 7u);
    EXPECT_EQ(c.children[0]->end, 8u);
    EXPECT_EQ(glr::parseNameTree("a(").first->children[0]->start, npos);
}

TEST(ParseNameTree, HandlesVeryDeepNesting) {
    // One stack frame per level could exhaust the stack at this depth, in parsing, writing or
    // destroying the tree.
    const size_t depth = 200000;
    const std::string text = std::string(depth, '(') + std::string(depth, ')');
    const auto r = glr::parseNameTree(text);
    ASSERT_TRUE(r.first);
    EXPECT_EQ(r.second, npos);
    EXPECT_EQ(written(*r.first), text);
}

}  // namespace
