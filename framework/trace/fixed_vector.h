// A vector of at most N elements stored inline, for lists that are almost
// always short and must not allocate.
#pragma once

#include <cstddef>
#include <stdexcept>

namespace loom {

template <typename T, std::size_t N>
class FixedVector {
public:
    class OutOfSpace : public std::runtime_error {
    public:
        OutOfSpace() : std::runtime_error("FixedVector: out of space") {}
    };

    std::size_t size() const { return count_; }
    bool full() const { return count_ == N; }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }

    void push_back(const T& value) {
        if (full()) throw OutOfSpace();
        items_[count_++] = value;
    }
    void pop_back() { --count_; }

private:
    T items_[N] = {};
    std::size_t count_ = 0;
};

}  // namespace loom
