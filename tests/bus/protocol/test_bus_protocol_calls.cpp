// Calls through the bus ports: unbound behaviours report and answer the zero
// result, the bus port without DVM discovery never binds that pair, and the
// bus slave's generated control port forwards its short storage behaviours
// to their Ex twins.
#include "bus/protocol/bus_ports.h"
#include "bus/protocol/bus_protocols.h"
#include "framework/connect/behaviour_binding.h"
#include "tests/framework/port/port_test_support.h"

namespace port_test {
namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// The whole text expected as the first half of captureOutput's result. It is the same for every
// behaviour, so a test that needs to know which one was called searches the second half.
const std::string kUndefined = "*** Call to undefined behaviour:\n";

// Makes the same call in two ways, through the connector of the hand-written port and through the
// implementation side of the generated one. Both must print the report and return a result whose
// status is 0.
TEST(BusProtocolCalls, AnUnboundReadReportsAndAnswersStatusZero) {
    qfx::Bus bus;
    nms::QFXBus_45 generated;
    qfx::Tx_Result viaPort{qfx::Tx_Result::OK}, viaForwarder{qfx::Tx_Result::OK};

    EXPECT_EQ(captureOutput([&] { viaPort = bus.connector.read(qfx::ReadTransaction()); }).first, kUndefined);
    EXPECT_EQ(
        captureOutput([&] { viaForwarder = generated.implementation.read(qfx::ReadTransaction()); }).first,
        kUndefined);
    EXPECT_EQ(viaPort.status, 0u);
    EXPECT_EQ(viaForwarder.status, 0u);
}

// The slave side of a bus binding: answers reads and DVM discovery.
struct BusSlave {
    qfx::Bus port;
    int reads = 0;
    int discoveries = 0;

    BusSlave() {
        // The bindings store this object's address, so it must stay where it is for as long as the
        // port is in use.
        loom::bindBehaviour<&BusSlave::read>(port.connector.read, this);
        loom::bindBehaviour<&BusSlave::discover>(port.connector.discoverDownstreamChildDVMNodes, this);
    }
    qfx::Tx_Result read(qfx::ReadTransaction) {
        ++reads;
        return qfx::Tx_Result::OK;
    }
    void discover(DVM::DownstreamVisitor*) { ++discoveries; }
};

// The slave implements discovery, so if its count stays at 0 the reason must lie in the master
// port. The read goes through the same connection and shows that the two ports are joined.
TEST(BusProtocolCalls, ABusWithoutDvmDiscoveryNeverBindsTheDiscoveryPair) {
    BusSlave slave;
    // The true argument leaves the discovery pair out of this port's bindings.
    qfx::Bus master(true);
    ASSERT_TRUE(master.connectTo(&slave.port));

    EXPECT_EQ(master.connector.read(qfx::ReadTransaction()), qfx::Tx_Result::OK);
    EXPECT_EQ(slave.reads, 1);
    EXPECT_TRUE(master.connector.discoverDownstreamChildDVMNodes.isUnbound());
    EXPECT_EQ(captureOutput([&] { master.connector.discoverDownstreamChildDVMNodes(nullptr); }).first,
              kUndefined);
    EXPECT_EQ(slave.discoveries, 0);

    // The counterpart: a port made with the default constructor, connected to the same slave, does
    // pass discovery on, and the count goes to 1.
    qfx::Bus full;
    ASSERT_TRUE(full.connectTo(&slave.port));
    full.connector.discoverDownstreamChildDVMNodes(nullptr);
    EXPECT_EQ(slave.discoveries, 1);
}

// Records what reaches the Ex storage behaviours of a slave control port.
struct StorageRecorder {
    std::vector<std::string> calls;

    // Turns a call into one line of text so that a whole sequence can be compared at once.
    // Addresses come out in decimal and latencies with six places: 0x1000 to 0x1fff with latency 0
    // becomes "readEx 4096..8191 storage 0.000000". A pointer other than kStorage shows as
    // "other".
    void record(const std::string& name, unsigned long first, unsigned long last, const void* storage,
                std::vector<double> latencies) {
        std::string call = name + " " + std::to_string(first) + ".." + std::to_string(last) +
                           (storage == kStorage ? " storage" : " other");
        for (double latency : latencies) call += " " + std::to_string(latency);
        calls.push_back(call);
    }
    void readEx(unsigned long f, unsigned long l, const unsigned char* s, double r) {
        record("readEx", f, l, s, {r});
    }
    void writeEx(unsigned long f, unsigned long l, unsigned char* s, double w) {
        record("writeEx", f, l, s, {w});
    }
    void readWriteEx(unsigned long f, unsigned long l, unsigned char* s, double r, double w) {
        record("readWriteEx", f, l, s, {r, w});
    }
    // Has no latency to record, so its line ends after the storage word and cannot be confused
    // with that of the Ex form.
    void readShort(unsigned long f, unsigned long l, const unsigned char* s) { record("read", f, l, s, {}); }

