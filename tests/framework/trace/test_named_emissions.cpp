// The named emissions of three instances deliver what fire delivers.
#include <gtest/gtest.h>

#include "framework/trace/event_source.h"
#include "trace_test_support.h"

namespace {

using trace_test::RecordCollector;

// Subscribes to every field of `source`, fires it once through `emit` and
// answers the record's bytes after the class id.
template <typename Source, typename Emit>
std::vector<uint8_t> recordOf(Source& source, Emit emit) {
    RecordCollector collector;
    collector.subscribe(source.getEventClass(~0u));
    emit(source);
    if (collector.records.size() != 1) return {};
    return {collector.records[0].begin() + 2, collector.records[0].end()};
}

TEST(NamedEmissions, EachFiresItsInstance) {
    loom::EventSource<bool> one("ONE", "");
    one.addField("STATUS", "", 2, 1, 0);
    EXPECT_EQ(recordOf(one, [](auto& s) { s.fireOneField(true); }), (std::vector<uint8_t>{1}));

    loom::EventSource<unsigned int, bool> two("TWO", "");
    two.addField("INDEX", "", 0, 4, 0);
    two.addField("STATUS", "", 2, 1, 0);
    EXPECT_EQ(recordOf(two, [](auto& s) { s.fireTwoFields(0x0102u, false); }),
              (std::vector<uint8_t>{2, 1, 0, 0, 0}));

    loom::EventSource<bool, bool, unsigned long, unsigned int> four("FOUR", "");
    four.addField("STATUS", "", 2, 1, 0);
    four.addField("IS_READ", "", 2, 1, 0);
    four.addField("ADDR", "", 0, 8, 0);
    four.addField("SIZE", "", 0, 4, 0);
    EXPECT_EQ(recordOf(four, [](auto& s) { s.fireFourFields(false, true, 0x1004ul, 4u); }),
              (std::vector<uint8_t>{0, 1, 4, 0x10, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0}));
}

}  // namespace
