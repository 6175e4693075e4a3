// Intrusive doubly linked lists: an object joins a list through a
// `list_mixin` base, one base per `Tag` when it can be on several lists.
#pragma once

#include "framework/trace/linked_list_node.h"

namespace glr {

// The link of a `T`; with `AutoUnlink` it leaves its list when destroyed.
template <typename T, typename Tag, bool AutoUnlink>
class list_mixin : public LinkedListNode<list_mixin<T, Tag, AutoUnlink>> {
public:
    list_mixin() = default;
    ~list_mixin() {
        if constexpr (AutoUnlink) this->unlink();
    }
};

// A list of `T`s with one sentinel: entries are appended at the tail and
// walks start at the head. Entries left when the list goes are unlinked.
template <typename T, typename Tag = int, bool AutoUnlink = true>
class intrusive_list {
    using Link = list_mixin<T, Tag, AutoUnlink>;

public:
    intrusive_list() = default;
    intrusive_list(const intrusive_list&) = delete;
    intrusive_list& operator=(const intrusive_list&) = delete;
    ~intrusive_list() {
        while (!empty()) sentinel_.next()->unlink();
    }

    bool empty() { return sentinel_.next() == &sentinel_; }
    // The head, or null when the list is empty.
    T* front() { return empty() ? nullptr : static_cast<T*>(sentinel_.next()); }
    void push_back(T* entry) { static_cast<Link*>(entry)->linkBefore(&sentinel_); }
    static void unlink(T* entry) { static_cast<Link*>(entry)->unlink(); }

    // Calls `visit` on every entry from the head; `visit` must not unlink.
    template <typename Visit>
    void forEach(Visit&& visit) {
        for (Link* link = sentinel_.next(); link != &sentinel_; link = link->next())
            visit(static_cast<T*>(link));
    }
    // True when `test` holds for some entry.
    template <typename Test>
    bool any(Test&& test) {
        for (Link* link = sentinel_.next(); link != &sentinel_; link = link->next())
            if (test(static_cast<T*>(link))) return true;
        return false;
    }

private:
    Link sentinel_;
};

}  // namespace glr
