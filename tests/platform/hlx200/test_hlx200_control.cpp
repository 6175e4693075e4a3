// The HLX-200's own side over test-double children: its parameter functions
// and name-to-id function, the two routing filters, the reset inputs with
// their plain and pulsed outputs, its 406 published port objects and the
// port-only class that mirrors them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "platform/hlx200/hlx200_factory.h"
#include "platform/hlx200/hlx200_port_only.h"
#include "platform/hlx200/hlx200_ports.h"
#include "tests/platform/hlx200/hlx200_fixture.h"
#include "tests/platform/tabled_ports.h"

namespace {

using namespace hlx200_test;
namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using gen::QFXBusRouterControl_45;
using gen::Signal_45;

// Selects which of the four parameter functions a case calls.
enum class Call { kRead, kWrite, kReadText, kWriteText };

// One call on a new HLX-200, with its status, the stored value afterwards and the text it prints.
struct ParameterCase {
    const char* title;
    Call call;
    uint32_t id;
    // The value to write; for a read it is only the variable's content before the call.
    uint64_t value;
    // 0 is success, 1 an undefined id and 5 a value out of range; a null pointer gives 3, which
    // has its own test below.
    uint32_t status;
    // What reading `id` gives afterwards (for an id the HLX-200 has).
    uint64_t readBack;
    // The whole of standard output during the call, empty when nothing may be printed.
    const char* printed;
};

// Unlike a value given at construction, a written value out of range is refused and not limited:
// mask 0x12345 gives 5 and the mask still reads 0. The platform type 0x100000001 would be a valid
// 1 if cut to 32 bits, so the range must be checked on all 64 bits. A flag stores 1 for any value
// but 0, so writing 2 reads back as 1.
const ParameterCase kParameterCases[] = {
    {"read a default", Call::kRead, 0x10000007, 0, 0, 1, ""},
    {"write a platform type", Call::kWrite, 0x1000005C, 3, 0, 3, ""},
    {"write a mask", Call::kWrite, 0x10000061, 0xFFFF, 0, 0xFFFF, ""},
    {"a mask out of range is refused", Call::kWrite, 0x1000005E, 0x12345, 5, 0, ""},
    {"a platform type out of range is refused", Call::kWrite, 0x1000005C, 0x100000001, 5, 0, ""},
    {"any value not 0 is true", Call::kWrite, 0x10000007, 2, 0, 1, ""},
    {"0 is false", Call::kWrite, 0x1000008F, 0, 0, 0, ""},
    {"a dotted name's id", Call::kWrite, 0x1000005B, 1, 0, 1, ""},
    {"read an unknown id", Call::kRead, 0x1000005D, 0, 1, 0,
     "error: Component__HLX200::parameter_read_func: undefined parameter id '0x1000005d'\n"},
    {"write an unknown id", Call::kWrite, 0xABCDEF01, 1, 1, 0,
     "error: Component__HLX200::parameter_write_func: undefined parameter id '0xabcdef01'\n"},
    {"no text parameter to read", Call::kReadText, 0x1000005C, 0, 1, 0,
     "error: Component__HLX200::parameter_read_string_func: undefined parameter id '0x1000005c'\n"},
    {"no text parameter to write", Call::kWriteText, 0x10000000, 0, 1, 0,
     "error: Component__HLX200::parameter_write_string_func: undefined parameter id '0x10000000'\n"},
};

TEST(HLX200Parameters, TheFunctionsReadAndWriteTheStoredValues) {
    for (const ParameterCase& c : kParameterCases) {
        SCOPED_TRACE(c.title);
        // A new instance for each case, so that a write does not show in the next one.
        auto hlx = makeHLX200();
        std::string text;
        // A copy, because a read stores its result through the pointer and the case is const.
        uint64_t value = c.value;
        // Captures must be closed before the next one opens, so the calls below use EXPECT; an
        // ASSERT would return with the capture still open.
        testing::internal::CaptureStdout();
        switch (c.call) {
            case Call::kRead:
                EXPECT_EQ(hlx->parameter_read_func(c.id, &value), c.status);
                break;
            case Call::kWrite:
                EXPECT_EQ(hlx->parameter_write_func(c.id, &value), c.status);
                break;
            case Call::kReadText:
                EXPECT_EQ(hlx->parameter_read_string_func(c.id, text), c.status);
                break;
            case Call::kWriteText:
                EXPECT_EQ(hlx->parameter_write_string_func(c.id, text), c.status);
                break;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // An undefined id has no stored value to read. Refused writes do go on, to show that the
        // old value was kept.
        if (c.status == 1) continue;
        // Matches no expected value, so a read that reports success without storing anything is
        // noticed.
        uint64_t read = 0xDEAD;
        EXPECT_EQ(hlx->parameter_read_func(c.id, &read), 0u);
        EXPECT_EQ(read, c.readBack);
    }
}

TEST(HLX200Parameters, NullPointersAndNames) {
    auto hlx = makeHLX200({{"platform_type", "7"}, {"AHBPPCEXP_DIS1", "0x10"}, {"DISABLE_GATING", "no"}});
    EXPECT_EQ(hlx->parameter_read_func(0x1000005C, nullptr), 3u);
    EXPECT_EQ(hlx->parameter_write_func(0x1000005C, nullptr), 3u);
    // What construction made of the given texts: type 7 is limited to 4, "0x10" is read as 16, and
    // "no" leaves DISABLE_GATING at 1.
    const std::pair<uint32_t, uint64_t> stored[] = {{0x1000005C, 4}, {0x10000063, 16}, {0x10000007, 1}};
    for (const auto& [id, expected] : stored) {
        uint64_t value = 0;
        EXPECT_EQ(hlx->parameter_read_func(id, &value), 0u);
        EXPECT_EQ(value, expected) << std::hex << id;
    }
    // Names are matched in full and with case: PLATFORM_TYPE and the bare cpu0wait both give 0, as
    // the latter is known only with its prefix.
    const std::pair<const char*, uint32_t> names[] = {
        {"platform_type", 0x1000005C},
        {"tarnss_systemcontrol.cpu0wait", 0x1000005A},
        {"has_crypto", 0x1000008F},
        {"AHBPPCEXP_DIS3", 0x10000065},
        {"", 0xFFFFFFFF},
        {"PLATFORM_TYPE", 0},
        {"cpu0wait", 0},
    };
    for (const auto& [name, id] : names) EXPECT_EQ(hlx->parameter_name_to_id_func(name), id) << name;
}

// Asks the filter behind port row the way a router does, through a router control port connected
// to it. The address and the other arguments are arbitrary, as the tests expect the answer to
// follow from the platform type alone.
uint32_t askFilter(Component__HLX200& hlx, size_t row) {
    QFXBusRouterControl_45 router;
    router.connectTo(hlx.port(row));
    return router.connector.filter(nullptr, 0x1234, true);
}

TEST(HLX200Filters, TheRoutersAreAnsweredByPlatformType) {
    struct {
        const char* given;
        // 0 sends the access to the router's first port; 0xFFFFFFFF means there is no route.
        uint32_t fullHlx200Only;
        uint32_t gorselTcm;
    } const cases[] = {
        {"0", 0xFFFFFFFF, 0xFFFFFFFF},
        {"1", 0xFFFFFFFF, 0xFFFFFFFF},
        {"2", 0, 0xFFFFFFFF},
        {"3", 0xFFFFFFFF, 0xFFFFFFFF},
        {"4", 0, 0},
        {"9", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        auto hlx = makeHLX200({{"platform_type", c.given}});
        EXPECT_EQ(askFilter(*hlx, gen::hlx200::kFullHlx200OnlyFilterPort), c.fullHlx200Only);
        EXPECT_EQ(askFilter(*hlx, gen::hlx200::kGorselTcmFilterPort), c.gorselTcm);
    }
}

// The filters must read the stored type at each call: after 4 and then 2 are written to the same
// instance, the TCM filter opens and closes again without a rebuild.
TEST(HLX200Filters, AWrittenPlatformTypeTakesEffectAtOnce) {
    auto hlx = makeHLX200();
    const uint64_t gorsel = 4;
    ASSERT_EQ(hlx->parameter_write_func(0x1000005C, &gorsel), 0u);
    EXPECT_EQ(askFilter(*hlx, gen::hlx200::kGorselTcmFilterPort), 0u);
    const uint64_t hlx200 = 2;
    ASSERT_EQ(hlx->parameter_write_func(0x1000005C, &hlx200), 0u);
    EXPECT_EQ(askFilter(*hlx, gen::hlx200::kGorselTcmFilterPort), 0xFFFFFFFFu);
    EXPECT_EQ(askFilter(*hlx, gen::hlx200::kFullHlx200OnlyFilterPort), 0u);
}

// Logs "<label>=<value>" for each call reaching a watched port.
class SignalRecorder {
public:
    void watch(loom::Port* port, const std::string& label) {
        labels_.push_back(label);
        // Ports are allocated one by one, so their addresses hold when the vector grows.
        auto& receiver = ports_.emplace_back(std::make_unique<Signal_45>());
        // The handler is bound before the port is connected. It carries this and the label's
        // index, so the recorder must stay in place while signals can arrive.
        receiver->connector.setValue.addBindingAdapter(
            decltype(receiver->connector.setValue)::adapter<&SignalRecorder::received>(
                this, static_cast<uint32_t>(labels_.size() - 1)));
        receiver->connectTo(port);
    }
    std::vector<std::string> log;

private:
    void received(uint32_t index, loom::SignalState value) {
        log.push_back(labels_[index] + "=" + std::to_string(static_cast<int32_t>(value)));
    }
    std::vector<std::string> labels_;
    std::vector<std::unique_ptr<Signal_45>> ports_;
};

// Drives an input once from a temporary source port.
void send(loom::Port* input, int32_t value) {
    Signal_45 source;
    source.connectTo(input);
    source.connector.setValue(static_cast<loom::SignalState>(value));
}

using Log = std::vector<std::string>;

TEST(HLX200Resets, AnAssertedResetIsForwardedThenPulsedOnEveryBoundOutput) {
    auto hlx = makeHLX200();
    SignalRecorder recorder;
    recorder.watch(hlx->findPort("po_reset_out"), "po_out");
    recorder.watch(hlx->findPort("po_reset_pulsed[0]"), "po_pulsed0");
    recorder.watch(hlx->findPort("po_reset_pulsed[1]"), "po_pulsed1");
    recorder.watch(hlx->findPort("warm_reset_pulsed"), "warm_pulsed");
    // The value 1 is only passed on to po_reset_out; no pulse follows.
    send(hlx->findPort("po_reset"), 1);
    EXPECT_EQ(recorder.log, (Log{"po_out=1"}));
    recorder.log.clear();
    // The value 0 is passed on first and then starts the pulses, a 0 followed by a 1, finished on
    // one output before the next begins.
    send(hlx->findPort("po_reset"), 0);
    EXPECT_EQ(recorder.log,
              (Log{"po_out=0", "po_pulsed0=0", "po_pulsed0=1", "po_pulsed1=0", "po_pulsed1=1"}));
    recorder.log.clear();
    // warm_reset_out is unbound: only the pulse goes out.
    send(hlx->findPort("warm_reset"), 0);
    EXPECT_EQ(recorder.log, (Log{"warm_pulsed=0", "warm_pulsed=1"}));
    recorder.log.clear();
    // With warm_reset_out unbound and no pulse for the value 1, nothing is left to record.
    send(hlx->findPort("warm_reset"), 1);
    EXPECT_TRUE(recorder.log.empty());
}

// The subsystem's external ports as its description lists them, in order:
// name, elements (0 for a single port) and whether it is an input.
// clang-format off
const platform_test::TabledPort kTabledPorts[] = {
    {"po_reset", 0, true}, {"warm_reset", 0, true}, {"filter_platform_type_full_hlx200_only", 0, true},
    {"filter_gorsel_tcm", 0, true}, {"qfxbus_s", 0, true}, {"dma_qfxbus_s", 0, true}, {"master_clock", 0, true},
    {"mpc_in", 32, true}, {"ppc_in", 32, true}, {"msc_in", 32, true}, {"idau_invalidate_region", 0, true},
    {"idau", 0, false}, {"ahbnsppcexp_value", 4, false}, {"apbnsppcexp_value", 4, false},
    {"apbpppcexp_value", 4, false}, {"ahbpppcexp_value", 4, false}, {"security_resp", 0, false},
    {"customer_ext_qfxbus_m", 0, false}, {"dma0_secure", 0, false}, {"dma1_secure", 0, false},
    {"dma2_secure", 0, false}, {"dma3_secure", 0, false}, {"IRQ0", 128, false}, {"IRQ1", 128, false},
    {"NMI", 0, false}, {"dbgen_out", 0, false}, {"niden_out", 0, false}, {"spiden_out", 0, false},
    {"spniden_out", 0, false}, {"cpuwait_out", 2, false}, {"wicenable_out", 2, false},
    {"warm_reset_out", 0, false}, {"po_reset_out", 0, false}, {"warm_reset_pulsed", 0, false},
    {"po_reset_pulsed", 2, false}, {"initsvtor", 2, false}, {"lockup", 2, true}, {"sysresetreq", 2, true},
    {"external_warm_reset_request", 0, true}, {"sleeping", 2, true},
};
// clang-format on

TEST(HLX200Ports, EveryPortObjectIsPublishedUnderItsNameAndIndex) {
    auto hlx = makeHLX200();
    // The 406 objects are 24 single ports and 382 array elements: 96 from the three 32-wide
    // inputs, 256 from the two IRQ arrays, 16 from the four 4-wide outputs and 14 from the seven
    // pairs.
    EXPECT_EQ(
        platform_test::expectTabledPorts(*hlx, gen::hlx200::kPortRows, std::size(gen::hlx200::kPortRows),
                                         kTabledPorts, std::size(kTabledPorts)),
        406u);
    // A single port has no indexed name, even for index 0.
    EXPECT_EQ(hlx->lookupPort("warm_reset_pulsed[0]"), nullptr);
}

TEST(HLX200PortOnly, InputsReachTheCompositeAndItsOutputsLeaveTheWrapper) {
    // Declared before the wrapper, so the factory outlives it. The template argument puts the
    // recording doubles under the composite.
    FactoryHandle factory(new gen::HLX200_ComponentFactoryClass<kRecordingTypes>);
    gen::MT::Component__HLX200 wrapper(factory.get(), loom::WrapperOptions{1, {}}, "hlx", "board:hlx200",
                                       nullptr, {{"platform_type", "4"}});
    // Fatal, because the next line goes through the pointer.
    ASSERT_NE(wrapper.component(), nullptr);
    EXPECT_EQ(wrapper.component()->platformType(), 4u);
    SignalRecorder recorder;
    recorder.watch(wrapper.port(gen::hlx200::kPoResetOutPort), "po_out");
    // Watches the second element alone, so the log below lacks po_pulsed0 although that output is
    // pulsed too.
    recorder.watch(wrapper.port(gen::hlx200::kPoResetPulsedPort, 1), "po_pulsed1");
    send(wrapper.port(gen::hlx200::kPoResetPort), 0);
    EXPECT_EQ(recorder.log, (Log{"po_out=0", "po_pulsed1=0", "po_pulsed1=1"}));

    QFXBusRouterControl_45 router;
    // The filter ports must be reachable through the wrapper as well; type 4 opens the TCM route,
    // hence 0.
    router.connectTo(wrapper.port(gen::hlx200::kGorselTcmFilterPort));
    EXPECT_EQ(router.connector.filter(nullptr, 0, false), 0u);
}

}  // namespace
