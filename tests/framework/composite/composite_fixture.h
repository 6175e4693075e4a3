// A composite of three children built from the shared scheme: two leaves
// that log every control behaviour they receive, with an unbound leaf
// between them; and its own parameter table of every kind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/composite/composite_component.h"
#include "framework/connect/behaviour_binding.h"
#include "tests/framework/component/adapter_maker_fixture.h"

namespace composite_test {

using Log = std::vector<std::string>;

// Logs "<name>:<behaviour>[ <argument>]"; reports its own debug adapter to
// populateQEDIMap. An unbound leaf binds nothing.
class Leaf : public LoomComposerComponent {
public:
    // The log is kept by reference and must outlive the leaf. The leaf owns its adapter and hands
    // out only its address.
    Leaf(const char* qualifiedName, Log& log, bool bound)
        : LoomComposerComponent(qualifiedName, nullptr, {}, nullptr),
          log_(log),
          adapter_("adapter", this, nullptr) {
        // An unbound leaf still has its control port, but with no behaviour behind it, so a
        // fan-out has nothing to call there.
        if (!bound) return;
        auto& c = control_.connector;
        loom::bindBehaviour<&Leaf::configure>(c.configure, this);
        loom::bindBehaviour<&Leaf::init>(c.init, this);
        loom::bindBehaviour<&Leaf::reset>(c.reset, this);
        loom::bindBehaviour<&Leaf::terminate>(c.terminate, this);
        loom::bindBehaviour<&Leaf::serializeState>(c.serializeState, this);
        loom::bindBehaviour<&Leaf::populate>(c.populateQEDIMap, this);
        loom::bindBehaviour<&Leaf::loadApplicationFile>(c.loadApplicationFile, this);
        loom::bindBehaviour<&Leaf::step>(c.step, this);
        loom::bindBehaviour<&Leaf::idle>(c.idle, this);
    }
    setup_test::TestAdapter& adapter() { return adapter_; }
    // Asks whoever controls this leaf to end the run.
    void quit() { control_.connector.quit(); }
    // Calls its own "idle", as a component that idles itself does.
    void idleItself() { control_.connector.idle(); }

private:
    void record(const std::string& what) { log_.push_back(getName() + ":" + what); }
    void configure(const loom::Params& params) {
        // Each entry brings its own leading blank: x=1 is logged as "configure x=1", an empty map
        // as plain "configure".
        std::string keys;
        for (const auto& [key, value] : params) keys += " " + key + "=" + value;
        record("configure" + keys);
    }
    void init() { record("init"); }
    void reset(int level) { record("reset " + std::to_string(level)); }
    void terminate() { record("terminate"); }
    void serializeState(const char* name, cp::SerializationInterface*) {
        record("serialize " + std::string(name));
    }
    void loadApplicationFile(const std::string& file) { record("load " + file); }
    void step() { record("step"); }
    void idle() { record("idle"); }
    void populate(loom::InterfaceMap& map, const std::string& prefix) {
        record("populate");
        // Prefix "top.pair." and leaf "a" give the key "top.pair.a". An existing entry under that
        // key is overwritten.
        map[prefix + getName()] = &adapter_;
    }

    Log& log_;
    setup_test::TestAdapter adapter_;
};

// These are positions in kPairParameters, not parameter ids, so they must follow the order of its
// rows: kLevel is 1, the row with id 0x11.
enum ParameterRow { kFlag, kLevel, kByte, kLabel };

// "level" is signed and runs from -5 to 100 with default 7. The maximum of "byte", -1, lies below
// its minimum 0, which marks it as having no range. Only "flag" ends in true; it is the one
// parameter the tests expect to be changeable at run time.
inline constexpr loom::CompositeParameterRow kPairParameters[] = {
    {"flag", 0x10, loom::CompositeParameterKind::kBool, 1, false, 0, 1, 1, "true", "a flag", true},
    {"level", 0x11, loom::CompositeParameterKind::kInt, 32, true, -5, 100, 7, "7", "a signed level", false},
    {"byte", 0x12, loom::CompositeParameterKind::kInt, 8, false, 0, -1, 0, "0", "a byte without range",
     false},
    {"label", 0x13, loom::CompositeParameterKind::kText, 0, false, 0, 0, 0, "abc", "a text", false},
};
// The ids are deliberately not in table order, so a listing shows which of the two orders it
// follows.
inline constexpr uint32_t kPairAccessorOrder[] = {0x11, 0x13, 0x10, 0x12};
// The list carries no count; the row with the null key ends it.
inline const loom::StaticProperty kPairProperties[] = {
    {"component_name", "Pair", 0},
    {"version", "unreleased", 0},
    {nullptr, nullptr, 0},
};
// The two 4s are the lengths of the parameter table and of the accessor order, and must change
// with them.
inline const loom::CompositeDescription kPairDescription = {
    "Pair", kPairProperties, kPairParameters, 4, kPairAccessorOrder, 4, nullptr, 0};
// The same as a processor: it runs software.
inline const loom::StaticProperty kCorePairProperties[] = {
    {"component_name", "Pair", 0},
    {"executes_software", "1", 0},
    {nullptr, nullptr, 0},
};
// Shares the parameters and accessor order with the plain description; only the properties differ.
inline const loom::CompositeDescription kCorePairDescription = {
    "Pair", kCorePairProperties, kPairParameters, 4, kPairAccessorOrder, 4, nullptr, 0};

class Pair : public loom::CompositeComponent {
public:
    Pair(const loom::Params& params, Log& log,
         const loom::CompositeDescription& description = kPairDescription)
        : CompositeComponent("top:pair", nullptr, params, description) {
        // The order fixes both the fan-out and the positions in "leaves": 0 is "a", 1 the unbound
        // "u", 2 is "b". The unbound one sits in the middle so that a fan-out stopping there would
        // miss "b".
        for (auto [name, bound] : {std::pair{"a", true}, std::pair{"u", false}, std::pair{"b", true}}) {
            auto* leaf = new Leaf((std::string("top.pair:") + name).c_str(), log, bound);
            leaves.push_back(leaf);
            addChild(leaf, name);
        }
        applyOwnParameters();
    }
    using CompositeComponent::integerParameter;
    using CompositeComponent::textParameter;
    // Makes the composite look as if errors had been reported, which the next "reset" then acts
    // on.
    void markPriorErrors() { errorsSeen_ = 1; }

    // Plain pointers for the tests to reach the children by position; nothing is deleted through
    // them here.
    std::vector<Leaf*> leaves;
};

}  // namespace composite_test
