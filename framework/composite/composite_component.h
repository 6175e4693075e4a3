// The control scheme of a generated composite, driven by its tables
// (composite_table.h): its own "$control" behaviours, one control port bound
// to every child through which every fan-out reaches the children in
// child-list order (and a child's "quit" reaches this composite's
// controller), per-child calls for the children's shares, the
// debug set-up of "configure", the own map of the subtree's debug
// interfaces, the debug-protocol behaviours, and the parameter functions
// over the own parameter table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/component/control_probe.h"
#include "framework/component/loom_composer_component.h"
#include "framework/composite/children_control_port.h"
#include "framework/composite/composite_table.h"

namespace loom {

namespace composite_detail {

// `bits` stored in `width` bits, sign-extended when `isSigned` (all 64 bits
// for a width of 0 or above 63).
inline int64_t extendWidth(uint64_t bits, uint8_t width, bool isSigned) {
    if (!isSigned || width == 0 || width >= 64) return static_cast<int64_t>(bits);
    const uint64_t sign = uint64_t{1} << (width - 1);
    return static_cast<int64_t>((bits ^ sign) - sign);
}

// An own boolean or integer parameter read from `given`: the given value
// (an integer clamped to its range), else the default.
uint64_t readingOf(const CompositeParameterRow& row, const Params& given);

}  // namespace composite_detail

// Every own parameter of `description` as a component built from `given`
// holds it after construction, in the form its children receive it: "1"/"0"
// for a boolean, decimal for an integer (kept to its width), the text as
// given or its default.
Params ownValuesOf(const CompositeDescription& description, const Params& given);

class CompositeComponent : public LoomComposerComponent {
public:
    // Reads the own parameters from `parameters` (booleans and integers
    // with their defaults, integers clamped to their range, texts with
    // their default text).
    CompositeComponent(const char* qualifiedName, SimulationEngine* engine, const Params& parameters,
                       const CompositeDescription& description);
    ~CompositeComponent() override;

    // The children stay off the base's fan-out port: they are bound to the
    // composite's own children port.
    void connectControlPort(ComponentBase*) override {}
    void disconnectControlPort(ComponentBase*) override {}

    // Status 0 success, 1 undefined id (with a message on standard output),
    // 3 no place for the value, 5 an integer outside the parameter's range.
    uint32_t parameter_read_func(uint32_t id, uint64_t* value);
    uint32_t parameter_read_string_func(uint32_t id, std::string& value);
    uint32_t parameter_write_func(uint32_t id, const uint64_t* value);
    uint32_t parameter_write_string_func(uint32_t id, const std::string& value);
    // The id of the parameter named exactly `name`; 0xFFFFFFFF for the
    // empty name, 0 for any other.
    uint32_t parameter_name_to_id_func(const std::string& name) const;

    const CompositeDescription& description() const { return description_; }
    const TextMap& applicationFiles() const { return applicationFiles_; }

protected:
    // Adds `child` (named `instanceName`) at the end of the child list and
    // binds the children port to its "$control"; the child's messages
    // arrive there and are reported as the composite's own.
    void addChild(ComponentBase* child, const std::string& instanceName);

    // Calls "reset" with `level` on every child that implements it, in
    // child order: the fan-out of "reset".
    void resetChildren(int level);

    // The last construction step of a derived class: writes each own
    // parameter's reading through the write functions under the id that
    // the name-to-id function gives.
    void applyOwnParameters();

    // The stored value of the own parameter in table row `row`, extended
    // as the row says; inline, as signal paths read it on every call.
    int64_t integerParameter(size_t row) const {
        const CompositeParameterRow& r = description_.parameters[row];
        return composite_detail::extendWidth(values_[row].bits, r.widthBits, r.isSigned);
    }
    const std::string& textParameter(size_t row) const { return values_[row].text; }
    // Called after every accepted write of the own parameter in table row
    // `row` (the construction's application included); nothing by default.
    virtual void parameterWritten(size_t) {}

