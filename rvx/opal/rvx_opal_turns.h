// A queue of items that serves their connections in turn: each connection's
// items keep their order in its lane, and the lanes take turns, the lane
// just served going behind every other that waits. So a connection with many
// items queued delays another's next item by at most one of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace rvx {

template <typename Item>
class TurnQueue {
public:
    bool empty() const { return waiting_ == 0; }

    // Queues item at the back of the lane of turn (a connection; 0 for the
    // program's own); a lane that held nothing joins behind the others.
    void push(uint64_t turn, Item&& item) {
        const size_t lane = laneOf(turn);
        if (lane != waiting_) {
            Lane& joined = *lanes_[lane];
            joined.items.push_back(std::move(item));
            joined.peak = std::max(joined.peak, joined.items.size());
            return;
        }
        Lane& joining = join(turn);
        joining.items.push_back(std::move(item));
        joining.peak = 1;
    }

    // Puts items back in the lane of turn, before those it holds and in
    // their order; a lane that held nothing joins behind the others.
    void putBack(uint64_t turn, std::deque<Item>&& items) {
        if (items.empty()) return;
        const size_t at = laneOf(turn);
        Lane& lane = at == waiting_ ? join(turn) : *lanes_[at];
        std::move(lane.items.begin(), lane.items.end(), std::back_inserter(items));
        lane.items.swap(items);
        lane.peak = std::max(lane.peak, lane.items.size());
    }

    // Where an item is: its lane's position and the item in it, valid until
    // the queue changes.
    struct Place {
        size_t lane;
        typename std::deque<Item>::iterator item;
    };

    // Whether some lane holds an item that takes.
    template <typename Takes>
    bool has(Takes takes) {
        return holds(next(takes));
    }

    // The place of the first item that takes of the first lane in turn that
    // holds one; holds() tells whether there is one ... A lane's first item
    // mostly takes: it is looked at before the search.
    template <typename Takes>
    Place next(Takes takes) {
        for (size_t lane = 0; lane < waiting_; ++lane) {
            std::deque<Item>& items = lanes_[lane]->items;
            if (takes(items.front())) return {lane, items.begin()};  // a waiting lane holds items
            const auto item = std::find_if(std::next(items.begin()), items.end(), takes);
            if (item != items.end()) return {lane, item};
        }
        return {waiting_, {}};
    }
    bool holds(const Place& place) const { return place.lane != waiting_; }

    // ... and take() moves it out, sending its lane behind the others. Made
    // where the caller keeps it: a look that finds none makes nothing.
    Item take(const Place& place) {
        std::deque<Item>& items = lanes_[place.lane]->items;
        Item taken(std::move(*place.item));
        if (place.item == items.begin())
            items.pop_front();
        else
            items.erase(place.item);
        if (items.empty())
            retire(place.lane);
        else
            behindTheOthers(place.lane);
        return taken;
    }

    // Takes out the items of the lane of turn for which leaves holds,
    // handing each to gone in the lane's order; whether any left.
    template <typename Leaves, typename Gone>
    bool removeFrom(uint64_t turn, Leaves leaves, Gone gone) {
        const size_t lane = laneOf(turn);
        return lane != waiting_ && removeIn(lane, leaves, gone).first;
    }

    // The same, the items that leave returned in the lane's order. A lane
    // whose every item leaves goes whole, moving none of them: a connection
    // that queued many items and is held after each pays one look at each
    // per hold, not a move.
    template <typename Leaves>
    std::deque<Item> takeFrom(uint64_t turn, Leaves leaves) {
        std::deque<Item> taken;
        const size_t lane = laneOf(turn);
        if (lane == waiting_) return taken;
        std::deque<Item>& items = lanes_[lane]->items;
        if (std::all_of(items.begin(), items.end(), leaves)) {
            taken.swap(items);
            retire(lane);
        } else {
            removeIn(lane, leaves, [&taken](Item& item) { taken.push_back(std::move(item)); });
        }
        return taken;
    }

    // The same over every lane.
    template <typename Leaves, typename Gone>
    bool removeAll(Leaves leaves, Gone gone) {
        bool removed = false;
        for (size_t lane = 0; lane < waiting_;) {
            const auto [left, next] = removeIn(lane, leaves, gone);
            removed |= left;
            lane = next;
        }
        return removed;
    }

private:
    struct Lane {
        uint64_t turn = 0;
        std::deque<Item> items;
        size_t peak = 0;  // the most items it held since it joined
    };
    // Emptied lanes kept for the next connection that queues, so that
    // passing messages one at a time allocates no lane each; one that held
    // more items than kSmallLane gives its room back first.
    static constexpr size_t kSpareLanes = 8;
    static constexpr size_t kSmallLane = 64;

    // Takes the leaving items out of the lane, retiring it when emptied:
    // whether any left, and the position of the lane after it.
    template <typename Leaves, typename Gone>
    std::pair<bool, size_t> removeIn(size_t lane, Leaves leaves, Gone gone) {
        std::deque<Item>& items = lanes_[lane]->items;
        if (std::none_of(items.begin(), items.end(), leaves)) return {false, lane + 1};
        std::deque<Item> kept;
        for (Item& item : items) {
            if (leaves(item))
                gone(item);
            else
                kept.push_back(std::move(item));
        }
        items.swap(kept);
        if (!items.empty()) return {true, lane + 1};
        retire(lane);
        return {true, lane};
    }

    // A spare lane for turn behind those that wait, made first when there is
    // none, so that a lane joins the turns only with its items.
    Lane& join(uint64_t turn) {
        if (waiting_ == lanes_.size()) addSpare();
        Lane& joining = *lanes_[waiting_++];
        joining.turn = turn;
        joining.peak = 0;
        return joining;
    }

    size_t laneOf(uint64_t turn) const {
        size_t lane = 0;
        while (lane < waiting_ && lanes_[lane]->turn != turn) ++lane;
        return lane;
    }

    // Moves the lane behind every other that waits.
    void behindTheOthers(size_t lane) {
        if (lane + 1 == waiting_) return;
        const auto at = lanes_.begin() + static_cast<std::ptrdiff_t>(lane);
        std::rotate(at, at + 1, lanes_.begin() + static_cast<std::ptrdiff_t>(waiting_));
    }

    // Takes an emptied lane out of the turns, keeping it as a spare.
    void retire(size_t lane) {
        if (lanes_[lane]->peak > kSmallLane) shrink(*lanes_[lane]);
        behindTheOthers(lane);
        --waiting_;
        if (lanes_.size() - waiting_ > kSpareLanes) dropSpare();
    }

    // The rare steps, out of line: the way of every item pays no room for
    // them.
    [[gnu::noinline]] void addSpare() { lanes_.push_back(std::make_unique<Lane>()); }
    [[gnu::noinline]] void dropSpare() { lanes_.pop_back(); }
    [[gnu::noinline]] static void shrink(Lane& emptied) { emptied.items = std::deque<Item>(); }

    // The lanes that hold items, the next in turn first, then up to
    // kSpareLanes emptied ones.
    std::vector<std::unique_ptr<Lane>> lanes_;
    size_t waiting_ = 0;
};

}  // namespace rvx
