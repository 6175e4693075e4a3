// The builder's life, its add-on slots, its resources and the instance
// properties it sets.
#include "opal/builder/opal_instance_builder.h"

namespace opal {
namespace r0main {

// The instance pointer is borrowed and must not be null: every add-on is constructed with it. The
// instance must also still be usable when the builder is destroyed, because the destructor reads
// and may write its instanceEvent.
OpalInstanceBuilder::OpalInstanceBuilder(OpalInstance* instance) : instance_(instance) {
    // Attaching the event add-on also hands it to the instance for its event
    // buffers.
    event_ = newInstanceEvent();
}

// The order matters here. The breakpoint and semihosting add-ons were handed the event add-on when
// they were made, so both have to be gone before event_ is released. A new add-on that keeps a
// pointer to another one must be reset before the one it points to.
OpalInstanceBuilder::~OpalInstanceBuilder() {
    // Drops pointers only; the emitters belong to the component and are not destroyed here.
    registerEmitters_.clear();
    pendingReadEvents_.clear();
    pendingUpdateEvents_.clear();
    // Both current pointers refer to declarations owned by the pending lists just cleared, so they
    // would dangle if they were kept.
    currentReadEvent_ = nullptr;
    currentUpdateEvent_ = nullptr;
    checkpoint_.reset();
    semihosting_.reset();
    debuggableState_.reset();
    disassembler_.reset();
    table_.reset();
    perInstanceExecution_.reset();
    step_.reset();
    imageCallback_.reset();
    image_.reset();
    memory_.reset();
    breakpoint_.reset();
    // Must come before event_ is reset, or the instance would be left holding the address of a
    // destroyed add-on. The comparison limits this to the builder's own add-on: a different one
    // found in the instance's slot is left in place.
    if (event_ && instance_->instanceEvent == event_.get()) instance_->instanceEvent = nullptr;
    event_.reset();
    resource_.reset();
}

// The slot is assigned only after the constructor has returned, so a constructor that throws
// leaves it empty and the next call tries again.
OpalInstanceBuilder& getBuilder(OpalInstance& instance) {
    if (!instance.builder) instance.builder = std::make_unique<OpalInstanceBuilder>(&instance);
    // The cast is not checked at run time. It relies on the instance's slot holding an
    // OpalInstanceBuilder and no other class derived from the base.
    return static_cast<OpalInstanceBuilder&>(*instance.builder);
}

// Pattern of all the getters below: the slot keeps ownership and the caller borrows the pointer,
// which is valid no longer than the builder. Later calls find the slot filled and answer the same
// object.
OpalInstanceResource* OpalInstanceBuilder::getInstanceResource() {
    if (!resource_) resource_ = newInstanceResource();
    return resource_.get();
}

// The constructor has already filled this slot, so a call made after construction normally just
// answers the existing add-on.
OpalInstanceEvent* OpalInstanceBuilder::getInstanceEvent() {
    if (!event_) event_ = newInstanceEvent();
    return event_.get();
}

OpalInstanceBreakpoint* OpalInstanceBuilder::getInstanceBreakpoint() {
    if (!breakpoint_) breakpoint_ = newInstanceBreakpoint();
    return breakpoint_.get();
}

OpalInstanceMemory* OpalInstanceBuilder::getInstanceMemory() {
    if (!memory_) memory_ = newInstanceMemory();
    return memory_.get();
}

OpalInstanceImage* OpalInstanceBuilder::getInstanceImage() {
    if (!image_) image_ = newInstanceImage();
    return image_.get();
}

OpalInstanceImage_Callback* OpalInstanceBuilder::getInstanceImageCallback() {
    if (!imageCallback_) imageCallback_ = newInstanceImageCallback();
    return imageCallback_.get();
}

OpalInstanceStep* OpalInstanceBuilder::getInstanceStep() {
    if (!step_) step_ = newInstanceStep();
    return step_.get();
}

OpalInstancePerInstanceExecution* OpalInstanceBuilder::getInstancePerInstanceExecution() {
    if (!perInstanceExecution_) perInstanceExecution_ = newInstancePerInstanceExecution();
    return perInstanceExecution_.get();
}

OpalInstanceTable* OpalInstanceBuilder::getInstanceTable() {
    if (!table_) table_ = newInstanceTable();
    return table_.get();
}

OpalInstanceDisassembler* OpalInstanceBuilder::getInstanceDisassembler() {
    if (!disassembler_) disassembler_ = newInstanceDisassembler();
    return disassembler_.get();
}

OpalInstanceDebuggableState* OpalInstanceBuilder::getInstanceDebuggableState() {
    if (!debuggableState_) debuggableState_ = newInstanceDebuggableState();
    return debuggableState_.get();
}

OpalInstanceSemihosting* OpalInstanceBuilder::getInstanceSemihosting() {
    if (!semihosting_) semihosting_ = newInstanceSemihosting();
    return semihosting_.get();
}

OpalInstanceCheckpoint* OpalInstanceBuilder::getInstanceCheckpoint() {
    if (!checkpoint_) checkpoint_ = newInstanceCheckpoint();
    return checkpoint_.get();
}

std::unique_ptr<OpalInstanceResource> OpalInstanceBuilder::newInstanceResource() {
    return std::make_unique<OpalInstanceResource>(instance_);
}

std::unique_ptr<OpalInstanceEvent> OpalInstanceBuilder::newInstanceEvent() {
    return std::make_unique<OpalInstanceEvent>(instance_);
}

// Everything is wired up on a local pointer before it is returned, so breakpoint_ receives either
// a fully connected add-on or, if a step throws, nothing.
std::unique_ptr<OpalInstanceBreakpoint> OpalInstanceBuilder::newInstanceBreakpoint() {
    // Goes through the getter rather than reading event_, so that the handler passed on below is
    // an existing add-on.
    OpalInstanceEvent* events = getInstanceEvent();
    auto breakpoints = std::make_unique<OpalInstanceBreakpoint>(instance_);
    breakpoints->setEventHandler(events);
    // The add-on hands this pointer back to the stubs as void*, and they cast it to
    // OpalInstanceBuilder*. It therefore has to be passed as exactly that type. The builder owns
    // the add-on, so the pointer stays good for as long as the add-on exists.
    breakpoints->setBreakpointSetDelegate(this, &setRegisterBreakpointStub);
    breakpoints->setBreakpointDeleteDelegate(this, &deleteRegisterBreakpointStub);
    return breakpoints;
}

std::unique_ptr<OpalInstanceMemory> OpalInstanceBuilder::newInstanceMemory() {
    return std::make_unique<OpalInstanceMemory>(instance_);
}

std::unique_ptr<OpalInstanceImage> OpalInstanceBuilder::newInstanceImage() {
    return std::make_unique<OpalInstanceImage>(instance_);
}

std::unique_ptr<OpalInstanceImage_Callback> OpalInstanceBuilder::newInstanceImageCallback() {
    return std::make_unique<OpalInstanceImage_Callback>(instance_);
}

std::unique_ptr<OpalInstanceStep> OpalInstanceBuilder::newInstanceStep() {
    return std::make_unique<OpalInstanceStep>(instance_);
}

std::unique_ptr<OpalInstancePerInstanceExecution> OpalInstanceBuilder::newInstancePerInstanceExecution() {
    return std::make_unique<OpalInstancePerInstanceExecution>(instance_);
}

std::unique_ptr<OpalInstanceTable> OpalInstanceBuilder::newInstanceTable() {
    return std::make_unique<OpalInstanceTable>(instance_);
}

std::unique_ptr<OpalInstanceDisassembler> OpalInstanceBuilder::newInstanceDisassembler() {
    return std::make_unique<OpalInstanceDisassembler>(instance_);
}

std::unique_ptr<OpalInstanceDebuggableState> OpalInstanceBuilder::newInstanceDebuggableState() {
    return std::make_unique<OpalInstanceDebuggableState>(instance_);
}

std::unique_ptr<OpalInstanceSemihosting> OpalInstanceBuilder::newInstanceSemihosting() {
    // Asking the getter may fill event_ as a side effect; the semihosting add-on borrows that
    // pointer, which is why the destructor releases it first.
    return std::make_unique<OpalInstanceSemihosting>(instance_, getInstanceEvent());
}

std::unique_ptr<OpalInstanceCheckpoint> OpalInstanceBuilder::newInstanceCheckpoint() {
    return std::make_unique<OpalInstanceCheckpoint>(instance_);
}

// Only records the pair; addResource puts it on each entry it creates. Call it before adding the
// resources it is meant for.
void OpalInstanceBuilder::setDefaultReadDelegate(void* object, ResourceReadDelegate::Function function) {
    defaultReadDelegate_.set(object, function);
}

void OpalInstanceBuilder::setDefaultWriteDelegate(void* object, ResourceWriteDelegate::Function function) {
    defaultWriteDelegate_.set(object, function);
}

void OpalInstanceBuilder::beginResourceGroup(const std::string& name, const std::string& description,
                                             uint64_t subRscIdStart, const std::string& cname) {
    // The getter creates the resource add-on if needed, so this can be the first call on a new
    // builder. A subRscIdStart of kNone is passed on unchanged.
    getInstanceResource()->beginResourceGroup(name, description, subRscIdStart, cname);
}

// Shared by parameters and registers. The defaults are assigned after the entry exists, so a
// caller that wants other delegates for one resource changes them on the returned entry.
ResourceEntry* OpalInstanceBuilder::addResource(const std::string& type, const std::string& name,
                                                const std::string& description) {
    ResourceEntry* entry = getInstanceResource()->addResource(type, name, description);
    entry->readDelegate = defaultReadDelegate_;
    entry->writeDelegate = defaultWriteDelegate_;
    return entry;
}

RegisterHandle OpalInstanceBuilder::addRegisterResource(const std::string& type, const std::string& name,
                                                        const std::string& description) {
    ResourceEntry* entry = addResource(type, name, description);
    entry->hasRegisterInfo = true;
    // Needs the rscId of the finished entry, so it follows addResource. The read and update
    // declarations that are current at this moment decide which events the register joins.
    addRegisterToCurrentEvents(entry->rscId);
    // resource_ can be read directly, since addResource has just gone through the getter that
    // fills it.
    return RegisterHandle(entry, resource_.get());
}

ResourceEntry* OpalInstanceBuilder::addParameter(const std::string& name, uint64_t bitWidth,
                                                 const std::string& description) {
    // Passes an empty type and describes the value by its bit width, whereas addStringParameter
    // names the type "string" and sets no width.
    ResourceEntry* entry = addResource(std::string(), name, description);
    entry->hasParameterInfo = true;
    entry->bitWidth = bitWidth;
    return entry;
}

ResourceEntry* OpalInstanceBuilder::addStringParameter(const std::string& name,
                                                       const std::string& description) {
    ResourceEntry* entry = addResource("string", name, description);
    entry->hasParameterInfo = true;
    return entry;
}

RegisterHandle OpalInstanceBuilder::addRegister(const std::string& name, uint64_t bitWidth,
                                                const std::string& description, uint64_t addressOffset,
                                                uint64_t canonicalRn) {
    // The register has already joined the current events when this returns; the width and the
    // optional numbers are filled in afterwards through the handle.
    RegisterHandle handle = addRegisterResource(std::string(), name, description);
    ResourceInfo::RegisterInfo& details = handle.info->registerInfo;
    handle.info->bitWidth = bitWidth;
    // Absence is marked by all ones, so 0 is a real value. With addressOffset 0 and canonicalRn
    // kNone, hasAddressOffset becomes true with offset 0, while hasCanonicalRn becomes false and
    // canonicalRn is not written.
    details.hasCanonicalRn = canonicalRn != kNone;
    if (details.hasCanonicalRn) details.canonicalRn = canonicalRn;
    details.hasAddressOffset = addressOffset != kNone;
    if (details.hasAddressOffset) details.addressOffset = addressOffset;
    return handle;
}

RegisterHandle OpalInstanceBuilder::addStringRegister(const std::string& name,
                                                      const std::string& description) {
    return addRegisterResource("string", name, description);
}

RegisterHandle OpalInstanceBuilder::addNoValueRegister(const std::string& name,
                                                       const std::string& description,
                                                       const std::string& format) {
    // The type "noValue" marks a register without a value of its own; the format text is stored on
    // the entry, and no bit width is set.
    RegisterHandle handle = addRegisterResource("noValue", name, description);
    handle.info->format = format;
    return handle;
}

void OpalInstanceBuilder::setTag(uint64_t rscId, const std::string& tag) {
    getInstanceResource()->setTag(rscId, tag);
}

// Written straight into the instance's properties, so it involves no add-on and needs no resource
// group.
void OpalInstanceBuilder::setMemoryCanonicalMsnScheme(const std::string& scheme) {
    instance_->properties["memory.canonicalMsnScheme"] = OpalValue::fromString(scheme);
}

void OpalInstanceBuilder::setRegisterCanonicalRnScheme(const std::string& scheme) {
    instance_->properties["register.canonicalRnScheme"] = OpalValue::fromString(scheme);
}

}  // namespace r0main
}  // namespace opal
