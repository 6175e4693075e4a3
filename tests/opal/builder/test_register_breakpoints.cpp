// Register breakpoints routed by the builder: to the read and update
// emitters of their register as the rwMode asks, to the fallbacks otherwise;
// the emitters' own store; and the route through breakpoint_set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "tests/opal/builder/builder_test_support.h"

namespace {

using namespace opal_builder_test;

// The component's emitters, which outlive its instance.
struct RegisterEmitters {
    // As the first base of EmitterFixture this struct is built before the target and its builder
    // and destroyed after them, which keeps the pointers held by the builder valid.
    RegisterAccessEmitter read;
    RegisterAccessEmitter update;
};

// Registers 0 (read and update emitters), 1 (read emitter only), 2 (update
// emitter only) and 3 (no emitter).
struct EmitterFixture : RegisterEmitters, BuilderFixture {
    // The enumerators double as rscIds, so they must follow the order of the addRegister calls in
    // the constructor.
    enum : uint64_t { kBoth, kReadOnly, kUpdateOnly, kPlain };

    // A register gets the emitters whose begin and end calls surround it. The read window covers
    // BOTH and READ_ONLY; the update window is closed after BOTH and opened again with the same
    // event and emitter for UPDATE_ONLY.
    EmitterFixture() {
        builder.beginResourceGroup("g", "");
        builder.beginRegisterReadEvent("REG_READ", &read);
        builder.beginRegisterUpdateEvent("REG_UPDATE", &update);
        builder.addRegister("BOTH", 32, "");
        builder.endRegisterUpdateEvent();
        builder.addRegister("READ_ONLY", 32, "");
        builder.endRegisterReadEvent();
        builder.beginRegisterUpdateEvent("REG_UPDATE", &update);
        builder.addRegister("UPDATE_ONLY", 32, "");
        builder.endRegisterUpdateEvent();
        builder.addRegister("PLAIN", 32, "");
        // Comes after the last register, since finalizing is the step that turns the collected
        // registers into event sources.
        builder.finalizeRegisterReadEvents();
        builder.finalizeRegisterUpdateEvents();
    }

