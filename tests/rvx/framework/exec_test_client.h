// A debug interface's end of "qediExec" in small: it records, in order, the
// notifications that the simulation raises through the port, and lets a
// test on another host thread wait for one. And a runnable to hand over.
#pragma once

#include "debug/core/qedi_runnable.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/execution_ports.h"
#include "tests/support/process_clock.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rvx_test {

class FunctionRunnable : public loom::Runnable {
public:
    explicit FunctionRunnable(std::function<void()> body) : body_(std::move(body)) {}
    void run() override { body_(); }

private:
    std::function<void()> body_;
};

class ExecClient {
public:
    ExecClient() {
        auto& c = port.connector;
        loom::bindBehaviour<&ExecClient::onRun>(c.callbackModeChangeRun, this);
        loom::bindBehaviour<&ExecClient::onStop>(c.callbackModeChangeStop, this);
        loom::bindBehaviour<&ExecClient::onReset>(c.callbackReset, this);
        loom::bindBehaviour<&ExecClient::onKill>(c.callbackKillInterface, this);
        loom::bindBehaviour<&ExecClient::onMessage>(c.callbackMessage, this);
    }

    // "run", "stop", "reset <level>", "kill", "message <text>", and what the
    // test adds itself.
    void record(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // Waits until `event` has been recorded `count` times in all; false after
    // a generous guard of the process's time.
    bool await(const std::string& event, size_t count = 1) {
        return zrk_test::waitWithin(
            [&] {
                std::lock_guard<std::mutex> lock(mutex_);
                size_t seen = 0;
                for (const std::string& e : events_) seen += e == event;
                return seen >= count;
            },
            std::chrono::seconds(60));
    }

    loom::QEDIExecutionControlProtocolLoomComposer port;

private:
    void onRun() { record("run"); }
    void onStop() { record("stop"); }
    void onReset(unsigned int level) { record("reset " + std::to_string(level)); }
    void onKill() { record("kill"); }
    void onMessage(const std::string& text) { record("message " + text); }

    std::mutex mutex_;
    std::vector<std::string> events_;
};

}  // namespace rvx_test
