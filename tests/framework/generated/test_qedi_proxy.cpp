/*
 * Sends every operation of the QEDI interface list through a proxy to a recording target and
 * compares what arrives and what comes back. The list macro expands to one check per operation,
 * and each check deduces its argument types from the member function pointer, makes sample
 * arguments and compares calls and results as text. Operations that the proxy answers itself must
 * never reach the target. The same run serves both proxy classes, and a last test covers the
 * interface lookup.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>
#include <utility>

#include "framework/generated/qedi_parameter_proxy.h"
#include "framework/generated/qedi_proxy.h"
#include "tests/framework/generated/fake_qedi.h"

namespace {

using generated_test::argumentText;
using generated_test::FakeQEDI;
using generated_test::QEDICall;
using generated_test::RecordingQEDI;

// A distinct argument of type A for position `index` of a call; pointers
// point at storage of their own that nobody reads.
template <typename A>
A sampleArgument(std::size_t index) {
    using T = std::remove_cv_t<std::remove_reference_t<A>>;
    // The reference and pointer cases use static storage because each argument is made twice, once
    // for the call and once for the expected record, and both must have the same address. There
    // are eight slots, so the index must stay below 8.
    if constexpr (std::is_lvalue_reference_v<A>) {
        static T slots[8]{};
        return slots[index];
    } else if constexpr (std::is_pointer_v<T>) {
        alignas(64) static unsigned char storage[8][64];
        return reinterpret_cast<T>(storage[index]);
    } else if constexpr (std::is_same_v<T, bool>) {
        return index % 2 == 1;
    } else if constexpr (std::is_same_v<T, quorix::QEDIAddress_t>) {
        return {0x1000 + index, 7, 0xFFFF0000 + index};
    } else {
        return static_cast<T>(0x100 + index);
    }
}

struct NoDisassembler : quorix::QEDIDisassembler {
    quorix::CAInterface* findInterface(const char*, uint32_t, uint32_t*) override { return nullptr; }
};

// A target whose every answer differs from what an idle interface returns.
void scriptDistinctAnswers(RecordingQEDI& target, const char* operation) {
    // Static because the target keeps pointers to it after this function has returned. Only its
    // address matters.
    static NoDisassembler disassembler;
    target.results[operation] = quorix::QEDI_RET_CODE_7;
    target.interfaceResult = &disassembler;
    target.counterResult = 0x123456789ABull;
    target.disassemblerResult = &disassembler;
    target.addressResult = {1, 2, 3};
}

using ProxyMaker = std::unique_ptr<quorix::QEDI> (*)(quorix::QEDI* target);

template <typename R, typename C, typename... A, std::size_t... I>
void expectForwarded(ProxyMaker makeProxy, const char* name, R (C::*operation)(A...),
                     std::index_sequence<I...>) {
    RecordingQEDI target;
    scriptDistinctAnswers(target, name);
    std::unique_ptr<quorix::QEDI> proxy = makeProxy(&target);

    R result = ((*proxy).*operation)(sampleArgument<A>(I)...);

    QEDICall expected{name, {argumentText<A>(sampleArgument<A>(I))...}};
    // Comparing the whole list also fails when the target is called twice or a second operation is
    // called along the way.
    EXPECT_EQ(target.calls, std::vector<QEDICall>{expected});
    // Results are compared as text, so return codes, pointers, counters and addresses can share
    // one check.
    EXPECT_EQ(argumentText<R>(std::move(result)), argumentText<R>(target.answer<R>(name))) << name;
}

template <typename R, typename C, typename... A, std::size_t... I>
void expectAnsweredByProxy(ProxyMaker makeProxy, const char* name, R (C::*operation)(A...),
                           std::index_sequence<I...>) {
    RecordingQEDI target;
    std::unique_ptr<quorix::QEDI> proxy = makeProxy(&target);

    EXPECT_EQ(((*proxy).*operation)(sampleArgument<A>(I)...), quorix::QEDI_RET_NOT_SUPPORTED) << name;
    EXPECT_TRUE(target.calls.empty()) << name;
}

// Takes the operation only for its type: the number of parameters becomes the index sequence that
// the macros below cannot count for themselves.
template <typename R, typename C, typename... A>
constexpr auto argumentIndices(R (C::*)(A...)) {
    return std::index_sequence_for<A...>{};
}

#define ZRK_EXPECT_FORWARDED(R, name, ARGS) \
    expectForwarded(makeProxy, #name, &quorix::QEDI::name, argumentIndices(&quorix::QEDI::name));
#define ZRK_EXPECT_ANSWERED(R, name, ARGS) \
    expectAnsweredByProxy(makeProxy, #name, &quorix::QEDI::name, argumentIndices(&quorix::QEDI::name));

void expectEveryOperationForwarded(ProxyMaker makeProxy){
    // The first macro is applied to the operations that are passed on, the second to those the
    // proxy answers. Both rely on the parameter being called makeProxy.
    ZRK_QEDI_OPERATIONS(ZRK_EXPECT_FORWARDED, ZRK_EXPECT_ANSWERED)}
#undef ZRK_EXPECT_FORWARDED
#undef ZRK_EXPECT_ANSWERED

TEST(QEDI2Proxy, PassesEveryOperationOnButReservedA) {
    expectEveryOperationForwarded([](quorix::QEDI* target) -> std::unique_ptr<quorix::QEDI> {
        return std::make_unique<quorix::QEDI2Proxy>(target);
    });
}

// Without a filter the parameter proxy is a plain proxy, parameter
// operations included.
TEST(QEDIParameterProxy, WithoutFilterPassesEveryOperationOnButReservedA) {
    expectEveryOperationForwarded([](quorix::QEDI* target) -> std::unique_ptr<quorix::QEDI> {
        return std::make_unique<QEDIParameterProxy>(target, nullptr);
    });
}

TEST(QEDI2Proxy, InterfaceLookupYieldsTheTarget) {
    FakeQEDI target;
    quorix::QEDI2Proxy proxy(&target);
    // Starts at 99, so the 0 checked below must have been written by the lookup.
    uint32_t revision = 99;

    EXPECT_EQ(proxy.findInterface("quorix.QEDI2", 0, &revision), &target);
    EXPECT_EQ(revision, 0u);
    EXPECT_EQ(proxy.findInterface("quorix.SQEDI2", 0, nullptr), nullptr);
}

}  // namespace
