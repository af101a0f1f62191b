#!/usr/bin/env bash
# Builds an engine and runs the sample title of examples/: in a window where a display exists,
# headless otherwise. The title is laid out in build/title/ beside a copy of the engine, since
# the engine runs the scripts of its own folder. With --release the title is converted there
# first and QuorvelR runs it from the object files instead of QuorvelD from the scripts.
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
cmake --build "$build" --target sample_title QuorvelR QVConverter
(cd "$build/title" && "$build/programs/QVConverter" </dev/null >/dev/null)
cp "$build/programs/QuorvelR" "$build/title/QuorvelR"
exec "$build/title/QuorvelR" "$@"
