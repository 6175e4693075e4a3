// An event class: the subset of a source's fields chosen by a 32-bit mask,
// the layout of its records and the callbacks registered on it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/trace/record_plan.h"
#include "framework/trace/trace_interfaces.h"

namespace loom {

class EventSourceBase;
class LOOMEventFieldType;

// A mask selects field i by bit (i modulo kMaskBits).
constexpr uint32_t kMaskBits = 32;
// Bytes of a record before its fields: the class id.
constexpr uint32_t kEmptyRecordSize = 2;

class LOOMEventClass final : public QTX::v1::EventClass {
public:
    LOOMEventClass(EventSourceBase* owner, uint32_t mask, uint16_t id);

    uint16_t getId() const override { return id_; }
    QTX::v1::TraceSource* getSource() const override;
    uint32_t getMask() const override { return mask_; }
    uint64_t getRecordSize() const override { return recordSize_; }
    uint32_t getNumberOfFields() const override { return numberOfFields_; }
    const QTX::v1::EventFieldType* getField(int32_t position) const override;
    int32_t getFieldIndex(const char* name) const override;
    int64_t getFieldOffset(int32_t position) const override;
    int32_t registerCallback(QTX::v1::EventCallback callback, void* userData) override;
    int32_t unregisterCallback(QTX::v1::EventCallback callback, void* userData) override;
    int32_t request(uint64_t word0, uint64_t word1) override;

    // Calls the callbacks registered when the delivery starts, skipping the
    // ones emptied meanwhile; emptied entries go when the outermost delivery ends.
    void deliver(const uint8_t* record) {
        ++delivering_;
        const std::size_t count = consumers_.size();
        try {
            // Indexes, not iterators: callbacks may append (not called now)
            // or drop every entry.
            for (std::size_t i = 0; i < count && i < consumers_.size(); ++i) {
                const Consumer entry = consumers_[i];
                if (entry.callback != nullptr) entry.callback(entry.userData, this, record);
            }
        } catch (...) {
            endDelivery();
            throw;
        }
        endDelivery();
    }
    // Callbacks registered and not emptied.
    bool hasLiveCallbacks() const { return consumers_.size() > removed_; }
    void removeAllCallbacks();

    // How emission writes this class's records; forgotten whenever the
    // consumers, the source's fields or its record buffer change.
    RecordPlan& recordPlan() { return plan_; }

    // Hands out the next process-wide class id (16-bit, starting at 1).
    static uint16_t nextClassId();

private:
    struct Consumer {
        QTX::v1::EventCallback callback;
        void* userData;
    };

    void endDelivery() {
        if (--delivering_ == 0 && removed_ != 0) dropEmptiedEntries();
    }
    void dropEmptiedEntries();

    EventSourceBase* owner_;
    uint32_t mask_;
    uint16_t id_;
    uint32_t numberOfFields_ = 0;
    uint64_t recordSize_ = kEmptyRecordSize;
    std::array<const LOOMEventFieldType*, kMaskBits> fields_{};
    std::array<int64_t, kMaskBits> offsets_{};
    std::vector<Consumer> consumers_;
    int32_t delivering_ = 0;
    uint64_t removed_ = 0;
    RecordPlan plan_;
};

}  // namespace loom
