#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (QV_FUZZ_JOBS compile jobs, 6) and runs each
# for QV_FUZZ_SECONDS (30) seconds, or only those named as arguments (fuzz_lzss or lzss); a
# crash, a leak, a sanitizer report, more than 2 GiB of memory or a leak check that switched
# itself off fails. The targets that boot the engine for every input (those built on
# fuzz/title_host.h, a few inputs a second) and the sound files target (whose decoding the memory
# targets search already) run for QV_FUZZ_SHORT_SECONDS (5) seconds after their seeds instead:
# their long runs are made by hand. clang has no -fexec-charset=CP932, so the build runs on a
# mirror of the tree whose Japanese literals are written as CP932 octal escapes.
# The script targets (the pre-main and main phases, the tokenizer, the converter) start from the
# seed scripts of fuzz/corpus/premain and use the keyword dictionary fuzz/script.dict (both
# written by fuzz/make_inputs.py); the load targets make their seeds themselves (the saves of the
# title they play), and the release engine's main phase the object files of the seed scripts;
# every other target starts from the seed files of the folder of its own name in fuzz/corpus.
# Each target runs with a temporary folder of its own, which must be empty afterwards, and
# nothing it leaves in /tmp may remain: a target that leaves files behind fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh" </dev/null
seconds="${QV_FUZZ_SECONDS:-30}"
short_seconds="${QV_FUZZ_SHORT_SECONDS:-5}"
build="$root/build/fuzz"
python3 "$root/fuzz/make_inputs.py" --check
python3 "$root/tools/cp932_mirror.py" "$root" "$build/src"
cmake -S "$build/src" -B "$build/obj" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
targets=()
for src in "$root"/fuzz/*.cpp; do targets+=("fuzz_$(basename "$src" .cpp)"); done
if [ $# -gt 0 ]; then
  targets=()
  for name in "$@"; do targets+=("fuzz_${name#fuzz_}"); done
fi
cmake --build "$build/obj" -j"${QV_FUZZ_JOBS:-6}" --target "${targets[@]}"

# The targets' temporary folders live in memory when they can: the engine writes its log with
# fsync on every run.
tmp_base="$build"
[ -d /dev/shm ] && [ -w /dev/shm ] && tmp_base=/dev/shm
private_tmp=""
trap '[ -n "$private_tmp" ] && rm -rf "$private_tmp"' EXIT
# What the engine's temporary folders in /tmp are called.
tmp_leftovers() { find /tmp -maxdepth 1 \( -name 'qv_*fuzz*' -o -name 'quorvel*' \) | sort; }

# What a log holds when a report got through, or when libFuzzer switched its leak check off (a
# thousand inputs that leave more allocations than frees, with no leak that is reported, do
# that: a library's leak that the suppressions let pass, or a cache that keeps growing).
reports='runtime error:|^SUMMARY: [A-Za-z]+Sanitizer|^==[0-9]+==ERROR: |disabled leak detection'

status=0
for t in "${targets[@]}"; do
  name="${t#fuzz_}"
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts"
  mkdir -p "$corpus" "$artifacts"
  # New inputs go to the first folder; the checked-in seeds are only read.
  inputs=("$corpus")
  options=()
  case "$name" in premain | main_phase | tokenizer | converter) script=1 ;; *) script=0 ;; esac
  if [ $script = 1 ]; then
    inputs+=("$root/fuzz/corpus/premain")
    options+=("-dict=$root/fuzz/script.dict")
  elif [ -d "$root/fuzz/corpus/$name" ]; then
    inputs+=("$root/fuzz/corpus/$name")  # small files of the format, checked in
  fi
  # Pictures of many millions of pixels need inputs of tens of KiB even where the format
  # compresses best; the memory cap below bounds what each may cost.
  [ "$name" = image_decoders ] && options+=("-max_len=131072")
  # An input of a title target is a whole run, its frames bounded by the target; a single command
  # may still take seconds under the sanitizers (a text of thousands of glyphs, up to its page's
  # limit), so such an input has longer before it counts as hung.
  run_seconds="$seconds"
  input_seconds=10
  if grep -q '"fuzz/title_host.h"' "$root/fuzz/$name.cpp"; then
    run_seconds="$short_seconds"
    input_seconds=30
  fi
  [ "$name" = sound_files ] && run_seconds="$short_seconds"
  private_tmp="$(mktemp -d "$tmp_base/qv_fuzz_tmp_$t.XXXXXX")"
  before="$(tmp_leftovers)"
  echo "== $t (${run_seconds}s)"
  # A report fails the run even where a check could recover: the targets are built not to
  # recover, the runtime is told to halt, and the log is read for any report that got through.
  if ! (cd "$build" && TMPDIR="$private_tmp" LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" \
          UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
          ASAN_OPTIONS="halt_on_error=1" \
          "$build/obj/fuzz/$t" -max_total_time="$run_seconds" \
          -timeout="$input_seconds" -rss_limit_mb=2048 -print_final_stats=1 \
          -artifact_prefix="$artifacts/$t-" \
          "${options[@]}" "${inputs[@]}" 2>"$build/$t.log") ||
     grep -qE "$reports" "$build/$t.log"; then
    tail -n 60 "$build/$t.log"
    echo "$t failed"
    status=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "$build/$t.log" || true
  fi
  left="$(find "$private_tmp" -mindepth 1 -maxdepth 1)"
  new="$(comm -13 <(echo "$before") <(tmp_leftovers))"
  if [ -n "$left" ] || [ -n "$new" ]; then
    printf '%s left files behind:\n%s\n' "$t" "$(printf '%s\n%s' "$left" "$new" | sed '/^$/d')"
    status=1
  fi
  rm -rf "$private_tmp"
  private_tmp=""
done
exit $status
