#include "tests/net/smsc/smsc_fixture.h"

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

SmscUnderTest::SmscUnderTest(const loom::Params& params)
    : smsc(std::make_unique<SMSC>("top:smsc", zrk_test::FakeScheduler::context(), params)),
      bus(smsc->findPort("qfxbus")) {
    watchSmscDiagnostics([this](const std::string& text) { diagnostics.push_back(text); });
    loom::bindBehaviour<&SmscUnderTest::onInterrupt>(interrupt_.connector.setValue, this);
    smsc->findPort("intr")->connectTo(&interrupt_);
    smsc->interconnect();
    smsc->reset(0);
}

SmscUnderTest::~SmscUnderTest() {
    watchSmscDiagnostics({});
}

RecordingBackend& SmscUnderTest::record(bool virtualEthernet) {
    auto backend = std::make_unique<RecordingBackend>();
    RecordingBackend& recording = *backend;
    smsc->holder().adoptBackend(std::move(backend), virtualEthernet);
    smsc->reset(0);
    return recording;
}

}  // namespace net_test
