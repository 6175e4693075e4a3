// The data of DHCP option 119: search domains in DNS wire form, a later
// name's suffix replaced by a pointer to where an earlier name spelled it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace UserNetProxy {

// The leading domains whose encoding fits `limit` bytes. Empty labels are
// ignored; a domain with a label of 64 or more characters is skipped.
std::vector<uint8_t> encode_domain_search(const std::vector<std::string>& domains, std::size_t limit);

}  // namespace UserNetProxy
