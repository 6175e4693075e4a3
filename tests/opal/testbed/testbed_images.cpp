// The testbed's image add-on: raw loads through its memory, and loads of its
// own small format: the bytes "TBIMG" and three zero bytes, a little-endian
// 64-bit load address in the RAM, then the bytes to load.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/opal/testbed/testbed_component.h"

namespace opal_testbed {

using namespace opal::r0main;

namespace {

constexpr uint8_t kImageMagic[8] = {'T', 'B', 'I', 'M', 'G', 0, 0, 0};
constexpr size_t kImageHeaderBytes = 16;

// Another start: E_unknown_image_format; a header cut short, or bytes beyond
// the RAM: E_image_format_error.
OpalErrorCode loadTestImage(TestbedState& state, const std::vector<uint8_t>& bytes) {
    const size_t start = std::min(bytes.size(), sizeof kImageMagic);
    if (!std::equal(bytes.begin(), bytes.begin() + start, kImageMagic)) return E_unknown_image_format;
    if (bytes.size() < kImageHeaderBytes) return E_image_format_error;
    uint64_t address = 0;
    for (size_t k = 0; k < 8; ++k) address |= uint64_t{bytes[8 + k]} << (8 * k);
    const size_t length = bytes.size() - kImageHeaderBytes;
    if (address > TestbedState::kRamBytes || length > TestbedState::kRamBytes - address)
        return E_image_format_error;
    std::copy(bytes.begin() + kImageHeaderBytes, bytes.end(), state.ram.begin() + address);
    return E_ok;
}

OpalErrorCode loadImageFile(void* state, const std::string& path) {
    std::vector<uint8_t> bytes;
    const OpalErrorCode code = readImageFile(path, bytes);
    return code != E_ok ? code : loadTestImage(*static_cast<TestbedState*>(state), bytes);
}

OpalErrorCode loadImageData(void* state, const std::vector<uint8_t>& bytes) {
    return loadTestImage(*static_cast<TestbedState*>(state), bytes);
}

}  // namespace

void TestbedComponent::describeImages() {
    OpalInstanceImage& images = *getBuilder(*instance_).getInstanceImage();
    images.setLoadImageFileDelegate(&state_, &loadImageFile);
    images.setLoadImageDataDelegate(&state_, &loadImageData);
}

}  // namespace opal_testbed
