// Observer bookkeeping of frequency sources and the multiplier's arithmetic.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/clock/frequency_sources.h"

namespace {

using loom::FrequencyConstant1Hz;
using loom::FrequencyMultiplier;
using loom::v1_scheduler::FrequencyObserver;
using loom::v1_scheduler::FrequencySource;

// Records notifications; an optional action runs inside each one.
struct Observer : FrequencyObserver {
    const char* getName() override { return "observer"; }
    // The count is raised before the action runs, so an action that unregisters observers does not
    // affect the record of this call.
    void notifyFrequencyChanged(FrequencySource*) override {
        ++changes;
        if (onChange) onChange();
    }
    void notifyFrequencySourceDestroyed(FrequencySource* source) override {
        ++destroyed;
        if (onDestroyed) onDestroyed(source);
    }
    int changes = 0;
    int destroyed = 0;
    // Left empty, these actions are skipped. Tests fill them to change registrations while the
    // source is still walking its observers.
    std::function<void()> onChange;
    std::function<void(FrequencySource*)> onDestroyed;
};

// A parent whose frequency a test sets.
struct Parent : FrequencyConstant1Hz {
    Parent() : FrequencyConstant1Hz("root") {}
    // -1.0 stands for an unknown frequency. Callers that need a plain number get 0.0 instead, and
    // getFrequencyIfKnown passes the marker on.
    double getFrequency() override { return known == -1.0 ? 0.0 : known; }
    double getFrequencyIfKnown() override { return known; }
    void change(double hz) {
        known = hz;
        notifyObservers();
    }
    double known = 1.0;
};

TEST(FrequencySourceObservers, RegisteringTwiceAndUnregisteringOnceLeavesNoObserver) {
    FrequencyConstant1Hz source("src");
    Observer observer;
    source.registerObserver(&observer);
    // A second registration adds no second entry, so the single unregister below removes the
    // observer completely. The null registration must not be called during the notification
    // either.
    source.registerObserver(&observer);
    source.registerObserver(nullptr);
    source.unregisterObserver(&observer);
    source.notifyObservers();
    EXPECT_EQ(observer.changes, 0);
    EXPECT_FALSE(source.hasObserver(&observer));
}

TEST(FrequencySourceObservers, ObserversMayUnregisterThemselvesAndOthersDuringANotification) {
    FrequencyConstant1Hz source("src");
    Observer observers[4];
    // Array order is also address order, so the neighbour each action removes is the one
    // registered right after it.
    for (Observer& observer : observers) source.registerObserver(&observer);
    // Each removes itself and the next in address order, which must then
    // not be called in this notification.
    for (Observer& observer : observers) {
        observer.onChange = [&source, &observer, &observers] {
            source.unregisterObserver(&observer);
            for (Observer& other : observers) {
                if (&other > &observer) {
                    source.unregisterObserver(&other);
                    break;
                }
            }
        };
    }
    // Observer 0 removes itself and 1, so 1 is skipped; observer 2 then removes itself and 3. That
    // makes two calls in total, to 0 and 2.
    source.notifyObservers();
    EXPECT_EQ(observers[0].changes + observers[1].changes + observers[2].changes + observers[3].changes, 2);
    EXPECT_EQ(observers[0].changes, 1);
    EXPECT_EQ(observers[2].changes, 1);
    // Nobody is registered any more, so the counts must stay as they are.
    source.notifyObservers();
    EXPECT_EQ(observers[0].changes, 1);
}

TEST(FrequencySourceObservers, DestructionTellsEveryObserverOnceAndIgnoresNewRegistrations) {
    // Declared outside the inner scope so that the observers are still alive when the source's
    // destructor calls them.
    Observer first, second, late;
    {
        FrequencyConstant1Hz source("src");
        source.registerObserver(&first);
        source.registerObserver(&second);
        // A registration made while the source is being destroyed must be dropped, since the
        // observer would be tied to a source that is about to vanish.
        first.onDestroyed = [&](FrequencySource* s) { s->registerObserver(&late); };
        // Unregistering from inside the destruction call must be harmless and must not cause a
        // second call.
        second.onDestroyed = [&](FrequencySource* s) { s->unregisterObserver(&second); };
    }
    EXPECT_EQ(first.destroyed, 1);
    EXPECT_EQ(second.destroyed, 1);
    EXPECT_EQ(late.destroyed, 0);
}

TEST(FrequencyMultiplierTest, FollowsItsParentTimesTheRatioAndReportsValidity) {
    Parent parent;
    FrequencyMultiplier multiplier("div");
    // Without a parent the path has a placeholder in front, and the frequency is reported as
    // unknown.
    EXPECT_STREQ(multiplier.getSourcePath(), "<unconnected>/div");
    EXPECT_EQ(multiplier.getFrequencyIfKnown(), -1.0);

    multiplier.setRatio(1.5);
    multiplier.setParent(&parent);
    EXPECT_EQ(multiplier.getFrequency(), 1.5);
    EXPECT_STREQ(multiplier.getSourcePath(), "root/div");

    parent.change(-1.0);
    EXPECT_EQ(multiplier.getFrequency(), 0.0);
    // The marker for an unknown frequency passes through unscaled; multiplied by the ratio it
    // would be -1.5 and no longer recognisable.
    EXPECT_EQ(multiplier.getFrequencyIfKnown(), -1.0);
    EXPECT_FALSE(multiplier.isValid());
}

TEST(FrequencyMultiplierTest, NotifiesOnlyWhenOutputOrValidityChangesAndChains) {
    Observer observer;
    Parent parent;
    FrequencyMultiplier first("a");
    FrequencyMultiplier second("b");
    first.setParent(&parent);
    second.setParent(&first);
    // Registered after the chain is joined, so the changes made by setting the parents are not
    // counted.
    second.registerObserver(&observer);

    // The output goes from 1 to 2 Hz, which is one change. Setting the same ratio again, or giving
    // the first multiplier the 1.0 it already has, leaves the output alone and notifies nobody.
    second.setRatio(2.0);
    EXPECT_EQ(observer.changes, 1);
    second.setRatio(2.0);
    first.setRatio(1.0);
    EXPECT_EQ(observer.changes, 1);

    // The change travels through both multipliers, 4.0 * 1.0 * 2.0 = 8.0, and reaches the observer
    // as a single notification.
    parent.change(4.0);
    EXPECT_EQ(second.getFrequency(), 8.0);
    EXPECT_EQ(observer.changes, 2);
    EXPECT_STREQ(second.getSourcePath(), "root/a/b");
}

TEST(FrequencyMultiplierTest, LosingItsParentMakesItInvalidAndTellsItsObservers) {
    Observer observer;
    FrequencyMultiplier multiplier("m");
    multiplier.registerObserver(&observer);
    {
        Parent parent;
        multiplier.setParent(&parent);
        // Gaining a parent turns an invalid output into a valid 1 Hz, which counts as a change.
        EXPECT_EQ(observer.changes, 1);
    }
    // The parent was destroyed at the end of the scope. The multiplier must have let go of it, or
    // later reads would go through a dangling pointer.
    EXPECT_EQ(multiplier.parent(), nullptr);
    EXPECT_EQ(multiplier.getFrequencyIfKnown(), -1.0);
    EXPECT_EQ(observer.changes, 2);
}

// Counts "frequency" events and keeps the re-emitter.
struct Tracer : loom::FrequencyTracer {
    // The validity is stored as 1.0 or 0.0 so that a whole event can be compared as one vector of
    // doubles.
    void traceFrequency(double input, double output, bool valid) override {
        events.push_back({input, output, valid ? 1.0 : 0.0});
    }
    void setReemitter(std::function<void()> reemit) override { reemitter = std::move(reemit); }
    std::vector<std::vector<double>> events;
    std::function<void()> reemitter;
};

TEST(FrequencyMultiplierTest, TracesEveryRecomputeWithAParentEvenWithoutChange) {
    Parent parent;
    Tracer tracer;
    {
        FrequencyMultiplier multiplier("m");
        multiplier.set_tracer(&tracer);
        // With no parent there is no input to report, so nothing is traced.
        multiplier.recompute(nullptr);
        EXPECT_TRUE(tracer.events.empty());
        multiplier.setParent(&parent);
        multiplier.recompute(nullptr);
        // One event comes from setting the parent and one from the explicit recompute, although
        // the second changes nothing. Observers, by contrast, hear of changes only.
        ASSERT_EQ(tracer.events.size(), 2u);
        EXPECT_EQ(tracer.events[1], (std::vector<double>{1.0, 1.0, 1.0}));
        tracer.reemitter();
        EXPECT_EQ(tracer.events.size(), 3u);
    }
    // The tracer outlives the multiplier, so the multiplier's end must clear the callback; calling
    // it later would reach a destroyed object.
    EXPECT_FALSE(tracer.reemitter);
}

}  // namespace
