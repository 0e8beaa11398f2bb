// The views of an animation's frames: the first view (from the dialog or --from) moves
// evenly to each keyframe (--to) in turn, and sweeps (--sweep) move single entries from
// one value to another over all frames, overriding what the views say of them.
//
// Frame k of n lies k / (n - 1) of the way (0 with one frame). With m keyframes after the
// first view, frame k is between key i and key i + 1 where i = floor(k m / (n - 1)), at
// (k m - i (n - 1)) / (n - 1) of that way: every frame is a function of k, n and the views
// alone, so it is the same whichever frames a run makes. A value a + (b - a) t is computed
// in double and then taken as the dialog takes a typed value: a real is rounded to single
// precision for fixed point (kept in double precision otherwise), a whole number to the
// nearest (halves away from zero). The ends are the views' own values, bit for bit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/view/view.hpp"

namespace fourd {

// The entries a sweep may move.
// yaw and pitch turn the camera of the lit picture (and make an animation lit).
enum class swept { x, y, z, w, seite, inskin, outskin, gr, yaw, pitch };

struct sweep {
    swept entry = swept::x;
    double from = 0, to = 0;
    friend bool operator==(const sweep&, const sweep&) = default;
};

// The most frames of an animation.
inline constexpr int frames_most = 100000;

// "gr=50:350": NAME=FROM:TO, each number as the dialog reads a real; for the whole-number
// entries both within -32768 ... 32767 once rounded. Nothing when malformed.
std::optional<sweep> sweep_named(std::string_view text);
std::string_view name_of(swept e);

// What --sweep takes, for its refusal.
inline constexpr std::string_view sweep_values =
    "NAME=VON:BIS mit NAME aus x, y, z, w, seite, inskin, outskin, gr, yaw, pitch und zwei "
    "Zahlen VON und BIS (fuer inskin, outskin und gr ganze Zahlen von -32768 bis 32767, fuer "
    "pitch von -90 bis 90)";

struct animation {
    int frames = 1;
    std::vector<view> keys;     // the first view, then the keyframes; at least one
    std::vector<sweep> sweeps;  // each entry at most once
};

// The view of frame k, 0 <= k < frames. The keys must agree in their settings (key_mismatch).
// Between two lit keys the camera turns too (yaw, pitch and lens move evenly).
view frame_view(const animation& a, int k);

// Where a key's settings differ from those of the key before it: keys[key] has
// setting=is where keys[key - 1] has setting=was (the text form's names and values).
struct key_mismatch {
    std::size_t key = 0;
    std::string setting, was, is;
};
std::optional<key_mismatch> mismatch_of(const std::vector<view>& keys);

// The value t = num / den of the way from a to b, num <= den: a + (b - a) num / den, exactly
// a at num = 0 and b at num = den.
double between(double a, double b, std::int64_t num, std::int64_t den);
// A real as the dialog takes it in precision p: with fix13 the nearest single (infinite
// beyond their range), with double as it is.
double as_entered(double v, precision p);
// The nearest whole number, halves away from zero.
std::int64_t nearest_whole(double v);

}  // namespace fourd
