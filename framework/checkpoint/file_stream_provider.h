// A stream provider whose streams are the files of one directory, each file
// named like its stream.
#pragma once

#include <map>
#include <string>

#include "framework/checkpoint/checkpoint_stream_interface.h"

namespace cp {

class FileStreamProvider : public CheckpointStreamInterface {
public:
    // The directory (and its parents) is made when a stream is first opened
    // for writing.
    explicit FileStreamProvider(std::string directory);
    // The files of the directory open as `directoryFd` (taken over and
    // closed with the provider), named `directory` in messages: each is
    // opened relative to it, and a symbolic link is never followed.
    FileStreamProvider(int directoryFd, std::string directory);
    // Closes the streams still open.
    ~FileStreamProvider() override;
    FileStreamProvider(const FileStreamProvider&) = delete;
    FileStreamProvider& operator=(const FileStreamProvider&) = delete;

    bool exists(const char* name) override;
    // -1 for a name that is not a plain file name (see isPlainName), for a
    // mode other than READ or WRITE, when the file cannot be opened, and
    // when it is no regular file (a FIFO or a device does not block the
    // caller: it is opened without waiting). Writing replaces the file's
    // content.
    int32_t open(const char* name, int32_t mode) override;
    // Handles this provider did not give out are ignored. A file written
    // is synced to its device first (a failure is noted as writeFailure).
    void close(int32_t handle) override;
    int32_t read(int32_t handle, void* buffer, int32_t count) override;
    int32_t write(int32_t handle, const void* buffer, int32_t count) override;

    // Syncs the files written that are still open and, when the provider
    // holds the directory's descriptor, the directory's entries to the
    // device, so that what was saved is durable; true when every write and
    // sync of the provider succeeded, else writeFailure() says why.
    bool syncWrites();

    const std::string& directory() const { return directory_; }
    // The first refusal of the file system to make, write or sync a stream:
    // the file and the system's reason ("cannot write '<path>': No space
    // left on device"); "" while there was none.
    const std::string& writeFailure() const { return writeFailure_; }

    // True for a name that stays inside its directory: not empty, not "."
    // or "..", and without '/' or a zero byte.
    static bool isPlainName(const std::string& name);

private:
    std::string pathOf(const char* name) const;
    // The descriptor, or -1 and why not.
    int openFile(const char* name, int flags, std::string& reason) const;
    bool isOpen(int32_t handle) const { return handles_.count(handle) != 0; }
    void noteWriteFailure(const char* what, const std::string& path, const std::string& reason);
    // Syncs `descriptor`, the file or folder `path`; a failure is noted.
    void sync(int descriptor, const std::string& path);

    struct OpenStream {
        std::string name;
        bool written;
    };

    // The directory's descriptor, or -1 when files are opened by path.
    int directoryFd_ = -1;
    std::string directory_;
    // The open files' descriptors, which serve as their handles.
    std::map<int32_t, OpenStream> handles_;
    std::string writeFailure_;
};

}  // namespace cp
