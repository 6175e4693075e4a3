// The router and the exclusive squasher made by their factories, between a
// bus master and a memory: what reaches "filter", what reaches the memory,
// their factory entries and their parameter functions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bus/exclusive/bus_router.h"
#include "bus/exclusive/exclusive_squasher.h"
#include "bus/exclusive/generated_bus_port_only.h"
#include "bus/interconnect/bus_mapper.h"
#include "bus/master/bus_master_factory.h"
#include "debug/core/qedi_target_records.h"
#include "tests/bus/master/master_fixture.h"
#include "tests/support/release_text.h"

namespace qfx::testing {
namespace {

using ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBusRouterControl_45;

// Stateless deleter that lets a unique_ptr own a component through its loom::ComponentBase
// pointer.
struct ComponentDeleter {
    void operator()(loom::ComponentBase* component) const { delete component; }
};
using OwnedComponent = std::unique_ptr<loom::ComponentBase, ComponentDeleter>;

// The factory is released before the component is handed back, so tests built on this helper use a
// component after their own reference to its factory is gone. The caller owns the result.
OwnedComponent makeComponent(loom::ComponentFactory* (*createFactory)(), const char* name) {
    loom::ComponentFactory* factory = createFactory();
    OwnedComponent made(factory->instantiate(name, nullptr, {}));
    factory->release();
    return made;
}

// A single 4-byte access of master 1 through `generator`.
Tx_Result accessOnce(RandomContextTransactionGenerator& generator, uint64_t address, bool read,
                     uint32_t flags) {
    TransactionAttributes attributes;
    attributes.masterId = 1;
    attributes.flags = flags;
    // A write sends this zero, and whatever a read puts here is dropped when the call returns. The
    // tests judge an access by its result, the memory's log and the attributes that arrive, not by
    // its data.
    uint32_t value = 0;
    AccessDescriptor descriptor;
    // The size is the base-two logarithm of the byte count: 1 << 2 = 4 bytes, which the memory
    // logs as "4x1".
    descriptor.size = 2;
    descriptor.data = reinterpret_cast<uint8_t*>(&value);
    RequestContext context;
    return read ? generator.read(&attributes, &context, address, descriptor)
                : generator.write(&attributes, &context, address, descriptor);
}

// A bus master bound to the component's "qfxbus_s"; the memory sees each
// request with its channel's attributes.
struct Board {
    // The callback captures this, so a Board has to stay where it was constructed. The derived
    // boards connect the component's remaining ports in their own constructors, and no access may
    // be made before that.
    explicit Board(OwnedComponent made) : component(std::move(made)) {
        memory.onEnter = [this](RequestRecord&, const TransactionAttributes& key) { arrived.push_back(key); };
        master.busPort.connectTo(component->findPort("qfxbus_s"));
    }

    Tx_Result access(uint64_t address, bool read, uint32_t flags = 0) {
        return accessOnce(*generator, address, read, flags);
    }

    // The declaration order matters on teardown: members go in reverse, so the generator is
    // destroyed before its master, the master before the component it is bound to, and the
    // component before the memory.
    FakeMemory memory;
    OwnedComponent component;
    BusMasterImpl master{"board:cpu.master", nullptr};
    std::unique_ptr<RandomContextTransactionGenerator> generator{
        master.createRandomContextTransactionGenerator()};
    std::vector<TransactionAttributes> arrived;
};

// Answers "filter" with `port` and records each question.
struct FilterRecorder {
    struct Question {
        uint64_t page;
        bool isRead;
        bool exclusive;
        bool operator==(const Question& o) const {
            return page == o.page && isRead == o.isRead && exclusive == o.exclusive;
        }
    };
    // The binding keeps a pointer to this recorder, so it must not be moved once constructed.
    FilterRecorder() { loom::bindBehaviour<&FilterRecorder::filter>(control.connector.filter, this); }
    unsigned int filter(const TransactionAttributes* attributes, unsigned long page, bool isRead) {
        // The exclusive flag is read out at the time of the call and stored as a bool, so a
        // question does not depend on how long the attributes live.
        asked.push_back({page, isRead, attributes->has(attr::EXCLUSIVE)});
        return port;
    }

