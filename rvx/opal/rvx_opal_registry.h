// The instance registry that the global instance (instId 0) offers: names
// and ids of the registered instances and the routes to their channels.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_received_request.h"
#include "rvx/opal/rvx_opal_name_suffixes.h"

namespace rvx {

class OpalRouter;

// Told of every instance the registry adds or forgets (not of the fixed
// ones), after the registration or unregistration was answered.
class OpalRegistryListener {
public:
    virtual void instanceAdded(uint64_t instId, const std::string& name) = 0;
    virtual void instanceRemoved(uint64_t instId, const std::string& name) = 0;

protected:
    ~OpalRegistryListener() = default;
};

class OpalInstanceRegistry {
public:
    // Registers "instanceRegistry_registerInstance",
    // "instanceRegistry_unregisterInstance" and "instanceRegistry_getList"
    // with global's decoder.
    OpalInstanceRegistry(OpalRouter& router, opal::r0main::OpalInstance& global);
    OpalInstanceRegistry(const OpalInstanceRegistry&) = delete;
    OpalInstanceRegistry& operator=(const OpalInstanceRegistry&) = delete;

    // An instance with a fixed id (0, and 1 once it exists).
    void addFixed(uint64_t instId, const std::string& name, uint64_t channelId);
    // Forgets the instance registered on the channel, if any.
    void removeByChannel(uint64_t channelId);
    bool isRegistered(uint64_t instId) const;
    // The instance's name, "" for none.
    std::string nameOf(uint64_t instId) const;
    // Null detaches. Set it before instances register.
    void setListener(OpalRegistryListener* listener) { listener_ = listener; }

    // Ids are given from 2 in registration order, never reused, and stay
    // below this mark (the upper half of "no instId").
    static constexpr uint64_t kIdLimit = 0xE0000000;

private:
    void instanceRegistry_registerInstance(opal::r0main::OpalReceivedRequest& request);
    void instanceRegistry_unregisterInstance(opal::r0main::OpalReceivedRequest& request);
    void instanceRegistry_getList(opal::r0main::OpalReceivedRequest& request);
    // Makes the name unique when asked, binds the channel's route and records
    // the instance under the next id; refusals throw.
    void assign(opal::r0main::InstanceInfo& info, uint64_t channelId, bool uniquify);
    // Enters and forgets an instance in every index (lock held).
    void record(uint64_t instId, const std::string& name, uint64_t channelId);
    void forget(uint64_t instId);
    // Calls the listener, if any, outside the registry's lock.
    void tellListener(void (OpalRegistryListener::*change)(uint64_t, const std::string&), uint64_t instId,
                      const std::string& name);

    struct Entry {
        std::string name;
        uint64_t channelId;
    };
    OpalRouter& router_;
    opal::r0main::OpalInstance& global_;
    std::atomic<OpalRegistryListener*> listener_{nullptr};
    mutable std::mutex mutex_;  // the indices and nextId_: channels are removed on any thread
    uint64_t nextId_ = 2;
    std::map<uint64_t, Entry> byId_;
    std::map<std::string, uint64_t> byName_;
    // A close finds its channel's instances, and a uniquified name its
    // number, without a look at every instance.
    std::multimap<uint64_t, uint64_t> byChannel_;  // instIds, in id order within a channel
    OpalNameSuffixes suffixes_;
};

}  // namespace rvx
