#!/usr/bin/env python3
# Plays a streamed Ogg Vorbis sound many times through QuorvelD with SDL's disk audio driver and
# counts the plays whose mix heard a part of the sound again (stale samples) or left a gap.
#
# The sound is our own: a 440 Hz tone whose level rises evenly from 0.1 to 0.8 over its length,
# so the level of each 10 ms of the mix says where in the file it came from. A part heard again
# shows as a level lower than one already heard (a second back is 0.12 lower); a gap as silent
# blocks between the first and the last heard one. Run it while other work keeps every processor
# busy (a parallel build), which is when a decoder thread falls behind.
#
#   tools/stream_repeats.py BUILD_DIR [PLAYS]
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
    peaks = [max(abs(x) for x in left[b:b + BLOCK]) for b in range(0, len(left) - BLOCK, BLOCK)]
    heard = [i for i, p in enumerate(peaks) if p >= SILENT]
    if not heard:
        return "silent", 0, 0
    repeats, top = 0, 0.0
    for i in heard:
        if peaks[i] < top - DROP:
            repeats += 1
        top = max(top, peaks[i])
    gaps = sum(1 for i in range(heard[0], heard[-1]) if peaks[i] < SILENT)
    return ("repeat" if repeats else "gap" if gaps else "ok"), len(heard), gaps


def main():
    build = sys.argv[1]
    plays = int(sys.argv[2]) if len(sys.argv) > 2 else 100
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
                verdict, blocks, gaps = judge(f.read())
            counts[verdict] = counts.get(verdict, 0) + 1
            print("%3d %-6s %4d blocks heard, %3d silent between" % (n + 1, verdict, blocks, gaps),
                  flush=True)
    print("plays %d: %s" % (plays, ", ".join("%s %d" % kv for kv in sorted(counts.items()))))


if __name__ == "__main__":
    main()
