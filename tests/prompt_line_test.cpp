// Whether what follows the dialog starts a line of its own: once, on the stream whose
// line the last prompt holds, for every combination of terminals.
#include "io/terminal/prompt_line.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace fourd {
namespace {

TEST(PromptLine, OneLineEndWhereThePromptHoldsTheLine) {
    constexpr int out = STDOUT_FILENO, err = STDERR_FILENO;
    const struct {
        const char* name;
        bool in, out, err;             // which are terminals
        std::vector<int> writes;       // to these, in turn
        std::vector<std::string> got;  // the line ends they are given
    } cases[] = {
        // Values piped to a program at a terminal: the first message ends the line, for
        // both streams.
        {"piped, all on the terminal", false, true, true, {err, err, out}, {"\n", "", ""}},
        {"piped, all on the terminal, p first", false, true, true, {out, err}, {"\n", ""}},
        // Typed at the terminal: its echo of Enter ended the line.
        {"typed", true, true, true, {err, out}, {"", ""}},
        // Messages to a file or a pipe never land on the prompt's line, nor end it.
        {"messages to a file", false, true, false, {err, out, out}, {"", "\n", ""}},
        // The prompts in a pipe or a file: a line of its own there, nothing on the terminal.
        {"prompts to a file", false, false, true, {err, out, err}, {"", "\n", ""}},
        {"typed, prompts to a file", true, false, true, {err, out}, {"", "\n"}},
        {"nothing a terminal", false, false, false, {err, out, out}, {"", "\n", ""}},
        // Other streams: never.
        {"another stream", false, true, true, {5, err}, {"", "\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        note_dialog_written(c.in, c.out, c.err);
        std::vector<std::string> got;
        for (const int fd : c.writes) got.emplace_back(line_break_before(fd));
        EXPECT_EQ(got, c.got);
    }
}

TEST(PromptLine, OnlyOneOfManyThreadsGetsTheLineEnd) {
    note_dialog_written(false, true, true);
    std::atomic<int> ends{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { ends += std::string(line_break_before(STDERR_FILENO)) == "\n"; });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ends.load(), 1);
}

}  // namespace
}  // namespace fourd
