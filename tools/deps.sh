#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the sample title need.
# Only packages that are missing are installed; non-interactive; sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang clang-format libclang-rt-14-dev python3
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libvorbis-dev libogg-dev
  # MIDI through FluidSynth and a General MIDI sound font; the ffmpeg command makes the media
  # tests' MP3 and WMA files
  libfluidsynth-dev fluid-soundfont-gm ffmpeg
  # libjpeg62-turbo-dev ships the libjpeg.pc the build asks pkg-config for
  libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the X server of the real-window tests, Xlib, which reads the window back, xdotool, which
  # sends keys and pointer moves through the XTEST extension, and a window manager, under which
  # full screen is tested too
  xvfb libx11-dev xdotool openbox
)
# The benchmarks' anchors (bench/<name>/packages) come only with QV_BENCH_DEPS=1, as bench/run asks.
if [ "${QV_BENCH_DEPS:-0}" = 1 ]; then
  root="$(cd "$(dirname "$0")/.." && pwd)"
  for f in "$root"/bench/*/packages; do
    [ -f "$f" ] && while read -r p; do [ -n "$p" ] && packages+=("$p"); done <"$f"
  done
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
