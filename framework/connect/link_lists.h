// The two link lists of a directed connector ("connected to" and "connected
// from") in two words: one array holds the first list, then the second. A
// connector of a board has one partner in all in most cases, kept inline;
// the array is on the heap from two partners on.
//
// Each list keeps its order; removal shifts the later elements down. A walk
// by index that re-reads the size stays within the list when it changes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

namespace loom {

// A read-only view of consecutive elements.
template <class T>
class ListView {
public:
    ListView(const T* first, std::size_t size) : first_(first), size_(size) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* begin() const { return first_; }
    const T* end() const { return first_ + size_; }
    const T& operator[](std::size_t i) const { return first_[i]; }
    const T& front() const { return first_[0]; }

private:
    const T* first_;
    std::size_t size_;
};

template <class T>
class LinkLists {
    static_assert(std::is_trivially_copyable_v<T>, "LinkLists copies its elements as bytes");

public:
    enum Which { kFirst, kSecond };

    LinkLists() : heap_(nullptr) {}
    LinkLists(const LinkLists&) = delete;
    LinkLists& operator=(const LinkLists&) = delete;
    ~LinkLists() { release(); }

    ListView<T> list(Which which) const {
        const T* items = data();
        return which == kFirst ? ListView<T>(items, split_) : ListView<T>(items + split_, size_ - split_);
    }

    void push_back(Which which, const T& value) {
        const T copy = value;  // `value` may be an element that growing moves
        if (size_ == 0) {
            one_ = copy;
        } else {
            makeRoom();
            const std::uint32_t at = which == kFirst ? split_ : size_;
            std::memmove(static_cast<void*>(heap_ + at + 1), heap_ + at, (size_ - at) * sizeof(T));
            heap_[at] = copy;
        }
        ++size_;
        if (which == kFirst) ++split_;
    }

    // Removes the first element of the list equal to `value`; false when
    // there is none.
    bool removeFirst(Which which, const T& value) {
        const ListView<T> items = list(which);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == value) {
                eraseAt(which, static_cast<std::uint32_t>(items.begin() + i - data()));
                return true;
            }
        }
        return false;
    }

    // Removes an element of the list equal to `value`: the one at index
    // `hint` when that one is, else the last one. Answers the index it was
    // at, or the list's size when there is none. Links taken down in the
    // reverse order of their making are found at once, and so are links
    // that each sit where the last one taken down sat; the search of the
    // rest is the library's, unrolled, as a partner of many links is
    // searched over many of them.
    std::size_t removeNear(Which which, const T& value, std::size_t hint) {
        const ListView<T> items = list(which);
        std::size_t at = hint;
        if (at >= items.size() || !(items[at] == value)) {
            const auto last = std::make_reverse_iterator(items.begin());
            const auto found = std::find(std::make_reverse_iterator(items.end()), last, value);
            if (found == last) return items.size();
            at = static_cast<std::size_t>(&*found - items.begin());
        }
        eraseAt(which, static_cast<std::uint32_t>(items.begin() + at - data()));
        return at;
    }

    // Removes every element of the list equal to `value`; answers how many
    // there were.
    std::size_t removeAll(Which which, const T& value) {
        std::size_t removed = 0;
        while (removeFirst(which, value)) ++removed;
        return removed;
    }

    // Empties both lists.
    void clear() {
        release();
        size_ = 0;
        split_ = 0;
    }

private:
    const T* data() const { return size_ > 1 ? heap_ : &one_; }
    T* data() { return size_ > 1 ? heap_ : &one_; }

    // Room in the heap array for one more element than the size. The array
    // holds at least the power of two at or above the size (two at least),
    // so it is known to have room unless the size is a power of two; a list
    // of one element or none lives inline.
    void makeRoom() {
        if (size_ > 1 && (size_ & (size_ - 1)) != 0) return;
        const std::uint32_t capacity = size_ > 1 ? size_ * 2 : 2;
        T* array = static_cast<T*>(::operator new(capacity * sizeof(T)));
        std::memcpy(static_cast<void*>(array), data(), size_ * sizeof(T));
        release();
        heap_ = array;
    }

    void eraseAt(Which which, std::uint32_t at) {
        T* items = data();
        std::memmove(static_cast<void*>(items + at), items + at + 1, (size_ - at - 1) * sizeof(T));
        --size_;
        if (which == kFirst) --split_;
        if (size_ == 1) {
            // Back inline: the last element moves out of the array it is in.
            const T last = items[0];
            ::operator delete(items);
            one_ = last;
        }
    }

    void release() {
        if (size_ > 1) ::operator delete(heap_);
    }

    union {
        T one_;    // the element while there is at most one
        T* heap_;  // the array from two elements on
    };
    std::uint32_t size_ = 0;
    std::uint32_t split_ = 0;  // the first list's length
};

}  // namespace loom
