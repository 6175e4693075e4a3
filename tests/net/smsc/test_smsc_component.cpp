// The component: its factory and parameters, the MAC address texts, the
// back-end choice, the bus handlers while disabled or with not_lan911x, and
// frames from a back-end that receives on another thread.
#include <gtest/gtest.h>

#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "net/pktif/pkt_none.h"
#include "net/smsc/mac_address.h"
#include "net/smsc/smsc_factory.h"
#include "net/vep/pkt_virtual_ethernet.h"
#include "tests/net/smsc/smsc_fixture.h"

namespace net_test {
namespace {

struct ParameterRow {
    uint32_t id;
    const char* name;
    uint32_t type;
    int64_t minValue;
    int64_t maxValue;
    int64_t defaultValue;
    const char* description;
};

// Pins the parameter table field by field, since a host looks parameters up by these ids, names
// and ranges. The array index, not the id, pairs the two tables: index 0 holds id 1.
TEST(SmscFactory, OneEntryWithFiveParameters) {
    const ParameterRow rows[] = {
        {1, "enabled", quorix::QEDI_PARAM_BOOL, 0, 1, 0, "Host interface connection enabled"},
        {2, "mac_address", quorix::QEDI_PARAM_STRING, 0, 0, 0, "Host/model MAC address"},
        {3, "promiscuous", quorix::QEDI_PARAM_BOOL, 0, 1, 1, "Put host into promiscuous mode"},
        {4, "cache_size", quorix::QEDI_PARAM_INT, 8192, 131072, 65536, "Size of cache memory in SMSC MMU"},
        {5, "not_lan911x", quorix::QEDI_PARAM_BOOL, 0, 1, 0, "Gracefully fail SMSC LAN911x driver probe"},
    };
    loom::ComponentFactory* factory = makeSMSCFactory();
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo& entry = *factory->getEntry(0);
    EXPECT_EQ(entry.instancePath, "");
    EXPECT_STREQ(entry.targetInfo->targetName, "SMSC_91C111");
    EXPECT_STREQ(entry.targetInfo->instanceName, "");
    EXPECT_STREQ(entry.targetInfo->version, "1.00");
    EXPECT_STREQ(entry.targetInfo->description, "SMSC 91C111 ethernet controller");
    EXPECT_STREQ(entry.targetInfo->classification, "Target");
    EXPECT_EQ(entry.targetInfo->parameterCount, 5u);
    ASSERT_EQ(entry.parameterCount, std::size(rows));
    for (uint32_t i = 0; i < entry.parameterCount; ++i) {
        const quorix::QEDIParameterInfo_t& info = entry.parameterInfos[i];
        const ParameterRow& row = rows[i];
        EXPECT_EQ(info.id, row.id) << row.name;
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.dataType, row.type) << row.name;
        EXPECT_EQ(info.isRunTime, 0u) << row.name;
        EXPECT_EQ(info.minValue, row.minValue) << row.name;
        EXPECT_EQ(info.maxValue, row.maxValue) << row.name;
        EXPECT_EQ(info.defaultValue, row.defaultValue) << row.name;
        EXPECT_STREQ(info.description, row.description);
    }
    // Index 1 is mac_address, a string, so its real default is in defaultString and the numeric
    // default in the row is just 0.
    EXPECT_EQ(entry.parameterInfos[1].defaultString, macAddressText(defaultMacAddress()));
    // Twelve characters cover the first four bytes with their colons. The last two bytes are left
    // open here and checked only against defaultMacAddress().
    EXPECT_EQ(std::string(entry.parameterInfos[1].defaultString).substr(0, 12), "0a:5c:71:ef:");

