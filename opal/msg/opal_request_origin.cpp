#include "opal/msg/opal_request_origin.h"

#include <atomic>

#include "runtime/process_singleton.h"

namespace opal {
namespace r0main {

namespace {

using SlotOfThread = const OpalRequestOrigin*& (*)();

// Which copy's slots every copy uses: the first to ask.
struct SharedSlots {
    std::atomic<SlotOfThread> first{nullptr};
};

// The mark of unknown(): it holds nothing and stands for nobody.
class UnknownOrigin final : public OpalRequestOrigin {
public:
    constexpr UnknownOrigin() = default;
    uint64_t connectionId() const override { return OpalServing::kUnknownConnection; }
    bool holdsInstance(uint64_t) const override { return false; }
    bool isProgramInstance(uint64_t) const override { return false; }
    bool connected() const override { return false; }
    const std::shared_ptr<OpalConnectionBudget>& budget() const override {
        static const std::shared_ptr<OpalConnectionBudget> none;
        return none;
    }
    std::shared_ptr<const OpalRequestOrigin> keep() const override {
        return std::make_shared<UnknownOrigin>();
    }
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
const UnknownOrigin unknownOrigin;

}  // namespace

const OpalRequestOrigin* const OpalServing::programMark_ = &programOrigin;
const OpalRequestOrigin* const OpalServing::unknownMark_ = &unknownOrigin;

const OpalRequestOrigin*& OpalServing::ownSlot() {
    return ownServing_;
}

const OpalRequestOrigin*& OpalServing::slotElsewhere() {
    static const SlotOfThread chosen = [] {
        static ProcessSingleton::Pointer<SharedSlots> shared("opal.ServingSlots");
        SlotOfThread first = nullptr;
        if (!shared->first.compare_exchange_strong(first, &ownSlot)) return first;
        ownSlotServes_.store(true, std::memory_order_relaxed);
        return &ownSlot;
    }();
    return chosen();
}

}  // namespace r0main
}  // namespace opal