    // Keeps the order and any duplicates of the store, so the tests can see which entry a removal
    // took.
    static std::vector<uint64_t> storedIds(const RegisterAccessEmitter& emitter) {
        std::vector<uint64_t> ids;
        for (const BreakpointInfo& stored : emitter.storedBreakpoints) ids.push_back(stored.bptId);
        return ids;
    }
};

// Fills in what the routing looks at. Tests of other kinds of breakpoint overwrite the type
// afterwards.
BreakpointInfo registerBreakpoint(uint64_t bptId, uint64_t rscId, const std::string& rwMode) {
    BreakpointInfo breakpoint;
    breakpoint.bptId = bptId;
    breakpoint.type = "register";
    breakpoint.rscId = rscId;
    breakpoint.rwMode = rwMode;
    return breakpoint;
}

// A fallback that answers E_ok and records what it was given.
struct CodeBreakpoints {
    // Takes the record by non-const reference, as a set delegate may rewrite it; the delete
    // delegate below gets it const.
    static OpalErrorCode set(void* self, BreakpointInfo& breakpoint) {
        static_cast<CodeBreakpoints*>(self)->set_.push_back(breakpoint.bptId);
        return E_ok;
    }
    static OpalErrorCode remove(void* self, const BreakpointInfo& breakpoint) {
        static_cast<CodeBreakpoints*>(self)->removed_.push_back(breakpoint.bptId);
        return E_ok;
    }
    std::vector<uint64_t> set_;
    std::vector<uint64_t> removed_;
};

// "rw" and an empty mode ask for whatever the register has, and the record is rewritten to match:
// "rw" on READ_ONLY becomes "r". A single mode without its emitter is an error. The mode itself is
// checked only for registers with an emitter, so "x" on PLAIN still goes to the fallback.
TEST(RegisterBreakpoints, SetRoutesByTheEmittersARegisterHas) {
    using F = EmitterFixture;
    const struct {
        uint64_t rscId;
        const char* type;
        const char* rwMode;
        OpalErrorCode result;
        // The mode in the caller's record after the call. A refused breakpoint keeps the mode it
        // came with.
        const char* storedMode;
        bool onRead;
        bool onUpdate;
    } cases[] = {
        {F::kBoth, "register", "rw", E_ok, "rw", true, true},
        {F::kBoth, "register", "", E_ok, "rw", true, true},
        {F::kBoth, "register", "r", E_ok, "r", true, false},
        {F::kBoth, "register", "w", E_ok, "w", false, true},
        {F::kReadOnly, "register", "rw", E_ok, "r", true, false},
        {F::kReadOnly, "register", "", E_ok, "r", true, false},
        {F::kReadOnly, "register", "w", E_error_setting_breakpoint, "w", false, false},
        {F::kUpdateOnly, "register", "rw", E_ok, "w", false, true},
        {F::kUpdateOnly, "register", "r", E_error_setting_breakpoint, "r", false, false},
        {F::kBoth, "register", "x", E_invalid_rwMode, "x", false, false},
        {F::kReadOnly, "register", "x", E_invalid_rwMode, "x", false, false},
        // No emitters: the fallback, not implemented by default.
        {F::kPlain, "register", "x", E_not_implemented, "x", false, false},
        {F::kPlain, "register", "rw", E_not_implemented, "rw", false, false},
        {F::kBoth, "code", "rw", E_not_implemented, "rw", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rscId) + " " + c.type + " '" + c.rwMode + "'");
        EmitterFixture fixture;
        BreakpointInfo breakpoint = registerBreakpoint(7, c.rscId, c.rwMode);
        // Set after the helper, which makes a register breakpoint; the code row shows that the
        // type decides before the register's emitters do.
        breakpoint.type = c.type;
        EXPECT_EQ(fixture.builder.setRegisterBreakpoint(breakpoint), c.result);
        EXPECT_EQ(breakpoint.rwMode, c.storedMode);
        EXPECT_EQ(F::storedIds(fixture.read), c.onRead ? std::vector<uint64_t>{7} : std::vector<uint64_t>{});
        EXPECT_EQ(F::storedIds(fixture.update),
                  c.onUpdate ? std::vector<uint64_t>{7} : std::vector<uint64_t>{});
        // The emitter holds the rewritten mode too: an empty mode on BOTH is stored as "rw".
        if (c.onRead) {
            EXPECT_EQ(fixture.read.storedBreakpoints[0].rwMode, c.storedMode);
        }
    }
}

// The mode passed to the delete picks the emitters to remove from, whatever the breakpoint was set
// with. Deleting 1 with "r" leaves it in the update emitter, 2 with an empty mode leaves both, and
// 3 with "x" is refused and stays in both.
TEST(RegisterBreakpoints, DeleteRemovesFromTheEmittersItsModeNames) {
    EmitterFixture fixture;
    OpalInstanceBuilder& builder = fixture.builder;
    for (uint64_t bptId : {1, 2, 3}) {
        BreakpointInfo breakpoint = registerBreakpoint(bptId, EmitterFixture::kBoth, "rw");
        ASSERT_EQ(builder.setRegisterBreakpoint(breakpoint), E_ok);
    }
    EXPECT_EQ(builder.deleteRegisterBreakpoint(registerBreakpoint(1, EmitterFixture::kBoth, "r")), E_ok);
    EXPECT_EQ(builder.deleteRegisterBreakpoint(registerBreakpoint(2, EmitterFixture::kBoth, "")), E_ok);
    EXPECT_EQ(builder.deleteRegisterBreakpoint(registerBreakpoint(3, EmitterFixture::kBoth, "x")),
              E_invalid_rwMode);
    // Neither emitter needed: a missing one is skipped.
    EXPECT_EQ(builder.deleteRegisterBreakpoint(registerBreakpoint(3, EmitterFixture::kReadOnly, "w")), E_ok);
    EXPECT_EQ(EmitterFixture::storedIds(fixture.read), (std::vector<uint64_t>{3}));
    EXPECT_EQ(EmitterFixture::storedIds(fixture.update), (std::vector<uint64_t>{1, 3}));
}

