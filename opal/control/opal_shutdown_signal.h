#pragma once
// The program's shutdown as the add-ons' waits see it. Waits that only a
// debugger can end (a semihosting read for input, a semihosting call offered
// to a debugger) give up once it is raised, so that the program can exit.

namespace opal {
namespace r0main {

// Raised by the simulation controller when it is told to shut down; never
// lowered. Any thread, any copy of this code in the process.
void raiseShutdownSignal();
bool isShutdownSignalled();

}  // namespace r0main
}  // namespace opal
