// A list of trivially copyable elements that keeps one element inline and
// moves to a heap array from the second on. Links and binding lists of a
// board hold one element in nearly every case: such a list allocates
// nothing, and it takes two words for a pointer element where a
// std::vector takes three and a heap block.
//
// Elements keep their order; removal shifts the later ones down. A walk by
// index that re-reads size() stays within the list when the list changes
// under it.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace loom {

template <class T>
class SmallList {
    static_assert(std::is_trivially_copyable_v<T>, "a SmallList copies its elements as bytes");

public:
    SmallList() : heap_(nullptr) {}
    SmallList(const SmallList& other) : SmallList() { append(other); }
    SmallList& operator=(const SmallList& other) {
        if (this != &other) {
            size_ = 0;
            append(other);
        }
        return *this;
    }
    ~SmallList() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Reads both words of the union (defined for GCC and Clang) so that the
    // choice compiles to a conditional move: calls walk these lists.
    const T* data() const { return capacity_ != 0 ? heap_ : &one_; }
    T* data() { return capacity_ != 0 ? heap_ : &one_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    const T& front() const { return data()[0]; }

    void push_back(const T& value) {
        const T copy = value;  // `value` may be an element that growing moves
        reserve(size_ + 1);
        data()[size_++] = copy;
    }

    // Appends every element of `other` (which may be this list).
    void append(const SmallList& other) {
        const std::uint32_t count = other.size_;
        if (count == 0) return;
        reserve(size_ + count);
        std::memmove(static_cast<void*>(data() + size_), other.data(), count * sizeof(T));
        size_ += count;
    }

    // The index of the first element equal to `value`; size() when none is.
    std::size_t indexOf(const T& value) const {
        const T* items = data();
        std::uint32_t i = 0;
        while (i < size_ && !(items[i] == value)) ++i;
        return i;
    }

    // Removes the first element equal to `value`; false when there is none.
    bool removeFirst(const T& value) {
        const std::size_t i = indexOf(value);
        if (i == size_) return false;
        eraseAt(i);
        return true;
    }

    // Removes the element at `i`, which is below size().
    void eraseAt(std::size_t i) {
        T* items = data();
        std::memmove(static_cast<void*>(items + i), items + i + 1, (size_ - i - 1) * sizeof(T));
        --size_;
    }

    // Removes every element equal to `value`; answers how many there were.
    std::size_t removeAll(const T& value) {
        T* items = data();
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < size_; ++i)
            if (!(items[i] == value)) items[kept++] = items[i];
        const std::size_t removed = size_ - kept;
        size_ = kept;
        return removed;
    }

    // Drops every element and the heap array.
    void clear() {
        release();
        capacity_ = 0;
        size_ = 0;
    }

private:
    // Room for `wanted` elements: the inline slot holds one, a heap array
    // starts at two and doubles.
    void reserve(std::uint32_t wanted) {
        const std::uint32_t room = capacity_ != 0 ? capacity_ : 1;
        if (wanted <= room) return;
        std::uint32_t grown = capacity_ != 0 ? capacity_ * 2 : 2;
        while (grown < wanted) grown *= 2;
        T* array = static_cast<T*>(::operator new(grown * sizeof(T)));
        std::memcpy(static_cast<void*>(array), data(), size_ * sizeof(T));
        release();
        heap_ = array;
        capacity_ = grown;
    }

    void release() {
        if (capacity_ != 0) ::operator delete(heap_);
    }

    union {
        T one_;    // the element while capacity_ is 0
        T* heap_;  // the array of capacity_ elements otherwise
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

}  // namespace loom
