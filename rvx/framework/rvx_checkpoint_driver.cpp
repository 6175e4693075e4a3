#include "rvx/framework/rvx_checkpoint_driver.h"

#include "framework/checkpoint/checkpoint_directory.h"
#include "framework/checkpoint/checkpoint_interface.h"
#include "rvx/framework/rvx_checkpoint_messages.h"
#include "rvx/framework/rvx_framework.h"
#include "rvx/framework/rvx_options.h"
#include "rvx/framework/rvx_session.h"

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

// Empty when the object's save or restore succeeded; else its messages and
// any exception that left it, on one line.
std::string run_operation(const checkpoint_object& object, cp::CheckpointStreamInterface& streams,
                          bool save) {
    const rvx_checkpoint_messages messages(object.debug_interface);
    std::string exception_text;
    try {
        if (save ? object.checkpoint->save(&streams) : object.checkpoint->restore(&streams)) return "";
    } catch (const std::exception& e) {
        exception_text = e.what();
    }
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

// Empty when the object was saved into its folder; else why not.
std::string save_object(const cp::CheckpointDirectory& checkpoint, const checkpoint_object& object) {
    check_object_path(object);
    const fs::path folder = fs::path(checkpoint.path()) / object.path;
    const fs::path partial = fs::path(checkpoint.path()) / partial_folder_name(object.path);
    std::error_code error;
    if (fs::symlink_status(folder, error).type() != fs::file_type::not_found)
        return rvx::quoted(folder.string()) + " exists already";
    if (!fs::create_directory(partial, error))
        return error ? "cannot make " + rvx::quoted(partial.string()) + ": " + error.message()
                     : rvx::quoted(partial.string()) + " exists already";
    std::string details;
    {
        recording_streams streams(checkpoint.streamsOf(partial.filename().string()));
        details = run_operation(object, streams, true);
    }
    if (details.empty()) {
        fs::rename(partial, folder, error);
        if (!error) return "";
        details = "cannot rename " + rvx::quoted(partial.string()) + ": " + error.message();
    }
    fs::remove_all(partial, error);
    return details;
}

// The object's file that failed and why, or empty when it was restored.
std::pair<std::string, std::string> restore_object(const cp::CheckpointDirectory& checkpoint,
                                                   const checkpoint_object& object) {
    check_object_path(object);
    const fs::path folder = fs::path(checkpoint.path()) / object.path;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return {folder.string(), "its folder is missing"};
    recording_streams streams(checkpoint.streamsOf(object.path));
    std::string details = run_operation(object, streams, false);
    if (details.empty()) return {};
    return {streams.last_file(), std::move(details)};
}

// The names in `directory`; throws std::filesystem::filesystem_error when
// it cannot be listed.
std::set<std::string> entries_of(const std::string& directory) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

std::string checked_save_directory(const std::string& directory) {
    if (directory.empty()) throw rvx_usage_error("invalid --save-checkpoint value '': expected a directory");
    std::error_code error;
    const fs::file_status status = fs::status(directory, error);
    if (status.type() == fs::file_type::not_found) return directory;
    if (error || !fs::is_directory(status))
        throw rvx_usage_error("invalid --save-checkpoint value " + rvx::quoted(directory) + ": " +
                              (error ? error.message() : "not a directory"));
    if (!fs::is_empty(directory, error) || error)
        throw rvx_usage_error("invalid --save-checkpoint value " + rvx::quoted(directory) +
                              ": the directory is not empty (nothing is overwritten)");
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

bool save_checkpoint(const loom::InterfaceMap& interfaces, const std::string& directory,
                     std::ostream& errors) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) {
        errors << "error: cannot make the checkpoint directory " << rvx::quoted(directory) << ": "
               << error.message() << std::endl;
        return false;
    }
    const cp::CheckpointDirectory checkpoint(directory);
    bool saved = true;
    for (const checkpoint_object& object : checkpoint_objects(interfaces)) {
        std::string details;
        try {
            details = save_object(checkpoint, object);
        } catch (const std::exception& e) {
            details = escaped(e.what());
        }
        if (details.empty()) continue;
        errors << "error: cannot save the checkpoint object " << rvx::quoted(object.path) << " into "
               << rvx::quoted(directory) << ": " << details << std::endl;
        saved = false;
    }
    return saved;
}

bool restore_checkpoint(const loom::InterfaceMap& interfaces, const std::string& directory,
                        std::ostream& errors) {
    std::set<std::string> unclaimed;
    try {
        unclaimed = entries_of(directory);
    } catch (const std::exception& e) {
        errors << "error: cannot read the checkpoint directory " << rvx::quoted(directory) << ": "
               << escaped(e.what()) << std::endl;
        return false;
    }
    const cp::CheckpointDirectory checkpoint(directory);
    bool restored = true;
    for (const checkpoint_object& object : checkpoint_objects(interfaces)) {
        unclaimed.erase(object.path);
        std::pair<std::string, std::string> failure;
        try {
            failure = restore_object(checkpoint, object);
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

bool restore_session_checkpoint(const loom::InterfaceMap& interfaces) {
    const std::optional<std::string>& directory = rvx_get_session().restore_checkpoint;
    if (!directory || restore_checkpoint(interfaces, *directory, std::cerr)) return true;
    rvx_add_error();
    return false;
}

bool save_session_checkpoint(const loom::InterfaceMap& interfaces) {
    const std::optional<std::string>& directory = rvx_get_session().save_checkpoint;
    if (!directory) return true;
    std::cout.flush();
    if (save_checkpoint(interfaces, *directory, std::cerr)) return true;
    rvx_add_error();
    return false;
}

}  // namespace rvx
