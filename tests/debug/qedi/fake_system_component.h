// A stand-in for the simulation's system component: it publishes the ports
// "qediExec" and "simExec" that every debug interface connects to, implements
// the behaviours a test names, answers them from fields the test sets, and
// logs every call. Notifications to the connected debug interfaces are raised
// through its own port, e.g. `system.qediExec.connector.callbackModeChangeRun()`.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "debug/core/qedi_records.h"
#include "debug/core/qedi_runnable.h"
#include "framework/component/component.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/execution_ports.h"

namespace qedi_test {

class FakeSystemComponent : public loom::Component {
public:
    FakeSystemComponent() : loom::Component("system", nullptr) {
        publishSlavePort("qediExec", &qediExec);
        publishSlavePort("simExec", &simExec);
    }

    // Implements the named behaviours: those of "qediExec" by their own names,
    // those of "simExec" as "simExec.<name>". The others stay unbound.
    void implement(std::initializer_list<std::string> behaviours) {
        for (const std::string& name : behaviours) binders().at(name)(*this);
    }

    // What the implemented behaviours answer.
    unsigned int execMode = 0;
    // "run", "stepCycle", "stop", "reset", "getTargetInfo" and "runRunnable".
    quorix::QEDIReturn_t status = quorix::QEDI_RET_OK;
    std::string systemProperty;
    bool proxyingOK = false;
    // Copied into the record by "getTargetInfo".
    quorix::QEDITargetInfo_t targetInfo;
    // The interface the last "getTargetInfo" was asked for.
    quorix::QEDI* targetInfoAskedFor = nullptr;

    // Every call in order: the behaviour's name ("simExec.<name>" for the
    // simulation control), followed by " <argument>" for a number argument.
    std::vector<std::string> calls;

    loom::QEDIExecutionControlProtocolLoomComposer qediExec;
    loom::SimExecutionControlProtocolLoomComposer simExec;

private:
    using Binder = void (*)(FakeSystemComponent&);

    static const std::map<std::string, Binder>& binders() {
        using F = FakeSystemComponent;
        static const std::map<std::string, Binder> table = {
            {"run", [](F& f) { loom::bindBehaviour<&F::run>(f.qediExec.connector.run, &f); }},
            {"stepCycle",
             [](F& f) { loom::bindBehaviour<&F::stepCycle>(f.qediExec.connector.stepCycle, &f); }},
            {"stop", [](F& f) { loom::bindBehaviour<&F::stop>(f.qediExec.connector.stop, &f); }},
            {"reset", [](F& f) { loom::bindBehaviour<&F::reset>(f.qediExec.connector.reset, &f); }},
            {"getSystemProperty",
             [](F& f) {
                 loom::bindBehaviour<&F::getSystemProperty>(f.qediExec.connector.getSystemProperty, &f);
             }},
            {"getTargetInfo",
             [](F& f) { loom::bindBehaviour<&F::getTargetInfo>(f.qediExec.connector.getTargetInfo, &f); }},
            {"getExecMode",
             [](F& f) { loom::bindBehaviour<&F::getExecMode>(f.qediExec.connector.getExecMode, &f); }},
            {"lockSimState",
             [](F& f) { loom::bindBehaviour<&F::lockSimState>(f.qediExec.connector.lockSimState, &f); }},
            {"releaseSimState",
             [](F& f) {
                 loom::bindBehaviour<&F::releaseSimState>(f.qediExec.connector.releaseSimState, &f);
             }},
            {"runRunnable",
             [](F& f) { loom::bindBehaviour<&F::runRunnable>(f.qediExec.connector.runRunnable, &f); }},
            {"getProxyingOK",
             [](F& f) { loom::bindBehaviour<&F::getProxyingOK>(f.qediExec.connector.getProxyingOK, &f); }},
            {"simExec.stop", [](F& f) { loom::bindBehaviour<&F::simStop>(f.simExec.connector.stop, &f); }},
            {"simExec.simShutdown",
             [](F& f) { loom::bindBehaviour<&F::simShutdown>(f.simExec.connector.simShutdown, &f); }},
        };
        return table;
    }

    quorix::QEDIReturn_t answer(const std::string& call) {
        calls.push_back(call);
        return status;
    }
    quorix::QEDIReturn_t run() { return answer("run"); }
    quorix::QEDIReturn_t stepCycle(unsigned long cycles) {
        return answer("stepCycle " + std::to_string(cycles));
    }
    quorix::QEDIReturn_t stop() { return answer("stop"); }
    quorix::QEDIReturn_t reset(unsigned int level) { return answer("reset " + std::to_string(level)); }
    std::string getSystemProperty(const std::string& name) {
        calls.push_back("getSystemProperty " + name);
        return systemProperty;
    }
    quorix::QEDIReturn_t getTargetInfo(quorix::QEDI* debugInterface, quorix::QEDITargetInfo_t* info) {
        targetInfoAskedFor = debugInterface;
        *info = targetInfo;
        return answer("getTargetInfo");
    }
    unsigned int getExecMode() {
        calls.push_back("getExecMode");
        return execMode;
    }
    void* lockSimState() {
        calls.push_back("lockSimState");
        return this;
    }
    void releaseSimState(void*) { calls.push_back("releaseSimState"); }
    quorix::QEDIReturn_t runRunnable(loom::Runnable& runnable) {
        runnable.run();
        return answer("runRunnable");
    }
    bool getProxyingOK() {
        calls.push_back("getProxyingOK");
        return proxyingOK;
    }
    void simStop() { calls.push_back("simExec.stop"); }
    void simShutdown() { calls.push_back("simExec.simShutdown"); }
};

}  // namespace qedi_test
