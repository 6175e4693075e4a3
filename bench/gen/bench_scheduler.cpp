// Scheduler timers and thread waits against the raw SystemC constructs they
// map to.
//
// SystemC elaborates once per process, so every subject, measured and
// baseline, is built into one elaboration on first use. Each subject sleeps
// on an event of its own; one benchmark iteration wakes one subject for
// kExpiries expiries or waits and runs the kernel until it has nothing left
// to do, so the subjects never run at the same time.
#include "gen/rvx_simcontroller.h"
#include "gen/scheduler_mapping.h"

#include <benchmark/benchmark.h>
#include <systemc>

#include <cstdint>
#include <memory>

extern "C" int sc_main(int, char**) {
    return 0;
}

namespace {

using namespace loom::v1_scheduler;

constexpr int kExpiries = 1000;

sc_core::sc_time one_tick() {
    return sc_core::sc_time::from_value(1);
}

class CountdownTimer : public TimerCallback {
public:
    const char* getName() override { return "countdown"; }
    uint64_t timerCallback() override { return --left > 0 ? 1 : 0; }
    int left = 0;
};

class WaitingBody : public SchedulerRunnable {
public:
    explicit WaitingBody(SchedulerInterfaceForComponents& scheduler) : scheduler_(scheduler) {}
    const char* getName() override { return "waiting body"; }
    void threadProc() override {
        for (;;) {
            sc_core::wait(go);
            for (int i = 0; i < kExpiries; ++i) scheduler_.wait(uint64_t{1});
        }
    }
    sc_core::sc_event go;

private:
    SchedulerInterfaceForComponents& scheduler_;
};

struct Subjects {
    Subjects()
        : scheduler(*rvx::rvx_simcontroller::instance()->get_scheduler_mapping()),
          timer(scheduler.createTimer("bench timer", &countdown)),
          body(scheduler),
          thread(scheduler.createThread("bench thread", &body)) {
        thread->start();
        sc_core::sc_spawn_options method;
        method.spawn_method();
        method.set_sensitivity(&raw_timer_event);
        method.dont_initialize();
        sc_core::sc_spawn(
            [this] {
                if (--raw_timer_left > 0) raw_timer_event.notify(one_tick());
            },
            "raw_timer", &method);
        sc_core::sc_spawn(
            [this] {
                for (;;) {
                    sc_core::wait(raw_thread_go);
                    for (int i = 0; i < kExpiries; ++i) sc_core::wait(one_tick());
                }
            },
            "raw_thread");
        sc_core::sc_start();  // every subject reaches its first wait
    }

    SchedulerInterfaceForComponents& scheduler;
    CountdownTimer countdown;
    std::unique_ptr<Timer> timer;
    WaitingBody body;
    std::unique_ptr<SchedulerThread> thread;
    sc_core::sc_event raw_timer_event;
    int raw_timer_left = 0;
    sc_core::sc_event raw_thread_go;
};

Subjects& subjects() {
    static Subjects built;
    return built;
}

void BM_TimerRearm(benchmark::State& state) {
    Subjects& s = subjects();
    for (auto _ : state) {
        s.countdown.left = kExpiries;
        s.timer->set(1);
        sc_core::sc_start();
    }
    state.SetItemsProcessed(state.iterations() * kExpiries);
}
BENCHMARK(BM_TimerRearm);

void BM_Baseline_TimerRearm(benchmark::State& state) {
    Subjects& s = subjects();
    for (auto _ : state) {
        s.raw_timer_left = kExpiries;
        s.raw_timer_event.notify(one_tick());
        sc_core::sc_start();
    }
    state.SetItemsProcessed(state.iterations() * kExpiries);
}
BENCHMARK(BM_Baseline_TimerRearm);

void BM_ThreadWait(benchmark::State& state) {
    Subjects& s = subjects();
    for (auto _ : state) {
        s.body.go.notify(sc_core::SC_ZERO_TIME);
        sc_core::sc_start();
    }
    state.SetItemsProcessed(state.iterations() * kExpiries);
}
BENCHMARK(BM_ThreadWait);

void BM_Baseline_ThreadWait(benchmark::State& state) {
    Subjects& s = subjects();
    for (auto _ : state) {
        s.raw_thread_go.notify(sc_core::SC_ZERO_TIME);
        sc_core::sc_start();
    }
    state.SetItemsProcessed(state.iterations() * kExpiries);
}
BENCHMARK(BM_Baseline_ThreadWait);

}  // namespace
