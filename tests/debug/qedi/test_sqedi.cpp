// The restricted debug interface "quorix.SQEDI2": what reaches the owning
// debug interface (through its virtual operations) and what is refused.
#include <gtest/gtest.h>

#include <functional>

#include "debug/qedi/qedi_base.h"
#include "debug/qedi/sqedi.h"
#include "tests/debug/qedi/fake_system_component.h"

namespace qedi_test {
namespace {

using quorix::QEDIReturn_t;
// Calls the restricted interface and watches what arrives at the debug interface that owns it.
// RecordingBase stands in for the owner: its overrides note their name in a shared list and mostly
// return this one code, so a test can tell both that a call arrived and that its answer came back
// unchanged. The code has to differ from QEDI_RET_NOT_SUPPORTED, which is the answer to refused
// operations. restrictedOf obtains the restricted interface by asking the owner for it by name.
// The last two tests use a plain QEDIBase instead, to follow stop requests and interface lookups
// to their real results.
constexpr QEDIReturn_t kOwnerAnswer = quorix::QEDI_RET_CODE_10;

// Overrides every operation of the full interface that the restricted one
// could reach, recording its name and answering kOwnerAnswer.
class RecordingBase : public loom::QEDIBase {
public:
    // Without a system component the owner has no simulation behind it, which is enough for tests
    // that only look at forwarding.
    explicit RecordingBase(loom::ComponentBase* system = nullptr) : loom::QEDIBase("top.cpu", system) {}

    // Names are appended in call order, so a test can detect a second or unexpected call as well
    // as a missing one.
    std::vector<std::string> calls;
    // A copy of the contents is kept, because the address object passed in may no longer exist
    // once the call has returned.
    quorix::QEDIAddress_t addressSeen;
    // Kept only to compare identities. It may point to an object that has since gone, so it must
    // not be dereferenced after the call.
    const quorix::QEDIAddress_t* addressPointer = nullptr;

