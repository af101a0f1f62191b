// The whole sample title played headless on the real clock, as it plays when nobody clicks, at
// its own 640x480 and again at 1280x720: the share of one core the process takes over the play
// (every thread: decoding and mixing too), and the 99th percentile of the intervals between the
// frame loop's frame starts. The intervals between presented pictures are shown beside them:
// those are longer by design where a movie presents at its own rate or an effect holds the
// screen, while the frame loop still runs at 60 a second.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/reporters.h"
#include "library/core/vesk.h"
#include "library/core/vesk_frame.h"
#include "platform/win/heap_ahead.h"
#include "platform/win/win_test.h"

namespace fs = std::filesystem;

namespace {

double Clock(clockid_t id) {
    timespec ts;
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Long {
    double ms = 0, atS = 0;
    uint32_t lineBefore = 0, lineAfter = 0;  // the script's line at the frames on either side
};

// The intervals of one series of frame times.
struct Intervals {
    double p99Ms = 0, worstMs = 0, worstAtS = 0;
    size_t frames = 0;
    std::vector<Long> longest;  // the five longest, longest first
};

struct Play {
    bool clean = false;
    double seconds = 0, cpuPercent = 0;
    Intervals starts;    // between the frame loop's frame starts
    Intervals presents;  // between presented pictures
};

// A time on the counter and the script's line then, at each frame start or present.
struct Stamps {
    std::vector<int64_t> at;
    std::vector<uint32_t> lines;
};

uint32_t ScriptLine(QVScriptPositionSource position) {
    std::string path;
    uint32_t line = 0;
    if (!position || !position(&path, &line)) line = 0;
    return line;
}

Intervals Measure(const Stamps& s) {
    Intervals r;
    const std::vector<int64_t>& at = s.at;
    std::vector<double> ms;
    const double perMs = double(Vesk::GetCounterFrequency()) / 1000.0;
    for (size_t i = 1; i < at.size(); ++i) {
        ms.push_back(double(at[i] - at[i - 1]) / perMs);
        if (ms.back() > r.worstMs) {
            r.worstMs = ms.back();
            r.worstAtS = double(at[i] - at[0]) / perMs / 1000.0;
        }
    }
    r.frames = at.size();
    std::vector<size_t> order;
    for (size_t i = 0; i < ms.size(); ++i) order.push_back(i);
    const size_t top = std::min<size_t>(5, order.size());
    std::partial_sort(order.begin(), order.begin() + long(top), order.end(),
                      [&ms](size_t a, size_t b) { return ms[a] > ms[b]; });
    for (size_t k = 0; k < top; ++k) {
        const size_t i = order[k];  // the interval from stamp i to stamp i + 1
        Long l;
        l.ms = ms[i];
        l.atS = double(at[i + 1] - at[0]) / perMs / 1000.0;
        if (s.lines.size() == at.size()) {
            l.lineBefore = s.lines[i];
            l.lineAfter = s.lines[i + 1];
        }
        r.longest.push_back(l);
    }
    if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        r.p99Ms = ms[ms.size() * 99 / 100];
    }
    return r;
}

// The title's files beside the benchmark, main.txt with `prefix` before its first line.
void LayOut(const fs::path& here, const std::string& prefix) {
    for (const auto& e : fs::directory_iterator(QV_TITLE_DIR)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name == "QuorvelD" || name.rfind("test_", 0) == 0) continue;
        fs::path to = here / name;
        if (name == "main.txt") {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::ofstream(to, std::ios::binary) << prefix << text.str();
        } else {
            fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
        }
    }
}

// What lies beside the benchmark now.
std::set<fs::path> Entries(const fs::path& here) {
    std::set<fs::path> names;
    for (const auto& e : fs::directory_iterator(here)) names.insert(e.path());
    return names;
}

