// A debugger's memory read or write packed for the simulation's
// "runRunnable". The debug interface builds one on its own stack, hands it
// over and reads the stored result once the call returns; a runnable that
// never ran reports QEDI_RET_GENERAL_ERROR, so it is never taken for success.
#pragma once

#include <cstdint>

#include "debug/core/qedi_runnable.h"
#include "debug/qedi/qedi_base.h"

namespace loom {

// `Data` is the buffer's pointer type, `Impl` the owner's operation it runs.
template <typename Data, auto Impl>
class QEDIMemAccessRunnable : public Runnable {
public:
    QEDIMemAccessRunnable(QEDIBase& owner, const quorix::QEDIAddress_t& address, uint32_t unitCount,
                          uint32_t unitSize, Data data, uint32_t* unitsDone, uint32_t doSideEffects)
        : owner_(owner),
          address_(address),
          unitCount_(unitCount),
          unitSize_(unitSize),
          data_(data),
          unitsDone_(unitsDone),
          doSideEffects_(doSideEffects) {}

    void run() override {
        result_ = (owner_.*Impl)(&address_, unitCount_, unitSize_, data_, unitsDone_, doSideEffects_);
    }
    const quorix::QEDIReturn_t& result() const { return result_; }

private:
    QEDIBase& owner_;
    const quorix::QEDIAddress_t address_;
    const uint32_t unitCount_;
    const uint32_t unitSize_;
    const Data data_;
    uint32_t* const unitsDone_;
    const uint32_t doSideEffects_;
    quorix::QEDIReturn_t result_ = quorix::QEDI_RET_GENERAL_ERROR;
};

class QEDIMemReadRunnable final : public QEDIMemAccessRunnable<void*, &QEDIBase::memReadImpl> {
public:
    using QEDIMemAccessRunnable::QEDIMemAccessRunnable;
};

class QEDIMemWriteRunnable final : public QEDIMemAccessRunnable<const void*, &QEDIBase::memWriteImpl> {
public:
    using QEDIMemAccessRunnable::QEDIMemAccessRunnable;
};

}  // namespace loom
