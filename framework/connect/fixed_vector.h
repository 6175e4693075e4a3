// A list whose first N elements live inline and whose further elements go to
// a growing heap array, for lists that are almost always short and must not
// allocate. Lists that are walked while callbacks run keep a walk counter:
// while it is non-zero a removal leaves an empty slot (a value-initialised
// T, "none") so that the positions of the walk stay valid, and the list is
// compacted when the last walk ends.
//
// Costs: the list keeps one element count, so size(), [], back() and the
// inline part of find() read no heap state; a list that never outgrew its
// inline slots touches its std::vector only in clear() and when it grows.
// Slots at and after the count are never read and are left uninitialised,
// so making a list writes three words, not N.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace loom {

template <typename T, std::size_t N>
class FixedVector {
    static_assert(N > 0, "a FixedVector keeps at least one element inline");

public:
    // Kept for callers that name it; no operation raises it, since the heap
    // part has no upper limit.
    class OutOfSpace : public std::runtime_error {
    public:
        OutOfSpace() : std::runtime_error("FixedVector: out of space") {}
    };

    // Holds the walk counter for its lifetime; the list is compacted when the
    // outermost walk ends, also when a callback throws.
    class Walk {
    public:
        explicit Walk(FixedVector& list) : list_(list) { list_.beginWalk(); }
        ~Walk() { list_.endWalk(); }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

    private:
        FixedVector& list_;
    };

    FixedVector() = default;
    FixedVector(const FixedVector&) = delete;
    FixedVector& operator=(const FixedVector&) = delete;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool walking() const { return walks_ != 0; }

    T& operator[](std::size_t i) { return i < N ? inline_[i] : heap_[i - N]; }
    const T& operator[](std::size_t i) const { return i < N ? inline_[i] : heap_[i - N]; }
    T& back() { return (*this)[size() - 1]; }

    void push_back(const T& value) {
        if (count_ < N)
            inline_[count_] = value;
        else
            heap_.push_back(value);
        ++count_;
    }

    void pop_back() {
        if (--count_ >= N) heap_.pop_back();
    }

    // Drops every element and the heap part's storage; for lists that no one
    // walks at the time.
    void clear() {
        count_ = 0;
        if (heap_.capacity() != 0) std::vector<T>().swap(heap_);
    }

    // Position of the first element equal to `value`, or size() when absent.
    std::size_t find(const T& value) const {
        const std::size_t inlineEnd = count_ < N ? count_ : N;
        for (std::size_t i = 0; i < inlineEnd; ++i)
            if (inline_[i] == value) return i;
        for (std::size_t i = N; i < count_; ++i)
            if (heap_[i - N] == value) return i;
        return count_;
    }

    // Removes the element at `i` by the rule that fits the walk counter: with
    // no walk the last element moves into its slot; during a walk the slot
    // becomes none, except that the last element is dropped together with the
    // none slots that then end the list.
    void removeAt(std::size_t i) {
        const std::size_t last = size() - 1;
        if (walks_ == 0) {
            if (i != last) (*this)[i] = (*this)[last];
            pop_back();
        } else if (i == last) {
            pop_back();
            dropTrailingNone();
        } else {
            (*this)[i] = T{};
        }
    }

    // Removes the first occurrence of `value`; false when there is none.
    bool removeFirst(const T& value) {
        const std::size_t i = find(value);
        if (i == size()) return false;
        removeAt(i);
        return true;
    }

    // Removes every occurrence of `value`.
    void removeAll(const T& value) {
        for (std::size_t i = find(value); i != size(); i = find(value)) removeAt(i);
    }

    // Removes and returns the last element that is not none (trailing none
    // slots are dropped first); none when the list holds no element.
    T takeLast() {
        dropTrailingNone();
        if (empty()) return T{};
        T value = back();
        pop_back();
        return value;
    }

    void beginWalk() { ++walks_; }
    void endWalk() {
        if (--walks_ == 0) compact();
    }

    // Calls `visit` on every element that is not none, in list order, under
    // the walk counter. Elements appended during the walk are visited too.
    template <typename Visit>
    void forEach(Visit&& visit) {
        Walk walk(*this);
        for (std::size_t i = 0; i < size(); ++i) {
            T item = (*this)[i];
            if (!(item == T{})) visit(item);
        }
    }

    // Fills every none slot with the last element, trailing none slots being
    // dropped first; the order of the remaining elements is not kept.
    void compact() {
        dropTrailingNone();
        for (std::size_t i = 0; i < size(); ++i) {
            if ((*this)[i] == T{}) {
                (*this)[i] = back();
                pop_back();
                dropTrailingNone();
            }
        }
    }

private:
    void dropTrailingNone() {
        while (!empty() && back() == T{}) pop_back();
    }

    T inline_[N];  // elements 0 .. min(count_, N) - 1
    std::size_t count_ = 0;
    int walks_ = 0;
    std::vector<T> heap_;  // elements N .. count_ - 1
};

}  // namespace loom
