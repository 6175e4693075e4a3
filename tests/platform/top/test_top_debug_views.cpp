// What a debugger learns of each component of the live tree (the top and
// every child the top, the board and the HLX-200 create, generated or not)
// against what its type's factory lists before anything exists: the
// parameters and the version text; and, for the generated types, the
// register that the target features name for the extended target features.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "debug/adapter/generated_adapter_maker.h"
#include "debug/adapter/generated_adapter_rows.h"
#include "debug/core/factory_handle.h"
#include "framework/generated/child_debug_interface.h"
#include "framework/protocol/loom_control_protocol.h"
#include "platform/board/board_children.h"
#include "platform/component_types.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/top/top_children.h"
#include "platform/top/top_factory.h"
#include "tests/support/etfr_register.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

constexpr const char* kTopName = "ZRK_TQB2_Tessel_Z44_UVO";

template <size_t N>
std::string typeIn(const gen::TypedChildRow (&children)[N], const std::string& instance) {
    for (const gen::TypedChildRow& child : children) {
        if (instance == child.instanceName) return child.typeName;
    }
    return "";
}

// The type of the component at `path` (the top's name, then instance names)
// as the composites' child tables give it; empty for a component that no
// composite creates.
std::string typeOf(const std::string& path) {
    const std::string top = kTopName;
    if (path == top) return top;
    const std::string under = path.substr(top.size() + 1);
    const std::string board = "zrk_tqb2.";
    const std::string hlx200 = board + "hlx200.";
    if (under.rfind(hlx200, 0) == 0) return typeIn(gen::hlx200::kChildren, under.substr(hlx200.size()));
    if (under.rfind(board, 0) == 0) return typeIn(gen::board::kChildren, under.substr(board.size()));
    return typeIn(gen::top::kChildren, under);
}

// The types of the components with a debug interface: all the platform
// makes but the clocks, the attribution map, the decoders, the warning
// memory, the power dependency matrix and the socket, I/O and streaming
// bridges.
const std::set<std::string> kTypesWithDebugInterfaces = {
    "ZRK_TQB2_Tessel_Z44_UVO",
    "Processor",
    "ZRK_TQB2_UVO",
    "HLX200",
    "QWELL_Timer",
    "QWELL_DualTimer",
    "TarnSS_MessageHandlingUnit",
    "QWELL_Watchdog",
    "TQB2_SecureCtrl",
    "TarnSS_MemoryProtectionController",
    "TarnSS_PeripheralProtectionController",
    "TarnSS_AccessControlGate",
    "PPUv0",
    "TarnSS_SystemInfo",
    "TarnSS_SystemControl",
    "TarnSS_CPUIdentity",
    "LabellerIdauSecurity",
    "RAMDevice",
    "QFXBusRouter",
    "QFXBusExclusiveSquasher",
    "QFXBusExclusiveMonitor",
    "OrGate",
    "SignalRouter",
    "uvo_dmac",
    "QWELL_UART",
    "QWELL_GPIO",
    "QWELL_SysCtrl",
    "TQB2_VGA",
    "TAVI_DualTimer",
    "FPGA_SysCtrl",
    "GPIO_Connection_Test",
    "SecurityModifier",
    "SMSC_91C111",
    "HostBridge",
    "TelnetTerminal",
    "TQB2_Audio",
    "TQB2_TouchScreen",
    "TQB2_Visualisation",
    "TQB2_LCD",
    "BS223_SSP_TQB2",
    "BD417_DMAC",
};

class TopDebugViews : public ::testing::Test {
protected:
    TopDebugViews() : factory(new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory()) {
        glr::installDebugAdapterMaker();
        testing::internal::CaptureStdout();
        component.reset(factory->instantiate(kTopName, zrk_test::FakeScheduler::context(), {}));
        testing::internal::GetCapturedStdout();
        control.connectTo(component->findPort("$control"));
        control.connector.configure({});
        control.connector.populateQEDIMap(interfaces, "");
    }
    ~TopDebugViews() override { control.connector.terminate(); }

    // Each component of the live tree with a debug interface: the top and
    // the children of the top, the board and the HLX-200, with the name of
    // its type (from the composite's child table, not from the interface)
    // and that type's own factory entry (the one no parent's filter has
    // changed). Answers the types visited.
    template <class Visit>
    std::set<std::string> forEachComponent(Visit&& visit) {
        std::set<std::string> types;
        for (const auto& entry : interfaces) {
            quorix::QEDI* qedi = gen::obtainQEDIOfSubinstance(entry.first, interfaces);
            if (qedi == nullptr) continue;
            const std::string type = typeOf(entry.first);
            if (type.empty()) continue;  // made inside a component, not by the platform's composites
            SCOPED_TRACE(entry.first + " of " + type);
            types.insert(type);
            loom::FactoryHandle typeFactory(type == kTopName
                                                ? new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory()
                                                : gen::kPlatformComponentTypes.find(type)->makeFactory());
            if (!typeFactory) {
                ADD_FAILURE() << "no factory";
                continue;
            }
            visit(*typeFactory->getEntry(0), *qedi);
        }
        return types;
    }

