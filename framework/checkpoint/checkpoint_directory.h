// One checkpoint on disk: a directory with one sub-directory per checkpoint
// object, so objects that name their streams alike ("root") keep them apart.
#pragma once

#include <memory>
#include <string>

#include "framework/checkpoint/file_stream_provider.h"

namespace cp {

class CheckpointDirectory {
public:
    explicit CheckpointDirectory(std::string path) : path_(std::move(path)) {}

    // The streams of the object `objectName` (for example its instance
    // path). Throws std::invalid_argument for a name that is not a plain
    // file name.
    std::unique_ptr<FileStreamProvider> streamsOf(const std::string& objectName) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace cp
