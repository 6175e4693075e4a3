// The program the embedded interpreter takes as its own, which gives it its
// standard library and environment.
#pragma once

#include <string>

namespace KPX {

// The program and, when it is not the python3 on PATH, the line that says
// why (else ""). The first python3 on PATH (or on the default search path
// when PATH is not set) is taken when it is this very Python: the program
// of the loaded library's own install, or a virtual environment of it (its
// own site-packages then serve the scripts). Where an environment's Python
// lives decides: the home its pyvenv.cfg records, or the program its
// python3 leads to, is that install's; only one that records no home is
// judged by its version, to the micro version. Another install's standard
// library would not fit the library loaded, even of the same minor
// version: the program of the library's own install is taken then (the
// first folder above the library's file that holds lib/pythonX.Y/os.py and
// bin/pythonX.Y); "" when there is none.
struct ChosenInterpreter {
    std::string program;
    std::string note;
};
ChosenInterpreter chooseInterpreter();

}  // namespace KPX
