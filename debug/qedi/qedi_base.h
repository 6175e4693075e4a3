// The one implementation of the component debug interface from which every
// component's debug adapter derives. It holds the component's target
// features, registers, memory spaces, parameters and breakpoints, answers
// debuggers from them, forwards what only the component can do through its
// four ports, and is the component's registry of named interfaces
// ("quorix.QEDI2", "quorix.SQEDI2", "ComponentTraceInterface1", ...).
//
// Threads: every operation runs on its caller's thread. Only memory
// accesses and application loading are handed to the simulation thread
// (through "runRunnable", when "getProxyingOK" says so); other callers on a
// host thread other than the simulation's wrap their calls in a runnable
// themselves. The one lock is the callback list's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debug/core/component_instance_info.h"
#include "debug/core/params.h"
#include "debug/core/qedi.h"
#include "debug/core/qedi_base_view.h"
#include "debug/core/qedi_tables.h"
#include "debug/qedi/qedi_base_records.h"
#include "debug/qedi/qedi_callback_obj.h"
#include "debug/qedi/qedi_feature_set.h"
#include "debug/qedi/qedi_register_index.h"
#include "debug/qedi/sqedi.h"
#include "debug/core/shared_parameter_info.h"
#include "framework/protocol/execution_ports.h"
#include "framework/trace/component_trace.h"
#include "runtime/interface_registry.h"

namespace loom {

class ComponentBase;
class QEDIParameterStore;

class QEDIBase : public quorix::QEDI, public QEDIBaseView {
public:
    using CallbackObj = QEDIBaseCallbackObj;

    // `systemComponent` (may be null) publishes "qediExec" and "simExec".
    QEDIBase(const std::string& instanceName, ComponentBase* systemComponent);
    ~QEDIBase() override;
    QEDIBase(const QEDIBase&) = delete;
    QEDIBase& operator=(const QEDIBase&) = delete;