    // The parameters are unnamed and unused here and in the other overrides that only log, which
    // is why the table below can pass null for them.
    QEDIReturn_t QEDIGetTargetFeatures(quorix::QEDITargetFeatures_t*) override {
        return log("GetTargetFeatures");
    }
    QEDIReturn_t QEDIGetErrorMessage(uint32_t, uint32_t*, char*) override { return log("GetErrorMessage"); }
    QEDIReturn_t QEDIXfaceAddCallback(quorix::QEDICallbackObj*, const uint8_t*) override {
        return log("XfaceAddCallback");
    }
    QEDIReturn_t QEDIXfaceRemoveCallback(quorix::QEDICallbackObj*) override {
        return log("XfaceRemoveCallback");
    }
    QEDIReturn_t QEDIXfaceBypass(uint32_t, const char*, uint32_t, char*) override {
        return log("XfaceBypass");
    }
    QEDIReturn_t QEDIGetTargetInfo(quorix::QEDITargetInfo_t*) override { return log("GetTargetInfo"); }
    QEDIReturn_t QEDIGetParameters(uint32_t, uint32_t, uint32_t*, quorix::QEDIParameterInfo_t*) override {
        return log("GetParameters");
    }
    QEDIReturn_t QEDIGetParameterInfo(const char*, quorix::QEDIParameterInfo_t*) override {
        return log("GetParameterInfo");
    }
    QEDIReturn_t QEDIGetParameterValues(uint32_t, uint32_t*, quorix::QEDIParameterValue_t*) override {
        return log("GetParameterValues");
    }
    QEDIReturn_t QEDISetParameters(uint32_t, quorix::QEDIParameterValue_t*,
                                   quorix::QEDIFactoryErrorMessage_t*) override {
        return log("SetParameters");
    }
    QEDIReturn_t QEDIGetExecModes(uint32_t, uint32_t, uint32_t*, quorix::QEDINameRecord_t*) override {
        return log("GetExecModes");
    }
    QEDIReturn_t QEDIGetResetLevels(uint32_t, uint32_t, uint32_t*, quorix::QEDINameRecord_t*) override {
        return log("GetResetLevels");
    }
    // The mode, step, reset and run operations are overridden although the restricted interface
    // refuses them. If one were forwarded after all, its name would appear in the list and fail
    // the case.
    QEDIReturn_t QEDIExecChangeMode(uint32_t) override { return log("ExecChangeMode"); }
    QEDIReturn_t QEDIExecQueryMode(uint32_t*) override { return log("ExecQueryMode"); }
    QEDIReturn_t QEDIExecSingleStep(uint32_t, bool, bool) override { return log("ExecSingleStep"); }
    QEDIReturn_t QEDIExecResetTarget(uint32_t) override { return log("ExecResetTarget"); }
    QEDIReturn_t QEDIExecRun() override { return log("ExecRun"); }
    // Logs a different name from requestStop, so the table can tell a halt passed on as such from
    // one turned into a stop request.
    QEDIReturn_t QEDIExecHalt() override { return log("ExecHalt"); }
    QEDIReturn_t QEDIExecLoadApplication(const char*, bool, bool, void*) override {
        return log("ExecLoadApplication");
    }
    QEDIReturn_t QEDIGetApplicationsAndCommandLineParams(uint32_t, uint32_t, uint32_t*, char*, uint32_t,
                                                         char*, uint32_t) override {
        return log("GetApplications");
    }
    QEDIReturn_t QEDIGetInstructionCount(uint64_t&) override { return log("GetInstructionCount"); }
    QEDIReturn_t QEDIGetCycleCount(uint64_t&, bool) override { return log("GetCycleCount"); }
    QEDIReturn_t QEDIGetRegisterGroups(uint32_t, uint32_t, uint32_t*, quorix::QEDIRegisterGroup_t*) override {
        return log("GetRegisterGroups");
    }
    QEDIReturn_t QEDIGetRegisterMap(uint32_t, uint32_t, uint32_t, uint32_t*,
                                    quorix::QEDIRegisterInfo_t*) override {
        return log("GetRegisterMap");
    }
    QEDIReturn_t QEDIGetSubRegisters(uint32_t, uint32_t, uint32_t, uint32_t*, uint32_t*) override {
        return log("GetSubRegisters");
    }
    QEDIReturn_t QEDIRegisterWrite(uint32_t, const quorix::QEDIRegisterValue_t*, uint32_t*,
                                   uint32_t) override {
        return log("RegisterWrite");
    }
    QEDIReturn_t QEDIRegisterRead(uint32_t, quorix::QEDIRegisterValue_t*, uint32_t*, uint32_t) override {
        return log("RegisterRead");
    }
    // The status code is returned as if it were a counter value, so that the same comparison
    // serves for this method as for the others.
    uint64_t QEDIGetProgramCounter() override { return log("GetProgramCounter"); }
    uint64_t QEDIGetProgramCounterChecked(bool*) override { return log("GetProgramCounterChecked"); }
    QEDIReturn_t QEDIGetMemorySpaces(uint32_t, uint32_t, uint32_t*, quorix::QEDIMemorySpaceInfo_t*) override {
        return log("GetMemorySpaces");
    }
    QEDIReturn_t QEDIGetMemoryBlocks(uint32_t, uint32_t, uint32_t, uint32_t*,
                                     quorix::QEDIMemoryBlockInfo_t*) override {
        return log("GetMemoryBlocks");
    }
    // This public operation and memWriteImpl log different names. A restricted write that took the
    // public route would be recorded as "MemWrite" and fail its case.
    QEDIReturn_t QEDIMemWrite(const quorix::QEDIAddress_t*, uint32_t, uint32_t, const void*, uint32_t*,
                              uint32_t) override {
        return log("MemWrite");
    }
    QEDIReturn_t QEDIMemRead(const quorix::QEDIAddress_t*, uint32_t, uint32_t, void*, uint32_t*,
                             uint32_t) override {
        return log("MemRead");
    }
    QEDIReturn_t QEDIBptGetList(uint32_t, uint32_t, uint32_t*, quorix::QEDIBptDescription_t*) override {
        return log("BptGetList");
    }
    QEDIReturn_t QEDIBptRead(uint32_t, quorix::QEDIBptRequest_t*) override { return log("BptRead"); }
    QEDIReturn_t QEDIBptSet(quorix::QEDIBptRequest_t*, uint32_t*) override { return log("BptSet"); }
    QEDIReturn_t QEDIBptClear(uint32_t) override { return log("BptClear"); }
    QEDIReturn_t QEDIBptConfigure(uint32_t, quorix::QEDIBptConfigure_t) override {
        return log("BptConfigure");
    }
    // A pointer cannot carry kOwnerAnswer, so this override returns null after logging, and the
    // operation has no row in the table of forwarded calls.
    quorix::QEDIDisassembler* QEDIGetDisassembler() override {
        log("GetDisassembler");
        return nullptr;
    }
    // The restricted interface's memory writes are expected here, past the public QEDIMemWrite.
    // Only the address is examined; the data and counters are ignored.
    QEDIReturn_t memWriteImpl(const quorix::QEDIAddress_t* address, uint32_t, uint32_t, const void*,
                              uint32_t*, uint32_t) override {
        return logAddress("memWriteImpl", address);
    }
    QEDIReturn_t memReadImpl(const quorix::QEDIAddress_t* address, uint32_t, uint32_t, void*, uint32_t*,
                             uint32_t) override {
        return logAddress("memReadImpl", address);
    }
    // This is where a halt on the restricted interface must end up.
    QEDIReturn_t requestStop() override { return log("requestStop"); }

private:
    QEDIReturn_t log(const std::string& name) {
        calls.push_back(name);
        return kOwnerAnswer;
    }
    // Reads through the pointer, so the address must not be null, unlike the arguments of the
    // operations that only log.
    QEDIReturn_t logAddress(const std::string& name, const quorix::QEDIAddress_t* address) {
        addressPointer = address;
        addressSeen = *address;
        return log(name);
    }
};

// The lookup returns a general interface pointer, which the cast turns into the debug interface
// type. Callers do not delete the result and use it only while the owner is alive.
quorix::QEDI& restrictedOf(loom::QEDIBase& base) {
    return *static_cast<quorix::QEDI*>(base.findInterface("quorix.SQEDI2", 0, nullptr));
}

TEST(SQEDI, PassesItsSubsetToTheOwnerAndRefusesTheRest) {
    // The two memory rows need a real address, because the recording override copies its contents.
    // Those lambdas capture it by reference, so it is declared ahead of the table.
    const quorix::QEDIAddress_t address;
    uint64_t count = 0;
    using Call = std::function<uint64_t(quorix::QEDI&)>;
    // Each row pairs one operation with the name the owner must record. That name can differ from
    // the operation's own: QEDIExecHalt must arrive as "requestStop", and the memory calls as
    // "memWriteImpl" and "memReadImpl".
    const struct {
        // A 64-bit result holds status codes and program counter values alike, so one function
        // type covers every row.
        Call call;
        const char* reaches;  // null: refused without reaching the owner
    } cases[] = {
        {[](quorix::QEDI& r) { return r.QEDIGetTargetFeatures(nullptr); }, "GetTargetFeatures"},
        {[](quorix::QEDI& r) { return r.QEDIGetErrorMessage(0, nullptr, nullptr); }, "GetErrorMessage"},
        {[](quorix::QEDI& r) { return r.QEDIXfaceAddCallback(nullptr, nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIXfaceRemoveCallback(nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIXfaceBypass(0, nullptr, 0, nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIGetTargetInfo(nullptr); }, "GetTargetInfo"},
        {[](quorix::QEDI& r) { return r.QEDIGetParameters(0, 0, nullptr, nullptr); }, "GetParameters"},
        {[](quorix::QEDI& r) { return r.QEDIGetParameterInfo(nullptr, nullptr); }, "GetParameterInfo"},
        {[](quorix::QEDI& r) { return r.QEDIGetParameterValues(0, nullptr, nullptr); }, "GetParameterValues"},
        {[](quorix::QEDI& r) { return r.QEDISetParameters(0, nullptr, nullptr); }, "SetParameters"},
        {[](quorix::QEDI& r) { return r.QEDIGetExecModes(0, 0, nullptr, nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIGetResetLevels(0, 0, nullptr, nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecChangeMode(0); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecQueryMode(nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecSingleStep(1, false, false); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecResetTarget(0); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecRun(); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecHalt(); }, "requestStop"},
        {[](quorix::QEDI& r) { return r.QEDIExecReservedA(0, 0, nullptr, nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecReservedB(0, 0); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecReservedC(0, 0, nullptr, nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecReservedD(0, 0, nullptr, nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecLoadApplication("a.elf", true, false, nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIExecReservedE(nullptr); }, nullptr},
        {[](quorix::QEDI& r) {
             return r.QEDIGetApplicationsAndCommandLineParams(0, 1, nullptr, nullptr, 0, nullptr, 0);
         },
         nullptr},
        {[&](quorix::QEDI& r) { return r.QEDIGetInstructionCount(count); }, "GetInstructionCount"},
        {[&](quorix::QEDI& r) { return r.QEDIGetCycleCount(count, false); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIGetRegisterGroups(0, 0, nullptr, nullptr); },
         "GetRegisterGroups"},
        {[](quorix::QEDI& r) { return r.QEDIGetRegisterMap(0, 0, 0, nullptr, nullptr); }, "GetRegisterMap"},
        {[](quorix::QEDI& r) { return r.QEDIGetSubRegisters(0, 0, 0, nullptr, nullptr); }, "GetSubRegisters"},
        {[](quorix::QEDI& r) { return r.QEDIRegisterWrite(0, nullptr, nullptr, 0); }, "RegisterWrite"},
        {[](quorix::QEDI& r) { return r.QEDIRegisterRead(0, nullptr, nullptr, 0); }, "RegisterRead"},
        {[](quorix::QEDI& r) { return r.QEDIGetProgramCounter(); }, "GetProgramCounter"},
        {[](quorix::QEDI& r) { return r.QEDIGetProgramCounterChecked(nullptr); }, "GetProgramCounterChecked"},
        {[](quorix::QEDI& r) { return r.QEDIMemReservedA(0, 0, nullptr, nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIGetMemorySpaces(0, 0, nullptr, nullptr); }, "GetMemorySpaces"},
        {[](quorix::QEDI& r) { return r.QEDIGetMemoryBlocks(0, 0, 0, nullptr, nullptr); }, "GetMemoryBlocks"},
        {[&](quorix::QEDI& r) { return r.QEDIMemWrite(&address, 1, 1, nullptr, nullptr, 0); },
         "memWriteImpl"},
        {[&](quorix::QEDI& r) { return r.QEDIMemRead(&address, 1, 1, nullptr, nullptr, 0); }, "memReadImpl"},
        {[](quorix::QEDI& r) { return r.QEDIMemReservedB(0, 0, nullptr, nullptr); }, nullptr},
        {[](quorix::QEDI& r) { return r.QEDIBptGetList(0, 0, nullptr, nullptr); }, "BptGetList"},
        {[](quorix::QEDI& r) { return r.QEDIBptRead(0, nullptr); }, "BptRead"},
        {[](quorix::QEDI& r) { return r.QEDIBptSet(nullptr, nullptr); }, "BptSet"},
        {[](quorix::QEDI& r) { return r.QEDIBptClear(0); }, "BptClear"},
        {[](quorix::QEDI& r) { return r.QEDIBptConfigure(0, quorix::QEDIBptConfigure_t{}); }, "BptConfigure"},
        {[](quorix::QEDI& r) { return r.QEDIReservedA(0, nullptr); }, nullptr},
        {[](quorix::QEDI& r) {
             return r.QEDIReservedB(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
         },
         nullptr},
        {[](quorix::QEDI& r) {
             return r.QEDIReservedC(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
         },
         nullptr},
    };
    // Rows are identified by their index, as refused ones have no name to show when a check fails.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const auto& c = cases[i];
        // A new owner for each row starts with an empty list, so the recorded names belong to this
        // call alone.
        RecordingBase owner;
        const uint64_t answer = c.call(restrictedOf(owner));
        if (c.reaches) {
            // Comparing the whole list demands exactly one call. Reaching the right operation by
            // way of another recorded one would fail too.
            EXPECT_EQ(owner.calls, std::vector<std::string>{c.reaches});
            EXPECT_EQ(answer, kOwnerAnswer);
        } else {
            // A refusal has to be decided by the restricted interface itself. The empty list shows
            // the owner was not asked, and the code differs from the one it would have given.
            EXPECT_EQ(owner.calls, std::vector<std::string>{});
            EXPECT_EQ(answer, quorix::QEDI_RET_NOT_SUPPORTED);
        }
    }
}

TEST(SQEDI, MemoryGoesStraightToTheOwnersImplementationWithACopyOfTheAddress) {
    FakeSystemComponent system;
    // The system offers both proxying and a way to run work, and proxyingOK permits it. Handing
    // the access over would thus be possible, which gives the empty call list checked at the end
    // its meaning.
    system.implement({"getProxyingOK", "runRunnable"});
    system.proxyingOK = true;
    RecordingBase owner(&system);
    quorix::QEDIAddress_t address;
    // The three parts get different values, so that an exchanged or forgotten one would show in
    // the copy.
    address.location = 1;
    address.memorySpaceId = 2;
    address.address = 0x30;
    uint8_t data[4] = {};
    restrictedOf(owner).QEDIMemRead(&address, 4, 1, data, nullptr, 1);
    // A different pointer with equal contents proves that the owner's implementation receives a
    // copy and not the caller's object.
    EXPECT_NE(owner.addressPointer, &address);
    EXPECT_EQ(owner.addressSeen.location, 1u);
    EXPECT_EQ(owner.addressSeen.memorySpaceId, 2u);
    EXPECT_EQ(owner.addressSeen.address, 0x30u);
    EXPECT_TRUE(system.calls.empty()) << "nothing is handed over to the simulation";
}

TEST(SQEDI, HaltIsTheOwnersStopRequest) {
    // With no system component there is nothing to pass the stop request to, so the halt is
    // answered with QEDI_RET_NOT_SUPPORTED.
    loom::QEDIBase alone("top.cpu", nullptr);
    EXPECT_EQ(restrictedOf(alone).QEDIExecHalt(), quorix::QEDI_RET_NOT_SUPPORTED) << "nothing can stop";

    FakeSystemComponent system;
    // Both ways of stopping are offered, so the recorded call reveals which one is chosen. If only
    // one were implemented, the test could not show a preference.
    system.implement({"simExec.stop", "stop"});
    loom::QEDIBase base("top.cpu", &system);
    EXPECT_EQ(restrictedOf(base).QEDIExecHalt(), quorix::QEDI_RET_OK);
    EXPECT_EQ(system.calls, std::vector<std::string>{"simExec.stop"}) << "not the execution control's stop";
}

TEST(SQEDI, LookupsGoToTheOwner) {
    loom::QEDIBase base("top.cpu", nullptr);
    quorix::QEDI& restricted = restrictedOf(base);
    // Starts at a value other than the expected 0, so the check below proves that the lookup wrote
    // the revision.
    uint32_t revision = 9;
    // Asking the restricted interface for the full one returns the owner itself, so the lookup is
    // not limited to the restricted set.
    EXPECT_EQ(restricted.findInterface("quorix.QEDI2", 0, &revision), static_cast<quorix::QEDI*>(&base));
    EXPECT_EQ(revision, 0u);

    // Nothing is registered under the disassembler's name yet, and the answer to that is null.
    EXPECT_EQ(restricted.QEDIGetDisassembler(), nullptr);
    // A minimal object of the right type is enough, since the test only compares its address and
    // never disassembles anything.
    struct Disassembler : quorix::QEDIDisassembler {
        quorix::CAInterface* findInterface(const char*, uint32_t, uint32_t*) override { return nullptr; }
    } disassembler;
    auto* registry = static_cast<quorix::CAInterfaceRegistryIF*>(
        base.findInterface("quorix.CAInterfaceRegistry", 0, nullptr));
    // The disassembler is looked up at each call, so one registered after the null answer above is
    // found without making the restricted interface anew.
    registry->registerInterface("quorix.SQEDIDisassembler2", 0, &disassembler);
    EXPECT_EQ(restricted.QEDIGetDisassembler(), &disassembler);
    // Revision 1 of the same name now refers to the debug interface, which is not a disassembler.
    // The result must be null: neither a pointer of the wrong type nor a return to the valid
    // object at revision 0.
    registry->registerInterface("quorix.SQEDIDisassembler2", 1, &base);
    EXPECT_EQ(restricted.QEDIGetDisassembler(), nullptr) << "an interface that is no disassembler";

    // All three parts are nonzero, so an answer that merely echoed the question could not pass for
    // the zero address expected from both queries.
    const quorix::QEDIAddress_t asked{5, 6, 7};
    for (const quorix::QEDIAddress_t answer :
         {restricted.QEDIMemMapAddress(&asked), restricted.QEDIReservedAddressQuery(asked)}) {
        EXPECT_EQ(answer.location, 0u);
        EXPECT_EQ(answer.memorySpaceId, 0u);
        EXPECT_EQ(answer.address, 0u);
    }
}

}  // namespace
}  // namespace qedi_test