    std::unique_ptr<loom::ComponentBase> made(factory->instantiate("top:smsc_91c111", nullptr, {}));
    EXPECT_NE(dynamic_cast<SMSC*>(made.get()), nullptr);
    for (const char* port : {"qfxbus", "clock", "intr", "eth", "state"})
        EXPECT_NE(made->findPort(port), nullptr) << port;
    // The component is destroyed before the factory that made it is released.
    made.reset();
    factory->release();
}

struct MacText {
    const char* text;
    MacAddress expected;
};

// Each byte takes at most two hex digits, then a separator is skipped, so "123" gives 12 and 03.
// An empty field gives 0, as in "::5". When the text ends, the bytes not reached keep their
// earlier value, which is why the start address has six distinct bytes: "12:34" leaves cc to ff
// standing. A seventh field is ignored.
TEST(SmscMacAddress, TextsParseByteByByte) {
    const MacAddress start{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const MacText cases[] = {
        {"0a-5c-71-01-02-03", {0x0a, 0x5c, 0x71, 0x01, 0x02, 0x03}},
        {"a:5c:71:1:2:3", {0x0a, 0x5c, 0x71, 0x01, 0x02, 0x03}},
        {"12:34", {0x12, 0x34, 0xcc, 0xdd, 0xee, 0xff}},
        {"", {0x00, 0xbb, 0xcc, 0xdd, 0xee, 0xff}},
        {"::5", {0x00, 0x00, 0x05, 0xdd, 0xee, 0xff}},
        {"123", {0x12, 0x03, 0xcc, 0xdd, 0xee, 0xff}},
        {"01:02:03:04:05:06:07", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
    };
    for (const MacText& c : cases) {
        MacAddress address = start;
        parseMacAddress(c.text, address);
        EXPECT_EQ(address, c.expected) << '"' << c.text << '"';
    }
}

// This check is stricter than the parser, which takes what it can from a text. A short address
// such as "12:34" passes, but an empty field, a trailing separator or space, or more than six
// bytes does not: "123456789abcd" has thirteen digits, which would need a seventh byte.
TEST(SmscMacAddress, OnlyTextsThatSpellAnAddressAreAddresses) {
    const struct {
        const char* text;
        bool address;
    } cases[] = {
        {"0a-5c-71-01-02-03", true},
        {"a:5c:71:1:2:3", true},
        {"0a5c71010203", true},
        {"12:34", true},
        {"zz:zz", false},
        {"", false},
        {"::5", false},
        {"12:", false},
        {"0a:5c:71:01:02:03:04", false},
        {"0a:5c:71:01:02:03 ", false},
        {"123456789abcd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isMacAddressText(c.text), c.address) << '"' << c.text << '"';

    // The default stands.
    SmscUnderTest refused({{"enabled", "true"}, {"mac_address", "zz:zz"}});
    // A refused text must not reach the parser, which would overwrite part of the address.
    EXPECT_EQ(refused.smsc->macAddress(), defaultMacAddress());
}

// Covers the order of choice: mac_address wins over ethernet_mac, ethernet_mac is used when
// mac_address is absent, and neither counts while the controller is disabled.
TEST(SmscMacAddress, ParametersSetTheAddressOnlyWhenEnabled) {
    SmscUnderTest given(
        {{"enabled", "true"}, {"mac_address", "a:5c:71:1:2:3"}, {"ethernet_mac", "1:1:1:1:1:1"}});
    EXPECT_EQ(given.smsc->macAddress(), (MacAddress{0x0a, 0x5c, 0x71, 0x01, 0x02, 0x03}));
    EXPECT_EQ(given.diagnostics.front(), "Ethernet: mac_address(specified)=0a:5c:71:01:02:03");
    given.bus.selectBank(1);
    // The registers are little-endian, so bytes 0a, 5c, 71, 01 at offsets 4 to 7 read as
    // 0x01715c0a.
    EXPECT_EQ(given.bus.read(4, 4), 0x01715c0au) << "IA0_1 and IA2_3 after the reset";

    SmscUnderTest fallback({{"enabled", "true"}, {"ethernet_mac", "1:2:3:4:5:6"}});
    EXPECT_EQ(fallback.smsc->macAddress(), (MacAddress{1, 2, 3, 4, 5, 6}));

    SmscUnderTest automatic({{"enabled", "1"}, {"mac_address", "automatic"}});
    // The address differs by run or host, so only the two flag bits of the first byte are checked:
    // bit 0 clear means unicast, bit 1 set means locally administered.
    EXPECT_EQ(automatic.smsc->macAddress()[0] & 0x03, 0x02) << "unicast, locally administered";

    SmscUnderTest disabled({{"enabled", "false"}, {"mac_address", "1:2:3:4:5:6"}, {"cache_size", "131072"}});
    EXPECT_EQ(disabled.smsc->macAddress(), defaultMacAddress());
    // The 131072 asked for is ignored and the smallest size stands, not the 65536 that the factory
    // lists as default.
    EXPECT_EQ(disabled.smsc->cacheSize(), 8192u);
    EXPECT_TRUE(disabled.smsc->promiscuous());
}

// The prefix picks the base, so "0x4000" and octal "040000" both give 16384. A text that is no
// number ends at the lower bound, as does 100, and 1000000 is cut to 131072.
TEST(SmscParameters, CacheSizeParsesAsUnsignedAndIsClampedToTheRange) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"0x4000", 16384},   {"040000", 16384}, {"true", 8192},
        {"1000000", 131072}, {"100", 8192},     {"20000", 20000},
    };
    for (const auto& [text, size] : cases) {
        SmscUnderTest t({{"enabled", "true"}, {"cache_size", text}});
        EXPECT_EQ(t.smsc->cacheSize(), size) << text;
        // The memory is made of whole 2048-byte packets, so the size is rounded up: 20000 becomes
        // 10 packets, 20480 bytes, while cacheSize() still answers 20000.
        EXPECT_EQ(t.mmu().size(), (size + 2047) / 2048 * 2048) << text;
    }
}

// Only the first colon splits, so an argument may hold colons itself. Without a colon the whole
// text serves as both kind and argument, which differs from "pipe:", where the argument is empty.
TEST(SmscBackEnd, VariableValuesSplitAtTheFirstColon) {
    const struct {
        const char* text;
        const char* kind;
        const char* argument;
    } cases[] = {{"pipe", "pipe", "pipe"},
                 {"pipe:", "pipe", ""},
                 {"pipe:host:7000", "pipe", "host:7000"},
                 {"none", "none", "none"}};
    for (const auto& c : cases) {
        const BackendChoice choice = parseBackendChoice(c.text);
        EXPECT_EQ(choice.kind, c.kind) << c.text;
        EXPECT_EQ(choice.argument, c.argument) << c.text;
    }
}

TEST(SmscBackEnd, WithoutTheVariableEnabledOpensTheVirtualEthernetLink) {
    // A value inherited from the environment would otherwise decide the back-end.
    unsetenv("GLINTRUN_SMSC_INTERFACE");
    SmscUnderTest enabled;
    EXPECT_TRUE(enabled.smsc->holder().isVirtualEthernet());
    EXPECT_NE(dynamic_cast<PktVirtualEthernet*>(&enabled.smsc->holder().backend()), nullptr);
    SmscUnderTest disabled(loom::Params{});
    EXPECT_FALSE(disabled.smsc->holder().isVirtualEthernet());
    EXPECT_NE(dynamic_cast<PktNone*>(&disabled.smsc->holder().backend()), nullptr);
}

// All three values end with the null back-end, but only the two that could not be honoured leave a
// diagnostic. Asking for "none" is a valid choice and stays silent.
TEST(SmscBackEnd, UnknownKindsEndAsNone) {
    for (const char* value : {"foo", "pipe:80", "none"}) {
        setenv("GLINTRUN_SMSC_INTERFACE", value, 1);
        SmscUnderTest t;
        EXPECT_FALSE(t.smsc->holder().isVirtualEthernet()) << value;
        EXPECT_NE(dynamic_cast<PktNone*>(&t.smsc->holder().backend()), nullptr) << value;
        const bool reported =
            !t.diagnostics.empty() && t.diagnostics.back() == "Unable to initialise packet interface";
        EXPECT_EQ(reported, std::string(value) != "none") << value;
    }
    // The environment belongs to the whole process, so a value left here would change the back-end
    // of tests that run later.
    unsetenv("GLINTRUN_SMSC_INTERFACE");
}

TEST(SmscHandlers, DisabledReadsZeroAndWritesSucceedWithoutEffect) {
    SmscUnderTest t(loom::Params{});
    for (const uint32_t size : {1u, 2u, 4u}) {
        // A nonzero start value shows that the read stored the zero itself and did not just leave
        // the variable alone.
        uint32_t value = 0xdead;
        EXPECT_TRUE(t.bus.tryWrite(0, 0xFFFFFFFF, size)) << size;
        EXPECT_TRUE(t.bus.tryRead(0x10 * size, size, value)) << size;
        EXPECT_EQ(value, 0u) << size;
    }
    EXPECT_EQ(t.core().stored(smsc_reg::TCR_LO), 0u);
    uint32_t value = 0;
    EXPECT_FALSE(t.bus.tryRead(0, 8, value)) << "the size rule holds when disabled";
}

// With the parameter set, these offsets outside the sixteen-byte register window get fixed
// answers. The answers are tied to particular offsets: a read at 0x68 still fails.
TEST(SmscHandlers, NotLan911xAnswersTheProbeOffsets) {
    SmscUnderTest t({{"enabled", "true"}, {"not_lan911x", "true"}});
    EXPECT_EQ(t.bus.read(0x64, 4), 0xFFFFFFFFu);
    EXPECT_EQ(t.bus.read(0x84, 4), 0u);
    EXPECT_EQ(t.bus.read(0x50, 4), 0u);
    uint32_t value = 0;
    EXPECT_FALSE(t.bus.tryRead(0x68, 4, value));
}

TEST(SmscBackEnd, FramesFromAHostThreadReachPacketMemoryInTheSignalsCallback) {
    SmscUnderTest t;
    auto owned = std::make_unique<HostThreadBackend>(*t.smsc);
    // The reference is taken before the pointer moves into the holder, which owns the back-end
    // from then on.
    HostThreadBackend& backend = *owned;
    t.smsc->holder().adoptBackend(std::move(owned), false);
    backend.deliverFromThread(testFrame(60));
    // The delivering thread has already been joined, so an empty FIFO shows that the announcement
    // only raises the signal. Packet memory is touched later, on the thread that serves the
    // callback.
    EXPECT_TRUE(t.mmu().receiveFifo().empty()) << "nothing before the callback";
    t.scheduler.serveCallbacks();
    EXPECT_EQ(t.mmu().receiveFifo().count(), 1u);
    EXPECT_TRUE(backend.queued.empty());
}

}  // namespace
}  // namespace net_test
