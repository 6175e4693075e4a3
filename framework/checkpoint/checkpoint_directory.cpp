/*
 * Gives each checkpoint object a stream provider on its own folder under the directory's path,
 * throwing std::invalid_argument for a name that is not plain.
 */
#include "framework/checkpoint/checkpoint_directory.h"

#include <filesystem>
#include <stdexcept>

namespace cp {

std::unique_ptr<FileStreamProvider> CheckpointDirectory::streamsOf(const std::string& objectName) const {
    if (!FileStreamProvider::isPlainName(objectName))
        throw std::invalid_argument("checkpoint object name '" + objectName + "' cannot name a folder");
    return std::make_unique<FileStreamProvider>((std::filesystem::path(path_) / objectName).string());
}

}  // namespace cp
