// ELF image loading on the core's debug-and-trace instance. Raw loads are the
// image add-on's own, through the memory spaces.
#include "cores/tessel_core.h"
#include "cores/tessel_opal_instance.h"
#include "opal/data/opal_instance_image.h"

namespace velk {

using opal::r0main::OpalErrorCode;

namespace {

OpalErrorCode codeOf(const ElfLoadResult& result) {
    switch (result.error) {
        case ElfLoadError::none:
            return opal::r0main::E_ok;
        case ElfLoadError::opening:
            return opal::r0main::E_error_opening_file;
        case ElfLoadError::format:
            return opal::r0main::E_unknown_image_format;
        case ElfLoadError::malformed:
            return opal::r0main::E_image_format_error;
        case ElfLoadError::reading:
            return opal::r0main::E_io_error;
        case ElfLoadError::writing:
            return opal::r0main::E_error_memory_abort;
        case ElfLoadError::stopped:
            return opal::r0main::E_operation_interrupted;
    }
    return opal::r0main::E_internal_error;
}

}  // namespace

void TesselOpalInstance::describeImages(opal::r0main::OpalInstanceImage& images) {
    images.setLoadImageFileDelegate(this, [](void* self, const std::string& path) {
        return static_cast<TesselOpalInstance*>(self)->loadFile(path);
    });
    images.setLoadImageDataDelegate(this, [](void* self, const std::vector<uint8_t>& bytes) {
        return static_cast<TesselOpalInstance*>(self)->loadData(bytes);
    });
}

OpalErrorCode TesselOpalInstance::loadFile(const std::string& path) {
    return codeOf(core_.loadImage(path));
}

OpalErrorCode TesselOpalInstance::loadData(const std::vector<uint8_t>& bytes) {
    return codeOf(core_.loadImageData(bytes.data(), bytes.size()));
}

}  // namespace velk
