// A flag that is set while at least one watched flag holds the value wanted
// for it. Monitors can watch monitors.
#pragma once

#include <cstdint>

#include "framework/trace/activation_flag.h"
#include "framework/trace/linked_list_node.h"

class ActivationFlagMonitor : public ActivationFlag {
public:
    class MonitorEntry : public ActivationFlagObserver, public LinkedListNode<MonitorEntry> {
    public:
        MonitorEntry(ActivationFlagMonitor* monitor, ActivationFlag* flag, uint8_t wanted);
        ~MonitorEntry() override;

        void flagChanged(uint8_t value) override;
        void flagDestroyed() override;

        ActivationFlag* flag() const { return flag_; }
        uint8_t wanted() const { return wanted_; }

    private:
        ActivationFlagMonitor* monitor_;
        ActivationFlag* flag_;
        uint8_t wanted_;
    };

    ActivationFlagMonitor();
    explicit ActivationFlagMonitor(ActivationFlag* flag, uint8_t wanted = 1);
    ActivationFlagMonitor(const ActivationFlagMonitor& other);
    ActivationFlagMonitor& operator=(const ActivationFlagMonitor& other);
    ~ActivationFlagMonitor();

    // Null for a null flag (nothing changes).
    MonitorEntry* watch(ActivationFlag* flag, uint8_t wanted = 1);
    void unwatch(MonitorEntry* entry);
    void unwatchFlag(ActivationFlag* flag);
    void unwatchAll();
    // As unwatchAll, without updating the monitor's own value.
    void unwatchAllSilently();
    void update();

    int32_t matchCount() const { return matchCount_; }

private:
    void copyEntriesFrom(const ActivationFlagMonitor& other);

    int32_t matchCount_ = 0;
    MonitorEntry entries_;
};
