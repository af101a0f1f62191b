#!/usr/bin/env bash
# The package guard against made-up build folders: each case writes one CMakeCache.txt entry and
# checks the guard's verdict and message. A folder that many packages share (/usr/include) or a
# folder without a package's config file is never judged; a config file is judged by its owner.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
command -v dpkg-query >/dev/null || { echo "not a Debian system"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plain" "$work/Upper" "$work/lower"
touch "$work/Upper/HandMadeConfig.cmake" "$work/lower/handmade-config.cmake"
gtest=$(dpkg -L libgtest-dev 2>/dev/null | grep -m1 '/GTestConfig.cmake$')

failures=0
# entry | expected exit status | text the output must hold
cases=(
  "Fontconfig_INCLUDE_DIR:PATH=/usr/include|0|comes from the default list"
  "Shared_DIR:PATH=/usr/include|0|comes from the default list"
  "Plain_DIR:PATH=$work/plain|0|comes from the default list"
  "HandMade_DIR:PATH=$work/Upper|1|CMake package HandMade: $work/Upper/HandMadeConfig.cmake belongs to no Debian package"
  "HandMade_DIR:PATH=$work/lower|1|CMake package HandMade: $work/lower/handmade-config.cmake belongs to no Debian package"
)
[ -n "$gtest" ] && cases+=("GTest_DIR:PATH=$(dirname "$gtest")|0|comes from the default list")
for c in "${cases[@]}"; do
  IFS='|' read -r entry want text <<<"$c"
  mkdir -p "$work/build"
  printf '%s\n' "$entry" >"$work/build/CMakeCache.txt"
  out=$(bash "$root/tools/check-deps.sh" "$work/build" 2>&1)
  got=$?
  if [ "$got" != "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: $entry: exit $got (want $want), output:"; echo "$out"; failures=1
  fi
done
[ $failures -eq 0 ] && echo "package guard ok"
exit $failures
