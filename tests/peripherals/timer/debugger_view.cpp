/*
 * Reaches a component's registers the way a debugger does, by name and without the bus. The
 * constructor connects control_ to the component's control port, configures it and takes the debug
 * interface from the map it fills; read and write then work through that interface. Both first
 * turn the name into a register id. Results are passed to the rig's check, with the step's name to
 * tell failures apart.
 */
#include "debugger_view.h"

#include <cstring>
#include <vector>

#include "debug/adapter/generated_adapter_maker.h"
#include "tests/peripherals/rig/script_check.h"

namespace timer_test {

namespace {

constexpr uint32_t kWithSideEffects = 1;

void checkOk(const std::string& step, quorix::QEDIReturn_t result) {
    periph_rig::check(step, quorix::QEDI_RET_OK, result);
}

}  // namespace

DebuggerView::DebuggerView(loom::ComponentBase& component) {
    glr::installDebugAdapterMaker();
    // The order counts: the port is connected before its functions are called, and configure comes
    // before the map is filled.
    control_.connectTo(component.findPort("$control"));
    control_.connector.configure({});
    loom::InterfaceMap map;
    control_.connector.populateQEDIMap(map, "");
    // The map is keyed by instance name, so the component's own entry is picked out from any
    // others.
    const auto found = map.find(component.getName());
    periph_rig::check("debug interface in the map", 1, found != map.end());
    qedi_ = dynamic_cast<quorix::QEDI*>(found->second->findInterface("quorix.QEDI2", 0, nullptr));
    periph_rig::check("quorix.QEDI2", 1, qedi_ != nullptr);
}

DebuggerView::~DebuggerView() {
    // Ends what configure began in the constructor, so the component must still exist when the
    // view is destroyed.
    control_.connector.terminate();
}

// Searches the register groups in order, up to eight of them, and returns the first exact match.
// The lookup is repeated for each access, as no ids are kept.
uint32_t DebuggerView::idOf(const std::string& name) {
    std::vector<quorix::QEDIRegisterGroup_t> groups(8);
    uint32_t groupCount = 0;
    checkOk("register groups", qedi_->QEDIGetRegisterGroups(0, 8, &groupCount, groups.data()));
    for (uint32_t g = 0; g < groupCount; ++g) {
        // Sized from the group's own count, so one call can fetch the whole group.
        std::vector<quorix::QEDIRegisterInfo_t> infos(groups[g].registerCount);
        uint32_t count = 0;
        checkOk("register map", qedi_->QEDIGetRegisterMap(groups[g].groupId, 0, groups[g].registerCount,
                                                          &count, infos.data()));
        for (uint32_t i = 0; i < count; ++i)
            if (name == infos[i].name) return infos[i].registerId;
    }
    // Reached only when no group has the name; comparing 1 with 0 makes the check fail with the
    // name in its message.
    periph_rig::check("register " + name + " in the debug view", 1, 0);
    return 0;
}

uint64_t DebuggerView::read(const std::string& name) {
    quorix::QEDIRegisterValue_t value;
    value.registerId = idOf(name);
    uint32_t done = 0;
    checkOk("debugger read of " + name, qedi_->QEDIRegisterRead(1, &value, &done, kWithSideEffects));
    uint64_t result = 0;
    // Takes the first eight bytes of the value buffer in host byte order, the same layout write
    // fills.
    std::memcpy(&result, value.bytes, sizeof result);
    return result;
}

void DebuggerView::write(const std::string& name, uint64_t value) {
    quorix::QEDIRegisterValue_t written;
    written.registerId = idOf(name);
    std::memcpy(written.bytes, &value, sizeof value);
    uint32_t done = 0;
    checkOk("debugger write of " + name, qedi_->QEDIRegisterWrite(1, &written, &done, kWithSideEffects));
}

}  // namespace timer_test
