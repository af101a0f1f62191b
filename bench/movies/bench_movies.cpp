// Movie decoding speed: 10 seconds of a 640x480 movie at 30 frames a second, MPEG-1 and H.264
// (made with the ffmpeg command), decoded and converted to 0xAARRGGBB pictures by a movie graph's
// own decoder thread and taken from its queue as fast as they come; against FFmpeg decoding and
// converting the same file alone (libavcodec and libswscale with the same settings).
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_test.h"
#include "platform/win/win_test.h"

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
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

// Best of three runs of each, alternating.
bool Bench(const char* name, const std::string& path) {
    double ours = 1e30, bare = 1e30;
    uint64_t oursFrames = 0, bareFrames = 0;
    for (int round = 0; round < 3; ++round) {
        double t = Now();
        oursFrames = ThroughGraph(path);
        ours = std::min(ours, Now() - t);
        t = Now();
        bareFrames = dshow::test::DecodeVideoBare(path.c_str(), 640, 480);
        bare = std::min(bare, Now() - t);
    }
    if (oursFrames == 0 || bareFrames == 0) return false;
    std::printf("figure %s pictures decoded and converted: %llu frames (ffmpeg alone %llu)\n", name,
                (unsigned long long)oursFrames, (unsigned long long)bareFrames);
    std::printf("figure %s decode and convert, movie graph: %.0f frames/s\n", name,
                double(oursFrames) / ours);
    std::printf("figure %s decode and convert, ffmpeg alone: %.0f frames/s\n", name,
                double(bareFrames) / bare);
    std::printf("ratio %s movie graph time / ffmpeg alone: %.3f (goal <= 1.2)\n", name,
                (ours / double(oursFrames)) / (bare / double(bareFrames)));
    return true;
}

}  // namespace

int main() {
    win::test::Reset();
    char dir[] = "/tmp/qv-bench-movies-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string mpg = std::string(dir) + "/ten-seconds.mpg";
    const std::string mp4 = std::string(dir) + "/ten-seconds.mp4";
    bool ok = Make(mpg, "-c:v mpeg1video -q:v 4") &&
              Make(mp4, "-c:v libx264 -preset fast -pix_fmt yuv420p");
    ok = ok && Bench("mpeg1", mpg) && Bench("h264", mp4);
    std::remove(mpg.c_str());
    std::remove(mp4.c_str());
    rmdir(dir);
    if (!ok) std::fprintf(stderr, "movie bench failed\n");
    return ok ? 0 : 1;
}
