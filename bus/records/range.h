// The inclusive address range that bus ports pass by value.
#pragma once

namespace loom {

// [first, last], both ends included; first 1 and last 0 is the empty range
// (the default), so a range can reach the top of the address space.
template <typename T>
struct range_t {
    T first = 1;
    T last = 0;

    constexpr bool empty() const { return first > last; }
    constexpr bool contains(T value) const { return first <= value && value <= last; }
    constexpr bool operator==(const range_t& other) const {
        return first == other.first && last == other.last;
    }
    constexpr bool operator!=(const range_t& other) const { return !(*this == other); }
};

// The overlap of two ranges; empty when either is empty or they do not meet.
template <typename T>
constexpr range_t<T> intersect(const range_t<T>& a, const range_t<T>& b) {
    if (a.empty() || b.empty()) return range_t<T>{};
    range_t<T> r{a.first > b.first ? a.first : b.first, a.last < b.last ? a.last : b.last};
    return r.empty() ? range_t<T>{} : r;
}

}  // namespace loom
