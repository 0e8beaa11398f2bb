// The process's heap as the walks want it: set once at the start of a run (main) and of a
// benchmark that measures the walks as the program runs them. glibc only; elsewhere these
// do nothing.
#pragma once

namespace fourd {

// For every run but one that writes the body's files: one heap for all threads, and what a walk frees kept for the next walk
// (the window's and an animation's pictures) or the end of the run.
void heap_for_walks();
// For a run that makes one picture file and ends: the heap also grows in one step.
void heap_for_one_picture();

}  // namespace fourd
