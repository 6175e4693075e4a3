// Node of an intrusive circular doubly linked list with a sentinel node.
#pragma once

template <typename T>
class LinkedListNode {
public:
    LinkedListNode() : previous_(this), next_(this) {}
    LinkedListNode(const LinkedListNode&) = delete;
    LinkedListNode& operator=(const LinkedListNode&) = delete;

    T* previous() { return static_cast<T*>(previous_); }
    T* next() { return static_cast<T*>(next_); }

    // Links this node just before `position` (at the end when it is the sentinel).
    void linkBefore(LinkedListNode* position) {
        previous_ = position->previous_;
        next_ = position;
        previous_->next_ = this;
        position->previous_ = this;
    }
    void unlink() {
        previous_->next_ = next_;
        next_->previous_ = previous_;
        previous_ = next_ = this;
    }

private:
    LinkedListNode* previous_;
    LinkedListNode* next_;
};
