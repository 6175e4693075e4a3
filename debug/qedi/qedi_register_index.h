// The registers of each register number, in the order they were added: the
// register that has the number, then its parts (and any later register of
// the same number). One list of (number, register) pairs, sorted by number
// up to a tail of pairs added since the last lookup: most numbers have one
// register, and a table adds them in ascending order, which only appends.
// Pairs added out of order wait in the tail, which the next lookup sorts
// and merges in one pass, so that adding n registers in any order, with no
// lookup between the out-of-order adds, costs O(n log n).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace loom {

class QEDIRegisterIndex {
public:
    using Entry = std::pair<uint32_t, uint32_t>;  // register number, register index

    // The registers of one number, first added first. Valid until the next
    // add.
    class Registers {
    public:
        Registers(const Entry* begin, const Entry* end) : begin_(begin), end_(end) {}
        bool empty() const { return begin_ == end_; }
        std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
        uint32_t operator[](std::size_t position) const { return begin_[position].second; }
        uint32_t front() const { return begin_->second; }

    private:
        const Entry* begin_;
        const Entry* end_;
    };

    // Appends the register to its number's list.
    void add(uint32_t number, uint32_t index) {
        if (sorted_ == entries_.size() && (entries_.empty() || entries_.back().first <= number)) ++sorted_;
        entries_.emplace_back(number, index);
    }
    Registers of(uint32_t number) const {
        mergeTail();
        const auto range = std::equal_range(entries_.begin(), entries_.end(), Entry{number, 0}, numberBelow);
        return {entries_.data() + (range.first - entries_.begin()),
                entries_.data() + (range.second - entries_.begin())};
    }
    void reserve(std::size_t more) { entries_.reserve(entries_.size() + more); }

private:
    static bool numberBelow(const Entry& a, const Entry& b) { return a.first < b.first; }

    // Both sorts keep equal numbers in the order added: the tail's pairs
    // were added after every sorted one, and among themselves in order.
    void mergeTail() const {
        if (sorted_ == entries_.size()) return;
        const auto tail = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
        std::stable_sort(tail, entries_.end(), numberBelow);
        std::inplace_merge(entries_.begin(), tail, entries_.end(), numberBelow);
        sorted_ = entries_.size();
    }

    // A lookup sorts the tail in place; what it finds is unchanged by that.
    mutable std::vector<Entry> entries_;
    // The length of the sorted front of entries_.
    mutable std::size_t sorted_ = 0;
};

}  // namespace loom