    // The component debug interface, in its order.
    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;
    quorix::QEDIReturn_t QEDIGetTargetFeatures(quorix::QEDITargetFeatures_t* features) override;
    quorix::QEDIReturn_t QEDIGetErrorMessage(uint32_t bufferSize, uint32_t* outLength, char* buffer) override;
    quorix::QEDIReturn_t QEDIXfaceAddCallback(quorix::QEDICallbackObj* callback,
                                              const uint8_t* enableFlags) override;
    quorix::QEDIReturn_t QEDIXfaceRemoveCallback(quorix::QEDICallbackObj* callback) override;
    quorix::QEDIReturn_t QEDIXfaceBypass(uint32_t commandSize, const char* command, uint32_t responseSize,
                                         char* response) override;
    quorix::QEDIReturn_t QEDIGetTargetInfo(quorix::QEDITargetInfo_t* info) override;
    quorix::QEDIReturn_t QEDIGetParameters(uint32_t start, uint32_t count, uint32_t* outCount,
                                           quorix::QEDIParameterInfo_t* infos) override;
    quorix::QEDIReturn_t QEDIGetParameterInfo(const char* name, quorix::QEDIParameterInfo_t* info) override;
    quorix::QEDIReturn_t QEDIGetParameterValues(uint32_t count, uint32_t* outCount,
                                                quorix::QEDIParameterValue_t* values) override;
    quorix::QEDIReturn_t QEDISetParameters(uint32_t count, quorix::QEDIParameterValue_t* values,
                                           quorix::QEDIFactoryErrorMessage_t* error) override;
    quorix::QEDIReturn_t QEDIGetExecModes(uint32_t start, uint32_t count, uint32_t* outCount,
                                          quorix::QEDINameRecord_t* modes) override;
    quorix::QEDIReturn_t QEDIGetResetLevels(uint32_t start, uint32_t count, uint32_t* outCount,
                                            quorix::QEDINameRecord_t* levels) override;
    quorix::QEDIReturn_t QEDIExecChangeMode(uint32_t mode) override;
    quorix::QEDIReturn_t QEDIExecQueryMode(uint32_t* mode) override;
    quorix::QEDIReturn_t QEDIExecSingleStep(uint32_t count, bool cycles, bool secondFlag) override;
    quorix::QEDIReturn_t QEDIExecResetTarget(uint32_t resetLevel) override;
    quorix::QEDIReturn_t QEDIExecRun() override;
    quorix::QEDIReturn_t QEDIExecHalt() override;
    quorix::QEDIReturn_t QEDIExecReservedA(uint32_t, uint32_t, void*, void*) override;
    quorix::QEDIReturn_t QEDIExecReservedB(uint32_t, uint32_t) override;
    quorix::QEDIReturn_t QEDIExecReservedC(uint32_t, uint32_t, void*, void*) override;
    quorix::QEDIReturn_t QEDIExecReservedD(uint32_t, uint32_t, void*, void*) override;
    quorix::QEDIReturn_t QEDIExecLoadApplication(const char* fileName, bool loadData, bool verbose,
                                                 void* parameters) override;
    quorix::QEDIReturn_t QEDIExecReservedE(void*) override;
    quorix::QEDIReturn_t QEDIGetApplicationsAndCommandLineParams(uint32_t start, uint32_t end,
                                                                 uint32_t* outCount, char* nameBuffer,
                                                                 uint32_t nameSize, char* paramBuffer,
                                                                 uint32_t paramSize) override;
    quorix::QEDIReturn_t QEDIGetInstructionCount(uint64_t& count) override;
    quorix::QEDIReturn_t QEDIGetCycleCount(uint64_t& count, bool systemCycles) override;
    quorix::QEDIReturn_t QEDIGetRegisterGroups(uint32_t start, uint32_t count, uint32_t* outCount,
                                               quorix::QEDIRegisterGroup_t* groups) override;
    quorix::QEDIReturn_t QEDIGetRegisterMap(uint32_t groupId, uint32_t start, uint32_t count,
                                            uint32_t* outCount, quorix::QEDIRegisterInfo_t* infos) override;
    quorix::QEDIReturn_t QEDIGetSubRegisters(uint32_t registerId, uint32_t start, uint32_t count,
                                             uint32_t* outCount, uint32_t* ids) override;
    quorix::QEDIReturn_t QEDIRegisterWrite(uint32_t count, const quorix::QEDIRegisterValue_t* values,
                                           uint32_t* outCount, uint32_t doSideEffects) override;
    quorix::QEDIReturn_t QEDIRegisterRead(uint32_t count, quorix::QEDIRegisterValue_t* values,
                                          uint32_t* outCount, uint32_t doSideEffects) override;
    uint64_t QEDIGetProgramCounter() override;
    uint64_t QEDIGetProgramCounterChecked(bool* valid) override;
    quorix::QEDIReturn_t QEDIMemReservedA(uint32_t, uint32_t, void*, void*) override;
    quorix::QEDIReturn_t QEDIGetMemorySpaces(uint32_t start, uint32_t count, uint32_t* outCount,
                                             quorix::QEDIMemorySpaceInfo_t* spaces) override;
    quorix::QEDIReturn_t QEDIGetMemoryBlocks(uint32_t spaceId, uint32_t start, uint32_t count,
                                             uint32_t* outCount,
                                             quorix::QEDIMemoryBlockInfo_t* blocks) override;
    quorix::QEDIReturn_t QEDIMemWrite(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                      uint32_t unitSize, const void* data, uint32_t* unitsDone,
                                      uint32_t doSideEffects) override;
    quorix::QEDIReturn_t QEDIMemRead(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                     uint32_t unitSize, void* data, uint32_t* unitsDone,
                                     uint32_t doSideEffects) override;
    quorix::QEDIReturn_t QEDIMemReservedB(uint32_t, uint32_t, void*, void*) override;
    quorix::QEDIReturn_t QEDIBptGetList(uint32_t start, uint32_t count, uint32_t* outCount,
                                        quorix::QEDIBptDescription_t* breakpoints) override;
    quorix::QEDIReturn_t QEDIBptRead(uint32_t breakpointId, quorix::QEDIBptRequest_t* request) override;
    quorix::QEDIReturn_t QEDIBptSet(quorix::QEDIBptRequest_t* request, uint32_t* breakpointId) override;
    quorix::QEDIReturn_t QEDIBptClear(uint32_t breakpointId) override;
    quorix::QEDIReturn_t QEDIBptConfigure(uint32_t breakpointId,
                                          quorix::QEDIBptConfigure_t configuration) override;
    quorix::QEDIReturn_t QEDIReservedA(uint32_t, void*) override;
    quorix::QEDIReturn_t QEDIReservedB(void*, void*, uint32_t, void*, void*, void*, void*) override;
    quorix::QEDIReturn_t QEDIReservedC(void*, void*, uint32_t, void*, void*, void*, void*) override;
    quorix::QEDIDisassembler* QEDIGetDisassembler() override;
    quorix::QEDIAddress_t QEDIMemMapAddress(const quorix::QEDIAddress_t* address) override;
    quorix::QEDIAddress_t QEDIReservedAddressQuery(quorix::QEDIAddress_t address) override;

