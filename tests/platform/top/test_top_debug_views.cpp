// What a debugger learns of each instance of the live tree against what its
// type's factory lists before anything exists: the parameters and the
// version text; and the register that the target features name for the
// extended target features.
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
#include "platform/component_types.h"
#include "platform/top/top_factory.h"
#include "tests/support/etfr_register.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

constexpr const char* kTopName = "ZRK_TQB2_Tessel_Z44_UVO";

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

    // Each instance of the live tree whose debug interface is the adapter of
    // a generated type, with that type's name and, when the platform makes
    // the type, the own entry of its factory (the one no parent's filter
    // has changed; null otherwise). Answers the types visited.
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
            const gen::ComponentTypeRow* type = gen::kPlatformComponentTypes.find(features.featureName);
            loom::FactoryHandle typeFactory(type != nullptr ? type->makeFactory() : nullptr);
            visit(typeFactory ? typeFactory->getEntry(0) : nullptr, *qedi);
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
// protection controller.
TEST_F(TopDebugViews, EachInstanceListsItsFactoryRecordsParameters) {
    const std::set<std::string> types =
        forEachGeneratedInstance([&](const loom::ComponentInstanceInfo* entry, quorix::QEDI& qedi) {
            if (entry == nullptr) return;
            std::vector<std::string> listed;
            for (uint32_t p = 0; p < entry->parameterCount; ++p)
                listed.push_back(describe(entry->parameterInfos[p]));
            EXPECT_EQ(liveParameters(qedi), listed);
        });
    for (const char* type : {"QWELL_UART", "QWELL_Watchdog", "TarnSS_PeripheralProtectionController"})
        EXPECT_EQ(types.count(type), 1u) << type;
}

TEST_F(TopDebugViews, EachInstanceShowsItsFactoryRecordsVersion) {
    const std::set<std::string> types =
        forEachGeneratedInstance([&](const loom::ComponentInstanceInfo* entry, quorix::QEDI& qedi) {
            if (entry != nullptr) EXPECT_STREQ(featuresOf(qedi).featureVersion, entry->targetInfo->version);
        });
    for (const char* type : {"QFXBusRouter", "QFXBusExclusiveSquasher", "ZRK_TQB2_UVO"})
        EXPECT_EQ(types.count(type), 1u) << type;
}

TEST_F(TopDebugViews, TheFeaturesOfEveryGeneratedTypeNameItsEtfrRegister) {
    const std::set<std::string> types =
        forEachGeneratedInstance([&](const loom::ComponentInstanceInfo*, quorix::QEDI& qedi) {
            EXPECT_EQ(zrk_test::extendedTargetFeatureRegisterName(qedi), "ETFR");
        });
    // Types with registers of their own before "ETFR" are among them.
    for (const char* type : {"QWELL_GPIO", "QWELL_UART", "QWELL_Watchdog", "BD417_DMAC", "TQB2_SecureCtrl"})
        EXPECT_EQ(types.count(type), 1u) << type;
}

}  // namespace
