// A bounded queue served by one worker thread.
#pragma once

#include "runtime/locks.h"
#include "runtime/system_helpers.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iostream>
#include <system_error>
#include <thread>
#include <utility>

namespace rvx {

// Producers wait while the queue is full, the consumer while it is empty.
// Once the consumer has closed it, producers no longer wait and their entries
// are refused.
template <class T>
class TxSharedQueue {
public:
    explicit TxSharedQueue(size_t max_size) : max_size_(max_size < 1 ? 1 : max_size) {
        createMutex(&mutex_);
        createCondition(&not_empty_);
        createCondition(&not_full_);
    }
    ~TxSharedQueue() {
        destroyCondition(&not_full_);
        destroyCondition(&not_empty_);
        destroyMutex(&mutex_);
    }
    TxSharedQueue(const TxSharedQueue&) = delete;
    TxSharedQueue& operator=(const TxSharedQueue&) = delete;

    // False when the queue is closed; the entry is then not taken.
    bool push(T entry) {
        NamedLockGuard lock(&mutex_, "TxSharedQueue::push");
        while (!closed_ && items_.size() >= max_size_) waitCondition(&not_full_, &mutex_);
        if (closed_) return false;
        items_.push_back(std::move(entry));
        signalCondition(&not_empty_);
        return true;
    }

    T pop() {
        NamedLockGuard lock(&mutex_, "TxSharedQueue::pop");
        while (items_.empty()) waitCondition(&not_empty_, &mutex_);
        T entry = std::move(items_.front());
        items_.pop_front();
        signalCondition(&not_full_);
        return entry;
    }

    // The consumer has ended: wakes every waiting producer.
    void close() {
        NamedLockGuard lock(&mutex_, "TxSharedQueue::close");
        closed_ = true;
        broadcastCondition(&not_full_);
    }

    std::deque<T> take_all() {
        NamedLockGuard lock(&mutex_, "TxSharedQueue::take_all");
        std::deque<T> rest;
        rest.swap(items_);
        return rest;
    }

private:
    std::deque<T> items_;
    MutexHandle mutex_ = nullptr;
    ConditionHandle not_empty_ = nullptr;
    ConditionHandle not_full_ = nullptr;
    size_t max_size_;
    bool closed_ = false;
};

// Runs `consume` on every queued entry in a worker thread until it answers
// false for one.
template <class T, class Q = TxSharedQueue<T>>
class TxActiveObject {
public:
    using Consumer = std::function<bool(T&)>;

    static TxActiveObject* create(size_t max_size, Consumer consume, const char* thread_name) {
        auto* object = new TxActiveObject(max_size, std::move(consume));
        object->worker_ = std::thread([object, thread_name] {
            setThreadName(nullptr, thread_name);
            object->serve();
        });
        return object;
    }

    // Queues an entry; false once the worker has ended.
    bool post(T entry) { return queue_.push(std::move(entry)); }

    // Ends the worker after the entries already queued, with `last` as the
    // final entry, joins it and returns what was left unserved.
    std::deque<T> finish(T last) {
        queue_.push(std::move(last));
        try {
            worker_.join();
        } catch (const std::system_error& e) {
            std::cerr << "thread join threw system_error: " << e.what() << ", code " << e.code() << std::endl;
        }
        if (worker_.joinable()) std::terminate();
        return queue_.take_all();
    }

private:
    TxActiveObject(size_t max_size, Consumer consume) : queue_(max_size), consume_(std::move(consume)) {}

    void serve() {
        bool more = true;
        while (more) {
            T entry = queue_.pop();
            more = consume_(entry);
        }
        queue_.close();
    }

    Q queue_;
    Consumer consume_;
    std::thread worker_;
};

}  // namespace rvx
