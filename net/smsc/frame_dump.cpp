/*
 * Writes frames as numbered hexadecimal listings to a stream chosen from the environment;
 * dumpFrame does nothing until chooseFrameDumpStream has found the variable set.
 */
#include "net/smsc/frame_dump.h"

#include <cstdio>
#include <string>

#include "runtime/environment.h"

namespace {

FILE* g_stream = nullptr;
unsigned g_frames = 0;

constexpr uint32_t kBytesPerLine = 16;

}  // namespace

void chooseFrameDumpStream() {
    if (g_stream != nullptr) return;
    std::string value;
    if (!GLWEnvironmentVariables::try_get_env("GLINTRUN_SMSC_DUMP", value, true)) return;
    g_stream = value == "stderr" ? stderr : stdout;
}

void dumpFrame(const char* label, const uint8_t* data, uint32_t length) {
    if (g_stream == nullptr) return;
    fprintf(g_stream, "\n#%06u %s len=%04u\n", ++g_frames, label, length);
    for (uint32_t i = 0; i < length; ++i) {
        // The offset starts each row: 20 bytes give rows 0000 and 0010, the newline before the
        // second ending the first.
        if (i % kBytesPerLine == 0) fprintf(g_stream, i == 0 ? "%04x " : "\n%04x ", i);
        fprintf(g_stream, " %02x", data[i]);
    }
    fputc('\n', g_stream);
}
