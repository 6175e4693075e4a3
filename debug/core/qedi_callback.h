// The debugger callback, registered with a debug interface as
// "quorix.QEDICallbackObj2" together with kCallbackEnableFlagCount enable
// flags. The notifications keep this order; the flag that enables each is
// given beside it.
#pragma once

#include <cstdint>

#include "runtime/ca_interface.h"

namespace quorix {

// Enable flags by notification; flags 11, 12, 14 and 15 are stored only.
enum QEDICallbackFlag : uint32_t {
    kFlagFirstAnswerQuery = 0,
    kFlagFirstTakerNotice = 1,
    kFlagOutputText = 2,
    kFlagFirstAnswerValue = 3,
    kFlagMessage = 4,
    kFlagModeChange = 5,
    kFlagValueNotice = 6,
    kFlagPlainNotice = 7,
    kFlagKillInterface = 8,
    kFlagCollectingQuery = 9,
    kFlagUntilZeroQuery = 10,
    kFlagRefresh = 13,
};

class QEDICallbackObj : public CAInterface {
public:
    ~QEDICallbackObj() override = default;
    // findInterface comes from CAInterface and keeps its place here.

    virtual uint32_t firstAnswerQuery(void* first, void* second) = 0;
    virtual void firstTakerNotice(uint32_t a, uint32_t b, void* first, void* second) = 0;
    // Stream 1 and 2 are the target's standard output and error.
    virtual void outputText(uint32_t stream, uint32_t length, uint32_t* lengthTaken, const char* bytes) = 0;
    virtual uint32_t firstAnswerValue(uint32_t value) = 0;
    virtual void message(const char* text) = 0;
    virtual void modeChange(uint32_t mode, uint32_t breakpointId) = 0;
    virtual void valueNotice(uint32_t value) = 0;
    virtual void plainNotice() = 0;
    virtual void killInterface() = 0;
    virtual uint32_t collectingQuery(uint32_t a, void* first, uint32_t b, void* second) = 0;
    virtual uint32_t untilZeroQuery(uint32_t a, void* first, uint32_t b, void* second) = 0;
    virtual void refresh(uint32_t reason) = 0;
};

}  // namespace quorix
