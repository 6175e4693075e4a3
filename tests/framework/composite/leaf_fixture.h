// Two small leaf types on the shell: "Gauge", with an own parameter of each
// kind (a boolean whose default text and default value disagree, a clamped
// integer, a signed 32-bit field, a text), two debug registers and two
// children; and "Cell", its child type, without parameters or registers.
// Debug adapters come from a row of each type, as the platform makes them.
#pragma once

#include <string>
#include <vector>

#include "debug/adapter/generated_adapter.h"
#include "framework/composite/leaf_component.h"

namespace leaf_test {

using Log = std::vector<std::string>;

// What the leaves log, in order.
inline Log events;

class Cell : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Cell(const char* name, loom::SimulationEngine* engine, const loom::Params& params)
        : LeafComponent(name, engine, params, kLeaf) {
        applyOwnParameters();
    }

private:
    void resetOwnState(int level) override {
        events.push_back(getName() + ":reset " + std::to_string(level));
    }
};

loom::ComponentFactory* create_Cell_factory();

enum GaugeParameter : uint32_t {
    kEnabled = 0x10000001,
    kLevel = 0x10000002,
    kMasterId = 0x10000003,
    kLabel = 0x10000004
};
enum GaugeRegister : uint32_t { kCtrl = 0x0, kData = 0x4 };

// "cell" through a filter that hides its "size" (fixed by the gauge), then
// "spare" without one.
extern const loom::GeneratedChildRow kGaugeChildren[2];

class Gauge : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Gauge(const char* name, loom::SimulationEngine* engine, const loom::Params& params)
        : LeafComponent(name, engine, params, kLeaf),
          cell(createChildAs<Cell>(kGaugeChildren[0])),
          spare(createChildAs<Cell>(kGaugeChildren[1])) {
        applyOwnParameters();
    }

    uint32_t readRegister(uint32_t number) override {
        if (number == kData) return ++dataReads;
        return number == kCtrl ? ctrl : 0;
    }
    void writeRegister(uint32_t number, uint32_t value) override {
        if (number == kCtrl) ctrl = value;
    }

    Cell& cell;
    Cell& spare;
    uint32_t ctrl = 0;
    uint32_t dataReads = 0;

private:
    void resetOwnState(int) override { events.push_back("gauge:reset before"); }
    void resetAfterChildren(int) override { events.push_back("gauge:reset after"); }
    void initAfterChildren() override { events.push_back("gauge:init after"); }
};

loom::ComponentFactory* create_Gauge_factory();

// The adapters of the two types, with their register tables in view.
class InspectedAdapter : public loom::GeneratedAdapter {
public:
    using GeneratedAdapter::GeneratedAdapter;
    using GeneratedAdapter::registerTable;
    using GeneratedAdapter::targetFeatures;
};

// Installs a maker of InspectedAdapter from a row of each type while it lives.
struct ScopedAdapterMaker {
    ScopedAdapterMaker();
    ~ScopedAdapterMaker();
};

}  // namespace leaf_test
