#pragma once
// Where a received request came from. Every request or notification a
// connection's action causes carries that connection's origin, as an
// argument of the delivery, into whichever library serves the instance: the
// router sets it where the message enters (from the peer, or made while the
// calling thread acts for that connection). A message the program makes
// for itself, on a thread marked as its own, carries none; one made where
// the router cannot tell for whom (a thread nobody marked included) is
// refused.

#include <atomic>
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
    // Whether instId is one of the program's own instances, registered on
    // no connection: what the program's work for a connection may name
    // besides that connection's.
    virtual bool isProgramInstance(uint64_t instId) const = 0;
    // Whether the connection is still open (a kept copy outlives it).
    virtual bool connected() const = 0;
    // What the connections of the process may make it keep: one budget for
    // all of them.
    virtual const std::shared_ptr<OpalConnectionBudget>& budget() const = 0;
    // A copy that outlives the delivery, for a request answered later.
    virtual std::shared_ptr<const OpalRequestOrigin> keep() const = 0;
    // Whether the program does the work on something filed for the
    // connection (OpalProgramWork): it acts with the connection's authority,
    // may name the program's own instances as receivers (never another
    // connection's), charges nothing
    // where it lands (the program counted it when it filed it) and is done
    // also once the connection has closed.
    virtual bool programWork() const { return false; }

protected:
    ~OpalRequestOrigin() = default;
};

// For whom the calling thread acts: the connection whose request it serves
// (set while a request is handled, or resumed once an answer it waited for
// has come), program() while it acts for the program itself (a delivery of
// a message the program made, or work the program marks as its own where it
// does it: OpalProgramWork), or unknown(): while an answer is delivered,
// until its continuation resumes the request it serves. A thread nobody
// marked (null) acts for nobody known either. What the thread sends
// meanwhile carries it.
class OpalServing {
public:
    // The connection id of unknown(): no connection is ever numbered so.
    static constexpr uint64_t kUnknownConnection = ~uint64_t{0};
    // The connection id of program(): connections are numbered from 1.
    static constexpr uint64_t kProgramConnection = 0;
    // The mark of work done for nobody known; any copy's mark is told by
    // its connection id.
    static const OpalRequestOrigin* unknown() { return unknownMark_; }
    // The mark of the program's own work, unrestricted: told by its
    // connection id too.
    static const OpalRequestOrigin* program() { return programMark_; }
    // The mark of a thread that serves a delivered message: its origin, or
    // program() for one the program made (which carries none).
    static const OpalRequestOrigin* of(const OpalRequestOrigin* delivered) {
        return delivered ? delivered : program();
    }

    // Every request delivered opens one: the slot is looked up once.
    explicit OpalServing(const OpalRequestOrigin* origin) : slot_(slot()), outer_(slot_) { slot_ = origin; }
    ~OpalServing() { slot_ = outer_; }
    OpalServing(const OpalServing&) = delete;
    OpalServing& operator=(const OpalServing&) = delete;

    static const OpalRequestOrigin* current() { return slot(); }
    // Whether what the calling thread sends is made for someone known: the
    // program, or a connection. Else it is refused, never trusted.
    static bool actsForSomeone() { return isSomeone(current()); }
    // The same of a mark already looked up.
    static bool isSomeone(const OpalRequestOrigin* acting) {
        return acting && (acting == program() || acting->connectionId() != kUnknownConnection);
    }

private:
    // The calling thread's slot: one for every copy of this layer loaded
    // into the process, so that a request served by the processor-model
    // library's copy counts for its connection in the program's router. The
    // copy whose slots the process uses reaches its own without a call.
    static const OpalRequestOrigin*& slot() {
        return ownSlotServes_.load(std::memory_order_relaxed) ? ownServing_ : slotElsewhere();
    }
    // The first look of every copy, and each look of a copy that uses
    // another's slots.
    static const OpalRequestOrigin*& slotElsewhere();
    static const OpalRequestOrigin*& ownSlot();
    // This copy's slot of the calling thread, and whether the process uses
    // this copy's slots (set once, at the first look). Hidden: every copy has
    // its own, which no other copy's symbols replace.
    [[gnu::visibility("hidden")]] static inline thread_local const OpalRequestOrigin* ownServing_ = nullptr;
    [[gnu::visibility("hidden")]] static inline std::atomic<bool> ownSlotServes_{false};

    // This copy's marks of program() and unknown(), constant from the start.
    static const OpalRequestOrigin* const programMark_;
    static const OpalRequestOrigin* const unknownMark_;

    const OpalRequestOrigin*& slot_;
    const OpalRequestOrigin* const outer_;
};

// Marks what the calling thread sends meanwhile as the program's work, where
// the program does it, with the authority of the owner of what it touches.
// For something filed for a connection (its buffer's streams, a shadow's
// stream at its target, a breakpoint's action, a drop), owner is a kept copy
// of that connection's origin: what it sends touches only what that
// connection owns, counts against it in the router, and is still done once
// it has closed (the program cleans up after it). Only what no connection
// made (start-up, the program's own emission, global events), or what the
// program filed for itself, passes null: the thread is marked program(),
// unrestricted. A thread nobody marked is not the program's.
class OpalProgramWork {
public:
    explicit OpalProgramWork(const OpalRequestOrigin* owner)
        : mark_(owner), serving_(owner ? &mark_ : OpalServing::program()) {}
    OpalProgramWork(const OpalProgramWork&) = delete;
    OpalProgramWork& operator=(const OpalProgramWork&) = delete;

private:
    // The payer, marked as work of the program.
    class Mark final : public OpalRequestOrigin {
    public:
        explicit Mark(const OpalRequestOrigin* payer) : payer_(payer) {}
        uint64_t connectionId() const override { return payer_->connectionId(); }
        bool holdsInstance(uint64_t instId) const override { return payer_->holdsInstance(instId); }
        bool isProgramInstance(uint64_t instId) const override { return payer_->isProgramInstance(instId); }
        bool connected() const override { return payer_->connected(); }
        const std::shared_ptr<OpalConnectionBudget>& budget() const override { return payer_->budget(); }
        std::shared_ptr<const OpalRequestOrigin> keep() const override { return payer_->keep(); }
        bool programWork() const override { return true; }

    private:
        const OpalRequestOrigin* payer_;
    };

    Mark mark_;
    OpalServing serving_;
};

}  // namespace r0main
}  // namespace opal