    // The base's own operations, in their order.
    virtual void callbackModeChangeRun();
    virtual void callbackModeChangeStop();
    virtual void callbackKillInterface();
    virtual void callbackMessage(const std::string& text);
    virtual void callbackReset(uint32_t level);
    void callbackModeChange(uint32_t mode, uint32_t breakpointId) override;
    virtual void simShutdown();
    virtual void qediRefresh(uint32_t reason);
    virtual void callbackBreakpointHit(uint32_t breakpointId);
    // "stop" of the simulation control; QEDI_RET_NOT_SUPPORTED when nothing implements it.
    virtual quorix::QEDIReturn_t requestStop();
    virtual quorix::QEDIReturn_t handleBypassCommand(uint32_t commandSize, const char* command,
                                                     uint32_t responseSize, char* response);
    virtual quorix::QEDIReturn_t memWriteImpl(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                              uint32_t unitSize, const void* data, uint32_t* unitsDone,
                                              uint32_t doSideEffects);
    virtual quorix::QEDIReturn_t memReadImpl(const quorix::QEDIAddress_t* address, uint32_t unitCount,
                                             uint32_t unitSize, void* data, uint32_t* unitsDone,
                                             uint32_t doSideEffects);
    virtual quorix::QEDIReturn_t loadApplicationImpl(const char* fileName, bool loadData, bool verbose,
                                                     void* parameters);
    virtual quorix::QEDIReturn_t setParametersImpl(uint32_t count, quorix::QEDIParameterValue_t* values,
                                                   quorix::QEDIFactoryErrorMessage_t* error);
    virtual quorix::QEDIReturn_t reservedHook();
    // Default register accessors: each reports that the component lacks it.
    virtual AccessFuncResult RegisterRead(uint32_t registerNumber, uint8_t* outBytes, bool doSideEffects);
    virtual AccessFuncResult RegisterReadString(uint32_t registerNumber, std::string& out,
                                                bool doSideEffects);
    virtual AccessFuncResult RegisterWrite(uint32_t registerNumber, const uint8_t* inBytes,
                                           bool doSideEffects);
    virtual AccessFuncResult RegisterWriteString(uint32_t registerNumber, const std::string& in,
                                                 bool doSideEffects);

    const std::string& getInstanceName() const override { return instanceName; }

    // Stores a subcomponent's debug interface under "<instance>.<child>";
    // a null interface is ignored.
    void addSubcomponentInterface(quorix::QEDI* child, const std::string& childName) override;
    // "getProxyingOK" of the execution control; false when unbound.
    bool isProxyingOK();

