// Runs a program with the given standard input and collects what it writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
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

// A program started in the background, to watch what it does while it runs. Its input must
// fit into a pipe (64 KiB); what it writes goes to anonymous files, to be read at any time.
class running_program {
public:
    running_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& input, const run_options& o = {}) {
        int in[2];
        out_ = memfd_create("stdout", MFD_CLOEXEC);
        err_ = memfd_create("stderr", MFD_CLOEXEC);
        if (out_ < 0 || err_ < 0 || pipe2(in, O_CLOEXEC) != 0) return;
        // The whole input waits in the pipe; then the program meets its end.
        fcntl(in[1], F_SETFL, O_NONBLOCK);
        const bool fits = write(in[1], input.data(), input.size()) ==
                          static_cast<ssize_t>(input.size());
        close(in[1]);
        if (!fits) {
            close(in[0]);
            return;
        }
        // Everything the child needs is made before the fork.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string_view kv(*e);
            const std::string_view name = kv.substr(0, kv.find('='));
            bool keep = true;
            for (const auto& u : o.unset) keep = keep && name != u;
            for (const std::string_view v : o.env) keep = keep && name != v.substr(0, v.find('='));
            if (keep) env.emplace_back(kv);
        }
        env.insert(env.end(), o.env.begin(), o.env.end());
        std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out_, 1);
            dup2(err_, 2);
            if (o.close_stdin) close(0);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(in[0]);
    }

    ~running_program() {
        if (pid_ > 0 && !ended_ && !stop(SIGTERM, std::chrono::seconds(5))) stop(SIGKILL, {});
        if (!ended_ && pid_ > 0) waitpid(pid_, nullptr, 0);
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    running_program(const running_program&) = delete;
    running_program& operator=(const running_program&) = delete;

    bool started() const { return pid_ > 0; }

    // Waits up to `limit` for the program to end; true once it has.
    bool wait(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!ended_ && pid_ > 0) {
            int ws = 0;
            const pid_t got = waitpid(pid_, &ws, WNOHANG);
            if (got == pid_) {
                ended_ = true;
                status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
                break;
            }
            if (got < 0 && errno != EINTR) break;
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ended_;
    }

    // Sends the signal, then waits up to `limit` for the end.
    bool stop(int sig, std::chrono::milliseconds limit) {
        if (!ended_ && pid_ > 0) kill(pid_, sig);
        return wait(limit);
    }

    // The status once it has ended (-1 before), and what it has written so far.
    run_result result() const { return {ended_ ? status_ : -1, contents(out_), contents(err_)}; }

private:
    static std::string contents(int fd) {
        std::string s;
        char buf[65536];
        ssize_t n;
        while (fd >= 0 && (n = pread(fd, buf, sizeof buf, static_cast<off_t>(s.size()))) > 0)
            s.append(buf, static_cast<std::size_t>(n));
        return s;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

}  // namespace fourd::testing
