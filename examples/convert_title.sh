#!/usr/bin/env bash
# Converts the sample title as a studio's build does, and fails the build unless the converter
# says it succeeded and wrote the four object files.
#   convert_title.sh QVConverter out-dir file...
# The files (the title's scripts and media) are copied into a folder of their own first, so that
# nothing else lying in the title's folder (a save, a log) is converted with them.
set -euo pipefail
converter=$1
out=$2
shift 2
stage="$out/source"
rm -rf "$stage"
mkdir -p "$stage"
cp "$@" "$stage/"
log="$out/QVConverter.log"
status=0
(cd "$stage" && "$converter" </dev/null) >"$log.cp932" || status=$?
iconv -f CP932 -t UTF-8 "$log.cp932" >"$log"
rm -f "$log.cp932"
fail() {
  cat "$log" >&2
  echo "convert_title.sh: $1" >&2
  rm -f "$out"/*.qvo
  exit 1
}
[ "$status" -eq 0 ] || fail "QVConverter exited with $status"
grep -q '^結果 : 成功 / エラー 0件 / 警告 [0-9]*件$' "$log" || fail "no result line of a success"
# Each pack holds its files' bytes as found, so it is at least as large as they are together.
size_of() { local n=0 f; for f in "$@"; do n=$((n + $(stat -c %s "$f"))); done; echo "$n"; }
check() {
  local object=$1
  shift
  [ -s "$stage/$object" ] || fail "$object was not written"
  local need
  need=$(size_of "$@")
  [ "$(stat -c %s "$stage/$object")" -ge "$need" ] || fail "$object is smaller than its files"
}
shopt -s nullglob
check script.qvo
check image.qvo "$stage"/*.bmp
check audio.qvo "$stage"/*.ogg "$stage"/*.wav "$stage"/*.mp3
check movie.qvo "$stage"/*.avi
mv "$stage"/*.qvo "$out/"
rm -rf "$stage"
