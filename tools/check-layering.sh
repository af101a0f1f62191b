#!/usr/bin/env bash
# Fails when code outside platform/ includes a third-party platform header, when a file outside a
# platform module includes that module's *_backend.h or *_internal.h, or when an include points
# up a floor: platform, shared and the library see no engine or program; the script base sees
# none of the subsystems (display, widgets, media) nor the floors above them; the subsystems do
# not see the dispatch floor or the release engine's folder.
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2
status=0
dirs=(library shared engine converter programs examples bench fuzz)
existing=()
for d in "${dirs[@]}"; do [ -d "$d" ] && existing+=("$d"); done
if [ ${#existing[@]} -gt 0 ]; then
  hits=$(grep -rnE '#\s*include\s*[<"](SDL2?/|SDL\.h|ft2build\.h|freetype/|fontconfig/|libav|libsw|vorbis/|fluidsynth|iconv\.h)' \
         --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' "${existing[@]}" || true)
  if [ -n "$hits" ]; then
    echo "platform headers outside platform/:"; echo "$hits"; status=1
  fi
fi
# Back-end and internal headers: only files of the same platform module may include them.
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -nE 's/.*#\s*include\s*"([^"]*_(backend|internal)\.h)".*/\1/p' <<<"${line#*:}")
  [ -n "$header" ] || continue
  case "$header" in platform/*) ;; *) continue ;; esac
  module=$(cut -d/ -f2 <<<"$header")
  case "$file" in
    platform/"$module"/*|tests/platform/*) ;;
    *) echo "$file includes $header from outside its module"; status=1 ;;
  esac
done < <(grep -rnE '#\s*include\s*"[^"]*_(backend|internal)\.h"' --include='*.h' --include='*.cpp' \
           --exclude-dir=build --exclude-dir=.git . 2>/dev/null | sed 's|^\./||')
# Floors: each folder and the project folders it must not include from.
floors=(
  "platform:engine/ programs/ library/ converter/"
  "shared:engine/ programs/ library/ converter/"
  "library:engine/ programs/ converter/"
  "engine/script:engine/display/ engine/widgets/ engine/media/ engine/dispatch/ engine/release/"
  "engine/display:engine/dispatch/ engine/release/"
  "engine/widgets:engine/dispatch/ engine/release/"
  "engine/media:engine/dispatch/ engine/release/"
)
for floor in "${floors[@]}"; do
  dir=${floor%%:*}
  [ -d "$dir" ] || continue
  pattern=$(tr -s ' ' '|' <<<"${floor#*:}")
  hits=$(grep -rnE "#\s*include\s*\"($pattern)" --include='*.h' --include='*.cpp' --include='*.c' "$dir" || true)
  if [ -n "$hits" ]; then
    echo "includes from a floor above $dir:"; echo "$hits"; status=1
  fi
done
[ $status -eq 0 ] && echo "layering ok"
exit $status
