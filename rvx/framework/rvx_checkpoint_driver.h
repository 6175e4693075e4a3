// The checkpoint driver: saves and restores every checkpoint object that the
// tree's debug interfaces publish as "CheckpointInterface0", each in its own
// folder of a checkpoint directory named by the object's instance path.
#pragma once

#include "debug/core/component_factory.h"
#include "framework/protocol/signature_types.h"
#include "rvx/framework/rvx_checkpoint_record.h"

#include <ostream>
#include <string>

namespace rvx {

// Start-up checks of --save-checkpoint and --restore-checkpoint; each
// returns the directory or throws rvx_usage_error with one line. A save
// directory may be missing (it is made when the run ends) but must not hold
// anything, so nothing is overwritten; a restore directory must exist.
std::string checked_save_directory(const std::string& directory);
std::string checked_restore_directory(const std::string& directory);

// Saves the objects of `interfaces` in key order into `directory`, made
// when missing. Each object is written under a temporary folder name that
// is renamed to its instance path once its save succeeded; a failed
// object's folder is removed. With `platform`, its record is written beside
// the folders. Every file and every folder entry the save wrote is synced to
// its device before it returns. Each failure is one line on `errors`, and so
// is each message that an object saved reported; true when every object and
// the record were saved.
bool save_checkpoint(const loom::InterfaceMap& interfaces, const std::string& directory, std::ostream& errors,
                     const checkpoint_platform* platform = nullptr);

// Restores the objects of `interfaces` in key order from `directory`. An
// object without its folder or whose restore fails is one error line
// naming it and the file that holds what is wrong; a folder of no object
// is one warning line, and so is each message that an object restored
// reported (a saved table longer or shorter than the object's). With
// `platform`, the saved record is compared with it first (warnings only).
// True when every object was restored.
bool restore_checkpoint(const loom::InterfaceMap& interfaces, const std::string& directory,
                        std::ostream& errors, const checkpoint_platform* platform = nullptr);

// The session's --restore-checkpoint and --save-checkpoint, with the record
// of the platform that `factory` describes: true without the option; errors
// and warnings on standard error, a failure counted as an error of the run
// and giving false. A success says on standard output what the checkpoint
// holds and what it leaves out.
bool restore_session_checkpoint(const loom::InterfaceMap& interfaces, loom::ComponentFactory& factory);
bool save_session_checkpoint(const loom::InterfaceMap& interfaces, loom::ComponentFactory& factory);

}  // namespace rvx
