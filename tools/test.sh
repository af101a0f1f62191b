#!/usr/bin/env bash
# Builds everything and runs every test (ctest over GoogleTest).
# QV_BUILD_DIR picks the build folder (default build/test); QV_SANITIZE=1 builds with
# AddressSanitizer and UndefinedBehaviorSanitizer, as CI does; QV_WERROR=1 fails the build on any
# warning, as CI does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh" </dev/null

build="${QV_BUILD_DIR:-$root/build/test}"
sanitize=OFF werror=OFF
[ "${QV_SANITIZE:-0}" = 1 ] && sanitize=ON
if [ "$sanitize" = ON ]; then
  # LeakSanitizer's walk of the thread-local blocks of libraries loaded at run time, which it
  # tracks through __tls_get_addr, now and then reads a stale entry at the exit of a process
  # that loaded and unloaded such libraries (SDL's) and crashes after every check has passed;
  # those blocks are heap blocks that the leak check reaches anyway.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
fi
[ "${QV_WERROR:-0}" = 1 ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=$sanitize \
  -DQV_WERROR=$werror >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
