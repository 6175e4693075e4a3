// The connectors of the debug protocols: what a call that reaches no
// implementation answers, how several implementations combine, and clones.
#include <functional>
#include <memory>

#include "debug/core/qedi_records.h"
#include "framework/protocol/execution_ports.h"
#include "tests/framework/port/port_test_support.h"

namespace port_test {
namespace {

// Drives connectors of the debug protocols through their call operators and checks what comes back
// to the caller. Unbound calls are compared with a fixed error line on standard error and a zero
// answer. For several implementations, a fixture connects one calling port to two component ports
// that share a log, so the log shows both the order of the calls and what each implementation saw.
// The remaining cases cover a connected peer whose list is empty and a cloned connector, which
// must not inherit the links of its source.
const std::string kUndefined = "*** Call to undefined behaviour:\n";

TEST(DebugConnectors, UnboundCallsReportAndAnswerTheZeroValue) {
    loom::QEDIExecutionControlProtocolLoomComposer exec;
    loom::UserQEDIImplementationProtocol user;
    auto& e = exec.connector;
    auto& u = user.connector;
    const struct {
        const char* what;
        std::function<bool()> answersZero;
    } cases[] = {
        {"QEDIBptSet",
         [&] {
             // The value 17 marks the output argument: if it is still 17 after the call, the
             // unbound connector left the caller's variable alone.
             uint32_t id = 17;
             quorix::QEDIBptRequest_t request;
             return u.QEDIBptSet(&request, &id) == quorix::QEDI_RET_OK && id == 17;
         }},
        {"stop", [&] { return e.stop() == quorix::QEDI_RET_OK; }},
        {"stepCycle", [&] { return e.stepCycle(5) == quorix::QEDI_RET_OK; }},
        {"QEDIGetDisassembler", [&] { return u.QEDIGetDisassembler() == nullptr; }},
        {"releaseSimState",
         [&] {
             // No answer is compared here, so this row depends on the output checks in the loop
             // below.
             e.releaseSimState(&exec);
             return true;
         }},
        {"lockSimState", [&] { return e.lockSimState() == nullptr; }},
        {"getExecMode", [&] { return e.getExecMode() == 0; }},
        {"getProxyingOK", [&] { return !e.getProxyingOK(); }},
        {"getSystemProperty", [&] { return e.getSystemProperty("version").empty(); }},
        {"QEDIGetCycleCount",
         [&] {
             unsigned long cycles = 9;
             return u.QEDIGetCycleCount(cycles, true) == quorix::QEDI_RET_OK && cycles == 9;
         }},
    };
    for (const auto& c : cases) {
        // Starts as false so that the row fails if the captured work never reaches the assignment.
        bool zero = false;
        const auto [err, out] = captureOutput([&] { zero = c.answersZero(); });
        EXPECT_TRUE(zero) << c.what;
        // Equality rather than a search, so the message must appear exactly once with nothing else
        // on standard error.
        EXPECT_EQ(err, kUndefined) << c.what;
        EXPECT_FALSE(out.empty()) << c.what << ": the connector's dump";
    }
}

// One implementation of the breakpoint behaviours, logging under its name.
struct BreakpointImplementation {
    std::string name;
    // Shared by both implementations, which is what makes their relative order visible.
    std::vector<std::string>* log;
    quorix::QEDIReturn_t status;

    quorix::QEDIReturn_t clear(unsigned int id) {
        log->push_back(name + " clear " + std::to_string(id));
        return status;
    }
    quorix::QEDIReturn_t list(unsigned int, unsigned int, unsigned int* count,
                              quorix::QEDIBptDescription_t* descriptions) {
        // Must be logged before the count is overwritten below, because it records what the
        // previous implementation left there.
        log->push_back(name + " list sees " + std::to_string(*count));
        *count = static_cast<unsigned int>(name.size());
        // Writes the first element without looking at the requested range, so callers must pass an
        // array of at least one description.
        descriptions[0].id = static_cast<uint32_t>(name.size()) * 10;
        return status;
    }
};

// A user-implementation port connected to one component port per implementation.
struct TwoImplementations {
    // The implementations keep a pointer to this member and the bindings point at the
    // implementations, so an object of this type must stay where it was built. Declared first, the
    // log also outlives them.
    std::vector<std::string> log;
    BreakpointImplementation first{"a", &log, quorix::QEDI_RET_GENERAL_ERROR};
    BreakpointImplementation second{"bbb", &log, quorix::QEDI_RET_OK};
    loom::UserQEDIImplementationProtocol caller, firstPort, secondPort;

