// An intrusive reference count for objects of the simulation thread: the
// object starts with one reference and its `destroy` runs when the last one
// is dropped.
#pragma once

namespace glr {

// `Derived` provides `destroy()`. The count is read and written plainly;
// `Atomic` must be false.
template <typename Derived, typename Count, bool Atomic>
class ReferenceCounter {
    static_assert(!Atomic, "reference counts of the simulation thread are plain counts");

public:
    ReferenceCounter(const ReferenceCounter&) = delete;
    ReferenceCounter& operator=(const ReferenceCounter&) = delete;

    void addReference() { ++references_; }
    void release() {
        if (--references_ == 0) static_cast<Derived*>(this)->destroy();
    }

protected:
    ReferenceCounter() = default;
    ~ReferenceCounter() = default;

private:
    Count references_ = 1;
};

// A reference held for a scope.
template <typename T>
class ScopedReference {
public:
    explicit ScopedReference(T* object) : object_(object) { object_->addReference(); }
    ~ScopedReference() { object_->release(); }
    ScopedReference(const ScopedReference&) = delete;
    ScopedReference& operator=(const ScopedReference&) = delete;

private:
    T* object_;
};

}  // namespace glr
