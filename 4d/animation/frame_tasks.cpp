#include "animation/frame_tasks.hpp"

namespace fourd {

frame_span task_frames(int task, int tasks, int frames) {
    // In 64 bits: up to 100000 frames in as many tasks.
    const auto start = [&](long long i) { return static_cast<int>(i * frames / tasks); };
    return {start(task), start(task + 1LL) - 1};
}

}  // namespace fourd
