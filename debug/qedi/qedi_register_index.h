// The registers of each register number, in the order they were added: the
// register that has the number, then its parts (and any later register of
// the same number). One sorted list of (number, register) pairs: most
// numbers have one register, and a table adds them in ascending order.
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

    // The registers of one number, first added first.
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
        entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), number, numberBelowEntry),
                        {number, index});
    }
    Registers of(uint32_t number) const {
        const auto range = std::equal_range(entries_.begin(), entries_.end(), Entry{number, 0}, numberBelow);
        return {entries_.data() + (range.first - entries_.begin()),
                entries_.data() + (range.second - entries_.begin())};
    }
    void reserve(std::size_t more) { entries_.reserve(entries_.size() + more); }

private:
    static bool numberBelowEntry(uint32_t number, const Entry& entry) { return number < entry.first; }
    static bool numberBelow(const Entry& a, const Entry& b) { return a.first < b.first; }

    std::vector<Entry> entries_;
};

}  // namespace loom
