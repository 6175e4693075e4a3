// What the base forwards to its component or to the simulation: counters, the
// disassembler, the program counter, the stop request, application loading,
// the hand-over question, subcomponent interfaces and the reserved answers.
#include <gtest/gtest.h>

#include <functional>

#include "debug/qedi/qedi_base.h"
#include "tests/debug/qedi/fake_component_side.h"
#include "tests/debug/qedi/fake_system_component.h"

namespace qedi_test {
namespace {

// Counters as the component reports them, telling which behaviour answered.
struct Counters {
    // All four behaviours log here, so one list shows both who answered and in which order.
    std::vector<std::string> calls;
    quorix::QEDIReturn_t userInstructions(unsigned long& count) { return report("user", count, 1); }
    quorix::QEDIReturn_t protocolInstructions(unsigned long& count) { return report("protocol", count, 2); }
    quorix::QEDIReturn_t userCycles(unsigned long& count, bool system) {
        return report(system ? "user system" : "user", count, 3);
    }
    quorix::QEDIReturn_t protocolCycles(unsigned long& count, bool system) {
        return report(system ? "protocol system" : "protocol", count, 4);
    }

private:
    // Each behaviour passes its own value, 1 to 4, so the count alone tells which of them was
    // reached. The log adds whether system cycles were asked for.
    quorix::QEDIReturn_t report(const std::string& who, unsigned long& count, unsigned long value) {
        calls.push_back(who);
        count = value;
        // A status other than OK, so that the tests can tell the component's own answer, handed
        // through unchanged, from a success made up by the base.
        return quorix::QEDI_RET_CODE_10;
    }
};

TEST(QEDIBaseForwarding, CountersPreferTheUserImplementationThenTheProtocol) {
    loom::QEDIBase base("top.cpu", nullptr);
    uint64_t count = 0;
    // Nothing is connected to the base's ports yet, so neither source can answer.
    EXPECT_EQ(base.QEDIGetInstructionCount(count), quorix::QEDI_RET_NOT_SUPPORTED);
    EXPECT_EQ(base.QEDIGetCycleCount(count, true), quorix::QEDI_RET_NOT_SUPPORTED);

    FakeComponentSide component(base);
    Counters counters;
    // The protocol side is bound first, while the user implementation is connected but has nothing
    // bound. That is the state in which the base has to fall back.
    loom::bindBehaviour<&Counters::protocolInstructions>(component.qedi.connector.GetInstructionCount,
                                                         &counters);
    loom::bindBehaviour<&Counters::protocolCycles>(component.qedi.connector.GetCycleCount, &counters);
    EXPECT_EQ(base.QEDIGetInstructionCount(count), quorix::QEDI_RET_CODE_10);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(base.QEDIGetCycleCount(count, true), quorix::QEDI_RET_CODE_10);
    EXPECT_EQ(count, 4u);

    // With both sides bound, the user implementation must win. The protocol bindings stay in
    // place, so a wrong preference would give 2 and 4 instead of 1 and 3.
    loom::bindBehaviour<&Counters::userInstructions>(component.userImpl.connector.QEDIGetInstructionCount,
                                                     &counters);
    loom::bindBehaviour<&Counters::userCycles>(component.userImpl.connector.QEDIGetCycleCount, &counters);
    EXPECT_EQ(base.QEDIGetInstructionCount(count), quorix::QEDI_RET_CODE_10);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(base.QEDIGetCycleCount(count, false), quorix::QEDI_RET_CODE_10);
    EXPECT_EQ(count, 3u);
    // Four queries leave four entries, so the protocol was not asked as well once the user
    // implementation could answer. The last "user" comes from the cycle query with the flag false;
    // with true it would read "user system".
    EXPECT_EQ(counters.calls, (std::vector<std::string>{"protocol", "protocol system", "user", "user"}));
}

struct Disassembly {
    // The result is only this object's address under another type. It may be compared but must not
    // be dereferenced, as no disassembler lives there.
    quorix::QEDIDisassembler* answer() { return reinterpret_cast<quorix::QEDIDisassembler*>(this); }
};

TEST(QEDIBaseForwarding, TheDisassemblerIsTheComponentsOrNone) {
    loom::QEDIBase base("top.cpu", nullptr);
    EXPECT_EQ(base.QEDIGetDisassembler(), nullptr);
    FakeComponentSide component(base);
    Disassembly disassembly;
    loom::bindBehaviour<&Disassembly::answer>(component.userImpl.connector.QEDIGetDisassembler, &disassembly);
    EXPECT_EQ(base.QEDIGetDisassembler(), disassembly.answer());
}

// Answers register reads with fixed bytes and names the program counter.
class ProgramCounterBase : public loom::QEDIBase {
public:
    // The base learns which register holds the program counter from its target features, so the
    // number must be set before the first query.
    ProgramCounterBase() : loom::QEDIBase("top.cpu", nullptr) { targetFeatures.pcRegisterId = 15; }

