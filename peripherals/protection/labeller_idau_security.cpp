/*
 * Puts an attribution label on bus transactions, once for a whole 4 KiB page or piece by piece
 * where the page is divided. remap() looks up the page base in cache_, which is built over this
 * component as its record source, so connected() and readRecord() serve it from the idau bus.
 * Divided pages go to RemapRegionTrans, whose transactions run through a PieceIssuer and leave by
 * remapGenerator_. Invalidation clears the cache first and then has the routes decided again.
 * initAfterChildren() must run before traffic arrives, since it creates the intermediary and
 * fetches both generators.
 */
#include "peripherals/protection/labeller_idau_security.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "bus/channel/direct_access.h"
#include "framework/component/message_severity.h"
#include "framework/composite/port_only_wrapper.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/protection/region_split.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::periph::RegionAnswer;

// Indices into the children of catalog::kLabellerIdauSecurity; the order must match that row, or
// the constructor wires the wrong child.
enum LabellerChild { LABELLER_MODIFIER, LABELLER_IDAU_MASTER, LABELLER_REMAP_MASTER };

// The unit in which remap() labels a route. It must stay a power of two, because remap() builds
// its address mask from it.
constexpr uint64_t kLabellerPageBytes = 0x1000;
constexpr uint64_t kIdauRecordBytes = sizeof(qfx::IDAURegion);
// The attribution unit's record: four beats of 8 bytes.
constexpr int32_t kIdauRecordBeatSize = 3;
// The beat size above is a log2: 1 << 3 is 8 bytes, and 4 beats make 32. That product must not
// exceed kIdauRecordBytes, the size of the buffer that readRecord() fills with the burst.
constexpr uint32_t kIdauRecordBeats = 4;

const loom::LeafStorageRow kLabellerStorage[] = {{0x10000080, 32, true}};

using loom::CompositePortRole;
using loom::makePortOf;

// Names and roles here have to agree with the ports that the constructor publishes.
const loom::CompositePortRow kLabellerPortRows[] = {
    {"qfxbus_s", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"qfxbus_m", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"idau", makePortOf<QFXBus_45>, 0, CompositePortRole::kMaster},
    {"idau_invalidate_region", makePortOf<Value_64_45>, 0, CompositePortRole::kSlave},
};
const loom::PortOnlyRow kLabellerPorts = {"LabellerIdauSecurity", kLabellerPortRows,
                                          std::size(kLabellerPortRows)};

// Lower-case hex without prefix or padding; 16 digits and the terminator fill the 17 bytes
// exactly, so the largest value still fits.
std::string hexText(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%" PRIx64, value);
    return text;
}

// "1 1 0 1 0b00010110": the four flags, then the label's low eight bits.
std::string userFlagsText(const RegionAnswer& answer, uint32_t label) {
    std::string text = "User flags: ";
    for (bool flag : {answer.secure, answer.nsc, answer.exempt, answer.valid}) {
        text += flag ? '1' : '0';
        text += ' ';
    }
    text += "0b";
    for (int bit = 7; bit >= 0; --bit) text += ((label >> bit) & 1) != 0 ? '1' : '0';
    return text;
}

}  // namespace

// One split transaction: the pieces are looked up with the transaction's
// own attributes and issued with a copy that carries each piece's label.
class Component__LabellerIdauSecurity::PieceIssuer final : public loom::periph::RegionSplitter {
public:
    PieceIssuer(Component__LabellerIdauSecurity& owner, const qfx::RequestRecord& request,
                const qfx::TransactionAttributes& attributes, bool isRead)
        : owner_(owner), attributes_(attributes), labelled_(attributes), isRead_(isRead) {
        context_.copyFrom(request);
    }

private:
    // Looks up with attributes_, not labelled_, so that the label put on one piece cannot
    // influence the lookup of the next.
    RegionAnswer lookupPiece(uint64_t address) override {
        RegionAnswer answer;
        owner_.lookupRegion(address, attributes_, answer);
        return answer;
    }
    // Relabels the shared copy before each piece goes out. The label of the previous piece is
    // overwritten, so the pieces must be issued one after another, as run() does.
    qfx::Tx_Result issuePiece(const loom::periph::RegionPiece& piece, const RegionAnswer& answer) override {
        owner_.applyUserFlags(labelled_, answer);
        qfx::AccessDescriptor descriptor;
        descriptor.size = piece.size;
        descriptor.data = piece.data;
        descriptor.beats = piece.beats;
        descriptor.status = piece.status;
        qfx::RandomContextTransactionGenerator& generator = *owner_.remapGenerator_;
        return isRead_ ? generator.read(&labelled_, &context_, piece.address, descriptor)
                       : generator.write(&labelled_, &context_, piece.address, descriptor);
    }

    Component__LabellerIdauSecurity& owner_;
    // A reference to the caller's attributes: it must outlive this object, which
    // handleRegionTransaction() ensures by keeping the issuer on its stack for a single run.
    const qfx::TransactionAttributes& attributes_;
    qfx::TransactionAttributes labelled_;
    qfx::RequestContext context_;
    const bool isRead_;
};