    // Binds only the Ex forms. The short forms stay unbound, so a short call can reach the
    // recorder only by being forwarded.
    void implementEx(nms::QFXBusSlaveControl_45& port) {
        auto& c = port.connector;
        loom::bindBehaviour<&StorageRecorder::readEx>(c.provideReadStorageEx, this);
        loom::bindBehaviour<&StorageRecorder::writeEx>(c.provideWriteStorageEx, this);
        loom::bindBehaviour<&StorageRecorder::readWriteEx>(c.provideReadWriteStorageEx, this);
    }

    // Serves only as a recognisable address; the recorder compares the pointer and does not touch
    // the bytes.
    static inline unsigned char kStorage[16] = {};
};

// Makes the three short calls once on the device's own port and once on a port connected to it.
// Both must lead to the same Ex calls, with the addresses and the pointer unchanged and a zero for
// each latency.
TEST(BusProtocolCalls, ShortStorageBehavioursReachTheirExTwinsWithZeroLatency) {
    StorageRecorder slave;
    nms::QFXBusSlaveControl_45 device, user;
    slave.implementEx(device);
    ASSERT_TRUE(user.connectTo(&device));
    unsigned char* storage = StorageRecorder::kStorage;

    for (nms::QFXBusSlaveControl_45* port : {&device, &user}) {
        // Without this the second round would also see the three lines of the first.
        slave.calls.clear();
        nms::protocol_QFXBusSlaveControl& control = port->implementation;
        control.provideReadStorage(0x1000, 0x1fff, storage);
        control.provideWriteStorage(0x2000, 0x2fff, storage);
        control.provideReadWriteStorage(0x3000, 0x3fff, storage);
        EXPECT_EQ(slave.calls,
                  (std::vector<std::string>{"readEx 4096..8191 storage 0.000000",
                                            "writeEx 8192..12287 storage 0.000000",
                                            "readWriteEx 12288..16383 storage 0.000000 0.000000"}));
    }
}

// With a short form bound as well, the call must reach that one alone. A single line in the list
// shows that the forwarding to the Ex form did not run in addition.
TEST(BusProtocolCalls, AShortStorageImplementationHidesTheDefault) {
    StorageRecorder slave;
    nms::QFXBusSlaveControl_45 device;
    slave.implementEx(device);
    loom::bindBehaviour<&StorageRecorder::readShort>(device.connector.provideReadStorage, &slave);

    device.connector.provideReadStorage(1, 2, StorageRecorder::kStorage);
    EXPECT_EQ(slave.calls, std::vector<std::string>{"read 1..2 storage"});
}

// With nothing bound, the generated port reports the Ex twin that its default
// reaches; the hand-written port has no default and reports the call itself.
TEST(BusProtocolCalls, UnboundStorageBehavioursReportTheBehaviourThatNothingImplements) {
    unsigned char storage[4] = {};
    nms::QFXBusSlaveControl_45 generated;
    qfx::BusSlaveControl handWritten;

    // Both ports print the same first text, so only the second one, the dump, shows which
    // behaviour was found unbound.
    auto [generatedErr, generatedDump] =
        captureOutput([&] { generated.connector.provideReadWriteStorage(0, 3, storage); });
    auto [handWrittenErr, handWrittenDump] =
        captureOutput([&] { handWritten.connector.provideReadWriteStorage(0, 3, storage); });

    EXPECT_EQ(generatedErr, kUndefined);
    EXPECT_NE(generatedDump.find("provideReadWriteStorageEx"), std::string::npos) << generatedDump;
    EXPECT_EQ(handWrittenErr, kUndefined);
    EXPECT_NE(handWrittenDump.find("provideReadWriteStorage"), std::string::npos) << handWrittenDump;
    // The short name is the beginning of the Ex name, so finding it proves little by itself. This
    // check rules out that the match came from the longer name.
    EXPECT_EQ(handWrittenDump.find("provideReadWriteStorageEx"), std::string::npos) << handWrittenDump;
}

}  // namespace
}  // namespace port_test
