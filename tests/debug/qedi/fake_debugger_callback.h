// A debugger callback for tests: records every notification it receives as
// a line of text ("refresh(8)", "message(hello)", "modeChange(1,0)", ...),
// prefixed by its name when it has one, answers queries with a scripted
// value and runs an optional hook after recording (to re-enter the debug
// interface, block, or remove itself). Several fakes can share one journal
// to show the order of delivery across them. Safe to call from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "debug/core/qedi.h"
#include "debug/core/qedi_callback.h"

namespace qedi_test {

using EnableFlags = std::array<uint8_t, quorix::kCallbackEnableFlagCount>;

// Enable flags with exactly `flags` set.
inline EnableFlags flagsWith(std::initializer_list<uint32_t> flags) {
    EnableFlags result{};
    for (uint32_t flag : flags) result.at(flag) = 1;
    return result;
}

// Every flag set but `flag`.
inline EnableFlags allFlagsBut(uint32_t flag) {
    EnableFlags result;
    result.fill(1);
    result.at(flag) = 0;
    return result;
}

// Lines recorded by one or more callbacks, in order of arrival.
class CallbackJournal {
public:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(line);
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

class FakeDebuggerCallback : public quorix::QEDICallbackObj {
public:
    // Records into `journal` when given, else into a journal of its own.
    explicit FakeDebuggerCallback(std::string name = "", CallbackJournal* journal = nullptr)
        : name_(std::move(name)), journal_(journal != nullptr ? journal : &ownJournal_) {}

    // The answer of every query notification.
    uint32_t answer = 0;
    // Runs after a notification is recorded, with the recorded line (without the name).
    std::function<void(const std::string& line)> onCall;

    std::vector<std::string> lines() const { return journal_->lines(); }

    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override {
        if (name == nullptr || std::string(name) != "quorix.QEDICallbackObj2" || minRevision > 0)
            return nullptr;
        if (revision != nullptr) *revision = 0;
        return this;
    }
    uint32_t firstAnswerQuery(void*, void*) override { return record("firstAnswerQuery()"); }
    void firstTakerNotice(uint32_t a, uint32_t b, void*, void*) override {
        record("firstTakerNotice(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    void outputText(uint32_t stream, uint32_t length, uint32_t* lengthTaken, const char* bytes) override {
        *lengthTaken = length;
        record("outputText(" + std::to_string(stream) + "," + std::string(bytes, length) + ")");
    }
    uint32_t firstAnswerValue(uint32_t value) override {
        return record("firstAnswerValue(" + std::to_string(value) + ")");
    }
    void message(const char* text) override { record("message(" + std::string(text) + ")"); }
    void modeChange(uint32_t mode, uint32_t breakpointId) override {
        record("modeChange(" + std::to_string(mode) + "," + std::to_string(breakpointId) + ")");
    }
    void valueNotice(uint32_t value) override { record("valueNotice(" + std::to_string(value) + ")"); }
    void plainNotice() override { record("plainNotice()"); }
    void killInterface() override { record("killInterface()"); }
    uint32_t collectingQuery(uint32_t a, void*, uint32_t b, void*) override {
        return record("collectingQuery(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    uint32_t untilZeroQuery(uint32_t a, void*, uint32_t b, void*) override {
        return record("untilZeroQuery(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    void refresh(uint32_t reason) override { record("refresh(" + std::to_string(reason) + ")"); }

private:
    uint32_t record(const std::string& line) {
        journal_->add(name_.empty() ? line : name_ + ":" + line);
        if (onCall) onCall(line);
        return answer;
    }

    std::string name_;
    CallbackJournal ownJournal_;
    CallbackJournal* journal_;
};

}  // namespace qedi_test
