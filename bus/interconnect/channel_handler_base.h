// The part of a channel handler through which the interconnect reaches it
// without owning it, and the lists ("observers") that keep track of the
// handlers: a bus mapper keeps those it created, an intermediary those that
// route through it. A handler belongs to at most two lists for its whole life.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bus/records/range.h"
#include "framework/connect/fixed_vector.h"

namespace qfx {

class ChannelHandlerBase {
public:
    // An index-stable list of handlers. A slot holds a handler pointer (even)
    // or a free-list link (odd: the next free position x 2 + 1, all ones at
    // the end of the chain), so a handler keeps its position until it leaves
    // and walks tolerate joins and leaves from the called operations.
    class Observer {
    public:
        static constexpr uint64_t NO_FREE_SLOT = ~uint64_t{0};

        Observer() = default;
        Observer(const Observer&) = delete;
        Observer& operator=(const Observer&) = delete;
        // Notifies nobody; handlers still listed (those whose destruction has
        // begun) forget this list, so that they never leave it later.
        virtual ~Observer();

        // Which reset counters changed while one of the handlers forwarded.
        virtual void handlerResetCountersChanged(bool /*master*/, bool /*interconnect*/, bool /*slave*/) {}

        // Calls `visit` on each handler by position, re-reading the number of
        // slots after every call and skipping free slots.
        template <typename Visit>
        void forEachHandler(Visit&& visit) {
            for (std::size_t i = 0; i < slots_.size(); ++i)
                if (ChannelHandlerBase* handler = handlerAt(i)) visit(handler);
        }
        // The bus map of [base, base + size - 1] changed.
        void invalidateHandlers(uint64_t base, uint64_t size) {
            forEachHandler([&](ChannelHandlerBase* handler) { handler->invalidateRange(base, size); });
        }
        void resetHandlers() {
            forEachHandler([](ChannelHandlerBase* handler) { handler->reset(); });
        }

        std::size_t slotCount() const { return slots_.size(); }
        // The handler in slot `position`, none for a free slot.
        ChannelHandlerBase* handlerAt(std::size_t position) const {
            const uintptr_t slot = slots_[position];
            return (slot & 1) != 0 ? nullptr : reinterpret_cast<ChannelHandlerBase*>(slot);
        }
        uint64_t freeHead() const { return freeHead_; }
        uint64_t freeCount() const { return freeCount_; }

    private:
        friend class ChannelHandlerBase;

        uint64_t join(ChannelHandlerBase* handler);
        void leave(uint64_t position);
        void resetList();

        loom::FixedVector<uintptr_t, 4> slots_;
        uint64_t freeHead_ = NO_FREE_SLOT;
        uint64_t freeCount_ = 0;
    };

    ChannelHandlerBase(const ChannelHandlerBase&) = delete;
    ChannelHandlerBase& operator=(const ChannelHandlerBase&) = delete;

    // The second list's owner is going away: leave it and give the route up.
    virtual void observerDestroyed() = 0;
    // The bus map of [base, base + size - 1] changed (nothing for a size of 0
    // or a range that would wrap).
    virtual void invalidateRange(uint64_t base, uint64_t size) = 0;
    virtual void reset() = 0;

    // [base, base + size - 1], empty for a size of 0 or an end past 2^64 - 1.
    static loom::range_t<uint64_t> changedRange(uint64_t base, uint64_t size) {
        if (size == 0 || base + (size - 1) < base) return {};
        return {base, base + (size - 1)};
    }

protected:
    // Joins `first`'s list, then `second`'s (which may be none).
    ChannelHandlerBase(Observer* first, Observer* second);
    // Leaves the second list, if still in it, then the first.
    virtual ~ChannelHandlerBase();

    Observer* secondObserver() const { return secondObserver_; }
    void leaveSecondObserver();
    // Tells the second observer, then the first.
    void reportResetCountersChanged(bool master, bool interconnect, bool slave);

private:
    Observer* firstObserver_;
    uint64_t firstIndex_ = 0;
    Observer* secondObserver_ = nullptr;
    uint64_t secondIndex_ = 0;
};

}  // namespace qfx
