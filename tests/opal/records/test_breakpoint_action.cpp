// The breakpoint action record: its reader, with the absent esId chosen by
// the caller, and its writer.
#include <gtest/gtest.h>

#include "opal/records/opal_breakpoint_action.h"
#include "tests/opal/records/record_test_support.h"

namespace {

using namespace opal::r0main;
using namespace opal::r0main::testing_support;

// The words are held in a local vector for as long as the reader points into them, and the
// finished action is returned by value.
BreakpointAction readAction(const char* json, uint64_t absentEsId) {
    const std::vector<uint64_t> words = wordsOf(json);
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    BreakpointAction action;
    readBreakpointAction(reader, action, absentEsId);
    return action;
}

// The first row shows that an esId in the text wins over the caller's value. The other two leave
// esId out and get back exactly what the caller passed, once all ones and once 0, so neither is a
// fixed default of the reader.
TEST(BreakpointActionCodec, ReadsTheActionAndTheEsIdOrTheCallersDefault) {
    const struct {
        const char* json;
        uint64_t absentEsId;
        const char* action;
        uint64_t esId;
    } cases[] = {
        {"{action:'eventStream_disable',esId:4}", 0, "eventStream_disable", 4},
        {"{action:'eventStream_flush'}", kAllOnesWord, "eventStream_flush", kAllOnesWord},
        {"{action:'eventStream_flush'}", 0, "eventStream_flush", 0},
    };
    for (const auto& c : cases) {
        const BreakpointAction action = readAction(c.json, c.absentEsId);
        EXPECT_EQ(action.action, c.action) << c.json;
        EXPECT_EQ(action.esId, c.esId) << c.json;
    }
}

// Unlike esId, a missing action has no default. The check names just the base class, so it does
// not pin down which error is raised.
TEST(BreakpointActionCodec, RefusesAnObjectWithoutAction) {
    EXPECT_THROW(readAction("{esId:4}", 0), OpalErrorException);
}

// All ones marks an absent id and is left out, while 0 is an ordinary id and has to be written.
// Because words are compared, the order of the members counts too.
TEST(BreakpointActionCodec, WritesTheEsIdUnlessItIsAllOnes) {
    const struct {
        BreakpointAction action;
        const char* json;
    } cases[] = {
        {{"eventStream_enable", 3}, "{action:'eventStream_enable',esId:3}"},
        {{"eventStream_enable", 0}, "{action:'eventStream_enable',esId:0}"},
        {{"eventStream_flush", kAllOnesWord}, "{action:'eventStream_flush'}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written([&](OpalWordJsonWriter& writer) { writeBreakpointAction(writer, c.action); }),
                  wordsOf(c.json))
            << c.json;
    }
}

}  // namespace