    // Registers (set up once, before the first debugger request). The
    // entries' texts (name, groups, description, string text) are read
    // again whenever a debugger lists the register: they must outlive the
    // interface, as table rows and texts held beside it do.
    void buildRegisterMap(const QEDIRegisterTableEntry* table, uint32_t entryCount,
                          const QEDIRegisterAccessFuncs* accessRecords, uint32_t accessRecordCount,
                          const QEDIParameterAccess* parameterAccess, uint32_t parameterAccessCount,
                          const quorix::QEDIParameterInfo_t* parameterInfos,
                          uint32_t parameterInfoCount) override;
    bool AddRegister(const QEDIRegisterTableEntry& entry, const QEDIRegisterAccessFuncs& record);
    // Room for `count` more registers and fields, asked by an interface that
    // adds a table of known length, so that its lists keep no spare room.
    void reserveRegisters(std::size_t count);
    bool addRegisterWithAccessors(const char* name, const char* groups, uint32_t registerNumber,
                                  uint32_t bitsWide, uint32_t display, const char* description,
                                  uint32_t accessMode, QEDIReadViaPointer readViaPointer,
                                  QEDIWriteViaPointer writeViaPointer, void* valuePointer, uint8_t tableFlag,
                                  uint8_t flagH, const char* stringText, uint32_t symbolCount,
                                  const void* symbols, uint8_t groupPropertiesFlag, uint8_t hasAccessFuncs,
                                  QEDIRegisterReadFunc read, QEDIRegisterReadStringFunc readString,
                                  QEDIRegisterWriteFunc write, QEDIRegisterWriteStringFunc writeString,
                                  int32_t dwarfIndex, uint32_t extraValueA, uint32_t extraValueB,
                                  uint8_t extraFlag, uint8_t readBreakpointPossible,
                                  uint8_t writeBreakpointPossible);
    bool addRegisterField(const char* name, uint32_t registerNumber, uint32_t bitsWide, uint32_t display,
                          const char* description, uint32_t lsbOffset, uint8_t tableFlag,
                          const char* stringText, uint32_t symbolCount, const void* symbols);
    void requestSubcomponentRegisters() override { subcomponentImportRequested = true; }
    void setExtendedTargetFeatureRegisterId(uint32_t registerId) override {
        targetFeatures.extendedTargetFeatureRegisterId = registerId;
    }
    void importSubcomponentMaps();
    // The debugger's record of own register `index`, made from its table entry.
    quorix::QEDIRegisterInfo_t registerInfoOf(uint32_t index) const;
    // chunkIndex of the register value record being read or written.
    uint32_t getCurrentChunkIndex() const { return currentChunkIndex; }

    // Parameters.
    void addParameters(const QEDIParameterAccess* accessRecords, uint32_t accessCount,
                       const quorix::QEDIParameterInfo_t* infos, uint32_t infoCount);
    // A store answering reads from `properties` (else the defaults of
    // `factoryEntry`) and refusing writes.
    void createParameterStore(const ComponentInstanceInfo& factoryEntry, const Params& properties);

    // Memory spaces and blocks.
    // Adds a memory space under the id `spaceId` (not changing the features'
    // count, which the first debugger request fixes); an id already used is
    // reported on standard error and changes nothing.
    void AddMemorySpace(const std::string& name, const std::string& description, uint32_t spaceId,
                        uint32_t bitsPerUnit, uint64_t maxAddress, uint8_t attributeA, uint8_t attributeD,
                        uint8_t attributeE, uint32_t valueB, uint32_t valueC);
    // Appends a block without accessors to the space with id `spaceId` and
    // returns it for the caller to install them; null when no space has that
    // id. The entry stays where it is until the space gets its next block.
    QEDIMemoryBlockEntry* AddMemoryBlock(uint32_t spaceId, const std::string& name,
                                         const std::string& description, uint16_t parentId, uint64_t start,
                                         uint64_t size, uint32_t cycles, uint32_t accessMode,
                                         const QEDIMemoryAccessSizes& accessSizes, uint64_t blockTag,
                                         uint8_t attributeF, uint8_t attributeG);

    // Execution control and bypass commands.
    // True when `keyword` is shorter than `commandSize` and `command` starts
    // with it (then `argument`, when given, is set to the text behind it) or,
    // without `argument`, equals it. A null command never matches.
    static bool matchBypassCommand(uint32_t commandSize, const char* command, const char* keyword,
                                   const char** argument);
    // True for a "LoadApp:" command, with or without a file name.
    static bool isLoadAppCommand(uint32_t commandSize, const char* command);

