// The base of the host bridge's back-ends: a worker thread that runs one
// pass of the back-end again and again, and the ring through which the
// worker hands host frames to the simulation thread. An asynchronous signal
// makes the simulation thread empty the ring and deliver each frame through
// "sendToMaster" of the bridge's "eth" port.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "framework/clock/clock_ports.h"
#include "framework/protocol/loom_control_protocol.h"
#include "net/bridge/frame_ring.h"

class HostBridgeComponent;
class VirtualEthernet;

namespace loom {
class AsyncSignal;
class SimulationEngine;
}  // namespace loom

class VEPBackend {
public:
    VEPBackend(loom::SimulationEngine* context, HostBridgeComponent& owner, VirtualEthernet& port,
               uint32_t offloadFlags);
    VEPBackend(const VEPBackend&) = delete;
    VEPBackend& operator=(const VEPBackend&) = delete;

    // One frame from the simulation to the host; `written`, when given,
    // receives the byte count. Simulation thread.
    virtual bool transmit(const uint8_t* data, uint32_t length, uint32_t* written) = 0;
    // One pass of the worker; returns within a bounded time or when
    // `wakeup` asks it to.
    virtual void process() = 0;
    // Before the worker starts.
    virtual void prepare() {}
    // After a stop was requested, to end a pass that waits.
    virtual void wakeup() {}
    // Derived destructors stop the worker before their own state goes.
    virtual ~VEPBackend();
    // At the bridge's "configure"; false makes the bridge delete the back-end.
    virtual bool open() { return true; }
    virtual bool setOffload(uint32_t flags);
    virtual uint64_t tapHeaderSize() { return 0; }
    // The device's address, the first byte in bits 0 to 7; 0 without one.
    virtual uint64_t tapMacAddress() { return 0; }
    // The listening ports that user-mode networking actually opened.
    virtual std::string actualPorts() const { return {}; }

    // Stops a running worker, calls `prepare` and starts the worker.
    void startProcess();
    // Stops the worker, empties the ring and frees its chunks; frames still
    // in it are lost. Nothing without a worker.
    void stopProcess();
    // The signal's callback on the simulation thread: every stored frame
    // through "sendToMaster" when bound, else discarded.
    void deliverFrames();
    // Simulation thread, before any worker runs: lets the worker raise the
    // signal without resolving a binding.
    void initSignal();

    bool workerRunning() const { return worker_.joinable(); }
    uint32_t offloadFlags() const { return offloadFlags_; }
    const FrameRing& ring() const { return ring_; }
    // Starts a message of `severity` on the owner's stream with the
    // owner's path, a colon and a blank.
    std::ostream& messagePrefix(int32_t severity);

protected:
    // Worker thread: stores a frame for the simulation and raises the
    // signal unless a delivery is already pending.
    bool putFrame(const uint8_t* data, uint32_t length);
    bool stopRequested() const { return stopRequested_.load(); }
    // Worker: ends the worker after the current pass.
    void requestStop() { stopRequested_.store(true); }
    // Worker thread, once per burst: raises the signal so that the
    // simulation thread delivers the waiting frames.
    virtual void handOver();

    uint32_t offloadFlags_;

private:
    static void deliverOne(void* backend, uint8_t* data, uint32_t length);

    HostBridgeComponent& owner_;
    VirtualEthernet& port_;
    std::thread worker_;
    std::unique_ptr<loom::AsyncSignal> signal_;
    loom::AsyncControl raiser_;
    loom::AsyncCallback callback_;
    loom::LOOMControlProtocol signalControl_;
    FrameRing ring_;
    std::atomic<bool> stopRequested_{false};
};
