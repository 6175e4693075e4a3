// A debug interface that passes every call on to another one, its target
// (not owned). Interface lookup is passed on too, so asking a proxy for
// "quorix.QEDI2" yields the target. Only QEDIReservedA is answered here.
#pragma once

#include "debug/core/qedi.h"

// The operations of quorix::QEDI in the interface's order, findInterface
// first, each as OP(result, name, (argument types)). A proxy passes on every
// FORWARDED operation and answers the ANSWERED one itself with
// QEDI_RET_NOT_SUPPORTED. The compiler checks the table against the
// interface: every row is declared `override`, and a missing row leaves the
// proxy abstract.
#define ZRK_QEDI_OPERATIONS(FORWARDED, ANSWERED)                                                         \
    FORWARDED(quorix::CAInterface*, findInterface, (const char*, uint32_t, uint32_t*))                   \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetTargetFeatures, (quorix::QEDITargetFeatures_t*))              \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetErrorMessage, (uint32_t, uint32_t*, char*))                   \
    FORWARDED(quorix::QEDIReturn_t, QEDIXfaceAddCallback, (quorix::QEDICallbackObj*, const uint8_t*))    \
    FORWARDED(quorix::QEDIReturn_t, QEDIXfaceRemoveCallback, (quorix::QEDICallbackObj*))                 \
    FORWARDED(quorix::QEDIReturn_t, QEDIXfaceBypass, (uint32_t, const char*, uint32_t, char*))           \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetTargetInfo, (quorix::QEDITargetInfo_t*))                      \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetParameters,                                                   \
              (uint32_t, uint32_t, uint32_t*, quorix::QEDIParameterInfo_t*))                             \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetParameterInfo, (const char*, quorix::QEDIParameterInfo_t*))   \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetParameterValues,                                              \
              (uint32_t, uint32_t*, quorix::QEDIParameterValue_t*))                                      \
    FORWARDED(quorix::QEDIReturn_t, QEDISetParameters,                                                   \
              (uint32_t, quorix::QEDIParameterValue_t*, quorix::QEDIFactoryErrorMessage_t*))             \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetExecModes,                                                    \
              (uint32_t, uint32_t, uint32_t*, quorix::QEDINameRecord_t*))                                \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetResetLevels,                                                  \
              (uint32_t, uint32_t, uint32_t*, quorix::QEDINameRecord_t*))                                \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecChangeMode, (uint32_t))                                      \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecQueryMode, (uint32_t*))                                      \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecSingleStep, (uint32_t, bool, bool))                          \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecResetTarget, (uint32_t))                                     \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecRun, ())                                                     \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecHalt, ())                                                    \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecReservedA, (uint32_t, uint32_t, void*, void*))               \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecReservedB, (uint32_t, uint32_t))                             \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecReservedC, (uint32_t, uint32_t, void*, void*))               \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecReservedD, (uint32_t, uint32_t, void*, void*))               \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecLoadApplication, (const char*, bool, bool, void*))           \
    FORWARDED(quorix::QEDIReturn_t, QEDIExecReservedE, (void*))                                          \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetApplicationsAndCommandLineParams,                             \
              (uint32_t, uint32_t, uint32_t*, char*, uint32_t, char*, uint32_t))                         \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetInstructionCount, (uint64_t&))                                \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetCycleCount, (uint64_t&, bool))                                \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetRegisterGroups,                                               \
              (uint32_t, uint32_t, uint32_t*, quorix::QEDIRegisterGroup_t*))                             \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetRegisterMap,                                                  \
              (uint32_t, uint32_t, uint32_t, uint32_t*, quorix::QEDIRegisterInfo_t*))                    \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetSubRegisters,                                                 \
              (uint32_t, uint32_t, uint32_t, uint32_t*, uint32_t*))                                      \
    FORWARDED(quorix::QEDIReturn_t, QEDIRegisterWrite,                                                   \
              (uint32_t, const quorix::QEDIRegisterValue_t*, uint32_t*, uint32_t))                       \
    FORWARDED(quorix::QEDIReturn_t, QEDIRegisterRead,                                                    \
              (uint32_t, quorix::QEDIRegisterValue_t*, uint32_t*, uint32_t))                             \
    FORWARDED(uint64_t, QEDIGetProgramCounter, ())                                                       \
    FORWARDED(uint64_t, QEDIGetProgramCounterChecked, (bool*))                                           \
    FORWARDED(quorix::QEDIReturn_t, QEDIMemReservedA, (uint32_t, uint32_t, void*, void*))                \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetMemorySpaces,                                                 \
              (uint32_t, uint32_t, uint32_t*, quorix::QEDIMemorySpaceInfo_t*))                           \
    FORWARDED(quorix::QEDIReturn_t, QEDIGetMemoryBlocks,                                                 \
              (uint32_t, uint32_t, uint32_t, uint32_t*, quorix::QEDIMemoryBlockInfo_t*))                 \
    FORWARDED(quorix::QEDIReturn_t, QEDIMemWrite,                                                        \
              (const quorix::QEDIAddress_t*, uint32_t, uint32_t, const void*, uint32_t*, uint32_t))      \
    FORWARDED(quorix::QEDIReturn_t, QEDIMemRead,                                                         \
              (const quorix::QEDIAddress_t*, uint32_t, uint32_t, void*, uint32_t*, uint32_t))            \
    FORWARDED(quorix::QEDIReturn_t, QEDIMemReservedB, (uint32_t, uint32_t, void*, void*))                \
    FORWARDED(quorix::QEDIReturn_t, QEDIBptGetList,                                                      \
              (uint32_t, uint32_t, uint32_t*, quorix::QEDIBptDescription_t*))                            \
    FORWARDED(quorix::QEDIReturn_t, QEDIBptRead, (uint32_t, quorix::QEDIBptRequest_t*))                  \
    FORWARDED(quorix::QEDIReturn_t, QEDIBptSet, (quorix::QEDIBptRequest_t*, uint32_t*))                  \
    FORWARDED(quorix::QEDIReturn_t, QEDIBptClear, (uint32_t))                                            \
    FORWARDED(quorix::QEDIReturn_t, QEDIBptConfigure, (uint32_t, quorix::QEDIBptConfigure_t))            \
    ANSWERED(quorix::QEDIReturn_t, QEDIReservedA, (uint32_t, void*))                                     \
    FORWARDED(quorix::QEDIReturn_t, QEDIReservedB, (void*, void*, uint32_t, void*, void*, void*, void*)) \
    FORWARDED(quorix::QEDIReturn_t, QEDIReservedC, (void*, void*, uint32_t, void*, void*, void*, void*)) \
    FORWARDED(quorix::QEDIDisassembler*, QEDIGetDisassembler, ())                                        \
    FORWARDED(quorix::QEDIAddress_t, QEDIMemMapAddress, (const quorix::QEDIAddress_t*))                  \
    FORWARDED(quorix::QEDIAddress_t, QEDIReservedAddressQuery, (quorix::QEDIAddress_t))

