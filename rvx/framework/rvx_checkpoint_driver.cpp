#include "rvx/framework/rvx_checkpoint_driver.h"

#include "framework/checkpoint/checkpoint_directory.h"
#include "framework/checkpoint/checkpoint_interface.h"
#include "rvx/framework/rvx_checkpoint_messages.h"
#include "rvx/framework/rvx_checkpoint_record.h"
#include "rvx/framework/rvx_framework.h"
#include "rvx/framework/rvx_options.h"
#include "rvx/framework/rvx_parameter_catalog.h"
#include "rvx/framework/rvx_session.h"
#include "rvx/rvx_layer.h"
#include "runtime/file_sync.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace rvx {

namespace {

namespace fs = std::filesystem;
// Qualified calls: std::quoted is also found for std::string arguments.

struct checkpoint_object {
    std::string path;
    quorix::CAInterface* debug_interface;
    cp::CheckpointInterface* checkpoint;
};

std::vector<checkpoint_object> checkpoint_objects(const loom::InterfaceMap& interfaces) {
    std::vector<checkpoint_object> objects;
    for (const auto& [path, debug_interface] : interfaces) {
        if (!debug_interface) continue;
        auto* checkpoint = dynamic_cast<cp::CheckpointInterface*>(debug_interface->findInterface(
            cp::kCheckpointInterfaceName, cp::kCheckpointInterfaceRevision, nullptr));
        if (checkpoint) objects.push_back({path, debug_interface, checkpoint});
    }
    return objects;
}

// An object's streams, remembering the one it opened last: the file that an
// error names.
class recording_streams : public cp::CheckpointStreamInterface {
public:
    explicit recording_streams(std::unique_ptr<cp::FileStreamProvider> files) : files_(std::move(files)) {}

    bool exists(const char* name) override { return files_->exists(name); }
    int32_t open(const char* name, int32_t mode) override {
        last_opened_ = name ? name : "";
        return files_->open(name, mode);
    }
    void close(int32_t handle) override { files_->close(handle); }
    int32_t read(int32_t handle, void* buffer, int32_t count) override {
        return files_->read(handle, buffer, count);
    }
    int32_t write(int32_t handle, const void* buffer, int32_t count) override {
        return files_->write(handle, buffer, count);
    }

    // Why the file system refused a stream, or "".
    const std::string& write_failure() const { return files_->writeFailure(); }
    // Makes what was written durable: false when the file system refused.
    bool sync_writes() { return files_->syncWrites(); }

    // The last stream's file, or the folder before any was opened.
    std::string last_file() const {
        const fs::path folder(files_->directory());
        return (last_opened_.empty() ? folder : folder / last_opened_).string();
    }

private:
    std::unique_ptr<cp::FileStreamProvider> files_;
    std::string last_opened_;
};

void append_detail(std::string& details, std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    if (!details.empty()) details += "; ";
    details += escaped(text);
}

// Empty when the object's save (its files synced) or restore succeeded,
// and then each message the object reported is one warning line on
// `errors`; else, on one line, why the file system refused a stream, or the
// object's messages and any exception that left it.
std::string run_operation(const checkpoint_object& object, recording_streams& streams, bool save,
                          std::ostream& errors) {
    const rvx_checkpoint_messages messages(object.debug_interface);
    std::string exception_text;
    try {
        if (save ? object.checkpoint->save(&streams) && streams.sync_writes()
                 : object.checkpoint->restore(&streams)) {
            for (const std::string& text : messages.texts()) {
                std::string line;
                append_detail(line, text);
                if (!line.empty())
                    errors << "warning: " << (save ? "saving" : "restoring") << " the checkpoint object "
                           << rvx::quoted(object.path) << ": " << line << std::endl;
            }
            return "";
        }
    } catch (const std::exception& e) {
        exception_text = e.what();
    }
    if (!streams.write_failure().empty()) return escaped(streams.write_failure());
    std::string details;
    for (const std::string& text : messages.texts()) append_detail(details, text);
    append_detail(details, exception_text);
    if (details.empty()) details = save ? "a stream could not be written" : "the object refused its streams";
    return details;
}

void check_object_path(const checkpoint_object& object) {
    if (!cp::FileStreamProvider::isPlainName(object.path))
        throw std::invalid_argument("its instance path cannot name a folder");
}

// Where a save writes an object until it has succeeded.
std::string partial_folder_name(const std::string& path) {
    return "." + path + ".partial";
}

// A descriptor, closed with its holder.
struct owned_fd {
    explicit owned_fd(int fd) : fd(fd) {}
    ~owned_fd() {
        if (fd >= 0) ::close(fd);
    }
    owned_fd(const owned_fd&) = delete;
    owned_fd& operator=(const owned_fd&) = delete;

