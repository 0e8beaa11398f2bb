// Which runs set the heap for the walks: a picture's run does; a run that writes the body's
// files leaves glibc's heap as it comes, for its library's threads.
#include <gtest/gtest.h>

#include "body_files.hpp"

#include <string>

namespace fourd {
namespace {

using testing::body_views;
using testing::run_on_view;
using testing::run_options;
using testing::scratch_dir;

// The heap settings the run made, a line "PARAM VALUE" each.
std::string heap_settings_of(const scratch_dir& dir, const std::vector<std::string>& options) {
    run_options o;
    o.env = {std::string("LD_PRELOAD=") + FOURD_MALLOPT_SPY, "FOURD_MALLOPT_LOG=" + (dir / "mallopt.log")};
    const auto r = run_on_view(dir, body_views[0], options, o);
    EXPECT_EQ(r.status, 0) << r.err;
    return dir.read("mallopt.log");
}

TEST(HeapPolicy, APictureSetsTheHeapTheBodysFilesLeaveItAlone) {
#if FOURD_SANITIZED
    GTEST_SKIP() << "the sanitizers bring a heap of their own and must be loaded first";
#else
    const struct {
        std::vector<std::string> options;
        bool set;
    } cases[] = {
        {{"--png", "p.png"}, true},
        {{"--lit", "--png", "p.png"}, true},
        {{"--volume", "k.vti"}, false},
        {{"--mesh", "k.stl"}, false},
        {{"--mesh", "k.ply", "--png", "p.png"}, false},
    };
    for (const auto& c : cases) {
        scratch_dir dir;
        std::vector<std::string> options = c.options;
        for (std::string& o : options)
            if (o.find('.') != std::string::npos) o = dir / o;
        const std::string settings = heap_settings_of(dir, options);
        EXPECT_EQ(!settings.empty(), c.set) << c.options.back() << ": " << settings;
    }
#endif
}

}  // namespace
}  // namespace fourd