// A breakpoint that isn't on a register and one on a register without emitters take the same way
// out, for setting and for deleting.
TEST(RegisterBreakpoints, OtherBreakpointsReachTheFallbacks) {
    EmitterFixture fixture;
    CodeBreakpoints component;
    fixture.builder.setBreakpointSetFallback(&component, &CodeBreakpoints::set);
    fixture.builder.setBreakpointDeleteFallback(&component, &CodeBreakpoints::remove);
    // A code breakpoint has no register, so its rscId is kNone; the type sends it to the fallback
    // before the id matters.
    BreakpointInfo code = registerBreakpoint(4, BreakpointInfo::kNone, "");
    code.type = "code";
    BreakpointInfo plain = registerBreakpoint(5, EmitterFixture::kPlain, "rw");
    EXPECT_EQ(fixture.builder.setRegisterBreakpoint(code), E_ok);
    EXPECT_EQ(fixture.builder.setRegisterBreakpoint(plain), E_ok);
    EXPECT_EQ(fixture.builder.deleteRegisterBreakpoint(plain), E_ok);
    EXPECT_EQ(component.set_, (std::vector<uint64_t>{4, 5}));
    EXPECT_EQ(component.removed_, (std::vector<uint64_t>{5}));
}

// The emitter checks its input itself and throws. An empty mode is refused here although the
// builder accepts it, because the builder turns it into "r", "w" or "rw" before it stores the
// breakpoint.
TEST(RegisterBreakpoints, AnEmitterStoresOnlyValidBreakpoints) {
    RegisterAccessEmitter emitter;
    const struct {
        uint64_t rscId;
        const char* rwMode;
        const char* failure;
    } refused[] = {
        {BreakpointInfo::kNone, "r", "Tried to set a register breakpoint with an invalid rscId"},
        {3, "", "Invalid read/write mode for a register breakpoint"},
        {3, "x", "Invalid read/write mode for a register breakpoint"},
    };
    for (const auto& c : refused) {
        try {
            emitter.addBreakpoint(registerBreakpoint(1, c.rscId, c.rwMode));
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "stored rwMode '" << c.rwMode << "'";
        } catch (const OpalInternalError& failure) {
            EXPECT_EQ(failure.getMessage(), c.failure);
        }
    }
    EXPECT_TRUE(emitter.storedBreakpoints.empty());
    // Ids are not checked for duplicates. From 1, 2, 1 the removal takes the first match only and
    // leaves 2, 1; removing the unknown id 9 does nothing.
    for (uint64_t bptId : {1, 2, 1}) emitter.addBreakpoint(registerBreakpoint(bptId, 3, "w"));
    emitter.removeBreakpoint(1);
    emitter.removeBreakpoint(9);
    EXPECT_EQ(EmitterFixture::storedIds(emitter), (std::vector<uint64_t>{2, 1}));
}

// Takes the whole route from breakpoint_set through the builder to the emitter. READ_ONLY narrows
// "rw" to "r", and that is the mode the add-on lists.
TEST(RegisterBreakpoints, BreakpointSetKeepsTheRewrittenMode) {
    EmitterFixture fixture;
    const Answer set = fixture.call("breakpoint_set", "{type:'register',rscId:1,rwMode:'rw'}");
    ASSERT_EQ(set.code, E_ok) << set.text;
    EXPECT_EQ(fixture.call("breakpoint_getList").text, R"([{"bptId":0,"instId":)" +
                                                           std::to_string(fixture.client.getInstId()) +
                                                           R"(,"type":"register","rwMode":"r","rscId":1}])");
    EXPECT_EQ(EmitterFixture::storedIds(fixture.read), (std::vector<uint64_t>{0}));

    EXPECT_EQ(fixture.call("breakpoint_set", "{type:'register',rscId:1,rwMode:'w'}").code,
              E_error_setting_breakpoint);
    EXPECT_EQ(fixture.call("breakpoint_set", "{type:'register',rscId:3}").code, E_not_implemented);
    // The delete works from the stored record, whose mode is now "r", so it reaches the read
    // emitter. The two refused sets in between left breakpoint 0 as it was.
    EXPECT_EQ(fixture.call("breakpoint_delete", "{bptId:0}").code, E_ok);
    EXPECT_TRUE(fixture.read.storedBreakpoints.empty());
}

}  // namespace
