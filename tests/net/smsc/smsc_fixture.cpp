/*
 * Builds the controller, wires its ports and hands it frames. A frame taken from the queue is
 * copied into the back-end's own storage before it is erased, so the packet pointer is good until
 * RxFree or the next RxGet. The interrupt line is bound before start-up, so levels driven during
 * the first reset are recorded too.
 */
#include "tests/net/smsc/smsc_fixture.h"

#include <thread>

#include "framework/connect/behaviour_binding.h"

namespace net_test {

RxPacket* RecordingBackend::RxGet() {
    if (queued.empty()) return nullptr;
    taken_ = queued.front();
    queued.erase(queued.begin());
    current_ = RxPacket{static_cast<uint32_t>(taken_.size()), taken_.data(), 0};
    return &current_;
}

void RecordingBackend::RxFree(RxPacket*) {
    taken_.clear();
}

void HostThreadBackend::deliverFromThread(const Frame& frame) {
    std::thread host([&] {
        queued.push_back(frame);
        listener_.PacketsWaiting(this);
    });
    // Joining makes the call synchronous: the frame is queued and announced when it returns, and
    // the references the lambda captured outlive the thread.
    host.join();
}

SmscUnderTest::SmscUnderTest(const loom::Params& params)
    : smsc(std::make_unique<SMSC>("top:smsc", zrk_test::FakeScheduler::context(), params)),
      bus(smsc->findPort("qfxbus")) {
    loom::bindBehaviour<&SmscUnderTest::onInterrupt>(interrupt_.connector.setValue, this);
    smsc->findPort("intr")->connectTo(&interrupt_);
    control_.connectTo(smsc->findPort("$control"));
    control_.connector.init();
    control_.connector.interconnect();
    control_.connector.reset(0);
}

SmscUnderTest::Watch::Watch(std::vector<std::string>& into) {
    watchSmscDiagnostics([&into](const std::string& text) { into.push_back(text); });
}

SmscUnderTest::Watch::~Watch() {
    watchSmscDiagnostics({});
}

RecordingBackend& SmscUnderTest::record(bool virtualEthernet) {
    auto backend = std::make_unique<RecordingBackend>();
    RecordingBackend& recording = *backend;
    smsc->holder().adoptBackend(std::move(backend), virtualEthernet);
    control_.connector.reset(0);
    return recording;
}

}  // namespace net_test