    QFXBusRouterControl_45 control;
    // The answer is an index into the router's "qfxbus_m" array; 3 is the one index that
    // RouterBoard connects to the memory.
    unsigned int port = 3;
    std::vector<Question> asked;
};

// The base first makes the router and binds the master, then filter is constructed, and only then
// can the body connect the control port and outgoing port 3 to objects that exist.
struct RouterBoard : Board {
    RouterBoard() : Board(makeComponent(&createQFXBusRouterFactory, "board:router")) {
        component->findPort("control")->connectTo(&filter.control);
        component->findPortIndexed("qfxbus_m", 3)->connectTo(&memory.port);
    }
    FilterRecorder filter;
};

// Five accesses raise four questions. The page is the address with its low 12 bits cleared, so
// 0x3010 and 0x3FF0 both belong to 0x3000 and the second read asks nothing. The write to 0x3010
// does ask, because a route kept for reads does not serve writes.
TEST(BusRouter, FilterSeesThePageTheDirectionAndTheAttributes) {
    RouterBoard board;
    EXPECT_EQ(board.access(0x3010, true), Tx_Result::OK);
    EXPECT_EQ(board.access(0x3FF0, true), Tx_Result::OK);  // same page: the route is kept
    EXPECT_EQ(board.access(0x4008, true), Tx_Result::OK);
    EXPECT_EQ(board.access(0x3010, false), Tx_Result::OK);
    // A page not touched before makes sure the filter is asked, so the flag it sees comes from
    // this very access.
    EXPECT_EQ(board.access(0x5000, true, attr::EXCLUSIVE), Tx_Result::OK);
    using Q = FilterRecorder::Question;
    EXPECT_EQ(
        board.filter.asked,
        (std::vector<Q>{
            {0x3000, true, false}, {0x4000, true, false}, {0x3000, false, false}, {0x5000, true, true}}));
    // The memory gets the full addresses, not the pages, and also the access for which no question
    // was asked.
    EXPECT_EQ(board.memory.log, (std::vector<std::string>{"read 3010 4x1", "read 3ff0 4x1", "read 4008 4x1",
                                                          "write 3010 4x1", "read 5000 4x1"}));
    EXPECT_TRUE(board.arrived.back().has(attr::EXCLUSIVE)) << "the router leaves the attributes alone";
}

TEST(BusRouter, APortNotBoundEndsInTheMappersAbortingSlave) {
    RouterBoard board;
    // Set before the first access, since a route already kept for the page would not be asked for
    // again. The empty log shows that the access does not fall back to the memory on port 3.
    board.filter.port = 5;
    EXPECT_EQ(board.access(0x3000, true), Tx_Result::ABORT);
    EXPECT_TRUE(board.memory.log.empty());
}

// Looking up an unknown name prints the report to standard output; the lookup's own result is
// ignored. The capture holds only what that one call prints.
std::string missingPortReport(loom::ComponentBase& component) {
    ::testing::internal::CaptureStdout();
    component.findPort("nope");
    return ::testing::internal::GetCapturedStdout();
}

// The outgoing ports are made when asked for; the report of a missing port
// lists the whole array with its type all the same.
TEST(BusRouter, TheMissingPortReportListsEveryOutgoingPortMadeOrNot) {
    OwnedComponent router = makeComponent(&createQFXBusRouterFactory, "board:router");
    const std::string fresh = missingPortReport(*router);
    // The type name is taken from a temporary port, so the expected line follows the class instead
    // of repeating its spelling.
    const std::string type = ZRK_TQB2_Tessel_Z44_UVO_NMS::QFXBus_45().getTypeName();
    EXPECT_NE(fresh.find("\tqfxbus_m[63]\t" + type + "\n"), std::string::npos) << fresh;
    // Asking for the port makes it. The second report must equal the first to the letter, so
    // making a port may neither add, drop nor change a line.
    router->findPortIndexed("qfxbus_m", 63);
    EXPECT_EQ(missingPortReport(*router), fresh);
}

// The squasher has a single outgoing port and needs no control, so connecting the memory completes
// the board.
struct SquasherBoard : Board {
    SquasherBoard() : Board(makeComponent(&createQFXBusExclusiveSquasherFactory, "board:squasher")) {
        component->findPort("qfxbus_m")->connectTo(&memory.port);
    }
};

TEST(ExclusiveSquasher, ClearsOnlyTheExclusiveAttributeAndKeepsTheAddress) {
    SquasherBoard board;
    // A second flag travels with the exclusive one to show that only the latter is taken away: the
    // first read is sent with both and must arrive with exactly this one.
    const uint32_t nonSecure = attr::SECURITY_BIT0;
    EXPECT_EQ(board.access(0x2344, true, attr::EXCLUSIVE | nonSecure), Tx_Result::OK);
    EXPECT_EQ(board.access(0x2348, false, attr::EXCLUSIVE), Tx_Result::OK);
    EXPECT_EQ(board.access(0x7000, true, nonSecure), Tx_Result::OK);
    EXPECT_EQ(board.memory.log,
              (std::vector<std::string>{"read 2344 4x1", "write 2348 4x1", "read 7000 4x1"}));
    // An ASSERT, because the checks below index into the vector.
    ASSERT_EQ(board.arrived.size(), 3u);
    for (const TransactionAttributes& key : board.arrived) EXPECT_FALSE(key.has(attr::EXCLUSIVE));
    EXPECT_EQ(board.arrived[0].flags, nonSecure);
    EXPECT_EQ(board.arrived[2].flags, nonSecure);
}

TEST(ExclusiveSquasher, ThePortOnlyClassForwardsBothPorts) {
    FakeMemory memory;
    // The log and the attributes are declared outside the inner block because they are checked
    // after the wrapper and the master are gone.
    std::vector<TransactionAttributes> arrived;
    memory.onEnter = [&](RequestRecord&, const TransactionAttributes& key) { arrived.push_back(key); };
    // Unlike in makeComponent, the factory is held until the block has ended and the wrapper built
    // from it is destroyed.
    loom::ComponentFactory* factory = createQFXBusExclusiveSquasherFactory();
    {
        MT::Component__QFXBusExclusiveSquasher wrapper(factory, loom::WrapperOptions{1, {}}, "squasher",
                                                       "board:squasher", nullptr, {});
        ASSERT_NE(wrapper.component(), nullptr);
        // Port 1 is the outgoing side, towards the memory; port 0, used below, is the side the
        // master binds to.
        wrapper.port(1)->connectTo(&memory.port);
        BusMasterImpl master{"board:cpu.master", nullptr};
        master.busPort.connectTo(wrapper.port(0));
        std::unique_ptr<RandomContextTransactionGenerator> generator{
            master.createRandomContextTransactionGenerator()};
        EXPECT_EQ(accessOnce(*generator, 0x2344, true, attr::EXCLUSIVE), Tx_Result::OK);
    }
    factory->release();
    ASSERT_EQ(memory.log, std::vector<std::string>{"read 2344 4x1"});
    EXPECT_FALSE(arrived.at(0).has(attr::EXCLUSIVE));
}

// What the two generated types share.
struct GeneratedType {
    const char* name;
    loom::ComponentFactory* (*createFactory)();
    const char* description;
    // The text with which the instance path of each child entry has to begin.
    const char* child;
    loom::ComponentFactory* (*createChildFactory)();
};

// A function pointer does not convert by its return type, even where the returned pointer would.
// Calling through a function declared with the base type gives the table the exact pointer type it
// needs.
loom::ComponentFactory* mapperFactory() {
    return createQFXBusMapperFactory();
}
loom::ComponentFactory* modifierFactory() {
    return createQFXBusModifierFactory();
}

const GeneratedType kTypes[] = {
    {"QFXBusRouter", &createQFXBusRouterFactory, "Allow transactions to be routed arbitrarily.", "mapper",
     &mapperFactory},
    {"QFXBusExclusiveSquasher", &createQFXBusExclusiveSquasherFactory,
     "Squashes the exclusive attribute on bus transactions", "bus_modifier", &modifierFactory},
};

TEST(GeneratedBusComponents, FactoryListsTheOwnEntryThenTheChilds) {
    for (const GeneratedType& type : kTypes) {
        SCOPED_TRACE(type.name);
        loom::ComponentFactory* factory = type.createFactory();
        loom::ComponentFactory* child = type.createChildFactory();
        // A second factory, made for the child alone, supplies the expected count: one entry for
        // the type itself plus the child's. It also bounds the indices used in the loop below.
        ASSERT_EQ(factory->getNumberOfEntries(), 1 + child->getNumberOfEntries());
        const loom::ComponentInstanceInfo& own = *factory->getEntry(0);
        EXPECT_EQ(own.instancePath, "");
        EXPECT_STREQ(own.targetInfo->targetName, type.name);
        EXPECT_STREQ(own.targetInfo->description, type.description);
        EXPECT_STREQ(own.targetInfo->version, zrk_test::kReleaseText);
        EXPECT_EQ(own.parameterCount, 0u);
        for (uint32_t i = 0; i < child->getNumberOfEntries(); ++i) {
            const std::string path = factory->getEntry(1 + i)->instancePath;
            // rfind with position 0 can only match at the start, so this is a prefix test.
            EXPECT_EQ(path.rfind(type.child, 0), 0u) << path;
        }
        child->release();
        factory->release();
    }
}

TEST(GeneratedBusComponents, ParameterFunctionsKnowNoParameter) {
    for (const GeneratedType& type : kTypes) {
        SCOPED_TRACE(type.name);
        OwnedComponent component = makeComponent(type.createFactory, "board:part");
        // The cast is to a reference, so a component of another type throws std::bad_cast instead
        // of giving a null pointer.
        auto& generated = dynamic_cast<loom::CompositeComponent&>(*component);
        // The same id answers 3 with a null result pointer and 1 with a valid one, so the pointer
        // is judged before the id.
        EXPECT_EQ(generated.parameter_read_func(0x10, nullptr), 3u);

        uint64_t value = 0;
        std::string text;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(generated.parameter_read_func(0x10, &value), 1u);
        EXPECT_EQ(generated.parameter_write_func(0x11, &value), 1u);
        EXPECT_EQ(generated.parameter_read_string_func(0x12, text), 1u);
        // This id has letters and fills all eight digits, which shows lower-case output; the
        // smaller ids show the zero padding, as in 0x10 printed as 0x00000010.
        EXPECT_EQ(generated.parameter_write_string_func(0xABCDEF01, text), 1u);
        const std::string prefix = std::string("error: Component__") + type.name + "::";
        // Comparing the whole output demands one line per call, in call order, and nothing else.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  prefix + "parameter_read_func: undefined parameter id '0x00000010'\n" + prefix +
                      "parameter_write_func: undefined parameter id '0x00000011'\n" + prefix +
                      "parameter_read_string_func: undefined parameter id '0x00000012'\n" + prefix +
                      "parameter_write_string_func: undefined parameter id '0xabcdef01'\n");
    }
}

}  // namespace
}  // namespace qfx::testing
