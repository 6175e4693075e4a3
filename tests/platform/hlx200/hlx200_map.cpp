/*
 * Joins the HLX-200's wiring rows, a lookup of child types and the answers of its route filters
 * into one resolver. The platform type is copied into the filter function, so the resolver keeps
 * answering for it after the call returns. A name that matches no child or filter throws instead
 * of giving a wrong route.
 */
#include "tests/platform/hlx200/hlx200_map.h"

#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/hlx200/hlx200_children.h"
#include "platform/hlx200/hlx200_wiring.h"

namespace hlx200_test {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

namespace {

constexpr uint32_t kFirstPort = 0;
constexpr uint32_t kNoRoute = 0xFFFFFFFFu;

// The component type of the HLX-200's child `instance`.
std::string hlx200TypeOf(const std::string& instance) {
    for (const gen::TypedChildRow& child : gen::hlx200::kChildren) {
        if (instance == child.instanceName) return child.typeName;
    }
    throw std::logic_error("the HLX-200 has no child " + instance);
}

}  // namespace

wiring_test::MapResolver hlx200Resolver(uint32_t platformType) {
    return wiring_test::MapResolver(gen::hlx200::kWiringRows, std::size(gen::hlx200::kWiringRows),
                                    hlx200TypeOf, [platformType](const std::string& filter, uint64_t) {
                                        // Types 2 and 4 pass here but only 4 passes the next
                                        // filter, so type 2 gets no route through
                                        // filter_gorsel_tcm.
                                        if (filter == "filter_platform_type_full_hlx200_only")
                                            return platformType == 2 || platformType == 4 ? kFirstPort
                                                                                          : kNoRoute;
                                        if (filter == "filter_gorsel_tcm")
                                            return platformType == 4 ? kFirstPort : kNoRoute;
                                        throw std::logic_error("the HLX-200 has no route filter " + filter);
                                    });
}

}  // namespace hlx200_test
