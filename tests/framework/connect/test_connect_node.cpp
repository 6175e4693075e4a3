// Node names and the views connectors answer.
#include "connect_fixture.h"

namespace connect_test {
namespace {

// A full name is the parent's full name, a dot and the connector's own name, and a connector given
// no name yet answers a placeholder. The dot stays when the own name is empty, hence "top.".
TEST(Node, HierarchicalNames) {
    Folder top("top");
    Slave connector;
    EXPECT_EQ(connector.getHierarchicalName(), "(unused connector)");
    name(connector, "beh", &top);
    EXPECT_EQ(connector.getHierarchicalName(), "top.beh");
    EXPECT_EQ(connector.getParent(), &top);
    name(connector, "", &top);
    EXPECT_EQ(connector.getHierarchicalName(), "top.");

    // A connector can be a parent too. Its full name "top." already ends in a dot and gets another
    // before "inner", so the two dots are expected.
    Peer nested;
    name(nested, "inner", &connector);
    EXPECT_EQ(nested.getHierarchicalName(), "top..inner");
}

TEST(Node, ConnectorsShareOneCopyOfEachNameThatOutlivesRenaming) {
    Folder top("top");
    Slave first, second;
    name(first, "setValue", &top);
    // Built from two pieces at run time, so the shared copy has to be found by the text and not by
    // the address of a literal.
    name(second, std::string("set") + "Value", &top);
    EXPECT_EQ(&first.ownName(), &second.ownName());
    // Held across the rename: the stored name must be neither overwritten nor freed when first
    // moves on to another, since second still uses it.
    const std::string& listed = first.ownName();
    name(first, "renamed", &top);
    EXPECT_EQ(listed, "setValue");
    EXPECT_EQ(first.getHierarchicalName(), "top.renamed");
    EXPECT_EQ(second.getHierarchicalName(), "top.setValue");
}

TEST(Node, TypeNamesTellSignaturesAndClassesApart) {
    Slave slave, otherSlave;
    Master master;
    EXPECT_EQ(slave.getTypeName(), typeid(Slave).name());
    EXPECT_EQ(slave.getTypeName(), otherSlave.getTypeName());
    EXPECT_NE(slave.getTypeName(), master.getTypeName());
    EXPECT_NE(slave.getTypeName(), loom::SlaveConnector<void(int)>().getTypeName());
}

// Another class under the slave's type name, as the slave class reads when
// a second shared object holds its own copy of it.
class SlaveOfAnotherCopy final : public Slave {
public:
    // The dynamic class differs from Slave while the name matches, so a match with a Slave can
    // come from the name comparison alone.
    std::string getTypeName() const override { return loom::runtimeTypeName(typeid(Slave)); }
};

// The pairs with copy are tried in both orders, as the answer must not depend on which side is the
// odd class. Slave against Master or another signature differs in class and in name, so both
// comparisons must fail.
TEST(Connectable, SameDynamicTypeIsTheClassOrElseTheTypeName) {
    Slave slave, otherSlave;
    SlaveOfAnotherCopy copy;
    Master master;
    loom::SlaveConnector<void(int)> otherSignature;
    const struct {
        const loom::Connectable& a;
        const loom::Connectable& b;
        bool same;
    } cases[] = {
        {slave, otherSlave, true},      {slave, copy, true},   {copy, slave, true}, {slave, master, false},
        {slave, otherSignature, false}, {copy, master, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loom::sameDynamicType(c.a, c.b), c.same) << c.a.getTypeName() << " / " << c.b.getTypeName();
}

TEST(Connectable, ViewsAnswerOnlyTheirOwnKind) {
    Slave slave;
    Peer peer;
    // Base references make the calls go through the Connectable interface, and the const one picks
    // the const overload.
    loom::Connectable& directed = slave;
    loom::Connectable& shared = peer;
    const loom::Connectable& constDirected = slave;
    EXPECT_EQ(directed.asDirectedConnector(), &slave);
    EXPECT_EQ(constDirected.asDirectedConnector(), &slave);
    EXPECT_EQ(directed.asPeerConnector(), nullptr);
    EXPECT_EQ(directed.asPort(), nullptr);
    EXPECT_EQ(shared.asPeerConnector(), &peer);
    EXPECT_EQ(shared.asDirectedConnector(), nullptr);
    EXPECT_EQ(shared.asPort(), nullptr);
    EXPECT_EQ(slave.getProtocolName(), "");
}

}  // namespace
}  // namespace connect_test
