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

// Between the parts of a load, the instance's thread serves the messages
// waiting for it, as it does while a raw load waits for each piece's write:
// a load of a large memory keeps no other debugger waiting for all of it.
// The image add-on runs one load at a time and holds the loading
// connection's later messages until the load is answered.
TesselCore::LoadTurn TesselOpalInstance::loadTurn() {
    return [this] { instance_.processPendingMessages(); };
}

OpalErrorCode TesselOpalInstance::loadFile(const std::string& path) {
    return codeOf(core_.loadImage(path, loadTurn()));
}

OpalErrorCode TesselOpalInstance::loadData(const std::vector<uint8_t>& bytes) {
    return codeOf(core_.loadImageData(bytes.data(), bytes.size(), loadTurn()));
}

}  // namespace velk
