// The record of the platform a checkpoint was saved from, kept beside its
// object folders: the program's name and the parameter values that differ
// from their defaults. A restore compares it with its own platform.
#pragma once

#include "debug/core/params.h"

#include <string>

namespace rvx {

class rvx_parameter_catalog;

// The record's file name in a checkpoint directory.
extern const char* const kCheckpointRecordName;

struct checkpoint_platform {
    std::string program;
    // Parameter paths to value texts ("true"/"false", decimal integers,
    // strings): the values that differ from their defaults.
    loom::Params parameters;
    // Every parameter's default, as such a text; never written.
    loom::Params defaults;
};

// The platform of `program` run with `settings` (checked values by path).
checkpoint_platform platform_of(const std::string& program, const loom::Params& settings,
                                const rvx_parameter_catalog& catalog);

// The record's JSON text.
std::string checkpoint_record_text(const checkpoint_platform& platform);
// The platform a record's text describes (without defaults); throws
// std::exception with the reason when the text is no record.
checkpoint_platform parsed_checkpoint_record(const std::string& text);

// "program 'A' (now 'B'); path=saved (now current); ..." for the program
// and each parameter whose values differ, a parameter that either side does
// not set taking its default of `now`; empty when they agree.
std::string platform_differences(const checkpoint_platform& saved, const checkpoint_platform& now);

}  // namespace rvx
