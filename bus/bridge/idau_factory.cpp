/*
 * Describes the attribution unit to the component framework and creates it. One small table of
 * five parameter kinds drives both the naming rule and the full list of records, so the two agree
 * on order. The list and the entry that points to it are function-local statics, made on first use
 * and shared by all factories. A factory registers that entry the first time it is asked about its
 * entries, while instantiate goes straight to the unit and leaves the list unbuilt.
 */
#include "bus/bridge/idau_factory.h"

#include <iterator>
#include <memory>

#include "debug/core/qedi_target_records.h"
#include "debug/core/release_version.h"

namespace qfx {

namespace {

constexpr uint32_t kRegions = 256;
// 1 + 5 * 256 = 1281 records, the size of the array that buildIDAUParameterList fills.
constexpr uint32_t kRecords = IDAU<kRegions>::kParameterCount;

// The five parameters of region k: name suffix, type, maximum, description
// before and after the region number.
struct RegionParameter {
    const char* suffix;
    uint32_t dataType;
    int64_t maxValue;
    // The region number is joined between head and tail with nothing added, so any space around it
    // has to be in these strings.
    const char* descriptionHead;
    const char* descriptionTail;
};

// Row order is a contract: it fixes each record's index, and IDAU::loadRegions reads fields 0 to 4
// as ENABLE, NSC, EXEMPT, BADDR and LADDR.
constexpr RegionParameter kRegionParameters[] = {
    {".ENABLE", quorix::QEDI_PARAM_BOOL, 1, "Controls if region ",
     " is S or NS, only valid when NSC=0. If NSC=1 this parameter is ignored. 1 = region is NS, 0 = region "
     "is S "
     "(absent if LADDR=0)"},
    {".NSC", quorix::QEDI_PARAM_BOOL, 1, "Controls if region ",
     " is NSC. 1 = IDAU region is NSC, 0 = ENABLE parameter determines if S or NS."},
    {".EXEMPT", quorix::QEDI_PARAM_BOOL, 1, "Mark IDAU region", " as exempt"},
    {".BADDR", quorix::QEDI_PARAM_INT, 0xFFFFFFFF, "Base address of IDAU region", ""},
    {".LADDR", quorix::QEDI_PARAM_INT, 0xFFFFFFFF, "Limit address of IDAU region", ""},
};

// Must stay equal to the 5 in IDAU::kParameterCount and loadRegions; with one more row here, the
// fill loop would run past the end of its array.
constexpr uint32_t kParametersPerRegion = std::size(kRegionParameters);

}  // namespace

// Index 0 is handled first because index - 1 would wrap. Index 15 gives 14 / 5 = region 2 and 14 %
// 5 = row 4, hence "IDAU_REGION2.LADDR". No upper bound is checked: larger indexes simply name
// higher regions.
std::string idauParameterName(uint32_t index) {
    if (index == 0) return "NUM_IDAU_REGION";
    const uint32_t region = (index - 1) / kParametersPerRegion;
    return "IDAU_REGION" + std::to_string(region) +
           kRegionParameters[(index - 1) % kParametersPerRegion].suffix;
}

const quorix::QEDIParameterInfo_t* buildIDAUParameterList() {
    // The initialiser runs once, even if threads race to the first call, and the static keeps the
    // array alive for callers that hold the raw pointer.
    static const std::unique_ptr<quorix::QEDIParameterInfo_t[]> records = [] {
        auto built = std::make_unique<quorix::QEDIParameterInfo_t[]>(kRecords);
        built[0] = quorix::QEDIParameterInfo_t(1, idauParameterName(0).c_str(), quorix::QEDI_PARAM_INT,
                                               "Number of IDAU regions", 0, 0, kRegions, 0, "");
        uint32_t index = 1;
        for (uint32_t k = 0; k < kRegions; ++k) {
            const std::string number = std::to_string(k);
            for (const RegionParameter& p : kRegionParameters) {
                const std::string name = idauParameterName(index);
                const std::string description = p.descriptionHead + number + p.descriptionTail;
                // The first argument is one more than the array index, continuing from the 1 of
                // the count record: region 0's ENABLE sits at index 1 and gets 2.
                built[index] = quorix::QEDIParameterInfo_t(index + 1, name.c_str(), p.dataType,
                                                           description.c_str(), 0, 0, p.maxValue, 0, "");
                ++index;
            }
        }
        return built;
    }();
    return records.get();
}

const loom::ComponentInstanceInfo& getIDAUFactoryInfo() {
    // Static because the entry below keeps a pointer to it.
    static const quorix::QEDITargetInfo_t target("IDAU", loom::kReleaseVersionText, "IDAU Component", "Bus",
                                                 kRecords);
    static const loom::ComponentInstanceInfo entry = [] {
        loom::ComponentInstanceInfo info;
        info.targetInfo = &target;
        info.parameterCount = kRecords;
        // The first call pays for building the whole list here.
        info.parameterInfos = buildIDAUParameterList();
        return info;
    }();
    return entry;
}

// Runs before each base-class query below, since the base holds no entry from this class until
// then.
template <uint32_t MaxRegions>
void IDAUFactory<MaxRegions>::ensureEntry() {
    if (entryAdded_) return;
    // Set before the add, so that a query arriving during it cannot add the entry twice.
    entryAdded_ = true;
    addInstanceInfo(getIDAUFactoryInfo(), "");
}

template <uint32_t MaxRegions>
uint32_t IDAUFactory<MaxRegions>::getNumberOfEntries() {
    ensureEntry();
    return GLRComponentFactory::getNumberOfEntries();
}

template <uint32_t MaxRegions>
const loom::ComponentInstanceInfo* IDAUFactory<MaxRegions>::getEntry(uint32_t index) {
    ensureEntry();
    return GLRComponentFactory::getEntry(index);
}

// Even a lookup that finds nothing registers the entry first, and so builds the parameter records.
template <uint32_t MaxRegions>
const loom::ComponentInstanceInfo* IDAUFactory<MaxRegions>::findEntry(const std::string& instancePath) {
    ensureEntry();
    return GLRComponentFactory::findEntry(instancePath);
}

// The unit takes the names from the rule: the records are built only when
// the entry is read.
template <uint32_t MaxRegions>
loom::ComponentBase* IDAUFactory<MaxRegions>::instantiate(const std::string& name,
                                                          loom::SimulationEngine* context,
                                                          const loom::Params& params) {
    return new IDAU<MaxRegions>(name, context, nullptr, params);
}

// The header declares this instantiation extern and the member bodies are here, so another region
// count needs its own line.
template class IDAUFactory<256>;

IDAUFactory<256>* createIDAUFactory() {
    return new IDAUFactory<256>();
}

}  // namespace qfx
