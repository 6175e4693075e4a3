// The trace sources of every checkpoint object, in registration order.
#pragma once

#include <cstdint>

namespace cp {

struct CheckpointSourceText {
    const char* name;
    const char* description;
};

inline constexpr CheckpointSourceText kSaveStartSource{"CHECKPOINT_SAVE_START",
                                                       "Checkpoint save about to start"};
inline constexpr CheckpointSourceText kSaveEndSource{"CHECKPOINT_SAVE_END", "Checkpoint save completed"};
inline constexpr CheckpointSourceText kRestoreStartSource{"CHECKPOINT_RESTORE_START",
                                                          "Checkpoint restore about to start"};
inline constexpr CheckpointSourceText kRestoreEndSource{"CHECKPOINT_RESTORE_END",
                                                        "Checkpoint restore completed"};
inline constexpr CheckpointSourceText kMessageSource{"CHECKPOINT_MESSAGE",
                                                     "Report error messages from the checkpointing process"};

// The one field of CHECKPOINT_MESSAGE: a text of at most this many bytes.
inline constexpr CheckpointSourceText kMessageField{"message", "Message contents."};
inline constexpr uint16_t kMessageMaxBytes = 1024;

}  // namespace cp