const loom::LeafDescription Component__LabellerIdauSecurity::kLeaf = {&catalog::kLabellerIdauSecurity,
                                                                      {},
                                                                      kLabellerStorage,
                                                                      std::size(kLabellerStorage),
                                                                      nullptr,
                                                                      0,
                                                                      &kLabellerPorts};

loom::ComponentBase* catalog::construct_LabellerIdauSecurity(const char* name, loom::SimulationEngine* engine,
                                                             const loom::Params& params) {
    return loom::constructGenerated<Component__LabellerIdauSecurity>(name, engine, params);
}

Component__LabellerIdauSecurity::Component__LabellerIdauSecurity(const char* qualifiedName,
                                                                 loom::SimulationEngine* engine,
                                                                 const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    const loom::GeneratedChildRow* children = catalog::kLabellerIdauSecurity.children;
    loom::ComponentBase* modifier = createChild(children[LABELLER_MODIFIER]);
    loom::ComponentBase* idauMaster = createChild(children[LABELLER_IDAU_MASTER]);
    loom::ComponentBase* remapMaster = createChild(children[LABELLER_REMAP_MASTER]);

    using Self = Component__LabellerIdauSecurity;
    loom::bindBehaviour<&Self::remap>(mapperControl_.connector.remap, this);
    loom::bindBehaviour<&Self::invalidateRegionValue>(idau_invalidate_region.connector.setValue, this);

    publishSlavePort("qfxbus_s", &qfxbus_s);
    publishMasterPort("qfxbus_m", &qfxbus_m);
    publishMasterPort("idau", &idau);
    publishSlavePort("idau_invalidate_region", &idau_invalidate_region);

    // Ordinary traffic goes through the modifier, while remapMaster is wired straight to qfxbus_m.
    // Pieces therefore do not pass the modifier again, and remap() is not asked a second time
    // about a transaction it has already handed over for splitting.
    qfxbus_s.connectTo(modifier->findPort("qfxbus_s"));
    modifier->findPort("control")->connectTo(&mapperControl_);
    modifier->findPort("qfxbus_m")->connectTo(&qfxbus_m);
    idauMaster->findPort("qfxbus_m")->connectTo(&idau);
    remapMaster->findPort("qfxbus_m")->connectTo(&qfxbus_m);
    idauMasterControl_.connectTo(idauMaster->findPort("control"));
    remapMasterControl_.connectTo(remapMaster->findPort("control"));

    applyOwnParameters();
}

Component__LabellerIdauSecurity::~Component__LabellerIdauSecurity() {
    removeObserver();
}

// Decides one route and refuses none: the result is a pass in both branches. What differs is
// whether the label is written here for the whole page or left to the intermediary for each piece.
unsigned int Component__LabellerIdauSecurity::remap(qfx::RemapRequest& request) {
    if (debugging()) debugMessage("Remap: 0x" + hexText(request.address));
    qfx::TransactionAttributes& attributes = loom::periph::routeAttributes(request);
    RegionAnswer answer;
    // Preset to a full page, so a lookup that leaves the length alone leads to the page-wide label
    // and not to splitting.
    answer.length = kLabellerPageBytes;
    // The lookup starts at the page base, since the route covers the page and not just this
    // address: 0x10002345 is looked up as 0x10002000. A length counted from the base can then be
    // compared directly with the page size.
    lookupRegion(request.address & ~(kLabellerPageBytes - 1), attributes, answer);
    // A length of 0x1000 or more means that one answer holds for the page. With 0x800 the region
    // ends halfway, and a single label would be wrong for the upper half.
    if (answer.length >= kLabellerPageBytes) {
        if (debugging()) debugMessage("get ...");
        applyUserFlags(attributes, answer);
    } else {
        if (debugging()) debugMessage("Less then 4K...");
        request.intermediary_context = 0;
        // The request gets a raw pointer; regionTrans_ keeps ownership, so the intermediary has to
        // exist for as long as routes refer to it.
        request.intermediary = regionTrans_.get();
    }
    return loom::periph::REMAP_PASS;
}

// Serves both remap() and the PieceIssuer. The caller's answer is filled by the cache; this layer
// adds only the messages, a debug line for a freshly read record and a warning for a failed read.
// A failed read does not stop the caller, which goes on with whatever the answer then holds.
bool Component__LabellerIdauSecurity::lookupRegion(uint64_t address,
                                                   const qfx::TransactionAttributes& attributes,
                                                   RegionAnswer& answer) {
    using Outcome = loom::periph::AttributionRegionCache::Outcome;
    const loom::periph::AttributionRegionCache::Lookup found = cache_.lookup(address, attributes, answer);
    if (found.outcome == Outcome::MISS && debugging()) {
        const qfx::IDAURegion& record = found.fresh;
        debugMessage("IDAU val2: 0x" + hexText(address) + ":" + hexText(record.base) + "-" +
                     hexText(record.limit) + "  " + hexText(record.attributes));
    } else if (found.outcome == Outcome::READ_FAILED) {
        reportMessage(splitInstancePath() + ": IDAU read failed at 0x" + hexText(address),
                      loom::kSeverityWarning);
    }
    return answer.secure;
}

