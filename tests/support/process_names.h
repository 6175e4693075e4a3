// Names of the process objects that a test program could share with other
// processes (other test programs, other runs, a user's simulations).
#pragma once

namespace zrk_test {

// Gives this process names of its own: process objects live in the registry
// library built with the tests, and the shared-memory process directory and
// its lock, should a test turn the library off, get a name unique to this
// process, removed again when the process that chose it exits.
void usePrivateProcessNames();

}  // namespace zrk_test
