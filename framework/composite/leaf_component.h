// The shell of a generated leaf component on the composite scheme: its own
// parameter table read from the type's static records (with the storage
// rules of its rows), its property table, children created through the
// shared child-creation function under "<own path>:<child>" (through their
// filters, with parameter proxies in front of the filtered ones), the
// registers of its debug view before "ETFR", and the serialization report of
// the base. A type adds its ports, its connections and its behaviour.
//
// A type's constructor, after this one: creates its children in order
// (createChild), binds and publishes its ports, connects its children, and
// ends with applyOwnParameters().
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/composite/composite_component.h"
#include "framework/composite/leaf_table.h"
#include "framework/generated/filtered_child.h"

namespace loom {

class LeafComponent : public CompositeComponent {
public:
    LeafComponent(const char* qualifiedName, SimulationEngine* engine, const Params& parameters,
                  const LeafDescription& description);
    ~LeafComponent() override;

    // The register routines of the debug view: a debugger's read or write
    // of the register row numbered `number` runs them with every side effect
    // of a bus access (the read's value fills the 64-bit place, a write
    // takes the low 32 bits). A type's bus accesses call them too. By
    // default a register reads 0 and ignores writes.
    virtual uint32_t readRegister(uint32_t number);
    virtual void writeRegister(uint32_t number, uint32_t value);
    // A debugger's read without side effects (the read by which a register
    // write keeps the bits it does not write); by default readRegister.
    virtual uint32_t peekRegister(uint32_t number) { return readRegister(number); }

    const LeafDescription& leafDescription() const { return leaf_; }
    const ChildParameterProxies& childParameterProxies() const { return proxies_; }

protected:
    // Creates the child that `child` describes with its share of the map (and
    // the values the row passes for the entries its filter hides), through
    // the child's filter when the row names one (kept for the component's
    // life), and adds it to the child list.
    ComponentBase* createChild(const GeneratedChildRow& child);
    // The same, as the class the type calls directly; std::logic_error when
    // the factory made another class.
    template <class Child>
    Child& createChildAs(const GeneratedChildRow& child) {
        auto* typed = dynamic_cast<Child*>(createChild(child));
        if (!typed)
            throw std::logic_error(std::string("child '") + child.instanceName +
                                   "' is not of the expected class");
        return *typed;
    }

    // The type's own part of "terminate", after the children's and before
    // the debug adapter is released.
    virtual void terminateOwnPart() {}

private:
    struct FilteredChild;

    void releaseBeforeAdapter() override;
    void onQEDIMapPopulated() override;
    void serializeState(const char* name, cp::SerializationInterface* serializer) override;
    OwnDebugRegisters ownDebugRegisters() override;

    AccessFuncResult readDebugRegister(uint32_t number, uint8_t* out, bool doSideEffects);
    AccessFuncResult writeDebugRegister(uint32_t number, const uint8_t* in, bool doSideEffects);

    const LeafDescription leaf_;
    // Every own parameter: the given value, else the type's default text.
    Params ownValues_;
    std::vector<std::unique_ptr<FilteredChild>> filtered_;
    // Declared after the children's filters, which they point to.
    ChildParameterProxies proxies_;
};

}  // namespace loom
