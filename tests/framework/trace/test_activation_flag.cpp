/*
 * Checks how an activation flag passes its changes to observers and how a monitor combines several
 * flags into one value. A recording observer keeps what it hears, can add its id to a shared log
 * that shows the call order, and can run an action in the middle of a notification. The flag tests
 * use that action to remove, add or throw while the observers are being walked. They declare
 * observers before the flag, so the flag is destroyed first and can still reach them. The monitor
 * tests change watched flags and read back the monitor's value and match count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "framework/trace/activation_flag.h"
#include "framework/trace/activation_flag_monitor.h"

namespace {

// Records every notification and runs an optional action inside it.
class RecordingObserver : public ActivationFlagObserver {
public:
    // The log is optional and shared: several observers write to the same vector, so it shows
    // their order across objects. With a null log just the values are kept.
    explicit RecordingObserver(std::vector<int>* log = nullptr, int id = 0) : log_(log), id_(id) {}
    // The value and the id are recorded before the action runs, so a call still leaves its trace
    // when the action throws or removes the observer.
    void flagChanged(uint8_t value) override {
        values.push_back(value);
        if (log_) log_->push_back(id_);
        if (onChange) onChange();
    }
    void flagDestroyed() override { ++destroyed; }

    std::vector<uint8_t> values;
    int destroyed = 0;
    // May stay empty; it is tested before the call because calling an empty std::function throws.
    std::function<void()> onChange;

private:
    std::vector<int>* log_;
    int id_;
};

TEST(ActivationFlag, NotifiesOnlyOnChange) {
    RecordingObserver observer;
    ActivationFlag flag;
    flag.addObserver(&observer);
    // The flag starts at 0, so this is no change. The typed zero matters: a plain 0 would also be
    // a null pointer constant, and set has a form that takes a pointer.
    flag.set(uint8_t{0});
    flag.set(true);
    flag.set(true);
    const uint8_t zero = 0;
    // This form reads the new value through the pointer. Of the four calls only the first true (0
    // to 1) and this one (1 to 0) change the flag, which gives {1, 0}.
    flag.set(&zero);
    EXPECT_EQ(observer.values, (std::vector<uint8_t>{1, 0}));
}

// A flag lives most of its life without observers: it changes, is asked to
// drop one, and is destroyed quietly; one added later hears the next change.
TEST(ActivationFlag, WorksWithoutObserversAndTakesOneLater) {
    {
        ActivationFlag unobserved(1);
        unobserved.set(false);
        unobserved.removeObserver(nullptr);
    }
    RecordingObserver unknown, late;
    ActivationFlag flag;
    flag.set(true);
    flag.removeObserver(&unknown);
    EXPECT_EQ(flag.value(), 1u);
    flag.addObserver(&late);
    flag.set(false);
    EXPECT_EQ(late.values, (std::vector<uint8_t>{0}));
}

TEST(ActivationFlag, FifthObserverIsNotifiedAfterTheFirstFour) {
    std::vector<int> order;
    std::vector<RecordingObserver> observers;
    // The vector is filled completely before any address is taken, because growing it would move
    // the observers and leave the flag with dangling pointers.
    for (int i = 0; i < 6; ++i) observers.emplace_back(&order, i);
    ActivationFlag flag;
    for (auto& o : observers) flag.addObserver(&o);
    flag.set(true);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// Runs with two to six observers, so removal in mid-walk is tried with lists on both sides of
// four. With three, the first walk logs 0, 1, 2 and the second logs 1, 2.
TEST(ActivationFlag, ObserverRemovingItselfDuringNotification) {
    for (int observers = 2; observers <= 6; ++observers) {
        SCOPED_TRACE(observers);
        std::vector<int> order;
        std::vector<RecordingObserver> list;
        for (int i = 0; i < observers; ++i) list.emplace_back(&order, i);
        ActivationFlag flag;
        for (auto& o : list) flag.addObserver(&o);
        list[0].onChange = [&] { flag.removeObserver(&list[0]); };
        flag.set(true);
        // The one that followed it is still called in the same walk.
        ASSERT_EQ(order.size(), static_cast<size_t>(observers));
        order.clear();
        flag.set(false);
        EXPECT_EQ(order.size(), static_cast<size_t>(observers - 1));
        EXPECT_EQ(std::count(order.begin(), order.end(), 0), 0);
    }
}

TEST(ActivationFlag, ObserverAddedDuringNotificationIsCalledInTheSameWalk) {
    RecordingObserver first, late;
    ActivationFlag flag;
    first.onChange = [&] {
        // Adds only on the first call; without the test, each later change would add the same
        // observer again.
        if (first.values.size() == 1) flag.addObserver(&late);
    };
    flag.addObserver(&first);
    flag.set(true);
    EXPECT_EQ(late.values, (std::vector<uint8_t>{1}));
}

TEST(ActivationFlag, RemovingAnUnknownObserverChangesNothing) {
    RecordingObserver known, unknown;
    ActivationFlag flag;
    flag.addObserver(&known);
    flag.removeObserver(&unknown);
    flag.removeObserver(nullptr);
    flag.set(true);
    EXPECT_EQ(known.values.size(), 1u);
}

TEST(ActivationFlag, ThrowingObserverLeavesTheListConsistent) {
    RecordingObserver thrower, after;
    ActivationFlag flag;
    // Removal comes before the throw, so the list is changed during a walk that never finishes.
    thrower.onChange = [&] {
        flag.removeObserver(&thrower);
        throw std::runtime_error("observer failed");
    };
    flag.addObserver(&thrower);
    flag.addObserver(&after);
    EXPECT_THROW(flag.set(true), std::runtime_error);
    // The new value is stored before observers are told, so it stays 1 although set threw. The
    // walk stopped at the thrower, and the observer behind it first hears the next change, to 0.
    EXPECT_EQ(flag.value(), 1);
    EXPECT_TRUE(after.values.empty());
    flag.set(false);
    EXPECT_EQ(after.values, (std::vector<uint8_t>{0}));
    EXPECT_EQ(thrower.values.size(), 1u);
}

TEST(ActivationFlag, DestructionTellsEveryObserver) {
    RecordingObserver a, b;
    {
        ActivationFlag flag;
        flag.addObserver(&a);
        flag.addObserver(&b);
    }
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.destroyed, 1);
}

// The monitor stays set until its last match goes: with f1 and f2 both at 1, clearing f1 leaves
// one match, and clearing f2 leaves none.
TEST(ActivationFlagMonitor, IsSetWhileAnyWatchedFlagMatches) {
    ActivationFlag f1, f2, f3;
    ActivationFlagMonitor monitor;
    monitor.watch(&f1);
    monitor.watch(&f2);
    monitor.watch(&f3);
    EXPECT_EQ(monitor.value(), 0);
    f1.set(true);
    f2.set(true);
    EXPECT_EQ(monitor.value(), 1);
    f1.set(false);
    EXPECT_EQ(monitor.value(), 1);
    f2.set(false);
    EXPECT_EQ(monitor.value(), 0);
}

TEST(ActivationFlagMonitor, WatchingAMatchingFlagSetsItAtOnce) {
    ActivationFlag on(1);
    ActivationFlagMonitor monitor(&on);
    EXPECT_EQ(monitor.value(), 1);
    ActivationFlag off(0);
    // The second argument is the value to match, here 0, so the monitor is set while the flag is
    // off and clears when the flag goes to 1. Without that argument a flag at 1 matches.
    ActivationFlagMonitor wantsZero(&off, 0);
    EXPECT_EQ(wantsZero.value(), 1);
    off.set(true);
    EXPECT_EQ(wantsZero.value(), 0);
}

TEST(ActivationFlagMonitor, DestroyedFlagLeavesTheMonitor) {
    ActivationFlagMonitor monitor;
    {
        ActivationFlag flag(1);
        monitor.watch(&flag);
        EXPECT_EQ(monitor.value(), 1);
    }
    // The flag was still at 1 when it was destroyed, so its match has to be withdrawn by the
    // destruction itself and not by a change of value.
    EXPECT_EQ(monitor.value(), 0);
    EXPECT_EQ(monitor.matchCount(), 0);
}

TEST(ActivationFlagMonitor, NullFlagAndUnwatch) {
    ActivationFlagMonitor monitor;
    EXPECT_EQ(monitor.watch(nullptr), nullptr);
    EXPECT_EQ(monitor.value(), 0);
    ActivationFlag a(1), b(1);
    // watch returns an entry that unwatch takes back, and null for a null flag. Watching b twice
    // makes two entries that count separately: three matches in all, two after a's entry goes, and
    // none after unwatchFlag, which drops every entry of b.
    auto* entryA = monitor.watch(&a);
    monitor.watch(&b);
    monitor.watch(&b);
    monitor.unwatch(entryA);
    EXPECT_EQ(monitor.matchCount(), 2);
    monitor.unwatchFlag(&b);
    EXPECT_EQ(monitor.value(), 0);
    monitor.unwatch(nullptr);
    EXPECT_EQ(monitor.matchCount(), 0);
}

TEST(ActivationFlagMonitor, MonitorsWatchMonitorsAndCopies) {
    ActivationFlag leaf;
    ActivationFlagMonitor inner(&leaf);
    // A monitor can be watched like a flag, so a change of the leaf passes through inner to outer.
    ActivationFlagMonitor outer(&inner);
    // Copied while the leaf is still 0, yet it reads 1 after the leaf changes: a copy takes over
    // the watching and not just the current value. Assignment does the same, as the last check
    // shows.
    ActivationFlagMonitor copy(inner);
    leaf.set(true);
    EXPECT_EQ(outer.value(), 1);
    EXPECT_EQ(copy.value(), 1);
    ActivationFlagMonitor assigned;
    assigned = copy;
    EXPECT_EQ(assigned.value(), 1);
    leaf.set(false);
    EXPECT_EQ(outer.value(), 0);
    EXPECT_EQ(assigned.value(), 0);
}

}  // namespace
