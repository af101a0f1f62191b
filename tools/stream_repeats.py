#!/usr/bin/env python3
# Plays a streamed Ogg Vorbis sound many times through QuorvelD with SDL's disk audio driver and
# counts the plays whose mix heard a part of the sound again (stale samples) or left a gap.
#
# The sound is our own: a 440 Hz tone whose level rises evenly from 0.1 to 0.8 over its length,
# so the level of each 10 ms of the mix says where in the file it came from. A part heard again
# shows as a whole 10 ms whose level is lower than one already heard (a second back is 0.12
# lower); a gap as samples of silence running between the first and the last heard one. Run it while other work keeps every processor
# busy (a parallel build), which is when a decoder thread falls behind.
#
#   tools/stream_repeats.py BUILD_DIR [PLAYS [KEEP_DIR]]
import array
import os
import shutil
import subprocess
import sys
import tempfile

SECONDS = 6.1
BLOCK = 441  # 10 ms at 44.1 kHz
DROP = 0.05  # a level this far below the highest heard so far is a repeat
SILENT = 0.02
QUIET = 1e-4  # a sample of silence
GAP_RUN = 20  # samples of silence running that make a gap


def make_title(build, folder):
    for f in ("programs/QuorvelD", "programs/libOrsel.so"):
        shutil.copy(os.path.join(build, f), folder)
    tone = "(0.1+0.7*t/%g)*sin(2*PI*440*t)" % SECONDS
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc='%s':s=44100:d=%g" % (tone, SECONDS), "-c:a", "libvorbis",
                    "-q:a", "6", os.path.join(folder, "rise.ogg")], check=True)
    with open(os.path.join(folder, "main.txt"), "w") as f:
        f.write('create_window;\nsound "s", "rise.ogg";\nsound_play "s";\nwait %d;\nend;\n'
                % int(SECONDS * 1000 + 1000))


def judge(raw):
    mix = array.array("f")
    mix.frombytes(raw[: len(raw) // 8 * 8])
    left = mix[0::2]
    # Silence inside the tone: a run of samples at zero (the tone, at 0.1 or more, is never below
    # QUIET for two samples running).
    quiet = [abs(x) < QUIET for x in left]
    heard = [i for i, q in enumerate(quiet) if not q]
    if not heard:
        return "silent", 0, 0
    first, last = heard[0], heard[-1]
    gap_samples, run = 0, 0
    for i in range(first, last + 1):
        run = run + 1 if quiet[i] else 0
        if run == GAP_RUN:
            gap_samples += GAP_RUN
        elif run > GAP_RUN:
            gap_samples += 1
    # The level of each whole 10 ms heard without a break.
    repeats, top = 0, 0.0
    for b in range(first, last - BLOCK, BLOCK):
        if any(quiet[b:b + BLOCK]) and max(abs(x) for x in left[b:b + BLOCK]) < SILENT:
            continue
        block = left[b:b + BLOCK]
        if sum(1 for x in block if abs(x) < QUIET) > 1:
            continue  # a gap starts or ends inside it
        peak = max(abs(x) for x in block)
        if peak < top - DROP:
            repeats += 1
        top = max(top, peak)
    heard_ms = (last - first + 1 - gap_samples) * 1000 // 44100
    verdict = "repeat" if repeats else "gap" if gap_samples else "ok"
    return verdict, heard_ms, gap_samples * 1000 // 44100


def main():
    build = sys.argv[1]
    plays = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    keep = sys.argv[3] if len(sys.argv) > 3 else None  # a folder for the mixes that were not ok
    counts = {}
    with tempfile.TemporaryDirectory() as folder:
        make_title(build, folder)
        out = os.path.join(folder, "mix.raw")
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=out, XDG_RUNTIME_DIR=folder)
        for n in range(plays):
            subprocess.run([os.path.join(folder, "QuorvelD")], cwd=folder, env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120)
            with open(out, "rb") as f:
                    raw = f.read()
            verdict, heard_ms, gap_ms = judge(raw)
            counts[verdict] = counts.get(verdict, 0) + 1
            print("%3d %-6s %5d ms heard, %5d ms of gaps" % (n + 1, verdict, heard_ms, gap_ms),
                  flush=True)
            if verdict != "ok" and keep:
                shutil.copy(out, os.path.join(keep, "mix%03d-%s.raw" % (n + 1, verdict)))
    print("plays %d: %s" % (plays, ", ".join("%s %d" % kv for kv in sorted(counts.items()))))


if __name__ == "__main__":
    main()
