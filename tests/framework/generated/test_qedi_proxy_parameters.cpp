/*
 * Places a parameter proxy in front of a fake child and checks the two operations that a filter
 * changes. Listing fetches the child's records and then applies the parent's table to them.
 * Setting goes the other way: integer values are clamped first and then handed to the child. Both
 * tests also run without a filter, where the proxy must change nothing, and both check that the
 * child's return code comes through.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "framework/generated/qedi_parameter_proxy.h"
#include "tests/framework/generated/fake_qedi.h"

namespace {

using generated_test::FakeQEDI;
using loom::boolParameter;
using loom::intParameter;

// The child lists NUMIRQ (published by the parent with its own range and
// default), SAU (set by the parent, so hidden) and INITSVTOR (no entry).
constexpr loom::ParameterRow kNumIrqEntry =
    loom::overrideEntry(intParameter("NUMIRQ", 0, 15, 8, "8", false, "Interrupts the parent wires"));
// INITSVTOR is left out on purpose of the cases below, which need one parameter without an entry;
// the NUMIRQ entry has a name of its own because the expected record is built from it.
constexpr loom::ParameterRow kProxyFilterRows[] = {
    kNumIrqEntry,
    loom::setByParentEntry(boolParameter("SAU", true, false, "Set by the parent")),
};
ZRK_PARAMETER_FILTER(ProxyTestFilter, kProxyFilterRows)
ZRK_EMPTY_PARAMETER_FILTER(ProxyEmptyFilter)

const quorix::QEDIParameterInfo_t kChildNumIrq =
    loom::parameterRecord(intParameter("NUMIRQ", 1, 480, 32, "32", true, "Number of interrupts"));
// Differs from the parent's entry in default, run-time flag and description, so a record that
// slipped through would be recognisable.
const quorix::QEDIParameterInfo_t kChildSau =
    loom::parameterRecord(boolParameter("SAU", false, true, "SAU present"));
const quorix::QEDIParameterInfo_t kChildInitSvtor =
    loom::parameterRecord(intParameter("INITSVTOR", 0, 0xFFFFFF80, 0, "0x0", true, "Secure vector table"));

// Every field of `count` records, one line per record.
std::vector<std::string> describe(const quorix::QEDIParameterInfo_t* records, std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        const quorix::QEDIParameterInfo_t& r = records[i];
        std::ostringstream line;
        line << std::hex << r.id << std::dec << ' ' << r.name << " type " << r.dataType << " \""
             << r.description << "\" run-time " << r.isRunTime << " range " << r.minValue << ".."
             << r.maxValue << " default " << r.defaultValue << " \"" << r.defaultString << '"';
        lines.push_back(line.str());
    }
    return lines;
}

TEST(QEDIParameterProxy, ListsTheChildsParametersAsTheParentPublishesThem) {
    const ProxyTestFilter filter;
    const ProxyEmptyFilter emptyFilter;
    const std::vector<quorix::QEDIParameterInfo_t> asListed = {kChildNumIrq, kChildSau, kChildInitSvtor};
    // Built from the entry alone. It equals the published record because the child's NUMIRQ has
    // the same id and name, while range 0 to 15, default 8 and the cleared run-time flag are the
    // parent's.
    const quorix::QEDIParameterInfo_t publishedNumIrq = loom::parameterRecord(kNumIrqEntry);
    struct Case {
        const char* what;
        const ParameterFilter* filter;
        quorix::QEDIReturn_t targetResult;
        std::vector<quorix::QEDIParameterInfo_t> expected;
    };
    // The last case has a filter and a failing target: the records must then come back as the
    // child wrote them, with SAU still listed.
    const Case cases[] = {
        {"override replaced, hidden dropped",
         &filter,
         quorix::QEDI_RET_OK,
         {publishedNumIrq, kChildInitSvtor}},
        {"empty table", &emptyFilter, quorix::QEDI_RET_OK, asListed},
        {"no filter", nullptr, quorix::QEDI_RET_OK, asListed},
        {"target failed", &filter, quorix::QEDI_RET_BUFFER_TOO_SMALL, asListed},
    };
    for (const Case& c : cases) {
        FakeQEDI child;
        child.parameters = asListed;
        child.results["QEDIGetParameters"] = c.targetResult;
        QEDIParameterProxy proxy(&child, c.filter);
        // One slot more than the child's three records, so the listing fits even when nothing is
        // dropped.
        std::array<quorix::QEDIParameterInfo_t, 4> records{};
        // Starts at a value no case expects, so the count compared below must have been written by
        // the call.
        uint32_t count = 99;

        EXPECT_EQ(proxy.QEDIGetParameters(0, 4, &count, records.data()), c.targetResult) << c.what;
        EXPECT_EQ(describe(records.data(), count), describe(c.expected.data(), c.expected.size())) << c.what;
    }
}

TEST(QEDIParameterProxy, BringsIntegerValuesIntoTheParentsRangeBeforeSettingThem) {
    const ProxyTestFilter filter;
    struct Case {
        const char* what;
        const ParameterFilter* filter;
        quorix::QEDIParameterValue_t value;
        int64_t expected;
    };
    const uint32_t numIrq = loom::generatedParameterId("NUMIRQ");
    // The parent allows NUMIRQ 0 to 15, so 100 becomes 15, -3 becomes 0 and 9 stays. The child's
    // own limit of 480 plays no part here. The value 100 passes unchanged when it is not an
    // integer record, has no entry or meets no filter.
    const Case cases[] = {
        {"above the range", &filter, {numIrq, quorix::QEDI_PARAM_INT, 100, {}}, 15},
        {"below the range", &filter, {numIrq, quorix::QEDI_PARAM_INT, -3, {}}, 0},
        {"within the range", &filter, {numIrq, quorix::QEDI_PARAM_INT, 9, {}}, 9},
        {"not an integer", &filter, {numIrq, quorix::QEDI_PARAM_BOOL, 100, {}}, 100},
        {"no entry",
         &filter,
         {loom::generatedParameterId("INITSVTOR"), quorix::QEDI_PARAM_INT, 100, {}},
         100},
        {"no filter", nullptr, {numIrq, quorix::QEDI_PARAM_INT, 100, {}}, 100},
    };
    for (const Case& c : cases) {
        FakeQEDI child;
        // A result other than success shows that the proxy returns the child's own answer, and
        // that the values were handed over before it.
        child.results["QEDISetParameters"] = quorix::QEDI_RET_BAD_VALUE;
        QEDIParameterProxy proxy(&child, c.filter);
        // A copy, because the proxy clamps the caller's records in place and the case itself is
        // const.
        quorix::QEDIParameterValue_t values[] = {c.value};
        quorix::QEDIFactoryErrorMessage_t error;

        EXPECT_EQ(proxy.QEDISetParameters(1, values, &error), quorix::QEDI_RET_BAD_VALUE) << c.what;
        ASSERT_EQ(child.receivedValues.size(), 1u) << c.what;
        EXPECT_EQ(child.receivedValues[0].intValue, c.expected) << c.what;
        EXPECT_EQ(values[0].intValue, c.expected) << c.what << ": the caller's record";
    }
}

}  // namespace
