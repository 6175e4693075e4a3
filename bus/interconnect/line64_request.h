// The extension of a request whose atomic kind is 3: a 64-byte line stored
// to or loaded from the slave as one operation.
#pragma once

#include <cstdint>
#include <cstring>

#include "bus/records/request_record.h"
#include "bus/records/tx_result.h"

namespace qfx {

struct Line64Request : UserPayloadBase {
    static constexpr uint32_t LINE_BYTES = 64;
    enum Operation : uint8_t {
        STORE = 0,
        STORE_WITH_RESULT = 1,  // also expects the result word back
        LOAD = 2,
    };

    uint8_t done = 0;  // set by the slave that handled the request
    uint8_t operation;
    uint32_t responseCode = 0;  // 0 until a slave answers
    uint64_t resultWord = 0;
    uint8_t line[LINE_BYTES] = {};

    // A store takes its line from `source`; a load ignores it.
    Line64Request(uint8_t op, const uint8_t* source) : operation(op) {
        if (isStore()) std::memcpy(line, source, LINE_BYTES);
    }

    bool isStore() const { return operation == STORE || operation == STORE_WITH_RESULT; }
    // A store copies the line out to `buffer`, a load copies `buffer` into
    // the line; either answers OK, any other operation ABORT.
    void transfer(uint8_t* buffer) {
        if (isStore())
            std::memcpy(buffer, line, LINE_BYTES);
        else if (operation == LOAD)
            std::memcpy(line, buffer, LINE_BYTES);
        setResponse(isStore() || operation == LOAD ? Tx_Result::OK : Tx_Result::ABORT);
    }
    void setResponse(Tx_Result response) { responseCode = response.status; }
    // ABORT while no slave has answered.
    Tx_Result response() const {
        return responseCode == 0 ? Tx_Result(Tx_Result::ABORT) : Tx_Result(responseCode);
    }
};

}  // namespace qfx
