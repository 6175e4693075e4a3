// The fast RAM configuration file over arbitrary text: every line is taken
// or counted as an error, and what the settings hold afterwards is sound:
// aliases inside the address space, their two ranges apart. (A later '-'
// line may take an aliased range's storage away again.)
#include <cstddef>
#include <cstdint>
#include <string>

#include "bus/fastram/fast_ram_config.h"
#include "tests/support/fuzz_input.h"

using zrk_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    FastRAM::Settings settings(sizeof(FastRAM::Settings));
    const unsigned long errors = settings.readLines(text);
    require(errors <= size);
    require(settings.aliasCount() <= FastRAM::kAliasCount);
    for (size_t i = 0; i < settings.aliasCount(); ++i) {
        const FastRAM::AliasEntry& alias = settings.alias(i);
        require(alias.slabs != 0 && alias.lowerBase + alias.slabs <= alias.higherBase);
        require(alias.higherBase + alias.slabs <= FastRAM::kSlabCount);
    }
    require(settings.masterIdCount() <= FastRAM::kMasterIdCount);
    settings.masterEnabled("board:cpu0.master");
    return 0;
}
