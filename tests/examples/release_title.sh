#!/usr/bin/env bash
# The converted sample title played to its end by QuorvelR, headless, by a player who never
# clicks: from its four object files alone, in a folder of its own, it must end with 0 and leave
# no error log, and its save and load on the proportional page must give the same screen after
# the load as after the save (the two screenshots the title takes).
set -euo pipefail
engine="$1" orsel="$2" objects="$3"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cp "$objects"/{script,image,audio,movie}.qvo "$engine" "$orsel" "$dir/"
cd "$dir"
# Its single-instance lock in its own folder, so other runs of the engine do not stop it.
XDG_RUNTIME_DIR="$dir" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./QuorvelR </dev/null
if [ -e Error.dmp ]; then
  echo "QuorvelR wrote Error.dmp"
  exit 1
fi
for f in save_page.dat page_saved.bmp page_loaded.bmp; do
  [ -s "$f" ] || { echo "the title did not write $f"; exit 1; }
done
cmp page_saved.bmp page_loaded.bmp
