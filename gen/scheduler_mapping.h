// The framework's scheduler on the SystemC kernel: scheduler threads become
// SystemC threads, timers SystemC methods, thread signals SystemC events, the
// quantum is the TLM global quantum, and work from other host threads reaches
// the simulation thread through two primitive channels and one SystemC thread.
#pragma once

#include "framework/sched/scheduler_interface.h"
#include "gen/in_flight_calls.h"
#include "gen/scheduler_diagnostics.h"
#include "gen/time_conversion.h"
#include "runtime/interface_registry.h"
#include "runtime/locks.h"
#include "rvx/rvx_simcontrol_if.h"

#include <systemc>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

namespace rvx {

class async_request;
class clear_stop_request_proxy_class;
class scheduler_mapping_sc_thread;
class scheduler_mapping_sc_method;
class scheduler_mapping_Thread;
class scheduler_mapping_Timer;
class scheduler_mapping_ThreadSignal;
class scheduler_stop_query;

class scheduler_mapping : public loom::v1_scheduler::SchedulerInterfaceForComponents {
public:
    using FrequencySource = loom::v1_scheduler::FrequencySource;
    using SchedulerCallback = loom::v1_scheduler::SchedulerCallback;
    using SchedulerRunnable = loom::v1_scheduler::SchedulerRunnable;
    using SchedulerThread = loom::v1_scheduler::SchedulerThread;
    using ThreadSignal = loom::v1_scheduler::ThreadSignal;
    using Timer = loom::v1_scheduler::Timer;
    using TimerCallback = loom::v1_scheduler::TimerCallback;

    // Built on the host thread that runs the simulation, before the
    // simulation starts (it creates primitive channels).
    explicit scheduler_mapping(rvx_simcontrol_if* controller);
    ~scheduler_mapping() override;
    scheduler_mapping(const scheduler_mapping&) = delete;
    scheduler_mapping& operator=(const scheduler_mapping&) = delete;

    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;
    Timer* createTimer(const char* name, TimerCallback* callback) override;
    ThreadSignal* createThreadSignal(const char* name) override;

    void wait(uint64_t ticks) override;
    void wait(uint64_t cycles, FrequencySource* source) override;
    void wait(ThreadSignal* signal) override;

    void setGlobalQuantum(uint64_t ticks) override;
    void setGlobalQuantum(uint64_t cycles, FrequencySource* source) override;
    uint64_t getGlobalQuantum() override;
    double getGlobalQuantumSeconds() override;
    void setMinSyncLatency(uint64_t ticks) override;
    void setMinSyncLatency(uint64_t cycles, FrequencySource* source) override;
    uint64_t getMinSyncLatency() override;
    double getMinSyncLatencySeconds() override;
    void reservedTickSetting(uint64_t ticks) override;
    void reservedCycleSetting(uint64_t cycles, FrequencySource* source) override;
    uint64_t getNextSyncPoint() override;
    double getNextSyncPointSeconds() override;
    void getSyncPointsSeconds(double* minSyncLatency, double* nextSyncPoint) override;
    void getSyncPoints(uint64_t* minSyncLatency, uint64_t* nextSyncPoint) override;

    void addCallback(SchedulerCallback* callback) override;
    void removeCallback(SchedulerCallback* callback) override;

    uint64_t getCurrentTime() override;
    double getCurrentTimeSeconds() override;
    double getTickLength() override;
    void setTickLength(double seconds) override;

    SchedulerThread* currentThread() override;
    SchedulerThread* createThread(const char* name, SchedulerRunnable* runnable) override;

    void stopRequest() override;
    void stopAcknowledge(SchedulerRunnable* runnable) override;

    // For the mapping's threads, timers, signals and channels.
    bool diagnostic(uint32_t category) const { return diagnostic_enabled(diagnostic_flags_, category); }
    bool quantum_management() const { return quantum_management_; }
    bool on_simulation_thread() const;
    // The record of the SystemC thread process running now, or null.
    scheduler_mapping_sc_thread* current_sc_thread() const;
    void add_sc_thread(scheduler_mapping_sc_thread* record);
    void remove_sc_thread(scheduler_mapping_sc_thread* record);
    void add_sc_method(scheduler_mapping_sc_method* record);
    void remove_sc_method(scheduler_mapping_sc_method* record);
    void add_thread(scheduler_mapping_Thread* thread);
    void remove_thread(scheduler_mapping_Thread* thread);
    void add_timer(scheduler_mapping_Timer* timer);
    void remove_timer(scheduler_mapping_Timer* timer);
    void add_thread_signal(scheduler_mapping_ThreadSignal* signal);
    void remove_thread_signal(scheduler_mapping_ThreadSignal* signal);
    // Ends the stop channel's request: a stop has been acknowledged.
    void clear_stop_request();
    // A stop requested and not acknowledged yet, or a shutdown under way.
    bool stop_pending() const;

private:
    uint64_t to_ticks(uint64_t cycles, FrequencySource* source);
    // After a wait of a mapping thread: parks a thread whose object is gone,
    // and hands a live one its next quantum when quantum management is on.
    void after_wait(scheduler_mapping_sc_thread* record);
    void raise(async_request& channel, uint32_t category, const char* report);
    void async_thread_proc();
    void process_async_callbacks();

    uint32_t diagnostic_flags_ = 0;
    std::vector<scheduler_mapping_Timer*> timers_;
    std::vector<scheduler_mapping_Thread*> threads_;
    std::vector<scheduler_mapping_ThreadSignal*> thread_signals_;
    std::unordered_map<const sc_core::sc_object*, scheduler_mapping_sc_thread*> thread_map_;
    std::unordered_map<const sc_core::sc_object*, scheduler_mapping_sc_method*> method_map_;
    std::deque<SchedulerCallback*> callbacks_;
    MutexHandle callbacks_mutex_ = nullptr;
    InFlightCalls callbacks_in_flight_;
    rvx_simcontrol_if* controller_;
    std::unique_ptr<async_request> stop_request_;
    std::unique_ptr<async_request> pending_callbacks_;
    std::unique_ptr<clear_stop_request_proxy_class> stop_request_proxy_;
    std::unique_ptr<scheduler_stop_query> stop_query_;
    sc_core::sc_process_handle async_thread_;
    std::atomic<std::thread::id> simulation_thread_;
    quorix::CAInterfaceRegistry registry_;
    bool quantum_management_ = false;
    uint64_t min_sync_latency_ = 0;
    // The time resolution in seconds, read back whenever it is set: asked on
    // every clock cycle a device waits, where the library call would cost.
    double tick_length_ = tick_length_seconds();
};

}  // namespace rvx
