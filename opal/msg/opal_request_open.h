#pragma once
// Opening an incoming request, with every reader error reported as the one
// malformed-request error of the interface.

#include <string>

#include "opal/core/opal_wordjson_reader.h"

namespace opal {
namespace r0main {

// reader.beginRequest(); an OpalErrorException from it becomes the
// OpalErrorExceptionCString of E_malformatted_request.
OpalWordJsonRequestReader openRequest(OpalWordJsonReader& reader);

// The request's params object in the annotated one-line form, without its
// braces, as call descriptions and message summaries show it.
std::string annotatedParamsText(OpalWordJsonRequestReader& request);

}  // namespace r0main
}  // namespace opal