    // Each instance of the live tree whose debug interface is the adapter of
    // a generated type, by that type's name.
    template <class Visit>
    std::set<std::string> forEachGeneratedInstance(Visit&& visit) {
        std::set<std::string> types;
        for (const auto& entry : interfaces) {
            quorix::QEDI* qedi = gen::obtainQEDIOfSubinstance(entry.first, interfaces);
            if (qedi == nullptr) continue;
            quorix::QEDITargetFeatures_t features;
            EXPECT_EQ(qedi->QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
            if (loom::findGeneratedAdapterRow(features.featureName) == nullptr) continue;
            SCOPED_TRACE(entry.first + " of " + features.featureName);
            types.insert(features.featureName);
            visit(*qedi);
        }
        return types;
    }

    zrk_test::FakeScheduler scheduler;
    loom::FactoryHandle factory;
    std::unique_ptr<loom::ComponentBase> component;
    loom::LOOMControlProtocol control;
    loom::InterfaceMap interfaces;
};

quorix::QEDITargetFeatures_t featuresOf(quorix::QEDI& qedi) {
    quorix::QEDITargetFeatures_t features;
    EXPECT_EQ(qedi.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    return features;
}

// One parameter as a line: name, type, run-time flag, default, range.
std::string describe(const quorix::QEDIParameterInfo_t& info) {
    return std::string(info.name) + " type " + std::to_string(info.dataType) + " run-time " +
           std::to_string(info.isRunTime) + " default " + std::to_string(info.defaultValue) + " \"" +
           info.defaultString + "\" range " + std::to_string(info.minValue) + ".." +
           std::to_string(info.maxValue);
}

std::vector<std::string> liveParameters(quorix::QEDI& qedi) {
    std::vector<quorix::QEDIParameterInfo_t> infos(256);
    uint32_t count = 0;
    const quorix::QEDIReturn_t result =
        qedi.QEDIGetParameters(0, static_cast<uint32_t>(infos.size()), &count, infos.data());
    std::vector<std::string> lines;
    if (result == quorix::QEDI_RET_NOT_SUPPORTED) return lines;  // an empty list
    EXPECT_EQ(result, quorix::QEDI_RET_OK);
    EXPECT_LT(count, infos.size()) << "more parameters than the test reads";
    for (uint32_t i = 0; i < count; ++i) lines.push_back(describe(infos[i]));
    return lines;
}

// Among them the run-time parameters of the UART, the watchdog and the
// protection controller, and the hand-written components' parameters.
TEST_F(TopDebugViews, EachComponentListsItsFactoryRecordsParameters) {
    const std::set<std::string> types =
        forEachComponent([&](const loom::ComponentInstanceInfo& entry, quorix::QEDI& qedi) {
            std::vector<std::string> listed;
            for (uint32_t p = 0; p < entry.parameterCount; ++p)
                listed.push_back(describe(entry.parameterInfos[p]));
            EXPECT_EQ(liveParameters(qedi), listed);
        });
    EXPECT_EQ(types, kTypesWithDebugInterfaces);
}

TEST_F(TopDebugViews, EachComponentShowsItsFactoryRecordsVersion) {
    const std::set<std::string> types =
        forEachComponent([&](const loom::ComponentInstanceInfo& entry, quorix::QEDI& qedi) {
            EXPECT_STREQ(featuresOf(qedi).featureVersion, entry.targetInfo->version);
        });
    EXPECT_EQ(types, kTypesWithDebugInterfaces);
}

TEST_F(TopDebugViews, TheFeaturesOfEveryGeneratedTypeNameItsEtfrRegister) {
    const std::set<std::string> types = forEachGeneratedInstance(
        [&](quorix::QEDI& qedi) { EXPECT_EQ(zrk_test::extendedTargetFeatureRegisterName(qedi), "ETFR"); });
    // Types with registers of their own before "ETFR" are among them.
    for (const char* type : {"QWELL_GPIO", "QWELL_UART", "QWELL_Watchdog", "BD417_DMAC", "TQB2_SecureCtrl"})
        EXPECT_EQ(types.count(type), 1u) << type;
}

}  // namespace
