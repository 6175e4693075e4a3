/*
 * Supplies the constant tables from which two small leaf types are built, and a maker of debug
 * adapters for them. For each type the tables form a chain: the type information is named by a
 * row, the row by the leaf description, and the factory is defined from the same row. The gauge's
 * row also leads to its children, each with a factory and, if wanted, a parameter filter and
 * passed values. The adapter maker is installed while a scoped object lives.
 */
#include "tests/framework/composite/leaf_fixture.h"

#include <iterator>

#include "debug/core/debug_adapter_maker.h"
#include "framework/composite/leaf_factory.h"

namespace leaf_test {

const loom::GeneratedTypeInfo Cell::kType = {"Cell", "Other", "A child of the gauge"};
const loom::GeneratedTypeRow Cell::kRow = {&kType, nullptr, 0, nullptr, 0, &loom::constructGenerated<Cell>};
const loom::LeafDescription Cell::kLeaf = {
    &kRow, {nullptr, nullptr, nullptr, nullptr, "1"}, nullptr, 0, nullptr, 0, nullptr};

ZRK_DEFINE_LEAF_FACTORY(Cell, Cell::kRow)

namespace {

constexpr loom::ParameterRow kGaugeParameters[] = {
    // The default text wins over the default value for a boolean.
    {"enabled", kEnabled, quorix::QEDI_PARAM_BOOL, "Enabled", 0, 0, 1, 0, "true"},
    {"level", kLevel, quorix::QEDI_PARAM_INT, "Level", 0, 0, 100, 7, "7"},
    {"master_id", kMasterId, quorix::QEDI_PARAM_INT, "Master id", 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, "0xFFFFffff"},
    {"label", kLabel, quorix::QEDI_PARAM_STRING, "Label", 0, loom::kNoMinimum, loom::kNoMaximum, 0, "abc"},
};
// Marks the id as a signed 32-bit field, so its default of 0xFFFFFFFF has the bit pattern of -1.
constexpr loom::LeafStorageRow kGaugeStorage[] = {{kMasterId, 32, true}};
// The numbers are those that Gauge::readRegister and writeRegister compare with, so a row with
// another number would read as 0.
constexpr loom::LeafRegisterRow kGaugeRegisters[] = {
    {"GaugeCTRL", kCtrl, 32, "Control"},
    {"GaugeDATA", kData, 32, ""},
};

constexpr loom::ParameterRow kCellFilterRows[] = {
    {"size", 0x90000077, quorix::QEDI_PARAM_INT, "Size", 0, loom::kNoMinimum, loom::kNoMaximum, 0, "0"},
};
// Defines the filter that the "cell" row below names as a template argument.
ZRK_PARAMETER_FILTER(ParameterFilter_cell_of_Cell_to_Gauge, kCellFilterRows)
const loom::PassedValue kCellValues[] = {{"size", "4096", nullptr, nullptr}};

constexpr loom::GeneratedAdapterRow kAdapterRows[] = {
    {"Gauge", "1.0", loom::GeneratedAdapterSpecial::none},
    {"Cell", "1.0", loom::GeneratedAdapterSpecial::none},
};

quorix::QEDI* makeAdapter(const char* type, LoomComposerComponent* component, loom::ComponentBase* system) {
    // Compares the text, not the pointer, so a name from another table matches too. An unknown
    // type gets no adapter.
    for (const loom::GeneratedAdapterRow& row : kAdapterRows)
        if (std::string(type) == row.typeName) return new InspectedAdapter(row, component, system);
    return nullptr;
}

}  // namespace

// The gauge's constructor takes row 0 for "cell" and row 1 for "spare", so the order matters. The
// last number counts the passed values: "cell" is given a size of 4096, "spare" nothing.
const loom::GeneratedChildRow kGaugeChildren[2] = {
    {"cell", &create_Cell_factory, &loom::makeParameterFilter<ParameterFilter_cell_of_Cell_to_Gauge>,
     kCellValues, 1},
    {"spare", &create_Cell_factory, nullptr, nullptr, 0},
};

const loom::GeneratedTypeInfo Gauge::kType = {"Gauge", "Peripheral", "A small gauge"};
const loom::GeneratedTypeRow Gauge::kRow = {&kType,
                                            kGaugeParameters,
                                            std::size(kGaugeParameters),
                                            kGaugeChildren,
                                            2,
                                            &loom::constructGenerated<Gauge>};
const loom::LeafDescription Gauge::kLeaf = {
    &kRow, {}, kGaugeStorage, std::size(kGaugeStorage), kGaugeRegisters, std::size(kGaugeRegisters), nullptr};

ZRK_DEFINE_LEAF_FACTORY(Gauge, Gauge::kRow)

ScopedAdapterMaker::ScopedAdapterMaker() {
    glr::setDebugAdapterMaker(&makeAdapter);
}

ScopedAdapterMaker::~ScopedAdapterMaker() {
    // The maker is cleared, not put back to an earlier one, so keep only one of these objects
    // alive at a time.
    glr::setDebugAdapterMaker(nullptr);
}

}  // namespace leaf_test
