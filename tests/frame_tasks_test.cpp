// An animation split into tasks: for every number of frames and of tasks, the tasks in order
// cover each frame exactly once, none is empty, and their sizes differ by at most one.
#include "animation/frame_tasks.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace fourd {
namespace {

TEST(FrameTasks, TheTasksCoverEveryFrameOnceInOrder) {
    const struct {
        int frames, tasks;
    } cases[] = {{1, 1}, {2, 1}, {2, 2}, {5, 2}, {5, 3}, {5, 5}, {7, 3}, {60, 6}, {60, 7},
                 {61, 6}, {240, 10}, {2399, 7}, {100000, 1}, {100000, 3}, {100000, 99999},
                 {100000, 100000}, {99991, 65537}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frames << " frames in " << c.tasks << " tasks");
        int next = 0, smallest = c.frames, largest = 0;
        for (int i = 0; i < c.tasks; ++i) {
            const frame_span s = task_frames(i, c.tasks, c.frames);
            ASSERT_EQ(s.first, next) << "task " << i;
            ASSERT_GE(s.last, s.first) << "task " << i;
            smallest = std::min(smallest, s.last - s.first + 1);
            largest = std::max(largest, s.last - s.first + 1);
            next = s.last + 1;
        }
        EXPECT_EQ(next, c.frames);
        EXPECT_LE(largest - smallest, 1);
    }
}

TEST(FrameTasks, ExamplesAsTheManualGivesThem) {
    // 60 frames in 6 tasks: ten each; 10 frames in 4: 2, 3, 2, 3.
    EXPECT_EQ(task_frames(0, 6, 60), (frame_span{0, 9}));
    EXPECT_EQ(task_frames(5, 6, 60), (frame_span{50, 59}));
    EXPECT_EQ(task_frames(0, 4, 10), (frame_span{0, 1}));
    EXPECT_EQ(task_frames(1, 4, 10), (frame_span{2, 4}));
    EXPECT_EQ(task_frames(2, 4, 10), (frame_span{5, 6}));
    EXPECT_EQ(task_frames(3, 4, 10), (frame_span{7, 9}));
}

}  // namespace
}  // namespace fourd