Play PlayTitle(const fs::path& here, const std::string& prefix) {
    const std::set<fs::path> before = Entries(here);
    LayOut(here, prefix);
    win::test::Reset();  // headless, real clock
    win::test::RecordPresentTimes();
    // The line the script had reached at each frame start and each present, to say what a long
    // frame did.
    const QVScriptPositionSource position = SetScriptPositionSource(nullptr);
    SetScriptPositionSource(position);
    Stamps starts, presents;
    struct Context {
        Stamps* starts;
        QVScriptPositionSource position;
    } context{&starts, position};
    starts.at.reserve(1 << 14);
    starts.lines.reserve(1 << 14);
    Vesk::WatchFrameStarts(
        [](int64_t counter, void* c) {
            Context& k = *static_cast<Context*>(c);
            k.starts->at.push_back(counter);
            k.starts->lines.push_back(ScriptLine(k.position));
        },
        &context);
    win::test::WatchFrames([&presents, position](const uint32_t*, int, int) {
        presents.lines.push_back(ScriptLine(position));
    });
    GetReportFlags() = QVReportFlags{};
    double cpu0 = Clock(CLOCK_PROCESS_CPUTIME_ID), wall0 = Clock(CLOCK_MONOTONIC);
    uint32_t code = Vesk::Boot(nullptr, 0, nullptr);
    Play p;
    p.seconds = Clock(CLOCK_MONOTONIC) - wall0;
    p.cpuPercent = 100.0 * (Clock(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / p.seconds;
    p.clean = code == 0 && !GetReportFlags().error_seen;
    Vesk::WatchFrameStarts(nullptr, nullptr);
    presents.at = win::test::PresentTimes();
    p.starts = Measure(starts);
    p.presents = Measure(presents);
    // Whatever the play left beside the benchmark goes (the title's files, its log, saves and
    // screenshots); what was there before stays, such as the sound module that the release
    // benchmark's build put into this folder and runs with.
    for (const fs::path& f : Entries(here))
        if (!before.count(f)) fs::remove_all(f);
    return p;
}

}  // namespace

int main() {
    win::KeepFreedMemory();  // the heap as the programs set it up
    win::TouchHeapAhead(win::kEngineHeapAhead);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    const fs::path here = fs::path(std::string(self, size_t(n))).parent_path();
    std::printf(
        "how: the title played once at each size, on the real clock, headless; CPU of "
        "every thread of the process over the wall time of the play\n");
    struct Size {
        const char* name;
        const char* prefix;
        double goal;
    };
    int failed = 0;
    for (const Size& s :
         {Size{"640x480", "", 15}, Size{"1280x720", "window_size 1280, 720;\n", 40}}) {
        Play p = PlayTitle(here, s.prefix);
        if (!p.clean) {
            std::fprintf(stderr, "the title did not end cleanly at %s\n", s.name);
            ++failed;
            continue;
        }
        std::printf("figure title at %s: %.1f s of play, %zu frames, %zu presented\n", s.name,
                    p.seconds, p.starts.frames, p.presents.frames);
        std::printf("figure title frame interval p99 at %s: %.2f ms (worst %.2f ms, %.1f s in)\n",
                    s.name, p.starts.p99Ms, p.starts.worstMs, p.starts.worstAtS);
        for (const Long& l : p.starts.longest)
            std::printf("long frame at %s: %.2f ms, %.2f s in, script lines %u to %u\n", s.name,
                        l.ms, l.atS, l.lineBefore, l.lineAfter);
        std::printf("figure title present interval p99 at %s: %.2f ms (worst %.2f ms, %.1f s in)\n",
                    s.name, p.presents.p99Ms, p.presents.worstMs, p.presents.worstAtS);
        for (const Long& l : p.presents.longest)
            std::printf("long present at %s: %.2f ms, %.2f s in, script lines %u to %u\n", s.name,
                        l.ms, l.atS, l.lineBefore, l.lineAfter);
        std::printf("figure title cpu at %s: %.1f %% of one core\n", s.name, p.cpuPercent);
        std::printf("ratio title cpu at %s to %.0f %%: %.3f (goal <= 1)\n", s.name, s.goal,
                    p.cpuPercent / s.goal);
    }
    return failed ? 1 : 0;
}