// Turns one table row into a member declaration. The argument types arrive as a single
// parenthesised group, so the commas inside it do not split the macro argument, and the group is
// pasted straight behind the name. For example, the row for QEDIExecQueryMode becomes
// quorix::QEDIReturn_t QEDIExecQueryMode (uint32_t*) override; and so on. The macro stays defined
// after this header, so a file that includes it must not define the same name differently.
#define ZRK_QEDI_OVERRIDE_DECLARATION(R, name, ARGS) R name ARGS override;

namespace quorix {

// Serves as a base for proxies that change only a few operations. A subclass overrides those and
// calls the QEDI2Proxy version to reach the target, as QEDIParameterProxy does for listing and
// setting parameters; the rest needs no code there. An override acts only on calls that enter
// through the proxy: calls the target makes on itself stay inside it, and a pointer obtained
// through findInterface is the one the target handed out, so calls on it do not pass through the
// override.
class QEDI2Proxy : public QEDI {
public:
    // Only stores the pointer and makes no call on the target. The forwarders follow it without
    // testing for null, so it must point to a live interface whenever a forwarded operation runs;
    // QEDIReservedA does not use it. The target must therefore outlast the last forwarded call,
    // while the order in which the two are destroyed does not matter to this class. Being
    // explicit, the constructor keeps a plain QEDI pointer from turning into a proxy unnoticed.
    explicit QEDI2Proxy(QEDI* target) : target_(target) {}
    // Leaves the target alone.
    ~QEDI2Proxy() override;

    // Gives the interface directly behind this proxy, without a change of ownership. With two
    // proxies stacked, outer over inner over a child, outer.target() is inner and not the child.
    // The method is const but the pointer it returns is not: a holder of a const proxy can still
    // change the target's state through it.
    QEDI* target() const { return target_; }

    // Both slots take the same macro because forwarded and answered operations look alike as
    // declarations; they differ only in their bodies, which qedi_proxy.cpp makes from the same
    // table. A new operation thus needs one row, from which declaration and definition both
    // follow. An ANSWERED row must have a result type that QEDI_RET_NOT_SUPPORTED converts to,
    // since its body returns that code. Row order has no effect on how calls are dispatched,
    // because an override takes the place of the base function it matches.
    ZRK_QEDI_OPERATIONS(ZRK_QEDI_OVERRIDE_DECLARATION, ZRK_QEDI_OVERRIDE_DECLARATION)

private:
    // The only state of this class. It is private, so a subclass gets to the target through
    // target() or through the base operations, and no operation here replaces it. The destructor
    // does not delete it; whoever owns the target keeps that duty.
    QEDI* target_;
};

}  // namespace quorix
