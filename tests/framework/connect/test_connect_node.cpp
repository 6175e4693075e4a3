// Node names and the views connectors answer.
#include "connect_fixture.h"

namespace connect_test {
namespace {

TEST(Node, HierarchicalNames) {
    Folder top("top");
    Slave connector;
    EXPECT_EQ(connector.getHierarchicalName(), "(unused connector)");
    name(connector, "beh", &top);
    EXPECT_EQ(connector.getHierarchicalName(), "top.beh");
    EXPECT_EQ(connector.getParent(), &top);
    name(connector, "", &top);
    EXPECT_EQ(connector.getHierarchicalName(), "top.");

    Peer nested;
    name(nested, "inner", &connector);
    EXPECT_EQ(nested.getHierarchicalName(), "top..inner");
}

TEST(Node, ConnectorsShareOneCopyOfEachNameThatOutlivesRenaming) {
    Folder top("top");
    Slave first, second;
    name(first, "setValue", &top);
    name(second, std::string("set") + "Value", &top);
    EXPECT_EQ(&first.ownName(), &second.ownName());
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

TEST(Connectable, ViewsAnswerOnlyTheirOwnKind) {
    Slave slave;
    Peer peer;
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
