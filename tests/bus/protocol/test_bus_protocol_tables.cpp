// The bus library's protocols as further rows of the protocol table: each
// generated class and its hand-written twin against the same behaviours.
#include "bus/protocol/bus_ports.h"
#include "bus/protocol/bus_protocols.h"
#include "tests/framework/port/protocol_table_rows.h"

namespace port_test {
namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

using DvmNodes = std::vector<qfx::DVMNodeRecord>;
using Range = loom::range_t<unsigned long>;

// The four accesses that the bus and device protocols have in common. Both lists start from this
// one, so a changed signature here changes the expectation for both.
std::vector<ExpectedBehaviour> busAccesses() {
    return {
        b<S<qfx::Tx_Result(qfx::ReadTransaction)>>("read"),
        b<S<qfx::Tx_Result(qfx::WriteTransaction)>>("write"),
        b<S<qfx::Tx_Result(qfx::ReadTransaction)>>("debugRead"),
        b<S<qfx::Tx_Result(qfx::WriteTransaction)>>("debugWrite"),
    };
}

// The bus behaviours; `dvmDiscovery` false leaves out the discovery pair.
std::vector<ExpectedBehaviour> busBehaviours(bool dvmDiscovery) {
    std::vector<ExpectedBehaviour> all = busAccesses();
    all.push_back(b<M<void(unsigned long, unsigned long)>>("busMapChanged"));
    // Both directions of discovery depend on the one flag; no row expects just one of them.
    if (dvmDiscovery) {
        all.push_back(b<S<void(DVM::DownstreamVisitor*)>>("discoverDownstreamChildDVMNodes"));
        all.push_back(b<M<void(DVM::UpstreamVisitor*)>>("discoverUpstreamParentDVMNodes"));
    }
    all.push_back(b<M<void(ACE::SnoopRequest*)>>("aceSnoopRequest"));
    all.push_back(b<M<void(ACE::SnoopRequest*)>>("debugACESnoopRequest"));
    all.push_back(b<S<qfx::Tx_Result(qfx::DownstreamRequest<qfx::AccessRead>*)>>("doReadAccess"));
    all.push_back(b<S<qfx::Tx_Result(qfx::DownstreamRequest<qfx::AccessWrite>*)>>("doWriteAccess"));
    return all;
}

// The common accesses and one more, which makes five. The range type is part of the signature, so
// it has to match the port's declaration exactly.
std::vector<ExpectedBehaviour> deviceBehaviours() {
    std::vector<ExpectedBehaviour> all = busAccesses();
    all.push_back(b<M<void(qfx::RevokeTransaction*, Range)>>("revokePrefetch"));
    return all;
}

// Used by two rows, the generated class and its hand-written twin, so the two cannot drift apart
// without one of the rows failing.
std::vector<ExpectedBehaviour> transactionMasterBehaviours() {
    return {
        b<S<qfx::TransactionGenerator*()>>("createTransactionGenerator"),
        b<S<qfx::StreamingTransactionGenerator*()>>("createStreamingTransactionGenerator"),
        b<S<qfx::RandomContextTransactionGenerator*()>>("createRandomContextTransactionGenerator"),
        b<S<void()>>("reset"),
    };
}

// The fifteen behaviours of the slave control port, shared by its generated and its hand-written
// class. Each short storage behaviour stands beside its Ex form, which takes the same arguments
// and then the latencies: one for read or write storage, two for storage that serves both.
std::vector<ExpectedBehaviour> slaveControlBehaviours() {
    using Storage = unsigned char*;
    using ConstStorage = const unsigned char*;
    return {
        b<S<void(unsigned int, unsigned int)>>("setFillPattern"),
        b<S<void(unsigned long, unsigned long, qfx::accessType, qfx::accessMode)>>("setAccess"),
        b<S<ConstStorage(unsigned long, unsigned long*)>>("getReadStorage"),
        b<S<Storage(unsigned long, unsigned long*)>>("getWriteStorage"),
        b<S<unsigned int()>>("getRegionIterHandle"),
        b<S<bool(unsigned int, qfx::QFXBusSlaveRegionInfo*)>>("getNextRegionInfo"),
        b<S<void(unsigned int)>>("closeRegionIterHandle"),
        b<S<void(unsigned long, unsigned long, ConstStorage)>>("provideReadStorage"),
        b<S<void(unsigned long, unsigned long, ConstStorage, double)>>("provideReadStorageEx"),
        b<S<void(unsigned long, unsigned long, Storage)>>("provideWriteStorage"),
        b<S<void(unsigned long, unsigned long, Storage, double)>>("provideWriteStorageEx"),
        b<S<void(unsigned long, unsigned long, Storage)>>("provideReadWriteStorage"),
        b<S<void(unsigned long, unsigned long, Storage, double, double)>>("provideReadWriteStorageEx"),
        b<S<void(qfx::slave_config_t*)>>("configure"),
        b<S<void()>>("reset"),
    };
}

// A port made by `make` rather than by the default constructor.
ExpectedPort madeBy(const char* className, std::function<std::unique_ptr<loom::Port>()> make,
                    const char* protocolName, std::vector<ExpectedBehaviour> behaviours) {
    // Both arguments are taken by value and moved into the row, which avoids a second copy of the
    // behaviour list.
    return {className, std::move(make), protocolName, std::move(behaviours)};
}

// Lists eleven rows: six generated classes, then five rows for hand-written ports. The bus appears
// twice among the latter, once as constructed by default and once without discovery. Rows for the
// two forms of a protocol call the same list function, so they are held to the same expectation.
// The mapper and router controls have only a generated row, and their lists are written in place.
const std::vector<ExpectedPort>& busProtocolTable() {
    // A static inside the function is built on the first call. The table is already needed while
    // the tests are being registered, before main runs, and this way it does not depend on the
    // order in which globals are initialised. Later calls return the same rows.
    static const std::vector<ExpectedPort> kTable = {
        generated<nms::QFXBus_45>("QFXBus_45", "VELK::qfx.QFXBus", busBehaviours(true)),
        generated<nms::QFXDevice_45>("QFXDevice_45", "VELK::qfx.QFXDevice", deviceBehaviours()),
        generated<nms::QFXBusMapperControl_45>(
            "QFXBusMapperControl_45", "",
            {b<S<unsigned int(qfx::RemapRequest&)>>("remap"), b<M<void()>>("allBusMapChanging"),
             b<M<void(unsigned int)>>("sendAllBusMapChangingToUpstreamPort"),
             b<S<DVM::error_response_t(unsigned int, void*, DVM::Message*)>>(
                 "handleDownstreamDVMMessageFromUpstream"),
             b<S<DVM::error_response_t(unsigned int, void*, DVM::Message*)>>(
                 "handleUpstreamDVMMessageFromDownstream"),
             b<M<bool(DvmNodes&, DvmNodes&)>>("getDVMNodesCanSendTo"), b<M<void*()>>("getMyArcIdentifier"),
             b<M<void(std::ostream&, const std::string&)>>("printDVMNodes"),
             b<S<void(ACE::SnoopRequest*, bool)>>("handleSnoopRequest"),
             b<M<void(ACE::SnoopRequest*, bool)>>("injectSnoopRequest"), b<M<void()>>("reset")}),
        generated<nms::QFXBusSlaveControl_45>("QFXBusSlaveControl_45", "", slaveControlBehaviours()),
        generated<nms::QFXBusRouterControl_45>(
            "QFXBusRouterControl_45", "",
            {b<S<unsigned int(const qfx::TransactionAttributes*, unsigned long, bool)>>("filter")}),
        generated<nms::QFXTransactionMaster_45>("QFXTransactionMaster_45", "", transactionMasterBehaviours()),
        port<qfx::Bus>("qfx::Bus", "VELK::qfx.QFXBus", busBehaviours(true)),
        madeBy(
            "qfx::Bus_withoutDvmDiscovery", [] { return std::make_unique<qfx::Bus>(true); },
            "VELK::qfx.QFXBus", busBehaviours(false)),
        port<qfx::Device>("qfx::Device", "VELK::qfx.QFXDevice", deviceBehaviours()),
        port<qfx::TransactionMasterControl>("qfx::TransactionMasterControl", "",
                                            transactionMasterBehaviours()),
        port<qfx::BusSlaveControl>("qfx::BusSlaveControl", "", slaveControlBehaviours()),
    };
    return kTable;
}

// The parameter is an index into the table and not the row itself, so a test case carries only a
// number and looks up its row when it runs.
class BusProtocolTable : public testing::TestWithParam<size_t> {};

TEST_P(BusProtocolTable, PortClassMatchesItsTable) {
    // The index is within the table because the instantiation below takes its upper limit from the
    // same table's size.
    expectPortMatchesRow(busProtocolTable()[GetParam()]);
}

// The upper limit is exclusive, so eleven rows give the indices 0 to 10. Since it is read from the
// table, a new row gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(BusProtocols, BusProtocolTable, testing::Range<size_t>(0, busProtocolTable().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs each to be unique. A class name such as qfx::Bus
                             // contains colons, so it goes through rowTestName, and the second bus
                             // row has a class name of its own to keep the two apart.
                             return rowTestName(busProtocolTable()[info.param]);
                         });

}  // namespace
}  // namespace port_test
