// Movie decoding speed: 10 seconds of a 640x480 movie at 30 frames a second, MPEG-1 and H.264
// (made with the ffmpeg command), decoded and converted to 0xAARRGGBB pictures by a movie graph's
// own decoder thread and taken from its queue as fast as they come; against FFmpeg decoding and
// converting the same file alone (libavcodec and libswscale with the same settings: one decoder
// thread, the same scaler flags, the same output format and size).
// A pass through the graph is what playing the movie costs from opening the file to releasing
// the graph; the null sound output is used, as the movie has no sound of its own.
// The passes come in pairs, the graph's and the anchor's one after the other (the one that goes
// first swapping every pair), after warm-up passes of each that are not counted (the file in the
// page cache, the libraries' lazy set-up, the allocator's and the picture memory's steady state).
// The goal compares processor time, of every thread of the process: on a shared machine wall
// time also counts the waits for a free processor, which a graph that hands its work to a
// thread of its own meets more often than a loop on the main thread, whereas processor time still
// charges the graph for every thread it runs (decoder, sound, mixer). Wall times are shown too.
// The whole process runs on one processor, both sides alike: on a busy machine a thread started
// for each pass lands wherever there is room, next to other programs and their caches, and its
// processor time swells with that from pass to pass; on one processor the graph's threads take
// turns (its main thread only waits while the decoder thread works) and each pass of either side
// meets the same machine.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_test.h"
#include "platform/win/win_test.h"

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

double Cpu() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

bool Make(const std::string& path, const char* codec) {
    const std::string cmd =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=640x480:rate=30:duration=10 "
        "-an " +
        std::string(codec) + " '" + path + "' </dev/null";
    return std::system(cmd.c_str()) == 0;
}

// One pass through a graph: build, drain, release. The pictures taken.
uint64_t ThroughGraph(const std::string& path) {
    dshow::GraphBuilder* graph = nullptr;
    if (dshow::Failed(dshow::CreateFilterGraph(&graph))) return 0;
    uint64_t n = 0;
    if (dshow::Succeeded(graph->RenderFile(path.c_str()))) n = dshow::test::DrainVideo(graph);
    graph->Release();
    return n;
}

constexpr int kWarmUp = 2;
constexpr int kPairs = 25;

struct Times {
    std::vector<double> wall, cpu;
    uint64_t frames = 0;

    // One pass's wall and processor time (every thread of the process).
    template <class F>
    void Take(F&& pass) {
        const double w = Now(), c = Cpu();
        frames = pass();
        wall.push_back(Now() - w);
        cpu.push_back(Cpu() - c);
    }
    static double Best(const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    }
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

// The graph's time over the anchor's in each pair, their median.
double PairMedian(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> r;
    for (size_t i = 0; i < ours.size(); ++i) r.push_back(ours[i] / theirs[i]);
    return Times::Median(r);
}

bool Bench(const char* name, const std::string& path) {
    Times ours, bare;
    auto graph = [&] { return ThroughGraph(path); };
    auto alone = [&] { return dshow::test::DecodeVideoBare(path.c_str(), 640, 480); };
    for (int i = 0; i < kWarmUp; ++i) {
        graph();
        alone();
    }
    for (int pair = 0; pair < kPairs; ++pair) {
        if (pair % 2 == 0) {
            ours.Take(graph);
            bare.Take(alone);
        } else {
            bare.Take(alone);
            ours.Take(graph);
        }
        if (ours.frames == 0 || ours.frames != bare.frames) {
            std::fprintf(stderr, "%s: the graph took %llu pictures, ffmpeg alone %llu\n", name,
                         (unsigned long long)ours.frames, (unsigned long long)bare.frames);
            return false;
        }
    }
    const double n = double(ours.frames);
    std::printf("figure %s pictures decoded and converted: %llu frames each\n", name,
                (unsigned long long)ours.frames);
    std::printf("figure %s decode and convert, movie graph: %.0f frames/s (median %.0f)\n", name,
                n / Times::Best(ours.wall), n / Times::Median(ours.wall));
    std::printf("figure %s decode and convert, ffmpeg alone: %.0f frames/s (median %.0f)\n", name,
                n / Times::Best(bare.wall), n / Times::Median(bare.wall));
    std::printf("figure %s processor time a pass, movie graph: %.1f ms (median %.1f)\n", name,
                Times::Best(ours.cpu) * 1e3, Times::Median(ours.cpu) * 1e3);
    std::printf("figure %s processor time a pass, ffmpeg alone: %.1f ms (median %.1f)\n", name,
                Times::Best(bare.cpu) * 1e3, Times::Median(bare.cpu) * 1e3);
    std::printf("figure %s processor time, movie graph / ffmpeg alone, median of the pairs: %.3f\n",
                name, PairMedian(ours.cpu, bare.cpu));
    std::printf(
        "figure %s wall time, movie graph / ffmpeg alone: %.3f (best of each), %.3f "
        "(median of the pairs)\n",
        name, Times::Best(ours.wall) / Times::Best(bare.wall), PairMedian(ours.wall, bare.wall));
    std::printf("ratio %s movie graph time / ffmpeg alone: %.3f (goal <= 1.1)\n", name,
                Times::Best(ours.cpu) / Times::Best(bare.cpu));
    return true;
}

}  // namespace

// The process is started again on the processor it is on: the platform layer reads the
// processors its threads may use when it is loaded, so the mask must be there before.
void PinToOneProcessor(char** argv) {
    if (getenv("QV_BENCH_MOVIES_PINNED")) return;
    const int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    if (cpu < 0) return;
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return;
    setenv("QV_BENCH_MOVIES_PINNED", "1", 1);
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "movie bench: not started again on one processor; unpinned\n");
}

int main(int, char** argv) {
    PinToOneProcessor(argv);
    // The null sound output: a real one's start (an audio server looked for, and waited on) is
    // no part of decoding pictures, and the anchor opens none.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    win::test::Reset();
    char dir[] = "/tmp/qv-bench-movies-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string mpg = std::string(dir) + "/ten-seconds.mpg";
    const std::string mp4 = std::string(dir) + "/ten-seconds.mp4";
    bool ok = Make(mpg, "-c:v mpeg1video -q:v 4") &&
              Make(mp4, "-c:v libx264 -preset fast -pix_fmt yuv420p");
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) std::printf("figure load average at the start: %.2f\n", load[0]);
    std::printf(
        "measured: %d pairs of passes, the graph's and ffmpeg alone's back to back, after %d "
        "warm-up passes of each, the process on one processor; the ratio is the best processor "
        "time of each (every thread of the process); a pass is the whole file from opening to "
        "closing it, one decoder thread "
        "each, 640x480 0xAARRGGBB pictures, the null sound output\n",
        kPairs, kWarmUp);
    ok = ok && Bench("mpeg1", mpg) && Bench("h264", mp4);
    std::remove(mpg.c_str());
    std::remove(mp4.c_str());
    rmdir(dir);
    if (!ok) std::fprintf(stderr, "movie bench failed\n");
    return ok ? 0 : 1;
}
