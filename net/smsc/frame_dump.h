// The optional hexadecimal dump of every frame the Ethernet controllers send
// and receive; the stream and the frame counter are process-wide.
#pragma once

#include <cstdint>

// At the first call that finds GLINTRUN_SMSC_DUMP set, chooses the stream:
// "stderr" standard error, any other value standard output. Unset leaves the
// dump off and is read again at the next call.
void chooseFrameDumpStream();

// Writes the frame with its label when the dump is on.
void dumpFrame(const char* label, const uint8_t* data, uint32_t length);
