// Pieces of the type tables of test doubles over which the composites'
// tests build: a factory that logs when it is made and released, and the
// replacement of one row of a table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "debug/core/component_factory.h"
#include "platform/types/component_type_table.h"

namespace platform_test {

// Logs "make <type>" at construction and "release <type>" at release into
// `events`; lists no entries. Instantiate is the fixture's.
class LoggingFactory : public loom::ComponentFactory {
public:
    LoggingFactory(std::string type, std::vector<std::string>& events)
        : type_(std::move(type)), events_(events) {
        events_.push_back("make " + type_);
    }
    void release() override {
        events_.push_back("release " + type_);
        delete this;
    }
    uint32_t getNumberOfEntries() override { return 0; }
    const loom::ComponentInstanceInfo* getEntry(uint32_t) override { return nullptr; }
    const loom::ComponentInstanceInfo* findEntry(const std::string&) override { return nullptr; }

private:
    std::string type_;
    std::vector<std::string>& events_;
};

// `rows` with the row of `replaced`'s type replaced by it.
template <size_t N>
constexpr std::array<ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentTypeRow, N> withRow(
    std::array<ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentTypeRow, N> rows,
    const ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentTypeRow& replaced) {
    for (auto& row : rows) {
        if (std::string_view(row.typeName) == replaced.typeName) row = replaced;
    }
    return rows;
}

}  // namespace platform_test
