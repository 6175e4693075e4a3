// A debugger's memory access handed to the simulation as a runnable: only
// when "getProxyingOK" and "runRunnable" are both bound and proxying is
// wanted, with the result of "runRunnable" or else the one the runnable
// stored; the restricted interface never hands over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/core/qedi_runnable.h"
#include "framework/component/component.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/execution_ports.h"
#include "tests/debug/qedi/memory_fixture.h"

namespace {

using memtest::memAddress;
using quorix::QEDIReturn_t;
using Journal = std::vector<std::string>;

// One row's wiring of the system component. The constructor of HandOverSystem binds a behaviour
// only when its flag is set, so proxyingOK counts only together with proxying, and runs and
// runStatus only together with runRunnable.
struct Bindings {
    bool proxying;    // "getProxyingOK" bound
    bool proxyingOK;  // ... and what it answers
    bool runRunnable;
    bool runs;  // "runRunnable" runs the runnable it is given
    QEDIReturn_t runStatus;
};

// A system component with the row's "getProxyingOK" and "runRunnable"; the
// latter marks its start and end in the memory's journal.
class HandOverSystem : public loom::Component {
public:
    HandOverSystem(const Bindings& bindings, Journal& journal)
        : loom::Component("system", nullptr), bindings_(bindings), journal_(journal) {
        // An unbound "getProxyingOK" is a different case from a bound one that answers false. The
        // table has a row for each, and both must lead to the direct access.
        if (bindings.proxying)
            loom::bindBehaviour<&HandOverSystem::getProxyingOK>(qediExec.connector.getProxyingOK, this);
        if (bindings.runRunnable)
            loom::bindBehaviour<&HandOverSystem::runRunnable>(qediExec.connector.runRunnable, this);
        publishSlavePort("qediExec", &qediExec);
        publishSlavePort("simExec", &simExec);
    }

    loom::QEDIExecutionControlProtocolLoomComposer qediExec;
    loom::SimExecutionControlProtocolLoomComposer simExec;

private:
    bool getProxyingOK() { return bindings_.proxyingOK; }
    QEDIReturn_t runRunnable(loom::Runnable& runnable) {
        // The two marks bracket the run. An access made inside the runnable lands between them in
        // the journal, and with runs false they stand next to each other.
        journal_.push_back("runRunnable(");
        if (bindings_.runs) runnable.run();
        journal_.push_back(")runRunnable");
        // The status is returned whether or not the runnable ran. A row can thus report failure
        // after an access that worked, or success for a runnable that was never started.
        return bindings_.runStatus;
    }

    Bindings bindings_;
    // Held by reference, so the journal must outlive the system. The test loop declares it first
    // for that reason.
    Journal& journal_;
};

enum class Via { Full, Restricted };
enum class HandoverOp { Read, Write };

struct HandOverCase {
    const char* what;
    Bindings bindings;
    Via via;
    HandoverOp op;
    uint64_t address;
    QEDIReturn_t status;
    // The loop sets its counter to 99 before the call. An expected 99 therefore means that the
    // access left the counter alone, while 0 means that it was written.
    uint32_t done;
    Journal journal;
};

TEST(QEDIMemoryHandOver, RunsTheAccessThroughRunRunnableOnlyWhenProxyingIsWanted) {
    const QEDIReturn_t ok = quorix::QEDI_RET_OK;
    const Bindings none{false, false, false, false, ok}, proxying{true, true, true, true, ok};
    const Journal direct{"readMulti(7,0,0,1,1,1)"};
    const Journal handedOver{"runRunnable(", "readMulti(7,0,0,1,1,1)", ")runRunnable"};
    // This journal fits two situations: a runnable that was not run, and one that ran but whose
    // access was refused before it reached the memory, as at 0x180, which lies past the end of
    // "multi" at 0x13F.
    const Journal notRun{"runRunnable(", ")runRunnable"};
    const HandOverCase cases[] = {
        {"nothing bound", none, Via::Full, HandoverOp::Read, 0x100, ok, 1, direct},
        {"proxying not wanted",
         {true, false, true, true, ok},
         Via::Full,
         HandoverOp::Read,
         0x100,
         ok,
         1,
         direct},
        {"getProxyingOK unbound",
         {false, false, true, true, ok},
         Via::Full,
         HandoverOp::Read,
         0x100,
         ok,
         1,
         direct},
        {"runRunnable unbound",
         {true, true, false, false, ok},
         Via::Full,
         HandoverOp::Read,
         0x100,
         ok,
         1,
         direct},
        {"handed over", proxying, Via::Full, HandoverOp::Read, 0x100, ok, 1, handedOver},
        {"a write handed over",
         proxying,
         Via::Full,
         HandoverOp::Write,
         0x100,
         ok,
         1,
         {"runRunnable(", "writeMulti(7,0,0,1,1,1)", ")runRunnable"}},
        {"runRunnable's failure comes first",
         {true, true, true, true, quorix::QEDI_RET_TARGET_BUSY},
         Via::Full,
         HandoverOp::Read,
         0x100,
         quorix::QEDI_RET_TARGET_BUSY,
         1,
         handedOver},
        {"else the runnable's own result", proxying, Via::Full, HandoverOp::Read, 0x180,
         quorix::QEDI_RET_BAD_VALUE, 0, notRun},
        {"a runnable that never ran is no success",
         {true, true, true, false, ok},
         Via::Full,
         HandoverOp::Read,
         0x100,
         quorix::QEDI_RET_GENERAL_ERROR,
         99,
         notRun},
        {"the restricted interface reads directly", proxying, Via::Restricted, HandoverOp::Read, 0x100, ok, 1,
         direct},
        {"... and writes directly",
         proxying,
         Via::Restricted,
         HandoverOp::Write,
         0x100,
         ok,
         1,
         {"writeMulti(7,0,0,1,1,1)"}},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        // The system is built before the interface that takes it as its parent and, being declared
        // earlier, is destroyed after it.
        HandOverSystem system(c.bindings, journal);
        memtest::MemoryInterface qedi("top.ram", &system);
        memtest::TestMemory memory(qedi);
        // Memory and system write to the same journal, which is what makes the order of marks and
        // accesses comparable.
        memory.journal = &journal;
        memory.cells[0x100] = 0x5A;

        // The restricted interface is fetched by name from the same object, so both ways reach the
        // same memory and differ only in whether the access is handed over.
        quorix::QEDI& target =
            c.via == Via::Full ? static_cast<quorix::QEDI&>(qedi)
                               : *static_cast<quorix::QEDI*>(qedi.findInterface("quorix.SQEDI2", 0, nullptr));
        const quorix::QEDIAddress_t address = memAddress(0, c.address);
        uint8_t byte = 0x77;
        uint32_t done = 99;
        const QEDIReturn_t status = c.op == HandoverOp::Read
                                        ? target.QEDIMemRead(&address, 1, 1, &byte, &done, 1)
                                        : target.QEDIMemWrite(&address, 1, 1, &byte, &done, 1);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(journal, c.journal);
        // The data is checked wherever one unit was transferred, even in the row that returns
        // QEDI_RET_TARGET_BUSY: the access took place there and only the status differs. The
        // preset values 0x5A and 0x77 differ, so a missing transfer shows.
        if (c.done == 1 && c.op == HandoverOp::Read) {
            EXPECT_EQ(byte, 0x5A);
        } else if (c.done == 1) {
            EXPECT_EQ(memory.cells[0x100], 0x77u);
        }
    }
}

}  // namespace