    TwoImplementations() {
        // The order of these pairs is the order of connection, and the tests expect broadcasts to
        // run in it.
        for (auto [implementation, port] : {std::pair{&first, &firstPort}, std::pair{&second, &secondPort}}) {
            loom::bindBehaviour<&BreakpointImplementation::clear>(port->connector.QEDIBptClear,
                                                                  implementation);
            loom::bindBehaviour<&BreakpointImplementation::list>(port->connector.QEDIBptGetList,
                                                                 implementation);
            // An ASSERT macro would not compile here, since it returns from the function and this
            // is a constructor.
            EXPECT_TRUE(caller.connectTo(port));
        }
    }
};

TEST(DebugConnectors, ABroadcastRunsEveryImplementationAndAnswersTheLast) {
    TwoImplementations ports;
    EXPECT_EQ(ports.caller.connector.QEDIBptClear(4), quorix::QEDI_RET_OK)
        << "the first one's failure is lost";
    EXPECT_EQ(ports.log, (std::vector<std::string>{"a clear 4", "bbb clear 4"}));

    // Swapping success and failure shows that the last status wins, not the best or the worst one.
    ports.first.status = quorix::QEDI_RET_OK;
    ports.second.status = quorix::QEDI_RET_BAD_VALUE;
    EXPECT_EQ(ports.caller.connector.QEDIBptClear(5), quorix::QEDI_RET_BAD_VALUE);
}

TEST(DebugConnectors, ABroadcastLeavesTheLastWritersOutputs) {
    TwoImplementations ports;
    unsigned int count = 7;
    quorix::QEDIBptDescription_t descriptions[1];
    // The count goes in as 7, "a" replaces it with its name length 1, and "bbb" sees that 1 and
    // leaves 3. The id likewise ends as 3 * 10 = 30.
    ports.caller.connector.QEDIBptGetList(0, 1, &count, descriptions);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(descriptions[0].id, 30u);
    EXPECT_EQ(ports.log, (std::vector<std::string>{"a list sees 7", "bbb list sees 1"}));
}

TEST(DebugConnectors, ABroadcastOverAnEmptyListAnswersOkSilently) {
    loom::UserQEDIImplementationProtocol caller, component;
    // With this the component's connector no longer counts as undefined although it has nothing to
    // run, so the call must stay silent.
    component.connector.QEDIBptClear.addDefaultBehaviour();
    ASSERT_TRUE(caller.connectTo(&component));
    // Preset to an error so that an OK afterwards can only come from the call.
    quorix::QEDIReturn_t status = quorix::QEDI_RET_GENERAL_ERROR;
    const auto [err, out] = captureOutput([&] { status = caller.connector.QEDIBptClear(1); });
    EXPECT_EQ(status, quorix::QEDI_RET_OK);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "");
}

TEST(DebugConnectors, AClonedConnectorIsUnbound) {
    TwoImplementations ports;
    // The caller owns the clone, hence the smart pointer.
    std::unique_ptr<loom::Connectable> copy(ports.caller.connector.QEDIBptClear.clone());
    auto* clear = dynamic_cast<loom::SlaveConnector<quorix::QEDIReturn_t(unsigned int)>*>(copy.get());
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isUnbound());
    quorix::QEDIReturn_t status = quorix::QEDI_RET_GENERAL_ERROR;
    EXPECT_EQ(captureOutput([&] { status = (*clear)(3); }).first, kUndefined);
    EXPECT_EQ(status, quorix::QEDI_RET_OK);
    EXPECT_TRUE(ports.log.empty());
}

}  // namespace
}  // namespace port_test