void Component__LabellerIdauSecurity::applyUserFlags(qfx::TransactionAttributes& attributes,
                                                     const RegionAnswer& answer) {
    const uint32_t label = loom::periph::attributionLabel(answer);
    if (debugging()) debugMessage(userFlagsText(answer, label));
    loom::periph::setUserFlags(attributes, label);
}

// Runs one read or write of a divided page. Without a generator the pieces have no way out, so the
// transaction is aborted before any lookup.
qfx::Tx_Result Component__LabellerIdauSecurity::handleRegionTransaction(
    uint64_t address, const qfx::RequestRecord& request, qfx::RemapContextTransactionGenerator& context,
    bool isRead) {
    if (remapGenerator_ == nullptr) return qfx::Tx_Result::ABORT;
    PieceIssuer pieces(*this, request, context.effectiveAttributes, isRead);
    return pieces.run(address, request);
}

// The attribution unit sends base x 2^32 + limit of the region it rewrote.
void Component__LabellerIdauSecurity::invalidateRegionValue(unsigned long value) {
    // The upper half is the base and the lower half the limit: 0x0000100000001FFF gives start
    // 0x1000 and end 0x1FFF.
    uint64_t start = value >> 32;
    uint64_t end = value & 0xFFFFFFFF;
    // A limit below the base is replaced by the pair 1 and 0. As invalidateRegions() uses the
    // start alone, such a value drops regions from address 1 on, whatever base was sent.
    if (end < start) {
        start = 1;
        end = 0;
    }
    invalidateRegions(start, end);
}

void Component__LabellerIdauSecurity::invalidateRegions(uint64_t start, uint64_t) {
    // The cache must be cleared before the routes are dropped: a route decided again in between
    // would otherwise pick up its old label from the cache.
    cache_.invalidateFrom(start);
    if (!mapperControl_.connector.allBusMapChanging.isUnbound()) mapperControl_.connector.allBusMapChanging();
}

bool Component__LabellerIdauSecurity::connected() {
    return !idau.connector.doReadAccess.isUnbound();
}

// Fetches one record for the cache, by direct memory access if the bus grants it and by a burst
// read otherwise. On false, `record` has not been written.
bool Component__LabellerIdauSecurity::readRecord(uint64_t block, const qfx::TransactionAttributes& attributes,
                                                 qfx::IDAURegion& record) {
    if (idauGenerator_ == nullptr) return false;
    qfx::RequestContext context;
    qfx::DirectAccessResult direct;
    // The granted range must hold the whole record, not just its first byte. For 32 bytes at 0x100
    // a last address of 0x11F is enough (31 >= 31), while 0x11E falls through to the burst.
    // Testing block <= last first keeps the subtraction from wrapping.
    if (idauGenerator_->requestDirectAccess(true, attributes, context, block, &direct) &&
        direct.pointer != nullptr && direct.first <= block && block <= direct.last &&
        direct.last - block >= kIdauRecordBytes - 1) {
        // The pointer belongs to direct.first, hence the offset. memcpy makes no demand on the
        // alignment of the source.
        std::memcpy(&record, direct.pointer + (block - direct.first), kIdauRecordBytes);
        return true;
    }
    uint8_t bytes[kIdauRecordBytes] = {};
    if (!idauGenerator_->readBurst(block, bytes, kIdauRecordBeatSize, kIdauRecordBeats, false, nullptr))
        return false;
    std::memcpy(&record, bytes, kIdauRecordBytes);
    return true;
}

void Component__LabellerIdauSecurity::debugMessage(const std::string& text) {
    reportMessage(splitInstancePath() + ": " + text, loom::kSeverityDebug);
}

// Runs once the child bus masters are ready to hand out generators. A generator that cannot be
// created stays null: readRecord() then returns false and handleRegionTransaction() aborts.
void Component__LabellerIdauSecurity::initAfterChildren() {
    observer_ = std::make_unique<IdauBusObserver>(*this);
    regionTrans_ = std::make_unique<RemapRegionTrans>(*this);
    auto& createLegacy = idauMasterControl_.connector.createTransactionGenerator;
    auto& createRandom = remapMasterControl_.connector.createRandomContextTransactionGenerator;
    idauGenerator_ = createLegacy.isUnbound() ? nullptr : createLegacy();
    remapGenerator_ = createRandom.isUnbound() ? nullptr : createRandom();
    // The generator keeps a plain pointer to the observer, so the observer is created before this
    // and detached before it is destroyed.
    if (idauGenerator_ != nullptr) idauGenerator_->setBusMasterObserver(observer_.get());
    cache_.forgetLastHit();
}

void Component__LabellerIdauSecurity::terminateOwnPart() {
    // Detaching comes before the reset, or the generator would be left with a pointer to a
    // destroyed observer.
    removeObserver();
    observer_.reset();
    regionTrans_.reset();
}

// May be called repeatedly: after terminateOwnPart() observer_ is null, so the call from the
// destructor does nothing.
void Component__LabellerIdauSecurity::removeObserver() {
    if (idauGenerator_ != nullptr && observer_ != nullptr) idauGenerator_->setBusMasterObserver(nullptr);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
