// The program the embedded interpreter takes as its own, which gives it its
// standard library and environment.
#pragma once

#include <string>

namespace KPX {

// The program and, when it is not the python3 on PATH, the line that says
// why (else ""). The python3 on PATH is taken when it is this very Python: a
// virtual environment made from the same version to the micro version (its
// own site-packages then serve the scripts), or the program of the loaded
// library's own install. Another install's standard library would not fit
// the library loaded, even of the same minor version: the program of the
// library's own install is taken then (the first folder above the library's
// file that holds lib/pythonX.Y/os.py and bin/pythonX.Y); "" when there is
// none.
struct ChosenInterpreter {
    std::string program;
    std::string note;
};
ChosenInterpreter chooseInterpreter();

}  // namespace KPX
