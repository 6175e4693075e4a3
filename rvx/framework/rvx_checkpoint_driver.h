// The checkpoint driver: saves and restores every checkpoint object that the
// tree's debug interfaces publish as "CheckpointInterface0", each in its own
// folder of a checkpoint directory named by the object's instance path.
#pragma once

#include "framework/protocol/signature_types.h"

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
// object's folder is removed. Each failure is one line on `errors`; true
// when every object was saved.
bool save_checkpoint(const loom::InterfaceMap& interfaces, const std::string& directory,
                     std::ostream& errors);

// Restores the objects of `interfaces` in key order from `directory`. An
// object without its folder or whose restore fails is one error line
// naming it and the file; a folder of no object is one warning line. True
// when every object was restored.
bool restore_checkpoint(const loom::InterfaceMap& interfaces, const std::string& directory,
                        std::ostream& errors);

// The session's --restore-checkpoint and --save-checkpoint on standard
// error: true without the option; a failure is counted as an error of the
// run and gives false.
bool restore_session_checkpoint(const loom::InterfaceMap& interfaces);
bool save_session_checkpoint(const loom::InterfaceMap& interfaces);

}  // namespace rvx
