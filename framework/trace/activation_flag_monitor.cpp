/*
 * Derives a flag's value from a count of matches among other flags. Each watched flag has a
 * heap-allocated entry, registered as its observer and linked into a ring around the sentinel
 * entries_. A notification runs from flag to entry to matchCount_ to update(), which may in turn
 * notify the monitor's own observers.
 */
#include "framework/trace/activation_flag_monitor.h"

using MonitorEntry = ActivationFlagMonitor::MonitorEntry;

MonitorEntry::MonitorEntry(ActivationFlagMonitor* monitor, ActivationFlag* flag, uint8_t wanted)
    : monitor_(monitor), flag_(flag), wanted_(wanted) {}

MonitorEntry::~MonitorEntry() {
    // The flag is null for the sentinel and after flagDestroyed, so neither touches a flag or the
    // count here.
    if (flag_ != nullptr) {
        flag_->removeObserver(this);
        if (flag_->value() == wanted_ && monitor_ != nullptr) --monitor_->matchCount_;
    }
    unlink();
}

void MonitorEntry::flagChanged(uint8_t value) {
    if (value == wanted_)
        ++monitor_->matchCount_;
    else
        --monitor_->matchCount_;
    monitor_->update();
}

// Takes back the entry's match, then clears flag_ so that the destructor neither calls the dying
// flag nor decrements again. The monitor pointer is saved first because the entry is gone by the
// time update() runs.
void MonitorEntry::flagDestroyed() {
    ActivationFlagMonitor* monitor = monitor_;
    if (flag_->value() == wanted_) --monitor->matchCount_;
    flag_ = nullptr;
    delete this;
    monitor->update();
}

ActivationFlagMonitor::ActivationFlagMonitor() : ActivationFlag(0), entries_(nullptr, nullptr, 1) {}

ActivationFlagMonitor::ActivationFlagMonitor(ActivationFlag* flag, uint8_t wanted) : ActivationFlagMonitor() {
    watch(flag, wanted);
}

ActivationFlagMonitor::ActivationFlagMonitor(const ActivationFlagMonitor& other) : ActivationFlagMonitor() {
    copyEntriesFrom(other);
}

ActivationFlagMonitor& ActivationFlagMonitor::operator=(const ActivationFlagMonitor& other) {
    if (this != &other) {
        unwatchAllSilently();
        copyEntriesFrom(other);
    }
    return *this;
}

void ActivationFlagMonitor::copyEntriesFrom(const ActivationFlagMonitor& other) {
    auto& sentinel = const_cast<MonitorEntry&>(other.entries_);
    for (MonitorEntry* e = sentinel.previous(); e != &sentinel; e = e->previous())
        watch(e->flag(), e->wanted());
    // With nothing to copy, watch() never runs, so this call alone brings the value in line after
    // an assignment dropped the old entries.
    update();
}

ActivationFlagMonitor::~ActivationFlagMonitor() {
    unwatchAllSilently();
}

MonitorEntry* ActivationFlagMonitor::watch(ActivationFlag* flag, uint8_t wanted) {
    if (flag == nullptr) return nullptr;
    auto* entry = new MonitorEntry(this, flag, wanted);
    flag->addObserver(entry);
    entry->linkBefore(&entries_);
    // A flag that already matches sends no notification, so it is counted here.
    if (flag->value() == wanted) ++matchCount_;
    update();
    return entry;
}

void ActivationFlagMonitor::unwatch(MonitorEntry* entry) {
    delete entry;
    update();
}

void ActivationFlagMonitor::unwatchFlag(ActivationFlag* flag) {
    MonitorEntry* e = entries_.previous();
    while (e != &entries_) {
        // Read before the delete, which destroys the links of e. The walk goes on after a hit
        // because one flag may be watched several times.
        MonitorEntry* before = e->previous();
        if (e->flag() == flag) {
            delete e;
            update();
        }
        e = before;
    }
}

void ActivationFlagMonitor::unwatchAll() {
    unwatchAllSilently();
    update();
}

void ActivationFlagMonitor::unwatchAllSilently() {
    while (entries_.previous() != &entries_) delete entries_.previous();
}

// set() ignores an equal value: a count going from 1 to 2 notifies nobody, from 1 to 0 it does.
void ActivationFlagMonitor::update() {
    set(static_cast<uint8_t>(matchCount_ != 0 ? 1 : 0));
}