    // Breakpoints.
    using Breakpoint = QEDIStoredBreakpoint;

    ComponentTrace& componentTrace() { return trace; }
    CallbackObj& callbackObj() { return callbacks; }
    QEDIExecutionControlProtocolLoomComposer& executionControlPort() { return execControlPort; }
    // Made, and connected to the system component's "simExec", on first call.
    SimExecutionControlProtocolLoomComposer& simulationControlPort();
    // The ports to the component, each made on its first call: most
    // interfaces never get a component behind them.
    QEDIProtocol& debugProtocolPort() override;
    UserQEDIImplementationProtocol& userImplementationPort();
    // What the component offers through each of them: the port's own
    // connectors once made, else those of a port that nothing is bound to.
    QEDIProtocol::Connectors& debugForwards();
    UserQEDIImplementationProtocol::Connectors& userForwards();

protected:
    // Connects the execution control port to "qediExec" of `systemComponent`
    // (may be null), which the simulation control port later connects to as well.
    void connectExecutionPorts(ComponentBase* systemComponent);
    // Runs the one-time import when asked for, clears the program-counter
    // caches and counts the own memory spaces the first time.
    void refreshCaches();
    // The one-time import, when asked for and not run yet.
    void runRequestedImport();
    // Sets memorySpaceCount to the own spaces the first time only.
    void countOwnMemorySpacesOnce();
    // Sets lastError to "Error in QEDI: " and the formatted text, cut to 1023 characters.
    void reportError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Memory: protected helpers.
    // The proxy test: work goes to the simulation as a runnable only when
    // "runRunnable" and "getProxyingOK" are bound and the latter answers true.
    bool handOverWanted();
    // Runs `runnable` through "runRunnable", which returns once it has run;
    // answers that call's status when it is not OK, else `storedResult`, the
    // status that the run stored.
    quorix::QEDIReturn_t handOver(Runnable& runnable, const quorix::QEDIReturn_t& storedResult);
    // The index of the first block, in creation order, of the address's own
    // space that covers its address; none for an imported or unknown space.
    std::optional<uint32_t> findMemoryBlock(const quorix::QEDIAddress_t& address) const;
    // The space taken over from a subcomponent that the debugger numbers
    // `spaceIndex`; null when there is none.
    const QEDIImportedMemorySpace* importedMemorySpace(uint32_t spaceIndex) const;
    // Takes over the `spaceCount` memory spaces of `child`, numbered on from
    // the spaces already known here, their names prefixed with `prefix`.
    void importMemorySpaces(quorix::QEDI& child, uint32_t spaceCount, const std::string& prefix);

    // Execution control: protected helpers.
    // One instruction, through the component's instruction count when it
    // has one, else through a temporary instruction-step breakpoint at the
    // program counter.
    quorix::QEDIReturn_t defaultInstructionStep();
    // Ends a pending default step: its breakpoint goes and further steps are accepted.
    void endPendingStep();
    // The bypass commands after their keyword, each given the text behind it.
    quorix::QEDIReturn_t bypassLoadApp(const char* fileName, uint32_t responseSize, char* response);
    quorix::QEDIReturn_t bypassGetProperty(const char* name, uint32_t responseSize, char* response);
    quorix::QEDIReturn_t bypassGetSystemProperty(const char* name, uint32_t responseSize, char* response);
    quorix::QEDIReturn_t bypassGetProfiledRegs(const char* none, uint32_t responseSize, char* response);
    quorix::QEDIReturn_t bypassGetDwarfIndex(const char* number, uint32_t responseSize, char* response);

