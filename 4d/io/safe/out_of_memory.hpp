// Out of memory, wherever it happens: the run ends with "4d: Nicht genug Speicher." and
// status 1, and no unfinished file is left, on whichever thread and in whichever library
// the allocation failed. The first allocation that fails releases a reserve of address
// space kept from the start and throws std::bad_alloc, so that the unwinding, which
// allocates too (OpenVDB's trees do as they are cleared), finds room. Should the unwinding
// still end in std::terminate (an exception from a destructor or on one of TBB's threads),
// or in a crash of a library whose structures the failure left half made, the handlers
// there end the run the same way (interrupt.hpp's end_now).
#pragma once

#include <exception>

namespace fourd {

// Keeps the reserve and installs the handlers; first thing in main.
void end_cleanly_when_memory_runs_out();

// Whether the exception says that memory ran out: std::bad_alloc, or a thread that could
// not be started (no room for its stack), or any exception once an allocation has failed
// (a library may have made another one of it).
bool out_of_memory(const std::exception_ptr& e);

// Ends the run as out of memory: the line, after the dialog on a line of its own, the
// unfinished files removed, status 1.
[[noreturn]] void end_out_of_memory();

}  // namespace fourd
