/*
 * Combines with OR the registers of the domains that are ON, finding flags by domain index and
 * registers by row.
 */
#include "peripherals/power/pdcm_domains.h"

namespace PDCM {

uint32_t requestedDomains(const Dependencies& dependencies, const DomainFlags& domainOn) {
    uint32_t requested = 0;
    for (uint32_t row = 0; row < kDomainCount; ++row) {
        if (domainOn[static_cast<uint32_t>(kDomains[row].index)] != 0) requested |= dependencies[row];
    }
    return requested;
}

}  // namespace PDCM
