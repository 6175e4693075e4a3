// A part of an object made on first use. Objects that never need the part
// (most connectors are never bound, linked or intercepted) hold one null
// pointer; until the part is made, its const view is a shared empty one.
#pragma once

#include <memory>

namespace loom {

template <class T>
class MadeOnFirstUse {
public:
    T& make() {
        if (!part_) part_ = std::make_unique<T>();
        return *part_;
    }
    const T& view() const { return part_ ? *part_ : empty(); }
    // The part, or null while none was made.
    T* made() const { return part_.get(); }
    void reset() { part_.reset(); }

private:
    static const T& empty() {
        static const T kNone;
        return kNone;
    }

    std::unique_ptr<T> part_;
};

}  // namespace loom
