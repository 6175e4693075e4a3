/*
 * Tests a channel on its own: how it forwards a request through its handler chain, and what
 * happens when it is reset, remapped, revoked or released while a call or a notification is still
 * running. Apart from the request-class mask check, the tests create a channel over one handler,
 * or over null for an empty chain, drive it, then read back the request record and the events the
 * fakes have stored. The test holds the owner reference that create gives, so it ends with release
 * unless a callback has already dropped that reference.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bus/channel/channel.h"
#include "tests/bus/channel/channel_fixture.h"

namespace qfx::testing {
namespace {

using ReadHandler = FakeHandler<AccessRead>;
using ReadObserver = FakeObserver<AccessRead>;
using ReadDestroyedObserver = FakeDestroyedObserver<AccessRead>;

TEST(Channel, ResetDuringTheCallGivesResetOccurredAndTellsBusMastersByTheObserverRule) {
    struct Case {
        const char* what;
        std::vector<int> bumped;  // counters the handler increments
        // The three digits stand for master, interconnect and slave in that order, 1 where the
        // counter changed: interconnect and slave give "reset 011". Nothing is told when master
        // and slave both changed, or when just the spare counter did, yet the call still returns
        // RESET_OCCURRED in those cases.
        const char* told;         // "" when no bus-master observer is told
    };
    const Case cases[] = {
        {"master alone", {ReadChannel::MASTER_RESETS}, "reset 100"},
        {"slave alone", {ReadChannel::SLAVE_RESETS}, "reset 001"},
        {"interconnect alone", {ReadChannel::INTERCONNECT_RESETS}, "reset 010"},
        {"interconnect and slave",
         {ReadChannel::INTERCONNECT_RESETS, ReadChannel::SLAVE_RESETS},
         "reset 011"},
        {"master and interconnect",
         {ReadChannel::MASTER_RESETS, ReadChannel::INTERCONNECT_RESETS},
         "reset 110"},
        {"master and slave", {ReadChannel::MASTER_RESETS, ReadChannel::SLAVE_RESETS}, ""},
        {"all three",
         {ReadChannel::MASTER_RESETS, ReadChannel::INTERCONNECT_RESETS, ReadChannel::SLAVE_RESETS},
         ""},
        {"the spare counter", {ReadChannel::SPARE_RESETS}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadHandler handler;
        ReadChannel* channel = ReadChannel::create(&handler, kAttributes);
        // Set before the call, so 0xFFFF is the value the channel starts from and not a reset in
        // itself. Change has to be judged by inequality, because a test for a greater value would
        // miss the step from 0xFFFF to 0.
        channel->resetCounters[ReadChannel::MASTER_RESETS] = 0xFFFF;  // a counter that wraps still changed
        FakeBusMasterObserver busMaster;
        channel->addBusMasterObserver(&busMaster);
        handler.onRequest = [&](DownstreamRequest<AccessRead>* request) {
            // The counters move inside the handler because a reset counts when it falls between
            // the start of the call and its return.
            for (int counter : c.bumped) ++request->channel->resetCounters[counter];
            return Tx_Result(Tx_Result::OK);
        };
        RequestRecord record;
        EXPECT_EQ(forwardAt(channel, 0x40, record), Tx_Result::RESET_OCCURRED);
        // An empty text has to become an empty list, since a list holding one empty string would
        // not equal "no events".
        EXPECT_EQ(busMaster.events,
                  c.told[0] ? std::vector<std::string>{c.told} : std::vector<std::string>{});
        // True means that this release freed the channel: the test was the last owner and no call
        // was in flight.
        EXPECT_TRUE(channel->release());
    }
}

// After a reset the channel skips its work on the grant. The pointer stays as the handler wrote
// it, and directAccess stays 0 although direct access was wanted and storage was offered.
TEST(Channel, ResetLeavesTheGrantAsTheHandlerReturnedIt) {
    uint8_t storage[16];
    ReadHandler handler([&](DownstreamRequest<AccessRead>* request) {
        ++request->channel->resetCounters[ReadChannel::SLAVE_RESETS];
        request->request->readStorage = storage;
        request->request->granted = {0, 15};
        return Tx_Result(Tx_Result::OK);
    });
    ReadChannel* channel = ReadChannel::create(&handler, kAttributes);
    RequestRecord record;
    // Without this, directAccess would be 0 for the plain reason that nobody asked, and the check
    // below would prove nothing about the reset.
    record.directWanted = 1;
    forwardAt(channel, 0, record);
    EXPECT_EQ(record.readStorage, storage);
    EXPECT_EQ(channel->directAccess, 0);
    channel->release();
}

TEST(Channel, ReleasedByItsLastOwnerDuringACallIsFreedWhenTheCallReturns) {
    ReadDestroyedObserver destroyed;
    // Starts as true so that the EXPECT_FALSE below also fails if the handler was not called.
    bool releasedInside = true;
    ReadHandler handler([&](DownstreamRequest<AccessRead>* request) {
        ReadChannel* channel = request->channel;
        // This drops the owner count from 1 to 0, but the running call still holds the channel, so
        // release returns false and the channel may still be read on the next lines.
        releasedInside = channel->release();
        EXPECT_EQ(channel->owners(), 0u);
        EXPECT_EQ(channel->callsInFlight(), 1u);
        EXPECT_EQ(destroyed.told, 0);
        return Tx_Result(Tx_Result::ABORT);
    });
    ReadChannel* channel = ReadChannel::create(&handler, kAttributes);
    channel->addDestroyedAndEmptyObserver(&destroyed);
    RequestRecord record;
    // The channel is freed before forwardAt returns, so nothing below may touch the pointer, and
    // there is no closing release.
    EXPECT_EQ(forwardAt(channel, 0, record), Tx_Result::ABORT);
    EXPECT_FALSE(releasedInside);
    EXPECT_EQ(destroyed.told, 1);  // the channel is gone now
}

TEST(Channel, InvalidationDuringACallLeavesTheDestroyedAndEmptyObserversForLater) {
    ReadObserver observer;
    ReadDestroyedObserver destroyed;
    ReadHandler handler([&](DownstreamRequest<AccessRead>* request) {
        // Ordinary observers are told at once, even in the middle of a call. The
        // destroyed-and-empty observers are not, because the call still uses the channel, and the
        // end of the call does not make up for it: told is still 0 after forwardAt.
        request->channel->invalidate();
        return Tx_Result(Tx_Result::OK);
    });
    ReadChannel* channel = ReadChannel::create(&handler, kAttributes);
    channel->addObserver(&observer);
    channel->addDestroyedAndEmptyObserver(&destroyed);
    RequestRecord record;
    forwardAt(channel, 0, record);
    EXPECT_EQ(observer.events, std::vector<std::string>{"invalidated"});
    EXPECT_EQ(destroyed.told, 0);
    channel->invalidate();  // no call in flight now
    // The first invalidation emptied the observer list, so the second finds nobody there and just
    // reaches the destroyed-and-empty observers.
    EXPECT_EQ(observer.events.size(), 1u);
    EXPECT_EQ(destroyed.told, 1);
    channel->release();
    // Those observers leave their list once told, so freeing the channel does not tell them a
    // second time.
    EXPECT_EQ(destroyed.told, 1);
}

TEST(Channel, InvalidationTellsEachObserverOnceWhileTheyRemoveOthersOrReleaseTheChannel) {
    ReadObserver excepted, releasing, removed, plain;
    ReadDestroyedObserver destroyed;
    ReadChannel* channel = ReadChannel::create(nullptr, kAttributes);
    for (ReadObserver* o : {&plain, &removed, &excepted, &releasing}) channel->addObserver(o);
    // Entered twice, so that the exception is shown to cover both occurrences. Told from the end,
    // the list runs: excepted (skipped), releasing (told), excepted (skipped), removed (already
    // taken out), plain (told).
    channel->addObserver(&excepted);
    channel->addDestroyedAndEmptyObserver(&destroyed);
    // Told first (the list is emptied from its end): drops the only owner
    // reference and another observer that was not told yet.
    releasing.onInvalidated = [&](ReadChannel* c) {
        c->removeObserver(&removed);
        c->release();
        EXPECT_EQ(destroyed.told, 0);  // the invalidation holds the channel
    };
    // The channel does not outlive this call: its owner reference went in the callback, and the
    // invalidation's own hold is the last to go. That is why no release follows.
    channel->invalidate(&excepted);
    EXPECT_EQ(releasing.events, std::vector<std::string>{"invalidated"});
    EXPECT_EQ(plain.events, std::vector<std::string>{"invalidated"});
    EXPECT_TRUE(removed.events.empty());
    EXPECT_TRUE(excepted.events.empty());
    EXPECT_EQ(destroyed.told, 1);
}

TEST(Channel, RemapNarrowsAndRebasesBothRanges) {
    struct Case {
        const char* what;
        // The window first to last is given in the channel's current downstream addresses, and
        // newDownstreamFirst is where the start of the window moves to. Window [0x1800, 0x27ff]
        // meets downstream [0x1000, 0x1fff] in [0x1800, 0x1fff], which is 0x800 into the channel,
        // so upstream becomes [0x8800, 0x8fff] and downstream starts at 0x40000. In the wider
        // window the overlap starts 0x1000 past the window's first address 0, so it stays at
        // 0x1000.
        uint64_t first, last, newDownstreamFirst;
        AddressRange upstream, downstream;
    };
    // The channel starts as upstream [0x8000, 0x8fff] over downstream [0x1000, 0x1fff].
    const Case cases[] = {
        {"part moved elsewhere", 0x1800, 0x27ff, 0x40000, {0x8800, 0x8fff}, {0x40000, 0x407ff}},
        {"wider window, same base", 0, ~uint64_t{0}, 0, {0x8000, 0x8fff}, {0x1000, 0x1fff}},
        {"disjoint", 0x3000, 0x3fff, 0, {}, {}},
        {"first above last", 0x1fff, 0x1000, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadChannel* channel = ReadChannel::create(nullptr, kAttributes);
        // Done before the observer is added, so the event list holds the second remap alone.
        channel->remap(0x8000, 0x8fff, 0x1000);
        ReadObserver observer;
        channel->addObserver(&observer);
        channel->remap(c.first, c.last, c.newDownstreamFirst);
        EXPECT_EQ(channel->upstream, c.upstream);
        EXPECT_EQ(channel->downstream, c.downstream);
        // The event carries the ranges from before the remap, which is why the text is the same
        // for all four cases, including those that leave the channel empty.
        EXPECT_EQ(observer.events, std::vector<std::string>{"remapped 8000-8fff/1000-1fff"});
        channel->release();
    }
}

TEST(Channel, RemapOfAnEmptyChannelTellsNobody) {
    ReadChannel* channel = ReadChannel::create(nullptr, kAttributes);
    // Revoking empties both ranges. The observer goes on afterwards, as a revocation would have
    // told it and taken it off the list.
    channel->revoke();
    ReadObserver observer;
    channel->addObserver(&observer);
    channel->remap(0, 0xfff, 0);
    EXPECT_TRUE(observer.events.empty());
    EXPECT_TRUE(channel->upstream.empty());
    channel->release();
}

TEST(Channel, ObserverRemovingItselfDuringRemapLeavesTheOthersToldOnce) {
    ReadChannel* channel = ReadChannel::create(nullptr, kAttributes);
    // The vector gets its full size here and does not grow later, because the channel keeps
    // pointers to its elements.
    std::vector<ReadObserver> observers(10);  // past the eight inline slots
    for (ReadObserver& o : observers) channel->addObserver(&o);
    // One observer leaves from the middle of the list and one from its end, both while the list is
    // being walked. A walk that did not allow for this could skip the neighbour of the removed
    // entry or tell it twice.
    observers[1].onRemapped = [&](ReadChannel* c) { c->removeObserver(&observers[1]); };
    observers[9].onRemapped = [&](ReadChannel* c) { c->removeObserver(&observers[9]); };
    channel->remap(0, 0xffff, 0);
    channel->remap(0, 0xfff, 0);
    for (std::size_t i = 0; i < observers.size(); ++i) {
        SCOPED_TRACE(i);
        // The two that removed themselves saw the first remap, the other eight saw both.
        EXPECT_EQ(observers[i].events.size(), i == 1 || i == 9 ? 1u : 2u);
    }
    channel->release();
}

// A slave at downstream [0x1000, 0x1fff] behind upstream [0x8000, 0x8fff]
// that grants what the case gives, in downstream terms.
struct GrantCase {
    const char* what;
    // Whether a read channel may pass on a write grant as well. When it is clear, the write
    // pointer and flag are dropped and the read side stays.
    bool crossGrant;
    bool revokeDuringCall;
    uint8_t directWanted;
    AddressRange granted;  // downstream terms; storage pointers point at granted.first
    bool grantsWrite;
    // Expected afterwards:
    AddressRange upstreamGrant;
    // Equals what narrowing cut off the front of the grant. For [0x0800, 0x17ff] the channel keeps
    // [0x1000, 0x17ff], so the pointers advance by 0x800 to go on matching the first granted
    // address.
    uint64_t pointerMoved;  // bytes; meaningful when the grant survives
    bool readKept, writeKept;
    uint8_t directAccess;
};

// The grant is cut to the channel's downstream range and then shifted by 0x8000 - 0x1000 = 0x7000:
// [0x1100, 0x11ff] becomes [0x8100, 0x81ff]. A grant entirely outside ends as an empty range with
// directAccess 0, though its read pointer is left in the record.
TEST(Channel, GrantsAreNarrowedToTheChannelAndMovedUpstream) {
    const GrantCase cases[] = {
        {"inside", true, false, 1, {0x1100, 0x11ff}, false, {0x8100, 0x81ff}, 0, true, false, 1},
        {"partly outside", true, false, 1, {0x0800, 0x17ff}, true, {0x8000, 0x87ff}, 0x800, true, true, 1},
        {"entirely outside", true, false, 1, {0x2000, 0x2fff}, false, {}, 0, true, false, 0},
        {"not wanted", true, false, 0, {0x1000, 0x1fff}, true, {}, 0, false, false, 0},
        {"cross-grant clear keeps the read grant only",
         false,
         false,
         1,
         {0x1000, 0x1fff},
         true,
         {0x8000, 0x8fff},
         0,
         true,
         false,
         1},
        {"revoked during the call", true, true, 1, {0x1000, 0x1fff}, true, {}, 0, false, false, 0},
    };
    static uint8_t storage[0x2000];
    for (const GrantCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReadHandler slave([&](DownstreamRequest<AccessRead>* request) {
            RequestRecord& r = *request->request;
            r.granted = c.granted;
            r.readStorage = storage;
            r.readGranted = 1;
            if (c.grantsWrite) {
                r.writeStorage = storage;
                r.writeGranted = 1;
            }
            r.grantFlag = 1;
            // Runs after the grant was written, so the channel has to take back what the record
            // already holds.
            if (c.revokeDuringCall) request->channel->revoke();
            return Tx_Result(Tx_Result::OK);
        });
        ReadChannel* channel = ReadChannel::create(&slave, kAttributes);
        channel->remap(0x8000, 0x8fff, 0x1000);
        channel->crossGrant = c.crossGrant;
        RequestRecord record;
        record.directWanted = c.directWanted;
        EXPECT_EQ(forwardAt(channel, 0x1000, record), Tx_Result::OK);
        EXPECT_EQ(record.granted, c.upstreamGrant);
        EXPECT_EQ(record.readStorage, c.readKept ? storage + c.pointerMoved : nullptr);
        EXPECT_EQ(record.writeStorage, c.writeKept ? storage + c.pointerMoved : nullptr);
        // When direct access was not wanted, the pointers are cleared but the handler's
        // writeGranted stays, hence the second half of the condition.
        EXPECT_EQ(record.writeGranted, c.writeKept || (c.grantsWrite && !c.directWanted) ? 1 : 0);
        EXPECT_EQ(channel->directAccess, c.directAccess);
        // Of these cases just the revocation clears grantFlag; narrowing a grant to nothing does
        // not.
        EXPECT_EQ(record.grantFlag, c.revokeDuringCall ? 0 : 1);
        channel->release();
    }
}

// The mirror image of the read channel: here the write grant is the channel's own and the read
// grant is the crossed one. Permissions go from 3 to 2 because bit 0, the tag read permission,
// goes with the read grant, while the tag pointer stays for the bit that is left.
TEST(Channel, WriteChannelWithCrossGrantClearDropsTheReadGrantAndItsTagReadPermission) {
    static uint8_t storage[0x1000], tags[0x100];
    FakeHandler<AccessWrite> slave([&](DownstreamRequest<AccessWrite>* request) {
        RequestRecord& r = *request->request;
        r.granted = {0, 0xfff};
        r.readStorage = storage;
        r.writeStorage = storage;
        r.readGranted = r.writeGranted = 1;
        r.metadata = {tags, 0, 0xfff, 3};
        return Tx_Result(Tx_Result::OK);
    });
    WriteChannel* channel = WriteChannel::create(&slave, kAttributes);
    channel->crossGrant = 0;
    RequestRecord record;
    record.directWanted = 1;
    forwardAt(channel, 0, record);
    EXPECT_EQ(record.readStorage, nullptr);
    EXPECT_EQ(record.readGranted, 0);
    EXPECT_EQ(record.writeStorage, storage);
    EXPECT_EQ(record.metadata.permissions, 2u);
    EXPECT_EQ(record.metadata.tags, tags);
    channel->release();
}

TEST(Channel, KeepGrantLeavesTheRecordAsTheHandlerFilledIt) {
    uint8_t storage[16];
    ReadHandler slave([&](DownstreamRequest<AccessRead>* request) {
        request->request->readStorage = storage;
        return Tx_Result(Tx_Result::OK);
    });
    ReadChannel* channel = ReadChannel::create(&slave, kAttributes);
    RequestRecord record;  // direct access not wanted
    // With the same record and keepGrant false, the pointer would be cleared, as in the "not
    // wanted" case above.
    forwardAt(channel, 0, record, /*keepGrant=*/true);
    EXPECT_EQ(record.readStorage, storage);
    channel->release();
}