    quorix::QEDIReturn_t status = quorix::QEDI_RET_OK;
    // The number of records the read claims to have delivered, set apart from the status so that
    // each can fail alone.
    uint32_t recordsRead = 1;
    std::vector<uint32_t> registersAsked;

    quorix::QEDIReturn_t QEDIRegisterRead(uint32_t count, quorix::QEDIRegisterValue_t* values,
                                          uint32_t* outCount, uint32_t doSideEffects) override {
        // These checks run inside the base's own call: it must ask for one record, starting at
        // chunk 0, and without side effects, since looking at the program counter should not
        // change the target.
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(values->chunkIndex, 0u);
        EXPECT_EQ(doSideEffects, 0u);
        registersAsked.push_back(values->registerId);
        // Sixteen different bytes, 0x10 to 0x1F, show which ones are used and in which order. The
        // first eight, least significant first, give 0x1716151413121110, and 0x18 onwards must not
        // appear.
        for (int i = 0; i < 16; ++i) values->bytes[i] = static_cast<uint8_t>(0x10 + i);
        *outCount = recordsRead;
        return status;
    }
};

TEST(QEDIBaseForwarding, TheProgramCounterIsTheNamedRegistersFirstEightBytes) {
    ProgramCounterBase base;
    bool valid = false;
    EXPECT_EQ(base.QEDIGetProgramCounterChecked(&valid), 0x1716151413121110u);
    EXPECT_TRUE(valid);
    EXPECT_EQ(base.registersAsked, std::vector<uint32_t>{15});

    // A read that returns OK but delivers no record counts as a failure, and so does one that
    // delivers a record with an error status. The unchecked query answers 0 for both, which a
    // caller can't tell from a real program counter of 0.
    base.recordsRead = 0;
    EXPECT_EQ(base.QEDIGetProgramCounter(), 0u);
    base.recordsRead = 1;
    base.status = quorix::QEDI_RET_GENERAL_ERROR;
    EXPECT_EQ(base.QEDIGetProgramCounter(), 0u);
}

TEST(QEDIBaseForwarding, AStopRequestNeedsTheSimulationControlsStop) {
    loom::QEDIBase alone("top.cpu", nullptr);
    EXPECT_EQ(alone.requestStop(), quorix::QEDI_RET_NOT_SUPPORTED);

    FakeSystemComponent system;
    // Only the simulation control's stop is bound. The fake logs the execution port's own stop as
    // plain "stop", so the log below would show a request that took the wrong port.
    system.implement({"simExec.stop"});
    loom::QEDIBase base("top.cpu", &system);
    EXPECT_EQ(base.requestStop(), quorix::QEDI_RET_OK);
    EXPECT_EQ(system.calls, std::vector<std::string>{"simExec.stop"});
}

TEST(QEDIBaseForwarding, TheHandOverQuestionGoesToTheSystemComponent) {
    // Without a system component there is nobody to ask, and the answer is no.
    EXPECT_FALSE(loom::QEDIBase("top.cpu", nullptr).isProxyingOK());
    FakeSystemComponent system;
    system.implement({"getProxyingOK"});
    loom::QEDIBase base("top.cpu", &system);
    EXPECT_FALSE(base.isProxyingOK());
    // The answer changes between two calls on the same base, so it has to be asked for each time
    // and not kept from the first.
    system.proxyingOK = true;
    EXPECT_TRUE(base.isProxyingOK());
}

struct Loader {
    std::vector<std::string> files;
    // This returns nothing, so the OK status in the last case is the base's own and not the
    // loader's.
    void load(const std::string& file) { files.push_back(file); }
};

TEST(QEDIBaseForwarding, LoadingAnApplicationChecksItsArgumentsAndTheSimulation) {
    // Only the address matters: any pointer that isn't null makes the request one with parameters.
    int parameters = 0;
    // Each of the first five cases differs from the last, successful one in a single field, so its
    // status can be traced to that field alone.
    const struct {
        const char* file;
        bool loadData;
        void* parameters;
        unsigned int mode;
        bool bound;
        quorix::QEDIReturn_t status;
    } cases[] = {
        {nullptr, true, nullptr, 0, true, quorix::QEDI_RET_INVALID_ARGUMENT},
        {"a.elf", false, nullptr, 0, true, quorix::QEDI_RET_BAD_VALUE},
        {"a.elf", true, &parameters, 0, true, quorix::QEDI_RET_BAD_VALUE},
        {"a.elf", true, nullptr, 1, true, quorix::QEDI_RET_TARGET_BUSY},
        {"a.elf", true, nullptr, 0, false, quorix::QEDI_RET_NOT_SUPPORTED},
        {"a.elf", true, nullptr, 0, true, quorix::QEDI_RET_OK},
    };
    for (const auto& c : cases) {
        FakeSystemComponent system;
        // The busy check needs this behaviour: mode 1 is refused as busy, while mode 0 lets the
        // load go on.
        system.implement({"getExecMode"});
        system.execMode = c.mode;
        loom::QEDIBase base("top.cpu", &system);
        FakeComponentSide component(base);
        Loader loader;
        // Left unbound, the component has no way to load a file, and the base must say so even
        // though the arguments are fine.
        if (c.bound)
            loom::bindBehaviour<&Loader::load>(component.qedi.connector.LoadApplicationFile, &loader);
        EXPECT_EQ(base.loadApplicationImpl(c.file, c.loadData, true, c.parameters), c.status);
        // A refused request must not reach the loader at all, so the checks have to come before
        // the forwarding.
        EXPECT_EQ(loader.files.size(), c.status == quorix::QEDI_RET_OK ? 1u : 0u);
    }
}

class SubcomponentBase : public loom::QEDIBase {
public:
    SubcomponentBase() : loom::QEDIBase("top", nullptr) {}
    using loom::QEDIBase::subcomponentInterfaces;
};

TEST(QEDIBaseForwarding, SubcomponentInterfacesAreKeptUnderTheDottedName) {
    SubcomponentBase base;
    // Both interfaces carry the same instance name, so only the stored pointer can tell which of
    // them was kept.
    loom::QEDIBase first("top.uart", nullptr);
    loom::QEDIBase second("top.uart", nullptr);
    base.addSubcomponentInterface(&first, "uart");
    // A null interface leaves no entry, not even an empty one under "top.timer".
    base.addSubcomponentInterface(nullptr, "timer");
    // Adding a second interface under a name already in use replaces the first. The key is the
    // base's own name, a dot and the child's name: "top" and "uart" give "top.uart".
    base.addSubcomponentInterface(&second, "uart");
    EXPECT_EQ(base.subcomponentInterfaces,
              (std::map<std::string, quorix::QEDI*>{{"top.uart", static_cast<quorix::QEDI*>(&second)}}));
}

TEST(QEDIBaseForwarding, TheReservedOperationsGiveTheirFixedAnswers) {
    loom::QEDIBase base("top.cpu", nullptr);
    // The operations take different arguments, so each is wrapped in a call without any, and one
    // loop can check them all. The null pointers passed here mean that they must answer without
    // using their outputs.
    const std::function<quorix::QEDIReturn_t()> unsupported[] = {
        [&] { return base.QEDIExecReservedA(1, 2, nullptr, nullptr); },
        [&] { return base.QEDIExecReservedB(1, 2); },
        [&] { return base.QEDIExecReservedC(1, 2, nullptr, nullptr); },
        [&] { return base.QEDIExecReservedD(1, 2, nullptr, nullptr); },
        [&] { return base.QEDIExecReservedE(nullptr); },
        [&] { return base.QEDIMemReservedA(1, 2, nullptr, nullptr); },
        [&] { return base.QEDIMemReservedB(1, 2, nullptr, nullptr); },
        [&] { return base.QEDIReservedA(1, nullptr); },
        [&] { return base.QEDIReservedB(nullptr, nullptr, 1, nullptr, nullptr, nullptr, nullptr); },
        [&] { return base.QEDIReservedC(nullptr, nullptr, 1, nullptr, nullptr, nullptr, nullptr); },
        [&] { return base.reservedHook(); },
    };
    for (const auto& call : unsupported) EXPECT_EQ(call(), quorix::QEDI_RET_NOT_SUPPORTED);

    // The three fields get different values, none of them equal to the expected answer, so an
    // operation that merely returned its argument would be noticed.
    quorix::QEDIAddress_t asked;
    asked.location = 5;
    asked.memorySpaceId = 6;
    asked.address = 7;
    const quorix::QEDIAddress_t answer = base.QEDIReservedAddressQuery(asked);
    EXPECT_EQ(answer.location, 0u);
    // The memory space in the answer has all bits set, while the location and the address are
    // zero.
    EXPECT_EQ(answer.memorySpaceId, 0xFFFFFFFFu);
    EXPECT_EQ(answer.address, 0u);
}

}  // namespace
}  // namespace qedi_test
