// Runs a program with the given standard input and collects what it writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fourd::testing {

struct run_result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

struct run_options {
    std::vector<std::string> env;  // NAME=value added to the environment
    std::vector<std::string> unset;  // names removed from it
    bool close_stdin = false;          // no standard input at all
    rlim_t file_size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE of the program, in bytes
    // Called about every 20 ms while the program runs, with what it wrote so far.
    std::function<void(pid_t, const run_result&)> watch;
    // A program still running this long after the start is killed (SIGKILL, status 137),
    // so that a hang fails the test instead of stopping the suite.
    std::chrono::milliseconds deadline{60'000};
    bool keep_stdin_open = false;  // the input never ends: a read beyond it would wait
};

inline run_result run_program(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input, const run_options& o = {}) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (o.close_stdin) close(0);
        // The signals the tests send must reach the program as if started from a terminal.
        for (int sig : {SIGHUP, SIGINT, SIGTERM}) signal(sig, SIG_DFL);
        if (o.file_size_limit != RLIM_INFINITY) {
            const rlimit lim{o.file_size_limit, o.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        for (const auto& n : o.unset) unsetenv(n.c_str());
        for (const auto& e : o.env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    signal(SIGPIPE, SIG_IGN);
    fcntl(in[1], F_SETFL, O_NONBLOCK);

    run_result r;
    std::size_t written = 0;
    int to = in[1];
    int held = -1;  // the input's write end, kept open until the program has ended
    auto done_writing = [&] {
        if (o.keep_stdin_open) {
            held = to;
        } else {
            close(to);
        }
        to = -1;
    };
    if (input.empty()) done_writing();
    const auto start = std::chrono::steady_clock::now();
    bool killed = false;
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        if (o.watch) o.watch(pid, r);
        if (!killed && std::chrono::steady_clock::now() - start > o.deadline) {
            kill(pid, SIGKILL);
            killed = true;
        }
        pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {out[0], POLLIN, 0};
        if (err_open) fds[n++] = {err[0], POLLIN, 0};
        if (to >= 0) fds[n++] = {to, POLLOUT, 0};
        if (poll(fds, n, 20) < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == to) {
                const ssize_t w = write(to, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 || written == input.size()) done_writing();
                continue;
            }
            char buf[65536];
            const ssize_t got = read(fds[i].fd, buf, sizeof buf);
            std::string& dst = fds[i].fd == out[0] ? r.out : r.err;
            if (got > 0) {
                dst.append(buf, static_cast<std::size_t>(got));
            } else {
                (fds[i].fd == out[0] ? out_open : err_open) = false;
            }
        }
    }
    if (to >= 0) close(to);
    if (held >= 0) close(held);
    close(out[0]);
    close(err[0]);
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    return r;
}

}  // namespace fourd::testing
