// The fan-out of a debug interface's notifications to the debugger callbacks
// registered with it. It is itself a debugger callback, so one debug
// interface's fan-out can be registered with another.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>

#include "debug/core/qedi.h"
#include "debug/core/qedi_callback.h"
#include "debug/core/qedi_return.h"
#include "runtime/interface_registry.h"

namespace loom {

class QEDIBase;

class QEDIBaseCallbackObj : public quorix::QEDICallbackObj {
public:
    QEDIBaseCallbackObj();
    ~QEDIBaseCallbackObj() override;
    QEDIBaseCallbackObj(const QEDIBaseCallbackObj&) = delete;
    QEDIBaseCallbackObj& operator=(const QEDIBaseCallbackObj&) = delete;

    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;

    uint32_t firstAnswerQuery(void* first, void* second) override;
    void firstTakerNotice(uint32_t a, uint32_t b, void* first, void* second) override;
    void outputText(uint32_t stream, uint32_t length, uint32_t* lengthTaken, const char* bytes) override;
    uint32_t firstAnswerValue(uint32_t value) override;
    void message(const char* text) override;
    void modeChange(uint32_t mode, uint32_t breakpointId) override;
    void valueNotice(uint32_t value) override;
    void plainNotice() override;
    void killInterface() override;
    uint32_t collectingQuery(uint32_t a, void* first, uint32_t b, void* second) override;
    uint32_t untilZeroQuery(uint32_t a, void* first, uint32_t b, void* second) override;
    void refresh(uint32_t reason) override;

    // `flags` points to quorix::kCallbackEnableFlagCount bytes.
    quorix::QEDIReturn_t addCallback(quorix::QEDICallbackObj* callback, const uint8_t* flags);
    quorix::QEDIReturn_t removeCallback(quorix::QEDICallbackObj* callback);
    // True when a registered callback has flag `flag` set.
    bool anyEnabled(uint32_t flag);
    void setOwner(QEDIBase* owner) { owner_ = owner; }

private:
    struct Entry {
        quorix::QEDICallbackObj* callback;
        uint8_t flags[quorix::kCallbackEnableFlagCount];
    };

    std::mutex lock_;
    std::list<Entry> entries_;
    QEDIBase* owner_ = nullptr;
    quorix::CAInterfaceRegistry interfaces_;
};

}  // namespace loom
