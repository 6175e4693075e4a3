// The fan-out of a debug interface's notifications to debugger callbacks:
// enable flags, dispatch rules, registration, and callbacks that re-enter
// the debug interface or are removed while they run.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "debug/qedi/qedi_base.h"
#include "framework/connect/behaviour_binding.h"
#include "tests/debug/qedi/fake_debugger_callback.h"

namespace {

using loom::QEDIBaseCallbackObj;
using qedi_test::allFlagsBut;
using qedi_test::CallbackJournal;
using qedi_test::FakeDebuggerCallback;
using qedi_test::flagsWith;
using Lines = std::vector<std::string>;

// These tests use only its address, as a non-null argument for the notifications that reach nobody
// when a pointer is null.
int someObject;
void* const somePointer = &someObject;

class QEDICallbacks : public ::testing::Test {
protected:
    // Several callers pass a temporary array, so the tests rely on the fan-out not using the flags
    // pointer after addCallback returns. A failed ASSERT leaves just this helper, and the calling
    // test runs on.
    void add(FakeDebuggerCallback& callback, const qedi_test::EnableFlags& flags) {
        ASSERT_EQ(fanOut.addCallback(&callback, flags.data()), quorix::QEDI_RET_OK);
    }

    loom::QEDIBase base{"x", nullptr};
    // A reference into base, so base has to be declared first: members are initialised in
    // declaration order.
    QEDIBaseCallbackObj& fanOut = base.callbackObj();
};

// One row ties a notification to the index of the flag that enables it, a call with fixed
// arguments, and the line a fake callback journals for that call.
struct Notification {
    const char* name;
    uint32_t flag;
    // The fan-out is a parameter rather than a capture, so the one shared table can be raised on
    // the fixture's object or on an owner created inside a loop.
    std::function<void(QEDIBaseCallbackObj&)> raise;
    const char* line;
};

const std::vector<Notification>& notifications() {
    // Static because the table outlives this call and its outputText row takes this address
    // whenever it is raised; an ordinary local would be gone by then. Being static, it also needs
    // no capture in the lambda.
    static uint32_t taken = 0;
    // Flags 0 to 10 and 13 have a row. The gap at 11 and 12 and the end at 13 are deliberate: a
    // test below relies on 11, 12, 14 and 15 having no notification.
    static const std::vector<Notification> table = {
        {"firstAnswerQuery", 0, [](auto& f) { f.firstAnswerQuery(somePointer, somePointer); },
         "firstAnswerQuery()"},
        {"firstTakerNotice", 1, [](auto& f) { f.firstTakerNotice(1, 2, somePointer, somePointer); },
         "firstTakerNotice(1,2)"},
        {"outputText", 2, [](auto& f) { f.outputText(1, 3, &taken, "abc"); }, "outputText(1,abc)"},
        {"firstAnswerValue", 3, [](auto& f) { f.firstAnswerValue(7); }, "firstAnswerValue(7)"},
        {"message", 4, [](auto& f) { f.message("hello"); }, "message(hello)"},
        {"modeChange", 5, [](auto& f) { f.modeChange(1, 0); }, "modeChange(1,0)"},
        {"valueNotice", 6, [](auto& f) { f.valueNotice(7); }, "valueNotice(7)"},
        {"plainNotice", 7, [](auto& f) { f.plainNotice(); }, "plainNotice()"},
        {"killInterface", 8, [](auto& f) { f.killInterface(); }, "killInterface()"},
        {"collectingQuery", 9, [](auto& f) { f.collectingQuery(1, somePointer, 2, somePointer); },
         "collectingQuery(1,2)"},
        {"untilZeroQuery", 10, [](auto& f) { f.untilZeroQuery(1, somePointer, 2, somePointer); },
         "untilZeroQuery(1,2)"},
        {"refresh", 13, [](auto& f) { f.refresh(8); }, "refresh(8)"},
    };
    return table;
}

// Two complementary callbacks pin down each flag. For message, flag 4, one callback enables
// nothing but 4 and must hear it, while the other enables all flags except 4 and must stay silent.
// A notification that looked at a wrong flag would fail both checks.
TEST_F(QEDICallbacks, EachNotificationReachesExactlyTheCallbacksWithItsFlag) {
    for (const Notification& n : notifications()) {
        SCOPED_TRACE(n.name);
        // The two callbacks die at the end of each turn without being removed. A new owner per row
        // keeps their dead addresses out of the next row's dispatch.
        loom::QEDIBase owner("x", nullptr);
        FakeDebuggerCallback enabled, disabled;
        const auto onlyItsFlag = flagsWith({n.flag});
        const auto allButItsFlag = allFlagsBut(n.flag);
        owner.callbackObj().addCallback(&enabled, onlyItsFlag.data());
        owner.callbackObj().addCallback(&disabled, allButItsFlag.data());
        n.raise(owner.callbackObj());
        EXPECT_EQ(enabled.lines(), Lines{n.line});
        EXPECT_EQ(disabled.lines(), Lines{});
    }
}

TEST_F(QEDICallbacks, FlagsWithoutANotificationAreStoredOnly) {
    FakeDebuggerCallback callback;
    add(callback, flagsWith({11, 12, 14, 15}));
    // Raises all the rows of the table, so a notification that consulted one of these four flags
    // by mistake would leave a line.
    for (const Notification& n : notifications()) n.raise(fanOut);
    EXPECT_EQ(callback.lines(), Lines{});
    EXPECT_TRUE(fanOut.anyEnabled(11));
    EXPECT_TRUE(fanOut.anyEnabled(15));
    // Flag 13 does have a notification, but this callback did not enable it; 16 lies above the
    // highest flag enabled here. Both must answer false.
    EXPECT_FALSE(fanOut.anyEnabled(13));
    EXPECT_FALSE(fanOut.anyEnabled(16));
}

// The flags are replaced, not merged, and no second entry is made. In either of those cases
// message would still arrive through the first registration, and flag 4 would still count as
// enabled.
TEST_F(QEDICallbacks, RegisteringAgainReplacesTheFlagsOfTheOneEntry) {
    FakeDebuggerCallback callback;
    add(callback, flagsWith({quorix::kFlagMessage}));
    add(callback, flagsWith({quorix::kFlagRefresh}));
    fanOut.message("hello");
    fanOut.refresh(2);
    EXPECT_EQ(callback.lines(), Lines{"refresh(2)"});
    EXPECT_FALSE(fanOut.anyEnabled(quorix::kFlagMessage));
}

// The fan-out object and the debug interface answer alike, but for the
// removal of a null callback.
TEST_F(QEDICallbacks, RegistrationCodes) {
    using Callback = quorix::QEDICallbackObj*;
    // Both routes go through the same sequence of checks. The one code that differs between them
    // is a field of the row, so the loop needs no branch.
    const struct {
        const char* name;
        std::function<quorix::QEDIReturn_t(Callback, const uint8_t*)> add;
        std::function<quorix::QEDIReturn_t(Callback)> remove;
        quorix::QEDIReturn_t removingNull;
    } registrars[] = {
        {"fan-out object", [&](Callback c, const uint8_t* f) { return fanOut.addCallback(c, f); },
         [&](Callback c) { return fanOut.removeCallback(c); }, quorix::QEDI_RET_INVALID_ARGUMENT},
        {"debug interface", [&](Callback c, const uint8_t* f) { return base.QEDIXfaceAddCallback(c, f); },
         [&](Callback c) { return base.QEDIXfaceRemoveCallback(c); }, quorix::QEDI_RET_BAD_VALUE},
    };
    for (const auto& r : registrars) {
        SCOPED_TRACE(r.name);
        FakeDebuggerCallback callback, stranger;
        const auto flags = flagsWith({quorix::kFlagRefresh});
        EXPECT_EQ(r.add(nullptr, flags.data()), quorix::QEDI_RET_INVALID_ARGUMENT);
        EXPECT_EQ(r.add(&callback, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
        EXPECT_EQ(r.add(&callback, flags.data()), quorix::QEDI_RET_OK);
        // Done while the callback is registered: the two refused removals must leave its entry
        // alone, or the successful removal after them would fail.
        EXPECT_EQ(r.remove(nullptr), r.removingNull);
        EXPECT_EQ(r.remove(&stranger), quorix::QEDI_RET_INVALID_ARGUMENT);
        EXPECT_EQ(r.remove(&callback), quorix::QEDI_RET_OK);
        // The entry went with the first removal, so the same pointer is now as unknown as the
        // stranger.
        EXPECT_EQ(r.remove(&callback), quorix::QEDI_RET_INVALID_ARGUMENT);
        // Raised on the fan-out for either route, so an entry left behind by the debug interface's
        // removal would show up here.
        fanOut.refresh(2);
        EXPECT_EQ(callback.lines(), Lines{});
    }
}

TEST_F(QEDICallbacks, FindsItsInterfacesByName) {
    // The lookup returns a more general interface type, hence the dynamic_cast. The general name
    // leads to the registry and not to the fan-out itself, which is found under its own name
    // below.
    auto* registry =
        dynamic_cast<quorix::CAInterfaceRegistryIF*>(fanOut.findInterface("quorix.CAInterface", 0, nullptr));
    ASSERT_NE(registry, nullptr);
    EXPECT_STREQ(registry->getName(), "QEDIBase::CallbackObj");
    EXPECT_EQ(fanOut.findInterface("quorix.CAInterfaceRegistry", 0, nullptr), registry);
    // 9 is a marker that no lookup here reports. A successful lookup overwrites it with the
    // revision found, and a miss has to leave it as it is.
    uint32_t revision = 9;
    EXPECT_EQ(fanOut.findInterface("quorix.QEDICallbackObj2", 0, &revision), &fanOut);
    EXPECT_EQ(revision, 0u);
    // The registry the first lookup found is the object's for good.
    registry->registerInterface("test.Added", 2, registry);
    EXPECT_EQ(fanOut.findInterface("test.Added", 2, &revision), registry);
    EXPECT_EQ(revision, 2u);
    struct Miss {
        const char* name;
        uint32_t minRevision;
    };
    // The third miss names a known interface but asks for at least revision 1, while the lookup
    // above reported 0 for it. A name that matches is therefore not enough.
    for (const Miss& miss :
         {Miss{nullptr, 0}, Miss{"", 0}, Miss{"quorix.QEDICallbackObj2", 1}, Miss{"quorix.QEDI2", 0}}) {
        SCOPED_TRACE(miss.name == nullptr ? "(null)" : miss.name);
        // Set again each turn, because the successful lookup before the loop left 2 here.
        revision = 9;
        EXPECT_EQ(fanOut.findInterface(miss.name, miss.minRevision, &revision), nullptr);
        EXPECT_EQ(revision, 9u);
    }
}

// The neutral answers differ by query: 0xFFFFFFFF for firstAnswerQuery, 0 for the value and
// collecting queries, but 1 for untilZeroQuery, where 0 is the answer that stops the round. Text
// that finds neither a taker nor a message callback leaves the count untouched.
TEST_F(QEDICallbacks, AnswersWhenNoCallbackIsRegistered) {
    uint32_t taken = 99;
    EXPECT_EQ(fanOut.firstAnswerQuery(somePointer, somePointer), 0xFFFFFFFFu);
    EXPECT_EQ(fanOut.firstAnswerValue(3), 0u);
    EXPECT_EQ(fanOut.collectingQuery(1, somePointer, 2, somePointer), 0u);
    EXPECT_EQ(fanOut.untilZeroQuery(1, somePointer, 2, somePointer), 1u);
    fanOut.outputText(3, 3, &taken, "abc");
    EXPECT_EQ(taken, 99u);
}

// The callback without flags is registered first, so it must be passed over and not end the
// search. After that the first enabled one settles the matter: the answer is 5, not 6, and the
// second callback never appears in the journal.
TEST_F(QEDICallbacks, FirstAnswerNotificationsStopAtTheFirstEnabledCallback) {
    CallbackJournal journal;
    FakeDebuggerCallback off("off", &journal), first("first", &journal), second("second", &journal);
    first.answer = 5;
    second.answer = 6;
    const auto firstFlags = flagsWith(
        {quorix::kFlagFirstAnswerQuery, quorix::kFlagFirstTakerNotice, quorix::kFlagFirstAnswerValue});
    add(off, flagsWith({}));
    add(first, firstFlags);
    add(second, firstFlags);

    EXPECT_EQ(fanOut.firstAnswerQuery(somePointer, somePointer), 5u);
    EXPECT_EQ(fanOut.firstAnswerValue(3), 5u);
    fanOut.firstTakerNotice(1, 2, somePointer, somePointer);
    // Null pointers reach nobody.
    EXPECT_EQ(fanOut.firstAnswerQuery(nullptr, somePointer), 0xFFFFFFFFu);
    // Either pointer being null is enough, and the answer is the same as with no callback
    // registered.
    EXPECT_EQ(fanOut.firstAnswerQuery(somePointer, nullptr), 0xFFFFFFFFu);
    fanOut.firstTakerNotice(1, 2, somePointer, nullptr);
    EXPECT_EQ(journal.lines(), (Lines{"first:firstAnswerQuery()", "first:firstAnswerValue(3)",
                                      "first:firstTakerNotice(1,2)"}));
}

TEST_F(QEDICallbacks, QueriesOverSeveralCallbacks) {
    enum Query { kCollecting, kUntilZero };
    struct Case {
        Query query;
        std::vector<uint32_t> answers;
        bool nullFirstPointer;
        uint32_t result;
        // The number of callbacks that were called, read from the size of the shared journal. It
        // shows where a query stopped, which the result alone cannot.
        size_t asked;
    };
    // A collecting query asks everyone and keeps the latest non-zero answer: with 3, 5, 0 it holds
    // 3, then 5, and the closing 0 changes nothing. An until-zero query gives up at a 0, so with
    // 5, 0, 7 the third callback is not asked.
    const Case cases[] = {
        {kCollecting, {3, 0}, false, 3, 2},     // last non-zero answer
        {kCollecting, {3, 5, 0}, false, 5, 3},  //
        {kCollecting, {0, 0}, false, 0, 2},     //
        {kCollecting, {3}, true, 0, 0},         // null first pointer: nobody asked
        {kUntilZero, {5, 0, 7}, false, 0, 2},   // stops at the first 0
        {kUntilZero, {5, 7}, false, 7, 2},      // the last answer
        {kUntilZero, {5}, true, 1, 0},          // nobody asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.answers));
        loom::QEDIBase owner("x", nullptr);
        CallbackJournal journal;
        // Held by pointer because the fan-out is given each callback's address, which must stay
        // valid while the vector grows.
        std::vector<std::unique_ptr<FakeDebuggerCallback>> callbacks;
        // Both flags are set, so the same callbacks can serve either kind of query.
        const auto flags = flagsWith({quorix::kFlagCollectingQuery, quorix::kFlagUntilZeroQuery});
        for (uint32_t answer : c.answers) {
            callbacks.push_back(std::make_unique<FakeDebuggerCallback>("", &journal));
            callbacks.back()->answer = answer;
            owner.callbackObj().addCallback(callbacks.back().get(), flags.data());
        }
        void* first = c.nullFirstPointer ? nullptr : somePointer;
        const uint32_t result = c.query == kCollecting
                                    ? owner.callbackObj().collectingQuery(1, first, 2, somePointer)
                                    : owner.callbackObj().untilZeroQuery(1, first, 2, somePointer);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(journal.lines().size(), c.asked);
    }
}

TEST_F(QEDICallbacks, NullMessageSendsNothing) {
    FakeDebuggerCallback callback;
    // The flag is enabled, so the silence can only come from the null text.
    add(callback, flagsWith({quorix::kFlagMessage}));
    fanOut.message(nullptr);
    EXPECT_EQ(callback.lines(), Lines{});
}

// Another debug interface's fan-out, registered with this one, with a
// debugger of its own.
class QEDICallbacksChained : public QEDICallbacks {
protected:
    // Text raised on this fan-out goes to the other interface's fan-out, which is registered here
    // like any debugger, and from there to otherDebugger. The message callback on this side is
    // there to reveal a fallback to message.
    void SetUp() override {
        const auto outputFlags = flagsWith({quorix::kFlagOutputText});
        other.callbackObj().addCallback(&otherDebugger, outputFlags.data());
        fanOut.addCallback(&other.callbackObj(), outputFlags.data());
        add(messages, flagsWith({quorix::kFlagMessage}));
    }

    loom::QEDIBase other{"other", nullptr};
    FakeDebuggerCallback otherDebugger;
    FakeDebuggerCallback messages;
    // Not the length of any text sent here, so an untouched count can be told from a written one.
    uint32_t taken = 99;
};

// Stream 2 is handed on, and the count of 3 characters comes back to the caller. As a taker was
// found, the message callback hears nothing.
TEST_F(QEDICallbacksChained, TargetStreamsPassThroughAnotherInterfacesFanOut) {
    fanOut.outputText(2, 3, &taken, "abc");
    EXPECT_EQ(otherDebugger.lines(), Lines{"outputText(2,abc)"});
    EXPECT_EQ(taken, 3u);
    EXPECT_EQ(messages.lines(), Lines{});
}

// Stream 3 is not handed on, yet the registered fan-out still counts as the taker. That is why the
// message callback stays silent and the count keeps its 99, unlike the case with no taker at all.
TEST_F(QEDICallbacksChained, OtherStreamsStopAtAnotherInterfacesFanOutWithoutFallingBackToMessage) {
    fanOut.outputText(3, 3, &taken, "abc");
    EXPECT_EQ(otherDebugger.lines(), Lines{});
    EXPECT_EQ(messages.lines(), Lines{});
    EXPECT_EQ(taken, 99u);
}

TEST_F(QEDICallbacks, OutputWithoutATakerGoesToEveryMessageCallbackAsOneTerminatedText) {
    FakeDebuggerCallback first, second;
    add(first, flagsWith({quorix::kFlagMessage}));
    add(second, flagsWith({quorix::kFlagMessage}));
    uint32_t taken = 99;
    const char bytes[] = {'x', 'y', 'z'};  // not terminated; only two are output
    // A length of 2 for three bytes: reading on to the third would give "xyz", and relying on a
    // terminator would run past the array.
    fanOut.outputText(3, 2, &taken, bytes);
    EXPECT_EQ(first.lines(), Lines{"message(xy)"});
    EXPECT_EQ(second.lines(), Lines{"message(xy)"});
    EXPECT_EQ(taken, 2u);
    // Null pointers: nothing at all.
    fanOut.outputText(3, 2, nullptr, bytes);
    fanOut.outputText(3, 2, &taken, nullptr);
    EXPECT_EQ(first.lines().size(), 1u);
}

// Plays the component side of the mode change. It writes to the same journal as the debugger,
// since two separate journals could not show which was told first.
struct ComponentRecorder {
    void callbackModeChange(unsigned int mode, unsigned int breakpointId) {
        journal->add("component:modeChange(" + std::to_string(mode) + "," + std::to_string(breakpointId) +
                     ")");
    }
    CallbackJournal* journal;
};

TEST_F(QEDICallbacks, ModeChangeReachesTheComponentFirst) {
    CallbackJournal journal;
    FakeDebuggerCallback debugger("debugger", &journal);
    add(debugger, flagsWith({quorix::kFlagModeChange}));
    ComponentRecorder component{&journal};
    // The binding holds the address of component, which therefore has to live until modeChange has
    // been raised.
    loom::bindBehaviour<&ComponentRecorder::callbackModeChange>(
        base.userImplementationPort().connector.callbackModeChange, &component);
    fanOut.modeChange(2, 7);
    EXPECT_EQ(journal.lines(), (Lines{"component:modeChange(2,7)", "debugger:modeChange(2,7)"}));
}

// Callbacks run with no lock held: they may use the debug interface.

TEST_F(QEDICallbacks, ACallbackMayRaiseAnotherNotificationOfTheSameInterface) {
    CallbackJournal journal;
    FakeDebuggerCallback nested("nested", &journal), later("later", &journal);
    nested.onCall = [&](const std::string& line) {
        // The test on the line is what ends the recursion: the nested message calls this hook
        // again, and without the condition it would raise message without end.
        if (line == "refresh(2)") fanOut.message("from refresh");
    };
    add(nested, flagsWith({quorix::kFlagRefresh, quorix::kFlagMessage}));
    add(later, flagsWith({quorix::kFlagRefresh, quorix::kFlagMessage}));
    fanOut.refresh(2);
    // The inner notification runs to its end inside the first callback's refresh. That is why the
    // later callback hears the message before the refresh that was raised first.
    EXPECT_EQ(journal.lines(), (Lines{"nested:refresh(2)", "nested:message(from refresh)",
                                      "later:message(from refresh)", "later:refresh(2)"}));
}

TEST_F(QEDICallbacks, RegistrationsDuringANotificationTakeEffectForTheNextOne) {
    CallbackJournal journal;
    FakeDebuggerCallback leaving("leaving", &journal), removed("removed", &journal), added("added", &journal);
    const auto flags = flagsWith({quorix::kFlagRefresh});
    // Runs once, since the callback removes itself in it; a second run would fail its own removal
    // checks. Removing itself must not wait for the call in flight, which is this very call.
    leaving.onCall = [&](const std::string&) {
        EXPECT_EQ(fanOut.removeCallback(&leaving), quorix::QEDI_RET_OK);
        EXPECT_EQ(fanOut.removeCallback(&removed), quorix::QEDI_RET_OK);
        EXPECT_EQ(fanOut.addCallback(&added, flags.data()), quorix::QEDI_RET_OK);
    };
    add(leaving, flags);
    add(removed, flags);
    fanOut.refresh(1);
    fanOut.refresh(2);
    // A removal already counts for the round in progress: the removed callback is not reached by
    // refresh(1). An addition does not, so the new callback starts with refresh(2).
    EXPECT_EQ(journal.lines(), (Lines{"leaving:refresh(1)", "added:refresh(2)"}));
}

TEST_F(QEDICallbacks, RemovalFromAnotherThreadWaitsForTheCallInFlight) {
    CallbackJournal journal;
    FakeDebuggerCallback blocker("blocker", &journal);
    std::promise<void> entered, release;
    std::future<void> enteredFuture = entered.get_future();
    std::shared_future<void> released = release.get_future().share();
    blocker.onCall = [&](const std::string&) {
        // A promise can be set just once, so this test may raise only one notification.
        entered.set_value();
        released.wait();
        journal.add("blocker returns");
    };
    add(blocker, flagsWith({quorix::kFlagRefresh}));

    std::thread notifier([&] { fanOut.refresh(1); });
    // Removal must not start before the callback is running. If it came first, the callback would
    // not be called and there would be nothing to wait for.
    enteredFuture.wait();
    // The async policy is needed: a deferred task would not start until get, and wait_for would
    // then report deferred instead of timeout.
    auto removal = std::async(std::launch::async, [&] {
        const quorix::QEDIReturn_t result = fanOut.removeCallback(&blocker);
        journal.add("removed");
        return result;
    });
    // This check would also pass if the removing thread were merely slow to start. The firm proof
    // is the journal, where "removed" has to come after "blocker returns".
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Must come before get, otherwise the removal waits for the callback while the callback waits
    // for this release.
    release.set_value();
    EXPECT_EQ(removal.get(), quorix::QEDI_RET_OK);
    notifier.join();
    EXPECT_EQ(journal.lines(), (Lines{"blocker:refresh(1)", "blocker returns", "removed"}));
}

}  // namespace
