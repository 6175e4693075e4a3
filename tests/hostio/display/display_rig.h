// What the display components' tests share: the front-panel window's touch
// samples as the touch screen reads them (each "getValue" logged by name),
// and a guest driver that moves the touch screen's two serial lines through
// its set (0) and clear (4) words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/signal_protocols.h"
#include "tests/peripherals/rig/script_check.h"
#include "tests/peripherals/rig/scripted_master.h"

namespace display_test {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

struct TouchSample {
    TouchSample(const char* sampleName, std::vector<std::string>& readLog) : name(sampleName), log(readLog) {
        loom::bindBehaviour<&TouchSample::getValue>(port.connector.getValue, this);
    }
    unsigned int getValue() {
        log.push_back(name);
        return value;
    }

    const char* name;
    std::vector<std::string>& log;
    nms::ValueState_45 port;
    unsigned int value = 0;
};

struct TouchWindow {
    std::vector<std::string> reads;
    TouchSample x{"X", reads};
    TouchSample y{"Y", reads};
    TouchSample pen{"P", reads};
};

// Bit 0 of a line word is the clock, bit 1 the data line.
class TouchGuest {
public:
    explicit TouchGuest(periph_rig::ScriptedMaster& bus) : bus_(bus) {}

    void set(uint32_t lines) { bus_.writeChecked("set lines", {0x0}, lines); }
    void clear(uint32_t lines) { bus_.writeChecked("clear lines", {0x4}, lines); }
    uint32_t readSet() { return static_cast<uint32_t>(read({0x0})); }
    // The little-endian value of a single-beat read; a failed read fails the
    // script.
    uint64_t read(const periph_rig::Access& access) {
        std::vector<uint8_t> bytes;
        if (bus_.read(access, bytes) != qfx::Tx_Result::OK) periph_rig::fail("touch read", "refused");
        uint64_t value = 0;
        for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
        return value;
    }

    // One clock pulse with the data line at `high`, changed while the clock
    // is low.
    void clockBit(bool high) {
        clear(kClock);
        high ? set(kData) : clear(kData);
        set(kClock);
    }
    // Eight data bits, most significant first, then the ninth clock with
    // the data line at `ninthHigh`.
    void sendByte(uint8_t b, bool ninthHigh = true) {
        for (int bit = 7; bit >= 0; --bit) clockBit((b >> bit) & 1);
        clockBit(ninthHigh);
    }
    // The data line rising while the clock is high.
    void stop() {
        clear(kClock);
        clear(kData);
        set(kClock);
        set(kData);
    }
    // Eight reads of the set word, most significant bit first.
    uint8_t readBits() {
        uint8_t value = 0;
        for (int bit = 0; bit < 8; ++bit) value = static_cast<uint8_t>(value << 1 | (readSet() == 2 ? 1 : 0));
        return value;
    }
    // A register read as a driver makes it: 0x82, index, stop, 0x83, then
    // `count` bytes, each after the acknowledge read and clocked on by a
    // further byte; ends with a stop.
    std::vector<uint8_t> readRegister(uint8_t index, int count) {
        sendByte(0x82);
        sendByte(index);
        stop();
        std::vector<uint8_t> bytes;
        for (int i = 0; i < count; ++i) {
            sendByte(i == 0 ? 0x83 : 0xFF);
            acknowledges.push_back(readSet());
            bytes.push_back(readBits());
        }
        stop();
        return bytes;
    }
    void writeRegister(uint8_t index, uint8_t value) {
        sendByte(0x82);
        sendByte(index);
        sendByte(value);
        stop();
    }

    std::vector<uint32_t> acknowledges;

    static constexpr uint32_t kClock = 1;
    static constexpr uint32_t kData = 2;

private:
    periph_rig::ScriptedMaster& bus_;
};

}  // namespace display_test
