#!/usr/bin/env bash
# Builds an engine and runs the sample title of examples/: in a window where a display exists,
# headless otherwise. The title is laid out in build/title/ beside a copy of the engine, since
# the engine runs the scripts of its own folder. With --release QuorvelR runs the object files
# the build converted the title into (build/<dir>/title_release/) instead of QuorvelD the scripts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh" </dev/null

release=0
if [ "${1:-}" = "--release" ]; then
  release=1
  shift
fi
build="${QV_BUILD_DIR:-$root/build/play}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
if [ $release -eq 0 ]; then
  cmake --build "$build" --target sample_title
  # Without a display the engine runs headless; the title ends by itself either way.
  exec "$build/title/QuorvelD" "$@"
fi
# The build converts the title into title_release/ (only the title's own files, never a save
# left by an earlier play); the release engine runs the object files of its own folder.
cmake --build "$build" --target sample_title_objects QuorvelR Orsel
cp "$build/programs/QuorvelR" "$build/programs/libOrsel.so" "$build/title_release/"
exec "$build/title_release/QuorvelR" "$@"
