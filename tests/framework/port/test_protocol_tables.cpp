// Every protocol port class against one table of the protocols: behaviour
// order, names, connector class and signature (one connector type per side
// and signature), protocol name, and the implementation object's port.
#include "framework/port/port_enumeration.h"
#include "framework/protocol/control_protocols.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/execution_ports.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/protocol/signal_port.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "tests/framework/port/port_test_support.h"
#include "tests/framework/port/protocol_table_rows.h"

namespace port_test {
namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// The order of the entries is part of the expectation, so a behaviour added to the protocol has to
// be inserted here at its own position and not simply at the end. Each entry pairs a name with the
// full signature, including const and reference qualifiers: `reset` takes an int here, while the
// `reset` of the QEDI execution protocol further down takes an unsigned int. Two rows of the table
// rest on this list, so a change here affects the expectations for both the generated control port
// and the loom one.
std::vector<ExpectedBehaviour> controlBehaviours() {
    return {
        b<S<void(const loom::Params&)>>("configure"),
        b<S<void()>>("init"),
        b<S<void()>>("interconnect"),
        b<S<void(int)>>("reset"),
        b<S<void(const std::string&)>>("loadApplicationFile"),
        b<S<void(const char*, cp::SerializationInterface*)>>("serializeState"),
        b<S<void()>>("interrupt"),
        b<S<void()>>("disconnect"),
        b<S<void()>>("terminate"),
        b<S<void(loom::InterfaceMap&, const std::string&)>>("populateQEDIMap"),
        b<S<void()>>("step"),
        b<S<std::string(const std::string&)>>("getProperty"),
        b<S<std::string(const std::string&)>>("bypass"),
        b<M<std::string(const std::string&)>>("callSimEngine"),
        b<S<void()>>("run"),
        b<S<void()>>("stop"),
        b<P<void()>>("idle"),
        b<M<void()>>("quit"),
        b<S<void(loom::SimulationEngine*)>>("setSimulationEngine"),
        b<M<void(const std::string&, int)>>("message"),
    };
}

// Starts from a copy of the twenty common entries and appends one, so `setParameterAttribute` is
// expected as the twenty-first behaviour, at index 20. Building on the shared list keeps the two
// control rows in step when the common part changes.
std::vector<ExpectedBehaviour> loomControlBehaviours() {
    std::vector<ExpectedBehaviour> all = controlBehaviours();
    all.push_back(
        b<S<void(const std::string&, const std::string&, const std::string&)>>("setParameterAttribute"));
    return all;
}

using loom::SignalState;
using quorix::QEDIReturn_t;
using FrequencySource = loom::v1_scheduler::FrequencySource;

// Returns a reference to one table that is built on the first call. The parameter range, the test
// names and the test bodies all go through this function, so they agree on what an index means and
// do not depend on the initialisation order of globals.
const std::vector<ExpectedPort>& protocolTable() {
    // Each row gives the port class, its expected name, the protocol name and the ordered
    // behaviours. The class and the string beside it are written separately and must be kept in
    // agreement by hand. Some rows differ only in their types: TimerControl_45 and
    // TimerControl64_45 list the same four names, but `set` takes unsigned int in one and unsigned
    // long in the other, and `remaining` returns the matching type. Copying a row therefore means
    // checking each signature. A new row becomes a test of its own without further changes,
    // because the range below follows the size of the table.
    static const std::vector<ExpectedPort> kTable = {
        generated<nms::Builtin__ControlProtocol_45>("Builtin__ControlProtocol_45",
                                                    "VELK::Builtin.ControlProtocol", controlBehaviours()),
        generated<nms::Builtin__AddressablePortProtocol_45>(
            "Builtin__AddressablePortProtocol_45", "VELK::Builtin.AddressablePortProtocol",
            {b<S<loom::Port*(unsigned long, unsigned long, unsigned long, unsigned long)>>("mapRange"),
             b<S<loom::Port*()>>("mapDefault"), b<S<void(loom::Port*)>>("unmapRange")}),
        generated<nms::ClockSignal_45>(
            "ClockSignal_45", "",
            {b<P<void(FrequencySource*)>>("setClock"), b<P<FrequencySource*()>>("getClock"),
             b<P<double()>>("rateInHz"), b<P<unsigned long()>>("currentTicks")}),
        generated<nms::ClockRateControl_45>("ClockRateControl_45", "",
                                            {b<P<void(unsigned int, unsigned int)>>("set"),
                                             b<P<void(unsigned long, unsigned long)>>("set64")}),
        generated<nms::TimerControl_45>("TimerControl_45", "",
                                        {b<S<void()>>("cancel"), b<S<void(unsigned int)>>("set"),
                                         b<S<bool()>>("isSet"), b<S<unsigned int()>>("remaining")}),
        generated<nms::TimerControl64_45>("TimerControl64_45", "",
                                          {b<S<void()>>("cancel"), b<S<void(unsigned long)>>("set"),
                                           b<S<bool()>>("isSet"), b<S<unsigned long()>>("remaining")}),
        generated<nms::TimerCallback_45>("TimerCallback_45", "", {b<P<unsigned int()>>("signal")}),
        generated<nms::TimerCallback64_45>("TimerCallback64_45", "", {b<P<unsigned long()>>("signal")}),
        generated<nms::SchedulerThreadControl_45>(
            "SchedulerThreadControl_45", "",
            {b<S<void(unsigned long)>>("waitTicks"),
             b<S<void(unsigned int, void*, const loom::SchedulerThreadParameters*)>>("setupThread"),
             b<M<void(unsigned int, void*)>>("threadProc")}),
        generated<nms::SchedulerThreadEventControl_45>("SchedulerThreadEventControl_45", "",
                                                       {b<S<void()>>("wait"), b<S<void()>>("notify")}),
        generated<nms::InstructionCount_45>(
            "InstructionCount_45", "",
            {b<M<unsigned long()>>("getValue"), b<M<unsigned int()>>("getRunState")}),
        generated<nms::Signal_45>("Signal_45", "VELK::loom.Signal", {b<P<void(SignalState)>>("setValue")}),
        generated<nms::StateSignal_45>(
            "StateSignal_45", "VELK::loom.StateSignal",
            {b<P<void(SignalState)>>("setValue"), b<P<SignalState()>>("getValue")}),
        generated<nms::Value_45>("Value_45", "", {b<P<void(unsigned int)>>("setValue")}),
        generated<nms::Value_64_45>("Value_64_45", "", {b<P<void(unsigned long)>>("setValue")}),
        generated<nms::ValueState_45>(
            "ValueState_45", "", {b<P<void(unsigned int)>>("setValue"), b<P<unsigned int()>>("getValue")}),
        generated<nms::ValueState_64_45>(
            "ValueState_64_45", "",
            {b<P<void(unsigned long)>>("setValue"), b<P<unsigned long()>>("getValue")}),
        generated<nms::SerialData_45>(
            "SerialData_45", "",
            {b<P<void(unsigned short)>>("dataTransmit"), b<P<unsigned short()>>("dataReceive"),
             b<P<void(unsigned char)>>("signalsSet"), b<P<unsigned char()>>("signalsGet")}),
        generated<nms::BD417_DMAC_DmaPortProtocol_45>(
            "BD417_DMAC_DmaPortProtocol_45", "",
            {b<S<void(unsigned int)>>("request"), b<M<void(unsigned int)>>("response")}),
        generated<nms::GUIPollCallback_45>("GUIPollCallback_45", "", {b<S<void()>>("gui_callback")}),
        port<loom::LOOMControlProtocol>("loom::LOOMControlProtocol", "VELK::Builtin.ControlProtocol",
                                        loomControlBehaviours()),
        port<loom::Signal>("loom::Signal", "VELK::loom.Signal", {b<P<void(SignalState)>>("setValue")}),
        port<loom::StateSignal>("loom::StateSignal", "VELK::loom.StateSignal",
                                {b<P<void(SignalState)>>("setValue"), b<P<SignalState()>>("getValue")}),
        port<loom::PortMapPort>("loom::PortMapPort", "", {b<S<const loom::PortMap*()>>("getPortMap")}),
        port<loom::ValuePort>("loom::ValuePort", "", {b<P<void(unsigned int)>>("setValue")}),
        port<loom::QEDIExecutionControlProtocolLoomComposer>(
            "loom::QEDIExecutionControlProtocolLoomComposer", "",
            {b<S<QEDIReturn_t()>>("run"), b<S<QEDIReturn_t(unsigned long)>>("stepCycle"),
             b<S<QEDIReturn_t()>>("stop"), b<S<QEDIReturn_t(unsigned int)>>("reset"),
             b<S<std::string(const std::string&)>>("getSystemProperty"),
             b<S<QEDIReturn_t(quorix::QEDI*, quorix::QEDITargetInfo_t*)>>("getTargetInfo"),
             b<S<unsigned int()>>("getExecMode"), b<S<void*()>>("lockSimState"),
             b<S<void(void*)>>("releaseSimState"), b<S<QEDIReturn_t(loom::Runnable&)>>("runRunnable"),
             b<S<bool()>>("getProxyingOK"), b<M<void()>>("callbackModeChangeRun"),
             b<M<void()>>("callbackModeChangeStop"), b<M<void(unsigned int)>>("callbackReset"),
             b<M<void()>>("callbackKillInterface"), b<M<void(const std::string&)>>("callbackMessage")}),
        port<loom::UserQEDIImplementationProtocol>(
            "loom::UserQEDIImplementationProtocol", "",
            {b<S<QEDIReturn_t(unsigned int, unsigned int, unsigned int*, quorix::QEDIBptDescription_t*)>>(
                 "QEDIBptGetList"),
             b<S<QEDIReturn_t(unsigned int, quorix::QEDIBptRequest_t*)>>("QEDIBptRead"),
             b<S<QEDIReturn_t(quorix::QEDIBptRequest_t*, unsigned int*)>>("QEDIBptSet"),
             b<S<QEDIReturn_t(unsigned int)>>("QEDIBptClear"),
             b<S<QEDIReturn_t(unsigned int, quorix::QEDIBptConfigure_t)>>("QEDIBptConfigure"),
             b<S<QEDIReturn_t(quorix::QEDITargetFeatures_t*)>>("QEDIModifyTargetFeatures"),
             b<S<quorix::QEDIDisassembler*()>>("QEDIGetDisassembler"),
             b<S<QEDIReturn_t(unsigned int, signed char, signed char)>>("QEDIExecSingleStep"),
             b<S<void(unsigned int, unsigned int)>>("callbackModeChange"),
             b<S<QEDIReturn_t(unsigned long&)>>("QEDIGetInstructionCount"),
             b<S<QEDIReturn_t(unsigned long&, bool)>>("QEDIGetCycleCount")}),
        port<loom::SimExecutionControlProtocolLoomComposer>(
            "loom::SimExecutionControlProtocolLoomComposer", "",
            {b<S<void()>>("stop"), b<S<void(const std::string&)>>("stopAndFatalError"),
             b<S<void()>>("simShutdown"), b<S<void(const char*)>>("simMessage"), b<S<void()>>("simKilled"),
             b<S<quorix::CAInterface*()>>("getGlobalInterface")}),
        port<loom::QEDIProtocol>(
            "loom::QEDIProtocol", "",
            {b<S<QEDIReturn_t(unsigned int, unsigned int, unsigned int*, quorix::QEDIParameterInfo_t*)>>(
                 "GetParameters"),
             b<S<QEDIReturn_t(const std::string&, quorix::QEDIParameterInfo_t*)>>("GetParameterInfo"),
             b<S<QEDIReturn_t(unsigned int, unsigned int*, quorix::QEDIParameterValue_t*)>>(
                 "GetParameterValues"),
             b<S<QEDIReturn_t(unsigned int, quorix::QEDIParameterValue_t*,
                              quorix::QEDIFactoryErrorMessage_t*)>>("SetParameters"),
             b<S<QEDIReturn_t(unsigned long&)>>("GetInstructionCount"),
             b<S<QEDIReturn_t(unsigned long&, bool)>>("GetCycleCount"),
             b<S<void(const std::string&)>>("LoadApplicationFile"),
             b<S<QEDIReturn_t(const std::string&, std::string&)>>("GetProperty"),
             b<S<void(loom::TextMap&)>>("GetApplicationsAndCommandLineParams"), b<M<void()>>("simShutdown"),
             b<M<void(unsigned int)>>("qediRefresh")}),
    };
    return kTable;
}

// The parameter is a row index and not the row itself, so the same number serves for finding the
// row and for naming the test.
class ProtocolTable : public testing::TestWithParam<size_t> {};

// One failing row does not hide the others, since each index runs as a separate test.
TEST_P(ProtocolTable, PortClassMatchesItsTable) {
    expectPortMatchesRow(protocolTable()[GetParam()]);
}

// The upper bound of Range is exclusive, so the 29 rows give the indexes 0 to 28 and every index
// is valid for the table.
INSTANTIATE_TEST_SUITE_P(AllProtocols, ProtocolTable, testing::Range<size_t>(0, protocolTable().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them to be unique. Row names such as "loom::Signal"
                             // contain colons, so they pass through rowTestName instead of being
                             // used directly.
                             return rowTestName(protocolTable()[info.param]);
                         });

// Destruction unlinks the connectors in reverse order: each tells its
// interceptor that it goes away.
TEST(ControlPort, DestroysItsConnectorsInReverseOrder) {
    // Declared outside the inner block because the connectors still call it while they are being
    // destroyed. It has to outlive the port.
    ProbeInterceptor probe;
    // Holds the expected order of the notifications. The pointers are collected while the port is
    // alive, since its behaviours cannot be listed afterwards.
    std::vector<const loom::InvokeBase*> points;
    {
        // The block exists to end the port's lifetime at its closing brace, so that the
        // notifications have arrived before the check below.
        loom::LOOMControlProtocol control;
        // Walks the port's own enumeration and not a fixed list of members, so a behaviour added
        // to the protocol is covered without a change here.
        for (const loom::Port::Behaviour& entry : control.behaviours()) {
            // The enumeration does not hand out connectors as InvokeBase, the type used here to
            // attach an interceptor. The cast gives null if a connector is not of that type, and
            // the assertion then ends the test before the pointer is used.
            auto* point = dynamic_cast<loom::InvokeBase*>(entry.connector);
            ASSERT_NE(point, nullptr);
            // Every connector gets the same probe, so all the notifications land in one list and
            // their relative order can be compared.
            point->setInterceptor(&probe, 0);
            // Inserting at the front reverses the enumeration: connectors met as A, B, C are
            // stored as C, B, A, which is the order in which members declared as A, B, C are
            // destroyed.
            points.insert(points.begin(), point);
        }
    }
    // The connectors no longer exist here, so the pointers serve only as identities and must not
    // be dereferenced. Comparing whole vectors also catches a connector that reports twice or not
    // at all.
    EXPECT_EQ(probe.detached, points);
}

}  // namespace
}  // namespace port_test
