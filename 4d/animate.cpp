#include "animate.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "animation/frame_scheduler.hpp"
#include "animation/frame_views.hpp"
#include "display/display.hpp"
#include "display/frame_files.hpp"
#include "display/gif_file.hpp"
#include "display/playback.hpp"
#include "display/progress.hpp"
#include "entry/geometry.hpp"
#include "entry/view_file.hpp"
#include "files/body_export.hpp"
#include "picture/slice_picture.hpp"
#include "picture/palette.hpp"
#include "picture/render.hpp"
#include "picture/traversal.hpp"
#include "view/view_text.hpp"

namespace fourd {
namespace {

constexpr int fps_default = 25;

// The messages of a run on standard error, after the progress line that it may have shown.
class reporter {
public:
    explicit reporter(int total) : total_(total) {}

    // After taken of the frames; the time left from the pace so far.
    void taken(int taken) {
        const double spent = std::chrono::duration<double>(progress_line::clock::now() - start_).count();
        const double left = taken > 0 ? spent / taken * (total_ - taken) : -1;
        line_.show(frames_text(taken, total_, left));
    }
    // One line; on a terminal the last prompt may still be open on its line.
    void tell(const std::string& text) {
        line_.erase();
        const bool open = isatty(STDERR_FILENO) == 1 && line_.prompt_still_open();
        std::cerr << (open ? "\n" : "") << "4d: " << text << "\n";
    }
    void done() { line_.erase(); }

private:
    int total_;
    progress_line::clock::time_point start_ = progress_line::clock::now();
    progress_line line_{STDERR_FILENO};
};

// The first message a sink thread has to give; the run stops with it.
class first_failure {
public:
    bool note(const std::string& message) {
        const std::lock_guard<std::mutex> hold(lock_);
        if (message_.empty()) message_ = message;
        return false;
    }
    std::string message() {
        const std::lock_guard<std::mutex> hold(lock_);
        return message_;
    }

private:
    std::mutex lock_;
    std::string message_;
};

}  // namespace

std::variant<animation_job, std::string> plan_animation(const options& o, const view& settings) {
    animation_job job;
    if (o.gif) {
        auto checked = check_png_target(*o.gif);
        if (const auto* r = std::get_if<target_refusal>(&checked)) return r->message;
        job.gif = std::get<png_target>(std::move(checked));
    }
    for (const auto* p : {&o.pattern, &o.volume_pattern, &o.mesh_pattern}) {
        if (!*p) continue;
        auto checked = frame_target(**p, o.first_frame.value_or(0));
        if (const auto* r = std::get_if<target_refusal>(&checked)) return r->message;
    }
    std::vector<view> all = {settings};
    for (const std::string& file : o.keys) {
        auto read = view_from_file(file);
        if (const auto* r = std::get_if<view_refusal>(&read))
            return "Aus der Datei " + file + " kann keine Ansicht gelesen werden: " + r->reason + ".";
        all.push_back(with_settings(std::get<view>(read), o));
        if (const auto m = mismatch_of(all))
            return "Die Ansicht aus " + file + " hat " + m->setting + "=" + m->is + ", die Ansicht davor " +
                   m->setting + "=" + m->was + "; Schluesselbilder muessen in set, axes, precision und size "
                   "uebereinstimmen.";
        job.keys.push_back(all.back());
    }
    return job;
}

int animate(const options& o, const animation_job& job, const view& first, bool after_dialog) {
    animation a;
    a.frames = *o.frames;
    a.keys = {first};
    a.keys.insert(a.keys.end(), job.keys.begin(), job.keys.end());
    a.sweeps = o.sweeps;

    // Every frame can be computed, or none is made.
    for (int k = 0; k < a.frames; ++k) {
        const auto made = make_sampling(frame_view(a, k));
        if (const auto* r = std::get_if<refusal>(&made)) {
            if (after_dialog && isatty(STDERR_FILENO) == 1) std::cerr << "\n";
            std::cerr << "4d: Bild " << k << ": " << r->message << "\n";
            return 2;
        }
    }

    frame_schedule plan;
    plan.first = o.first_frame.value_or(0);
    plan.last = o.last_frame.value_or(a.frames - 1);
    plan.threads = o.threads;
    plan.team = o.reference ? 1 : 0;
    const canvas size = first.size;
    plan.frame_bytes = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    const int total = plan.last - plan.first + 1;

    const frame_drawer draw = [&](int k, screen& s, workers& team, const std::atomic<bool>& stop) {
        const sampling sm = std::get<sampling>(make_sampling(frame_view(a, k)));
        initgraph(s, size.width, size.height);
        load_palette(s);
        if (o.reference) return traverse(sm, s, [&](int) { return !stop.load(std::memory_order_relaxed); });
        render_options ro;
        ro.order = slice_order::front_first;  // only the finished frame is shown
        ro.cancel = &stop;
        return render(sm, s, team, {}, ro);
    };
    const int fps = o.fps.value_or(fps_default);

    // The bodies, and the pictures from the same counts, frame after frame on one team.
    if (o.volume_pattern || o.mesh_pattern) {
        keep_on_file_size_limit();
        reporter says(total);
        workers team(o.reference ? 1 : o.threads);
        for (int k = plan.first; k <= plan.last; ++k) {
            const view v = frame_view(a, k);
            const sampling sm = std::get<sampling>(make_sampling(v));
            export_plan files;
            for (const auto& [p, mesh, goes] : {std::tuple{&o.volume_pattern, false, &files.volume},
                                                std::tuple{&o.mesh_pattern, true, &files.mesh}}) {
                if (!*p) continue;
                auto checked = check_export_target(file_of(**p, k), *export_format_of(file_of(**p, k), mesh));
                if (const auto* r = std::get_if<target_refusal>(&checked)) {
                    says.tell(r->message);
                    return 1;
                }
                *goes = std::get<export_target>(std::move(checked));
            }
            screen s;
            std::optional<slice_painter> painter;
            if (o.pattern) {
                initgraph(s, size.width, size.height);
                load_palette(s);
                painter.emplace(sm);
            }
            const auto paint = [&](const count_slice& c) {
                if (painter) painter->plot(c, s);
                return true;
            };
            std::string failed = export_body(sm, team, files, {text_of(v), entries_text(v)}, paint, o.reference);
            if (failed.empty() && o.pattern) {
                failed = write_frame(*o.pattern, k, s, {entries_text(v), text_of(v)});
            }
            if (!failed.empty()) {
                says.tell(failed);
                return 1;
            }
            says.taken(k - plan.first + 1);
        }
        says.done();
        return 0;
    }

    // PNG files.
    if (o.pattern) {
        keep_on_file_size_limit();
        reporter says(total);
        first_failure failed;
        const bool all = make_frames(
            plan, draw,
            [&](int k, const screen& s) {
                const view v = frame_view(a, k);
                const std::string message = write_frame(*o.pattern, k, s, {entries_text(v), text_of(v)});
                return message.empty() || failed.note(message);
            },
            [&](int taken) {
                says.taken(taken);
                return true;
            });
        if (!all) {
            says.tell(failed.message());
            return 1;
        }
        if (isatty(STDERR_FILENO) == 1) {
            const std::string from = file_of(*o.pattern, plan.first), to = file_of(*o.pattern, plan.last);
            says.tell(total == 1 ? "Das Bild steht in " + from + "."
                                 : "Die " + std::to_string(total) + " Bilder stehen in " + from + " bis " + to + ".");
        }
        says.done();
        return 0;
    }

    // One GIF, the frames in order.
    if (job.gif) {
        keep_on_file_size_limit();
        reporter says(total);
        gif_file gif(*job.gif, gif_file::delay_of(fps));
        plan.in_order = true;
        const bool all = make_frames(
            plan, draw, [&](int, const screen& s) { return gif.add(s); },
            [&](int taken) {
                says.taken(taken);
                return true;
            });
        if (!all || !gif.finish()) {
            says.tell(gif.failure());
            return 1;
        }
        if (isatty(STDERR_FILENO) == 1) says.tell("Die Animation steht in " + job.gif->given + ".");
        says.done();
        return 0;
    }

    // The window, playing the frames while they are made and afterwards.
    opened_player opened = open_player(size.width, size.height, plan.first, plan.last, fps);
    if (!opened.p) {
        std::cout << "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n" << std::flush;
        std::cerr << "4d: " << opened.reason << "\n";
        std::cerr << "4d: Mit --png MUSTER oder --gif DATEI macht 4d die Bilder ohne Fenster.\n";
        return 255;
    }
    frame_player& player = *opened.p;
    std::atomic<bool> quit{false};
    std::exception_ptr failure;
    std::thread making([&] {
        try {
            reporter says(total);
            plan.sinks = 1;
            const bool all = make_frames(
                plan, draw,
                [&](int k, const screen& s) {
                    player.add(k, s);
                    return true;
                },
                [&](int taken) {
                    says.taken(taken);
                    return true;
                },
                &quit);
            if (all && isatty(STDERR_FILENO) == 1)
                says.tell("Alle Bilder sind fertig; die Leertaste haelt an, die Pfeiltasten "
                          "blaettern, q oder Escape schliesst das Fenster.");
            says.done();
        } catch (...) {
            failure = std::current_exception();
        }
        player.making_ended();
    });
    player.play();
    quit.store(true);
    making.join();
    if (failure) std::rethrow_exception(failure);
    return 0;
}

}  // namespace fourd
