// A queue of items that serves their connections in turn: each connection's
// items keep their order in its lane, and the lanes take turns, the lane
// just served going behind every other that waits. So a connection with many
// items queued delays another's next item by at most one of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace rvx {

template <typename Item>
class TurnQueue {
public:
    bool empty() const { return waiting_.empty(); }

    // Queues item at the back of the lane of turn (a connection; 0 for the
    // program's own); a lane that held nothing joins behind the others.
    void push(uint64_t turn, Item&& item) {
        const auto lane = laneOf(turn);
        if (lane != waiting_.end()) {
            (*lane)->items.push_back(std::move(item));
            (*lane)->peak = std::max((*lane)->peak, (*lane)->items.size());
            return;
        }
        // Room first, so that a lane joins the turns only with its item.
        waiting_.reserve(waiting_.size() + 1);
        std::unique_ptr<Lane> joining = spareLane();
        joining->turn = turn;
        joining->items.push_back(std::move(item));
        joining->peak = 1;
        waiting_.push_back(std::move(joining));
    }

    // Whether some lane holds an item that takes (its first that does).
    template <typename Takes>
    bool has(Takes takes) {
        return find(takes).first != waiting_.size();
    }

    // Moves into taken the first item that takes of the first lane in turn
    // that holds one, and sends that lane behind the others; whether there
    // was one.
    template <typename Takes>
    bool takeNext(Takes takes, Item& taken) {
        const auto [lane, item] = find(takes);
        if (lane == waiting_.size()) return false;
        std::deque<Item>& items = waiting_[lane]->items;
        taken = std::move(*item);
        if (item == items.begin())
            items.pop_front();
        else
            items.erase(item);
        const auto served = waiting_.begin() + static_cast<std::ptrdiff_t>(lane);
        if (items.empty())
            retire(served);
        else
            std::rotate(served, served + 1, waiting_.end());
        return true;
    }

    // Takes out the items of the lane of turn for which leaves holds,
    // handing each to gone in the lane's order; whether any left.
    template <typename Leaves, typename Gone>
    bool removeFrom(uint64_t turn, Leaves leaves, Gone gone) {
        const auto lane = laneOf(turn);
        return lane != waiting_.end() && removeIn(lane, leaves, gone).first;
    }

    // The same over every lane.
    template <typename Leaves, typename Gone>
    bool removeAll(Leaves leaves, Gone gone) {
        bool removed = false;
        for (auto lane = waiting_.begin(); lane != waiting_.end();) {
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
    using Lanes = std::vector<std::unique_ptr<Lane>>;
    // Emptied lanes kept for the next connection that queues, so that
    // passing messages one at a time allocates no lane each; one that held
    // more items than kSmallLane gives its room back first.
    static constexpr size_t kSpareLanes = 8;
    static constexpr size_t kSmallLane = 64;

    // The lane's position and the item in it, the position size() for none.
    template <typename Takes>
    std::pair<size_t, typename std::deque<Item>::iterator> find(Takes takes) {
        for (size_t lane = 0; lane < waiting_.size(); ++lane) {
            std::deque<Item>& items = waiting_[lane]->items;
            const auto item = std::find_if(items.begin(), items.end(), takes);
            if (item != items.end()) return {lane, item};
        }
        return {waiting_.size(), {}};
    }

    // Takes the leaving items out of the lane, retiring it when emptied:
    // whether any left, and the position of the lane after it.
    template <typename Leaves, typename Gone>
    std::pair<bool, typename Lanes::iterator> removeIn(typename Lanes::iterator lane, Leaves leaves,
                                                       Gone gone) {
        std::deque<Item>& items = (*lane)->items;
        if (std::none_of(items.begin(), items.end(), leaves)) return {false, lane + 1};
        std::deque<Item> kept;
        for (Item& item : items) {
            if (leaves(item))
                gone(item);
            else
                kept.push_back(std::move(item));
        }
        items.swap(kept);
        return {true, items.empty() ? retire(lane) : lane + 1};
    }

    typename Lanes::iterator laneOf(uint64_t turn) {
        return std::find_if(waiting_.begin(), waiting_.end(),
                            [turn](const std::unique_ptr<Lane>& waiting) { return waiting->turn == turn; });
    }

    std::unique_ptr<Lane> spareLane() {
        if (spares_.empty()) return std::make_unique<Lane>();
        std::unique_ptr<Lane> lane = std::move(spares_.back());
        spares_.pop_back();
        return lane;
    }

    // Takes an emptied lane out of the turns; the next lane's position.
    typename Lanes::iterator retire(typename Lanes::iterator lane) {
        if (spares_.size() < kSpareLanes) {
            if ((*lane)->peak > kSmallLane) (*lane)->items = std::deque<Item>();
            spares_.push_back(std::move(*lane));
        }
        return waiting_.erase(lane);
    }

    Lanes waiting_;  // the lanes that hold items, the next in turn first
    Lanes spares_;
};

}  // namespace rvx