TEST(Channel, OperationTableTranslatesCodesItHoldsAndPassesOthersWithFullPermission) {
    // Code 0 becomes 5 with permission 1; code 1 becomes 63 with no permission.
    static const uint8_t table[] = {0x45, 0x3F};
    struct Case {
        const char* what;
        uint32_t length;
        uint32_t operation;
        uint32_t seen;       // by the handler
        // Permission bit 0 governs flag bit 2 and permission bit 1 governs flag bit 3. Permission
        // 1 therefore clears bit 3 (0xFF to 0xF7), and permission 0 clears both (0xF3).
        uint8_t flagsAfter;  // request flags start at 0xFF
    };
    const Case cases[] = {
        {"translated", 2, 0, 5, 0xF7},
        {"translated, nothing permitted", 2, 1, 63, 0xF3},
        {"at the table's length", 2, 2, 2, 0xFF},
        {"far beyond it", 2, 200, 200, 0xFF},
        {"no table", 0, 0, 0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadHandler handler;
        ReadChannel* channel = ReadChannel::create(&handler, kAttributes);
        channel->setOperationTable(c.length ? table : nullptr, c.length);
        RequestRecord record;
        record.operation = c.operation;
        record.requestFlags = 0xFF;
        forwardAt(channel, 0, record);
        EXPECT_EQ(handler.operations, std::vector<uint32_t>{c.seen});
        // The translated code is there for the handler alone: the caller's code is back in the
        // record after the call, while the changed flags stay.
        EXPECT_EQ(record.operation, c.operation);
        EXPECT_EQ(record.requestFlags, c.flagsAfter);
        channel->release();
    }
}

// The mask has one bit for each class from 0 to 31; 0x00C5F83F has bits 0 to 5 set and bit 6
// clear. Shifting a 32-bit value by 32 or more is undefined in C++, so larger classes need a range
// check before any shift.
TEST(Channel, RequestClassesOf32AndAboveAreEnabledByNoMask) {
    EXPECT_TRUE(requestClassEnabled(0x00C5F83F, 0));
    EXPECT_FALSE(requestClassEnabled(0x00C5F83F, 6));
    EXPECT_TRUE(requestClassEnabled(0x80000000, 31));
    EXPECT_FALSE(requestClassEnabled(0xFFFFFFFF, 32));
    EXPECT_FALSE(requestClassEnabled(0xFFFFFFFF, 63));
}

TEST(Channel, RequestStateIsOneWhenTheFirstHandlerIsCalledAndAnEmptyChainAnswersUndefined) {
    uint32_t seenState = 0;
    ReadHandler handler([&](DownstreamRequest<AccessRead>* request) {
        seenState = request->state;
        return Tx_Result(Tx_Result::OK);
    });
    ReadChannel* channel = ReadChannel::create(&handler, kAttributes);
    RequestRecord record;
    EXPECT_EQ(forwardAt(channel, 0, record), Tx_Result::OK);
    EXPECT_EQ(seenState, 1u);
    // The channel itself stays valid; it just has no handler left to produce a result.
    channel->clearChain();
    EXPECT_EQ(forwardAt(channel, 0, record), Tx_Result::Undefined);
    channel->release();
}

TEST(Channel, TerminationFollowsTheChainState) {
    ReadHandler master, observer, oldEnd, endPoint;
    struct Case {
        const char* what;
        // A function and not a ready channel, because the channel has to be built inside the loop,
        // after the shared observer's list was cleared.
        std::function<ReadChannel*()> make;
        std::vector<ReadHandler*> chainAfter;
        // Counts the observer's detach calls, one for each terminate made while it is in the
        // chain. The last case has two: one from setting oldEnd, one from replacing it with
        // endPoint.
        std::size_t observerDetaches;  // the observer stays before the end point each time
    };
    const auto withObserver = [&] {
        ReadChannel* channel = ReadChannel::create(nullptr, kAttributes);
        channel->addEndPointObserver(&observer);
        return channel;
    };
    const Case cases[] = {
        {"open: the end point alone",
         [&] { return ReadChannel::create(&master, kAttributes); },
         {&endPoint},
         0},
        {"empty: appended after the observer", withObserver, {&observer, &endPoint}, 1},
        {"terminated: replaces the old end",
         [&] {
             ReadChannel* channel = withObserver();
             channel->terminate(&oldEnd);
             return channel;
         },
         {&observer, &endPoint},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The observer is shared by the cases, and make may already cause a detach that counts, so
        // the list is cleared before make and not after it.
        observer.detached.clear();
        ReadChannel* channel = c.make();
        channel->terminate(&endPoint);
        EXPECT_EQ(channel->chainState(), ReadChannel::CHAIN_TERMINATED);
        std::vector<ReadHandler*> chain;
        for (std::size_t i = 0; i < channel->handlerCount(); ++i)
            chain.push_back(static_cast<ReadHandler*>(channel->handlerAt(i)));
        EXPECT_EQ(chain, c.chainAfter);
        EXPECT_EQ(observer.detached.size(), c.observerDetaches);
        // Handlers that termination throws out of the chain, the master of an open chain or the
        // old end point, get no detach call.
        EXPECT_TRUE(master.detached.empty());
        EXPECT_TRUE(oldEnd.detached.empty());
        channel->release();
    }
}

TEST(Channel, EndPointObserverReplacesAnOpenChainOrIsAppendedAndMayRecordTheOffset) {
    ReadHandler master, endPoint, observer;
    observer.recordsOffset = true;
    ReadChannel* open = ReadChannel::create(&master, kAttributes);
    open->remap(0x8000, 0x8fff, 0x1000);
    open->addEndPointObserver(&observer);
    // CHAIN_EMPTY does not mean zero handlers: the observer has replaced the master and is in the
    // chain, but no end point is set yet.
    EXPECT_EQ(open->chainState(), ReadChannel::CHAIN_EMPTY);
    EXPECT_EQ(open->handlerCount(), 1u);
    EXPECT_EQ(open->handlerAt(0), &observer);
    // The offset is downstream minus upstream in wrapping 64-bit arithmetic: 0x1000 - 0x8000 gives
    // 0xFFFFFFFFFFFF9000, and adding that to 0x8010 gives 0x1010.
    EXPECT_EQ(open->endPointOffset, uint64_t{0x1000} - 0x8000);

    ReadHandler quiet;
    ReadChannel* terminated = ReadChannel::create(&master, kAttributes);
    terminated->terminate(&endPoint);
    // A value no remap here would give, so finding it unchanged shows that an observer which
    // records no offset leaves the field alone.
    terminated->endPointOffset = 7;
    terminated->addEndPointObserver(&quiet);
    EXPECT_EQ(terminated->chainState(), ReadChannel::CHAIN_TERMINATED);
    EXPECT_EQ(terminated->handlerCount(), 2u);
    // On a terminated chain the observer goes behind the end point, and the state stays
    // terminated.
    EXPECT_EQ(terminated->handlerAt(1), &quiet);
    EXPECT_EQ(terminated->endPointOffset, 7u);
    open->release();
    terminated->release();
}

TEST(Channel, RevokeEmptiesChainAndRangesAndSparesTheExceptedObserver) {
    ReadHandler master;
    ReadObserver excepted, other;
    FakeBusMasterObserver busMaster;
    ReadChannel* channel = ReadChannel::create(&master, kAttributes);
    channel->addObserver(&excepted);
    channel->addObserver(&other);
    channel->addBusMasterObserver(&busMaster);
    // Revoking includes an invalidation, and the exception is passed on to it.
    channel->revoke(&excepted);
    EXPECT_TRUE(excepted.events.empty());
    EXPECT_EQ(other.events, std::vector<std::string>{"invalidated"});
    EXPECT_EQ(channel->chainState(), ReadChannel::CHAIN_EMPTY);
    EXPECT_EQ(channel->handlerCount(), 0u);
    EXPECT_TRUE(channel->upstream.empty());
    EXPECT_TRUE(channel->downstream.empty());
    channel->notifyRevokeRange(1, 2);  // bus-master observers stay
    EXPECT_EQ(busMaster.events, std::vector<std::string>{"revoke 1-2"});
    channel->release();
}

TEST(Channel, BusMasterObserverRemovedDuringANotificationIsSkippedAndRemovalTakesEveryOccurrence) {
    ReadChannel* channel = ReadChannel::create(nullptr, kAttributes);
    FakeBusMasterObserver first, second, third;
    for (FakeBusMasterObserver* o : {&first, &second, &third, &second}) channel->addBusMasterObserver(o);
    // Removes both entries of second while the walk stands at first. This list is told from the
    // front, unlike the observer list, so both entries are still ahead and have to be skipped
    // without losing third between them. On the second notification the removal finds nothing and
    // does no harm.
    first.onEvent = [&] { channel->removeBusMasterObserver(&second); };
    channel->notifyRevokeRange(0, 0xfff);
    EXPECT_TRUE(second.events.empty());
    EXPECT_EQ(third.events.size(), 1u);
    channel->notifyRevokeRange(0, 0xfff);
    EXPECT_EQ(first.events.size(), 2u);
    EXPECT_TRUE(second.events.empty());
    channel->release();
}

}  // namespace
}  // namespace qfx::testing
