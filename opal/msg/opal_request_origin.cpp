#include "opal/msg/opal_request_origin.h"

#include <atomic>

#include "runtime/process_singleton.h"

namespace opal {
namespace r0main {

namespace {

using SlotOfThread = const OpalRequestOrigin*& (*)();

// This copy's slot of the calling thread.
const OpalRequestOrigin*& ownSlot() {
    static thread_local const OpalRequestOrigin* serving = nullptr;
    return serving;
}

// Which copy's slots every copy uses: the first to ask.
struct SharedSlots {
    std::atomic<SlotOfThread> first{nullptr};
};

SlotOfThread slotsOfTheProcess() {
    static ProcessSingleton::Pointer<SharedSlots> shared("opal.ServingSlots");
    SlotOfThread first = nullptr;
    return shared->first.compare_exchange_strong(first, &ownSlot) ? &ownSlot : first;
}

// The mark of unknown(): it holds nothing and stands for nobody.
class UnknownOrigin final : public OpalRequestOrigin {
public:
    uint64_t connectionId() const override { return OpalServing::kUnknownConnection; }
    bool holdsInstance(uint64_t) const override { return false; }
    bool isProgramInstance(uint64_t) const override { return false; }
    bool connected() const override { return false; }
    const std::shared_ptr<OpalConnectionBudget>& budget() const override { return noBudget_; }
    std::shared_ptr<const OpalRequestOrigin> keep() const override {
        return std::make_shared<UnknownOrigin>();
    }

private:
    std::shared_ptr<OpalConnectionBudget> noBudget_;
};

// The mark of program(): the program's own work holds every instance and
// counts against no connection.
class ProgramOrigin final : public OpalRequestOrigin {
public:
    constexpr ProgramOrigin() = default;
    uint64_t connectionId() const override { return OpalServing::kProgramConnection; }
    bool holdsInstance(uint64_t) const override { return true; }
    bool isProgramInstance(uint64_t) const override { return true; }
    bool connected() const override { return true; }
    const std::shared_ptr<OpalConnectionBudget>& budget() const override {
        static const std::shared_ptr<OpalConnectionBudget> none;
        return none;
    }
    std::shared_ptr<const OpalRequestOrigin> keep() const override {
        return std::make_shared<ProgramOrigin>();
    }
    bool programWork() const override { return true; }
};

// Constant-initialised: marks made before any dynamic initialisation hold.
const ProgramOrigin programOrigin;

}  // namespace

OpalProgramWork::OpalProgramWork(const OpalRequestOrigin* owner)
    : mark_(owner), serving_(owner ? &mark_ : OpalServing::program()) {}

const OpalRequestOrigin* OpalServing::unknown() {
    static const UnknownOrigin mark;
    return &mark;
}

const OpalRequestOrigin* const OpalServing::programMark_ = &programOrigin;

const OpalRequestOrigin*& OpalServing::slot() {
    static const SlotOfThread chosen = slotsOfTheProcess();
    // The copy whose slots the process uses reaches its own without a call.
    return chosen == &ownSlot ? ownSlot() : chosen();
}

}  // namespace r0main
}  // namespace opal
