#!/usr/bin/env bash
# scripts/join-frames, installed as 4d-join-frames: the GIF and the lossless video show
# exactly the frames (decoded by ffmpeg, pixel for pixel, and the GIF as 4d's own GIF of the
# run); a set with a frame missing is refused and leaves no film.
#
#   join_frames_test.sh PROGRAM SOURCE_DIR BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

command -v ffmpeg >/dev/null || skip "ffmpeg is not installed (scripts/install-deps test installs it)"
[[ $(ffmpeg -hide_banner -encoders 2>/dev/null) == *libx264rgb* ]] || skip "this ffmpeg has no libx264rgb"

printf '%s\n' "-1.5 -1.5 -1.5 0 3 1 1 1 20 12 60" | 4d --size 97x61 --png start.png >/dev/null
mkdir frames
4d --from start.png --frames 12 --sweep w=-1.5:1.5 --png frames/bild-%04d.png </dev/null
4d --from start.png --frames 12 --sweep w=-1.5:1.5 --fps 10 --gif own.gif </dev/null

4d-join-frames --fps 10 --frames 12 frames/bild-%04d.png film.gif
4d-join-frames --frames 12 frames/bild-%04d.png film.mkv
4d-join-frames --frames 12 frames/bild-%04d.png film.mp4
for film in film.gif film.mkv film.mp4; do film_is_frames "$film" frames; done
cmp -s <(ffmpeg -nostdin -v error -i film.gif -f rawvideo -pix_fmt rgb24 -) \
    <(ffmpeg -nostdin -v error -i own.gif -f rawvideo -pix_fmt rgb24 -) ||
    fail "the joined GIF is not 4d's own GIF of the run"
[ "$(ffprobe -v error -select_streams v -show_entries stream=r_frame_rate -of csv=p=0 film.gif)" = 10/1 ] ||
    fail "film.gif is not 10 frames a second"
[ "$(ffprobe -v error -select_streams v -show_entries stream=codec_name,pix_fmt -of csv=p=0 film.mkv)" = h264,gbrp ] ||
    fail "film.mkv is not H.264 in RGB"
[ -z "$(find . -maxdepth 1 -name '.film*')" ] || fail "a temporary file was left"

# A frame missing: refused, status 2, no film; a frame beyond the set does not count.
rm frames/bild-0007.png
status=0
4d-join-frames --frames 12 frames/bild-%04d.png gap.mkv 2>err || status=$?
[ $status -eq 2 ] || fail "a set with a gap gave status $status"
grep -q 'frames/bild-0007.png' err || fail "the missing frame is not named: $(cat err)"
[ ! -e gap.mkv ] || fail "a film was made from a set with a gap"
status=0
4d-join-frames --frames 13 frames/bild-%04d.png gap.gif 2>/dev/null || status=$?
[ $status -eq 2 ] || fail "a set one short gave status $status"
echo "4d-join-frames: GIF, MKV and MP4 show the frames; a gap is refused"
