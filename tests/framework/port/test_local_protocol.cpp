// A protocol defined outside the framework, as a subsystem adds its own: the
// table, its port classes and the connectors of its own signatures all live
// in this file; no framework file lists them.
#include "framework/connect/typed_connector_impl.h"
#include "framework/protocol/protocol_generator.h"
#include "tests/framework/port/port_test_support.h"

namespace port_test {

struct Sample {
    unsigned long value;
};

}  // namespace port_test

ZRK_DECLARE_CONNECTORS(unsigned long, (const port_test::Sample&), 1, 0, 0)
ZRK_DECLARE_CONNECTORS(void, (port_test::Sample*), 0, 1, 0)
ZRK_INSTANTIATE_CONNECTORS(unsigned long, (const port_test::Sample&), 1, 0, 0)
ZRK_INSTANTIATE_CONNECTORS(void, (port_test::Sample*), 0, 1, 0)

#define ZRK_SAMPLE_PROTOCOL(B, C)                                   \
    B(C, slave, measure, unsigned long, (const port_test::Sample&)) \
    B(C, master, deliver, void, (port_test::Sample*))               \
    B(C, slave, reset, void, ())

namespace port_test {
namespace {

ZRK_PROTOCOL_CLASSES(SampleProtocol, SampleProtocol_45, ZRK_SAMPLE_PROTOCOL)
ZRK_DEFINE_PROTOCOL(SampleProtocol, SampleProtocol_45, ZRK_SAMPLE_PROTOCOL, "test.SampleProtocol")
// The same table under a text that is no protocol name (two dots).
ZRK_PORT_CLASS(MisnamedSamplePort, ZRK_SAMPLE_PROTOCOL)
ZRK_DEFINE_PORT(MisnamedSamplePort, ZRK_SAMPLE_PROTOCOL, "test.Sample.Protocol")

struct Meter {
    unsigned long scale;
    Sample* delivered = nullptr;
    unsigned long measure(const Sample& sample) { return sample.value * scale; }
    void deliver(Sample* sample) { delivered = sample; }
};

TEST(LocalProtocol, ItsPortsBindAndCallThroughItsOwnSignatures) {
    SampleProtocol_45 master, slave;
    Meter slaveSide{3}, masterSide{0};
    loom::bindBehaviour<&Meter::measure>(slave.connector.measure, &slaveSide);
    loom::bindBehaviour<&Meter::deliver>(master.connector.deliver, &masterSide);
    ASSERT_TRUE(master.connect(&slave));

    EXPECT_EQ(master.getProtocolName(), "test.SampleProtocol");
    EXPECT_EQ(master.implementation.measure(Sample{14}), 42u);
    Sample sample{1};
    slave.implementation.deliver(&sample);
    EXPECT_EQ(masterSide.delivered, &sample);
}

TEST(LocalProtocol, EachPortClassKeepsItsOwnProtocolNameAndAMalformedOneIsNone) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(MisnamedSamplePort().getProtocolName(), "");
        EXPECT_EQ(SampleProtocol_45().getProtocolName(), "test.SampleProtocol");
    }
}

}  // namespace
}  // namespace port_test
