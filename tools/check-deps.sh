#!/usr/bin/env bash
# Fails when the configure step of a build folder found a library or package that does not come
# from tools/deps.sh's default package list (or a package those depend on): on a fresh machine the
# README's commands would then fail at configure, while a machine that happens to have it passes.
# Checked: the .pc file of every pkg-config module CMake looked up and the config file of every
# package find_package used.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: check-deps.sh BUILD_DIR}"
cache="$build/CMakeCache.txt"
[ -f "$cache" ] || { echo "no CMakeCache.txt in $build"; exit 2; }
command -v dpkg-query >/dev/null || { echo "not a Debian system: nothing checked"; exit 0; }

listed=$(awk '/^packages=\(/,/^\)/' "$root/tools/deps.sh" | tr -s ' \t()' '\n' | grep -vE '^(packages=|)$')
# What the listed packages bring with them, two levels down.
allowed="$listed"
level="$listed"
for _ in 1 2; do
  # shellcheck disable=SC2086
  next=$(dpkg-query -W -f='${Depends},${Pre-Depends}\n' $level 2>/dev/null \
         | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/:any//; s/[[:space:]]//g' | grep -v '^$' | sort -u)
  allowed=$(printf '%s\n%s\n' "$allowed" "$next" | sort -u)
  level="$next"
done

owner() { dpkg -S "$1" 2>/dev/null | head -1 | cut -d: -f1; }
status=0
check() {  # what, path
  local pkg
  pkg=$(owner "$2")
  if [ -z "$pkg" ]; then
    echo "$1: $2 belongs to no Debian package (installed by hand?)"; status=1
  elif ! grep -qx "$pkg" <<<"$allowed"; then
    echo "$1: comes from $pkg, which tools/deps.sh does not install by default"; status=1
  fi
}
for mod in $(grep -E '^__pkg_config_arguments_[A-Za-z0-9_]+:INTERNAL=' "$cache" | cut -d= -f2- | tr ';' '\n' \
             | grep -vE '^(REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH)$' | sort -u); do
  pc=$(pkg-config --path "$mod" 2>/dev/null) || { echo "pkg-config module $mod: not found"; status=1; continue; }
  check "pkg-config module $mod" "$pc"
done
# A package folder is judged by its config file (<Name>Config.cmake or <name>-config.cmake), the
# file that package installed. Other *_DIR entries (header folders such as /usr/include) name
# folders that many packages share, whose first owner says nothing: they are not judged.
while IFS= read -r entry; do
  name=${entry%%_DIR:PATH=*}
  dir=${entry#*=}
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$name")
  for config in "$dir/${name}Config.cmake" "$dir/${lower}-config.cmake"; do
    if [ -f "$config" ]; then
      check "CMake package $name" "$config"
      break
    fi
  done
done < <(grep -E '^[A-Za-z0-9_]+_DIR:PATH=/' "$cache")
[ $status -eq 0 ] && echo "every package the configure step found comes from the default list"
exit $status
