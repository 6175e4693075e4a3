// The SystemC library's scratch heap for data-type temporaries is a 3 MiB
// block it allocates and zeroes as it loads, so that all of it is resident
// from the start although a board never makes such a temporary before it
// runs, and most boards never do.
#pragma once

// Gives the block's whole pages back to the system, where they are zero again
// on their next use: what the heap holds and where it stands stay as they
// are. Called on the simulation thread, between data-type expressions.
void releaseSystemCScratchPages();
