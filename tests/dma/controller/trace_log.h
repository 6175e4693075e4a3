// Records the events of trace sources as text lines:
//   "<source> FIELD=value ..." (numbers in hex, bools 0 or 1, texts as they are)
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "framework/trace/event_source_base.h"

namespace dma_test {

class TraceLog {
public:
    // Every field of every later event of `source` is recorded.
    void listen(loom::EventSourceBase& source) {
        source.getEventClass(~0u)->registerCallback(&TraceLog::record, this);
    }

    std::vector<std::string> take() { return std::move(lines_); }
    // Adds a line of the test's own among the events, e.g. a level seen on a port.
    void note(std::string line) { lines_.push_back(std::move(line)); }

private:
    static uint64_t loadInteger(const uint8_t* bytes, unsigned size) {
        uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        return value;
    }

    static void record(void* self, QTX::v1::EventClass* eventClass, const uint8_t* bytes) {
        std::ostringstream line;
        line << eventClass->getSource()->getName();
        for (uint32_t i = 0; i < eventClass->getNumberOfFields(); ++i) {
            const QTX::v1::EventFieldType* field = eventClass->getField(static_cast<int32_t>(i));
            const uint8_t* at = bytes + eventClass->getFieldOffset(static_cast<int32_t>(i));
            line << " " << field->getName() << "=";
            if (field->getType() == QTX::v1::kFieldString) {
                // A text's offset is that of its bytes; its 16-bit length
                // (terminator included) lies just before them.
                const auto length = static_cast<uint16_t>(loadInteger(at - 2, 2));
                line << std::string(reinterpret_cast<const char*>(at), length > 0 ? length - 1 : 0);
            } else if (field->getType() == QTX::v1::kFieldBool) {
                line << loadInteger(at, 1);
            } else {
                line << "0x" << std::hex << loadInteger(at, field->getSize()) << std::dec;
            }
        }
        static_cast<TraceLog*>(self)->lines_.push_back(line.str());
    }

    std::vector<std::string> lines_;
};

}  // namespace dma_test