    const int fd;
};

std::string error_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string system_error_text() {
    return error_text(errno);
}

// Opens `name` in `parent` (AT_FDCWD: by path) as a directory, never through
// a symbolic link; -1 with errno set otherwise.
int open_directory(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes the files of the folder `name` in `parent`, then the folder.
void remove_partial_folder(int parent, const std::string& name) {
    const int folder = open_directory(parent, name.c_str());
    if (DIR* entries = folder >= 0 ? ::fdopendir(folder) : nullptr) {
        while (const dirent* entry = ::readdir(entries)) ::unlinkat(folder, entry->d_name, 0);
        ::closedir(entries);
    } else if (folder >= 0) {
        ::close(folder);
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Why an object was not saved: empty when it was.
struct save_failure {
    std::string details;
    // The file system refused (a full disk, the file-size limit): later
    // objects would fail the same way.
    bool file_system = false;
};

// Every name is made relative to the checkpoint directory's descriptor, so
// no symbolic link planted in it is followed.
save_failure save_object(int directory_fd, const fs::path& directory, const checkpoint_object& object,
                         std::ostream& errors) {
    check_object_path(object);
    const fs::path folder = directory / object.path;
    const std::string partial_name = partial_folder_name(object.path);
    const fs::path partial = directory / partial_name;
    struct stat status {};
    if (::fstatat(directory_fd, object.path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return {rvx::quoted(folder.string()) + " exists already"};
    if (::mkdirat(directory_fd, partial_name.c_str(), 0700) != 0)
        return errno == EEXIST
                   ? save_failure{rvx::quoted(partial.string()) + " exists already"}
                   : save_failure{"cannot make " + rvx::quoted(partial.string()) + ": " + system_error_text(),
                                  true};
    save_failure failure;
    const int partial_fd = open_directory(directory_fd, partial_name.c_str());
    if (partial_fd < 0) {
        failure = {"cannot open " + rvx::quoted(partial.string()) + ": " + system_error_text(), true};
    } else {
        recording_streams streams(std::make_unique<cp::FileStreamProvider>(partial_fd, partial.string()));
        failure = {run_operation(object, streams, true, errors), !streams.write_failure().empty()};
    }
    if (failure.details.empty()) {
        if (::renameat2(directory_fd, partial_name.c_str(), directory_fd, object.path.c_str(),
                        RENAME_NOREPLACE) == 0)
            return {};
        failure = {"cannot rename " + rvx::quoted(partial.string()) + ": " + system_error_text(), true};
    }
    remove_partial_folder(directory_fd, partial_name);
    return failure;
}

// The object's file that failed and why, or empty when it was restored.
std::pair<std::string, std::string> restore_object(const cp::CheckpointDirectory& checkpoint,
                                                   const checkpoint_object& object, std::ostream& errors) {
    check_object_path(object);
    const fs::path folder = fs::path(checkpoint.path()) / object.path;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return {folder.string(), "its folder is missing"};
    recording_streams streams(checkpoint.streamsOf(object.path));
    std::string details = run_operation(object, streams, false, errors);
    if (details.empty()) return {};
    return {streams.last_file(), std::move(details)};
}

// Writes the record of `platform` into the directory open as `directory_fd`,
// never replacing a file; empty when written, else why not.
std::string write_record(int directory_fd, const std::string& directory,
                         const checkpoint_platform& platform) {
    const std::string text = checkpoint_record_text(platform);
    const std::string path = (fs::path(directory) / kCheckpointRecordName).string();
    const owned_fd file(::openat(directory_fd, kCheckpointRecordName,
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0) return "cannot make " + rvx::quoted(path) + ": " + system_error_text();
    for (size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(file.fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return "cannot write " + rvx::quoted(path) + ": " + system_error_text();
        done += static_cast<size_t>(written);
    }
    if (const int error = glr::syncToDevice(file.fd); error != 0)
        return "cannot sync " + rvx::quoted(path) + ": " + error_text(error);
    return "";
}

// A record is a few lines: a file far longer is no record.
constexpr size_t kMostRecordBytes = size_t{1} << 20;

// The content of the regular file `path`, never through a symbolic link nor
// waiting on a pipe; throws std::runtime_error with the reason otherwise.
std::string record_file_text(const std::string& path) {
    const owned_fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0) throw std::runtime_error(system_error_text());
    if (!S_ISREG(status.st_mode)) throw std::runtime_error("not a regular file");
    if (static_cast<uint64_t>(status.st_size) > kMostRecordBytes)
        throw std::runtime_error("more than " + std::to_string(kMostRecordBytes) + " bytes");
    std::string text(static_cast<size_t>(status.st_size), '\0');
    for (size_t done = 0; done < text.size();) {
        const ssize_t got = ::read(file.fd, &text[done], text.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error(got < 0 ? system_error_text() : "it ended early");
        done += static_cast<size_t>(got);
    }
    return text;
}

// One warning line when the record in `directory` is missing, damaged or
// names another platform than `platform`.
void check_record(const std::string& directory, const checkpoint_platform& platform, std::ostream& errors) {
    constexpr const char* kUnchecked = "; it is restored without checking the platform it was saved from";
    const std::string path = (fs::path(directory) / kCheckpointRecordName).string();
    std::error_code error;
    if (fs::symlink_status(path, error).type() == fs::file_type::not_found) {
        errors << "warning: the checkpoint directory " << rvx::quoted(directory) << " holds no "
               << rvx::quoted(kCheckpointRecordName) << kUnchecked << std::endl;
        return;
    }
    std::string differences;
    try {
        differences = platform_differences(parsed_checkpoint_record(record_file_text(path)), platform);
    } catch (const std::exception& e) {
        errors << "warning: the checkpoint record " << rvx::quoted(path) << " is damaged ("
               << escaped(e.what()) << ")" << kUnchecked << std::endl;
        return;
    }
    if (!differences.empty())
        errors << "warning: the checkpoint " << rvx::quoted(directory)
               << " was saved from another platform and is restored all the same: " << differences
               << std::endl;
}

// The names in `directory`; throws std::filesystem::filesystem_error when
// it cannot be listed.
std::set<std::string> entries_of(const std::string& directory) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// The nearest of `path` and its parents that exists ("." for a relative
// path none of whose parents exists).
fs::path nearest_existing(fs::path path) {
    std::error_code error;
    while (fs::symlink_status(path, error).type() == fs::file_type::not_found) {
        if (!path.has_parent_path()) return ".";
        path = path.parent_path();
    }
    return path;
}

// Syncs the entries that a save added to the directory open as
// `directory_fd` and, where the save made `directory`, to each folder above
// it up to the nearest one that existed before (`existing`); empty when
// done, else why not.
std::string sync_new_entries(int directory_fd, const fs::path& directory, const fs::path& existing) {
    int error = glr::syncToDevice(directory_fd);
    fs::path folder = directory;
    while (error == 0 && folder != existing) {
        const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
        if (parent == folder) break;
        folder = parent;
        const owned_fd parent_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        error = parent_fd.fd < 0 ? errno : glr::syncToDevice(parent_fd.fd);
    }
    if (error == 0) return "";
    return "cannot sync " + rvx::quoted(folder.string()) + ": " + error_text(error);
}

bool writable(const fs::path& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Why `directory`, which exists, is no directory of this user's own, or
// empty when it is one.
std::string foreign_save_directory(const std::string& directory) {
    struct stat status {};
    if (::lstat(directory.c_str(), &status) != 0) return system_error_text();
    if (S_ISLNK(status.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(status.st_mode)) return "not a directory";
    if (status.st_uid != ::geteuid()) return "the directory belongs to another user";
    return "";
}

// Why `directory`, which exists, cannot take a checkpoint at start-up, or empty.
std::string unusable_save_directory(const std::string& directory) {
    if (std::string reason = foreign_save_directory(directory); !reason.empty()) return reason;
    std::error_code error;
    if (!fs::is_empty(directory, error) || error)
        return "the directory is not empty (nothing is overwritten)";
    if (!writable(directory)) return "the directory is not writable";
    return "";
}

// What a checkpoint holds and what it leaves out, at save and at restore.
constexpr const char* kSavedState =
    "it holds memory contents and exclusive-monitor reservations; device registers, pending interrupts, "
    "DMA transfers in progress and simulated time are not saved, and a restore starts the devices from reset";
constexpr const char* kRestoredState =
    "memory contents and exclusive-monitor reservations are restored; device registers, pending interrupts, "
    "DMA transfers in progress and simulated time are not, and the devices start from reset";

// This run's program and the values its settings give.
checkpoint_platform session_platform(loom::ComponentFactory& factory) {
    return platform_of(rvx_get_platform_name(), rvx_get_session().params, rvx_parameter_catalog(factory));
}

}  // namespace

std::string checked_save_directory(const std::string& directory) {
    if (directory.empty()) throw rvx_usage_error("invalid --save-checkpoint value '': expected a directory");
    std::error_code error;
    std::string reason;
    if (fs::symlink_status(directory, error).type() == fs::file_type::not_found) {
        const fs::path parent = nearest_existing(directory);
        if (!fs::is_directory(parent, error) || !writable(parent))
            reason = "cannot be made: " + rvx::quoted(parent.string()) + " is not a writable directory";
    } else {
        reason = unusable_save_directory(directory);
    }
    if (!reason.empty())
        throw rvx_usage_error("invalid --save-checkpoint value " + rvx::quoted(directory) + ": " + reason);
    return directory;
}

std::string checked_restore_directory(const std::string& directory) {
    if (directory.empty())
        throw rvx_usage_error("invalid --restore-checkpoint value '': expected a directory");
    std::error_code error;
    if (!fs::is_directory(directory, error))
        throw rvx_usage_error("invalid --restore-checkpoint value " + rvx::quoted(directory) +
                              ": no such directory");
    return directory;
}

bool save_checkpoint(const loom::InterfaceMap& interfaces, const std::string& directory, std::ostream& errors,
                     const checkpoint_platform* platform) {
    const fs::path existing = nearest_existing(directory);
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        errors << "error: cannot make the checkpoint directory " << rvx::quoted(directory) << ": "
               << error.message() << std::endl;
        return false;
    }
    // Checked again: the directory may have changed while the run went on;
    // its owner once more on the descriptor that every name is made under.
    std::string reason = foreign_save_directory(directory);
    const owned_fd directory_fd(reason.empty() ? open_directory(AT_FDCWD, directory.c_str()) : -1);
    struct stat status {};
    if (reason.empty() && directory_fd.fd < 0) reason = system_error_text();
    if (reason.empty() && (::fstat(directory_fd.fd, &status) != 0 || status.st_uid != ::geteuid()))
        reason = "the directory belongs to another user";
    if (!reason.empty()) {
        errors << "error: cannot save into the checkpoint directory " << rvx::quoted(directory) << ": "
               << reason << std::endl;
        return false;
    }
    bool saved = true;
    for (const checkpoint_object& object : checkpoint_objects(interfaces)) {
        save_failure failure;
        try {
            failure = save_object(directory_fd.fd, directory, object, errors);
        } catch (const std::exception& e) {
            failure = {escaped(e.what())};
        }
        if (failure.details.empty()) continue;
        errors << "error: cannot save the checkpoint object " << rvx::quoted(object.path) << " into "
               << rvx::quoted(directory) << ": " << failure.details << std::endl;
        // One line for a file system that takes no more; what was saved
        // stays, and a restore refuses the objects missing.
        if (failure.file_system) return false;
        saved = false;
    }
    if (platform) {
        if (const std::string failure = write_record(directory_fd.fd, directory, *platform);
            !failure.empty()) {
            errors << "error: cannot save the platform record into " << rvx::quoted(directory) << ": "
                   << failure << std::endl;
            return false;
        }
    }
    if (const std::string failure = sync_new_entries(directory_fd.fd, directory, existing);
        !failure.empty()) {
        errors << "error: cannot save into the checkpoint directory " << rvx::quoted(directory) << ": "
               << failure << std::endl;
        return false;
    }
    return saved;
}

bool restore_checkpoint(const loom::InterfaceMap& interfaces, const std::string& directory,
                        std::ostream& errors, const checkpoint_platform* platform) {
    std::set<std::string> unclaimed;
    try {
        unclaimed = entries_of(directory);
    } catch (const std::exception& e) {
        errors << "error: cannot read the checkpoint directory " << rvx::quoted(directory) << ": "
               << escaped(e.what()) << std::endl;
        return false;
    }
    unclaimed.erase(kCheckpointRecordName);
    if (platform) check_record(directory, *platform, errors);
    const cp::CheckpointDirectory checkpoint(directory);
    bool restored = true;
    for (const checkpoint_object& object : checkpoint_objects(interfaces)) {
        unclaimed.erase(object.path);
        std::pair<std::string, std::string> failure;
        try {
            failure = restore_object(checkpoint, object, errors);
        } catch (const std::exception& e) {
            failure = {directory, escaped(e.what())};
        }
        if (failure.second.empty()) continue;
        errors << "error: cannot restore the checkpoint object " << rvx::quoted(object.path) << " from "
               << rvx::quoted(failure.first) << ": " << failure.second << std::endl;
        restored = false;
    }
    for (const std::string& name : unclaimed)
        errors << "warning: the checkpoint directory " << rvx::quoted(directory) << " holds "
               << rvx::quoted(name) << ", which is no checkpoint object of this platform" << std::endl;
    return restored;
}

bool restore_session_checkpoint(const loom::InterfaceMap& interfaces, loom::ComponentFactory& factory) {
    const std::optional<std::string>& directory = rvx_get_session().restore_checkpoint;
    if (!directory) return true;
    const checkpoint_platform platform = session_platform(factory);
    if (restore_checkpoint(interfaces, *directory, std::cerr, &platform)) {
        std::cout << "Checkpoint restored from " << rvx::quoted(*directory) << ": " << kRestoredState
                  << std::endl;
        return true;
    }
    rvx_add_error();
    return false;
}

bool save_session_checkpoint(const loom::InterfaceMap& interfaces, loom::ComponentFactory& factory) {
    const std::optional<std::string>& directory = rvx_get_session().save_checkpoint;
    if (!directory) return true;
    std::cout.flush();
    const checkpoint_platform platform = session_platform(factory);
    if (save_checkpoint(interfaces, *directory, std::cerr, &platform)) {
        std::cout << "Checkpoint saved into " << rvx::quoted(*directory) << ": " << kSavedState << std::endl;
        return true;
    }
    rvx_add_error();
    return false;
}

}  // namespace rvx
