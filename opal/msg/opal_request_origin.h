#pragma once
// Where a received request came from. A request that a debug-server
// connection delivers from another process carries its connection's origin
// with it, as an argument of the delivery, into whichever library serves
// the instance; a request from inside the process carries none.

#include <cstdint>
#include <memory>

namespace opal {
namespace r0main {

class OpalConnectionBudget;

class OpalRequestOrigin {
public:
    // The connection's id, never reused in the process.
    virtual uint64_t connectionId() const = 0;
    // Whether instId is an instance registered on the same connection.
    virtual bool holdsInstance(uint64_t instId) const = 0;
    // Whether the connection is still open (a kept copy outlives it).
    virtual bool connected() const = 0;
    // What the connections of the process may make it keep: one budget for
    // all of them.
    virtual const std::shared_ptr<OpalConnectionBudget>& budget() const = 0;
    // A copy that outlives the delivery, for a request answered later.
    virtual std::shared_ptr<const OpalRequestOrigin> keep() const = 0;

protected:
    ~OpalRequestOrigin() = default;
};

// The connection whose request the calling thread serves: set while a
// request is handled, or resumed once an answer it waited for has come, and
// null while one from inside the process is. What the program asks
// meanwhile counts for that connection.
class OpalServing {
public:
    // Every request delivered opens one: the slot is looked up once.
    explicit OpalServing(const OpalRequestOrigin* origin) : slot_(slot()), outer_(slot_) { slot_ = origin; }
    ~OpalServing() { slot_ = outer_; }
    OpalServing(const OpalServing&) = delete;
    OpalServing& operator=(const OpalServing&) = delete;

    static const OpalRequestOrigin* current() { return slot(); }

private:
    // The calling thread's slot: one for every copy of this layer loaded
    // into the process, so that a request served by the processor-model
    // library's copy counts for its connection in the program's router.
    static const OpalRequestOrigin*& slot();

    const OpalRequestOrigin*& slot_;
    const OpalRequestOrigin* const outer_;
};

}  // namespace r0main
}  // namespace opal