    // Breakpoints: protected helpers.
    friend struct QEDIStoredBreakpoint;
    // The refresh reason that tells debuggers the breakpoints have changed.
    static constexpr uint32_t kBreakpointRefreshReason = 4;
    // Sends "Warning: " and the formatted text, cut to 1023 characters, as a
    // message notification.
    void reportWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The program, register and memory lists, in this order.
    std::array<std::vector<Breakpoint>*, 3> breakpointLists();
    std::size_t breakpointCount() const;
    // The stored breakpoint with `id`, or null.
    Breakpoint* findBreakpoint(uint32_t id);
    // The next id after lastBreakpointId that no stored breakpoint has;
    // 0 and 0xFFFFFFFF are never given out.
    uint32_t allocateBreakpointId();
    void updateBreakpointMasks();
    // Clears the program-counter caches and the counters and reads the
    // watched values again.
    void refreshBreakpointValues();
    // Ends the default step: its breakpoint goes and stepBreakpointId is -1.
    void removeStepBreakpoint();
    // The checks of QEDIBptSet before an id is given out; the first that
    // fails sets the error text and gives the answer.
    quorix::QEDIReturn_t checkBreakpointRequest(quorix::QEDIBptRequest_t& request);
    // Widths and watched value of a memory or register breakpoint, then
    // appended to its list.
    quorix::QEDIReturn_t fileMemoryBreakpoint(Breakpoint made);
    quorix::QEDIReturn_t fileRegisterBreakpoint(Breakpoint made);

    QEDIFeatureSet targetFeatures;
    std::vector<QEDIMemorySpaceEntry> memorySpaces;
    std::string instanceName;
    std::map<std::string, quorix::QEDI*> subcomponentInterfaces;
    std::vector<QEDIRegisterTableEntry> registerTable;
    // The text of each string register read or written so far, by register
    // index: kept between the chunks of one text.
    std::map<uint32_t, std::string> stringRegisterValues;
    // Per register, its count of sub-registers (a compound register has
    // some); its debugger record is made from its table entry when asked for.
    std::vector<uint32_t> subRegisterCounts;
    std::map<std::string, QEDIOwnRegisterGroup, std::less<>> registerGroupsByName;
    std::vector<std::vector<uint32_t>> groupRegisters;
    std::vector<QEDIParameterAccess> parameterAccess;
    std::vector<SharedParameterInfo> parameterInfos;
    std::vector<QEDIForwardRecord> groupForwards;
    std::vector<uint32_t> groupRegisterIdBase;
    std::vector<QEDIForwardRecord> registerForwards;
    std::map<uint32_t, QEDIImportedMemorySpace> importedMemorySpaces;
    int32_t pcRegisterIndex = -1;
    int32_t stepBreakpointId = -1;
    uint64_t stepStartInstructionCount = 0;
    int64_t cachedCycleCount = -2;
    int64_t cachedProgramCounter = -1;
    bool featureCountsDone = false;
    QEDIExecutionControlProtocolLoomComposer execControlPort;
    ComponentBase* systemComponent_ = nullptr;
    std::unique_ptr<SimExecutionControlProtocolLoomComposer> simControlPort;
    std::unique_ptr<QEDIProtocol> qediPort;
    std::unique_ptr<UserQEDIImplementationProtocol> userImplPort;
    CallbackObj callbacks;
    bool subcomponentImportRequested = false;
    bool subcomponentRegistersImported = false;
    QEDIRegisterIndex registersById;
    std::map<uint32_t, uint32_t> memorySpaceIndexById;
    std::map<uint32_t, uint32_t> parameterIndexById;
    std::unique_ptr<QEDIParameterStore> parameterStore;
    std::vector<QEDIStoredBreakpoint> programBreakpoints;
    std::vector<QEDIStoredBreakpoint> registerBreakpoints;
    std::vector<QEDIStoredBreakpoint> memoryBreakpoints;
    uint32_t breakpointTypeMask = 0;
    uint32_t breakpointTriggerMask = 0;
    uint32_t lastBreakpointId = 0;
    std::string lastError;
    uint32_t currentChunkIndex = 0;
    int32_t refreshDepth = 0;
    SQEDI sqedi{this};
    ComponentTrace trace;
    quorix::CAInterfaceRegistry interfaces;
};

}  // namespace loom
