/*
 * Formats one message per call in a helper that the caller keeps, emptied first so that no earlier
 * text carries over.
 */
#include "framework/component/message_format.h"

namespace loom {

std::string formatMessage(std::unique_ptr<glr::GlrPrintfHelper>& formatter, const char* format,
                          va_list args) {
    if (!formatter) formatter = std::make_unique<glr::GlrPrintfHelper>();
    formatter->clear();
    return formatter->appendFormatted(format, args);
}

}  // namespace loom
