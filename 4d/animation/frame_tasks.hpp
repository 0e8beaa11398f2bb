// An animation split into tasks, for a job array or a job list (--frame-range task=I/N):
// task I of N makes frames ⌊I·F/N⌋ … ⌊(I+1)·F/N⌋ − 1 of the F, counted from 0 as the
// frames are. The tasks are contiguous, in order, cover every frame once, and differ in
// size by at most one frame; a task's frames depend on I, N and F alone, so any scheduler
// that hands out the numbers 0 … N−1 makes the whole run.
#pragma once

namespace fourd {

struct frame_span {
    int first = 0, last = 0;  // frames first ... last, both made
    bool operator==(const frame_span&) const = default;
};

// Task `task` of `tasks`; 0 <= task < tasks <= frames.
frame_span task_frames(int task, int tasks, int frames);

}  // namespace fourd
