// The controller's diagnostics are shown nowhere. A test can watch them.
#pragma once

#include <functional>
#include <string>

using SmscDiagnosticObserver = std::function<void(const std::string& text)>;

// Every later diagnostic of any controller goes to `observer` as formatted
// text; an empty observer stops watching.
void watchSmscDiagnostics(SmscDiagnosticObserver observer);