    // The composite's own parts: of "init" (after the flush, before the
    // children, and after the children), of "reset" (after the prior-error
    // report, before the children, and after the children) and of
    // "terminate" (after the children, before the adapter is released); and
    // what follows each "populateQEDIMap".
    virtual void initOwnPart() {}
    virtual void initAfterChildren() {}
    virtual void resetOwnState(int) {}
    virtual void resetAfterChildren(int) {}
    // The composite's own part of "disconnect", before the children's.
    virtual void disconnectOwnPart() {}
    // The composite's own part of "loadApplicationFile" (of "$control" and of
    // the debug protocol), before the children's.
    virtual void loadApplicationOwnPart(const std::string&) {}
    virtual void releaseBeforeAdapter() {}
    virtual void onQEDIMapPopulated() {}
    // The debug adapter that "configure" sets up (owned by the caller; null
    // for none): by default the one the installed maker makes for the type.
    virtual quorix::QEDI* makeDebugAdapter();
    // The registers the debug set-up of "configure" registers before "ETFR";
    // none by default.
    virtual OwnDebugRegisters ownDebugRegisters() { return {}; }
    // The last step of "configure", once the debug set-up has made the
    // debug-and-trace instance: what the composite offers there beyond its
    // properties; nothing by default.
    virtual void describeDebugInstance() {}
    // "serializeState": by default the children's, each under the name, "."
    // and its instance name.
    virtual void serializeState(const char* name, cp::SerializationInterface* serializer);

private:
    // "idle" is a peer behaviour: each child with idle work has a probe of
    // its own, held for the composite's life, so that the calls go in child
    // order and a child's own call reaches no sibling. A child with none when
    // it is added (its "$control" does not implement "idle", or it is a
    // composite without probes) gets no probe, and an idle walk passes it by
    // at no cost.
    using IdleProbe = ControlProbe<void(), PeerConnector>;
    struct Child {
        std::string name;
        ComponentBase* component;
    };
    struct ParameterValue {
        uint64_t bits = 0;
        std::string text;
    };

    void bindControlBehaviours();
    void bindDebugProtocolBehaviours();

    void configure(const Params& properties);
    void init();
    void interconnect();
    void reset(int level);
    void loadApplicationFile(const std::string& file);
    void disconnect();
    void terminate();
    void populateQEDIMap(InterfaceMap& map, const std::string& prefix) override;
    void step();
    std::string getProperty(const std::string& key);
    std::string emptyAnswer(const std::string&);
    // "idle" reaches the children (the export layer's idle notifications
    // take the composite's "$control" for its subtree's).
    void idle();
    // A child's "quit" goes on up to whoever controls this composite; the
    // composite's own "quit" stays unbound, so that its children's call is
    // not stopped here.
    void forwardQuit();
    void ignore() {}
    void ignoreEngine(SimulationEngine*) {}
    void ignoreMessage(const std::string&, int) {}
    // A child's report passes on as the composite's own, so that it reaches
    // the simulation controller.
    void childMessage(const std::string& text, int severity) { reportMessage(text, severity); }

    void debugLoadApplicationFile(const std::string& file);
    // Whether this composite or a component below it runs software.
    bool subtreeRunsSoftware();
    quorix::QEDIReturn_t debugGetProperty(const std::string& key, std::string& value);
    void debugGetApplicationsAndCommandLineParams(TextMap& map);

    // The port bound to every child's "$control", made with the first child.
    ChildrenControlPort& childrenControl();
    // Calls `behaviour` of the children port when some child implements it.
    template <class Connector, class... Args>
    void fanOut(Connector ChildrenControlPort::Connectors::*behaviour, Args&&... args);

    // The row serving `id`, or null.
    const CompositeParameterRow* rowOf(uint32_t id) const;
    uint32_t undefinedParameter(const char* function, uint32_t id) const;

    // Its property table is read at construction only.
    const CompositeDescription description_;
    std::vector<ParameterValue> values_;
    std::vector<Child> children_;
    // The idle probes of the children with idle work, in child order.
    std::vector<std::unique_ptr<IdleProbe>> idleProbes_;
    std::unique_ptr<ChildrenControlPort> childrenControl_;
    TextMap applicationFiles_;
};

}  // namespace loom
