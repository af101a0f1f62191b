// MIDI files with many program changes, rendered with the General MIDI sound font. Two cases,
// each in a child process of its own so that its peak memory is its own:
// - a file of 127 program changes on one channel at its start, then one note: played four
//   times as the media pack fuzz target plays an entry (a graph from memory run until cued,
//   seeked to its middle, cued again, stopped and released), on the null sound output;
// - a 64-bar file whose channel 0 switches between two instruments every bar while channel 1
//   walks through 16 more, rendered whole by the MIDI source and then again after seeks back to
//   the start and into its middle (the work of a graph's decoder thread).
// Goal for any file under 1 MB: refused or played within 2 s and 256 MB. The anchor is the same
// work with FluidSynth left to drop an instrument's samples when no channel holds it and read
// them again when one selects it (the source without its pinning).
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_test.h"

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

void Event(std::string& track, uint32_t delta, std::initializer_list<uint8_t> bytes) {
    char v[4];
    int n = 0;
    v[n++] = char(delta & 0x7F);
    while (delta >>= 7) v[n++] = char(0x80 | (delta & 0x7F));
    while (n--) track.push_back(v[n]);
    for (uint8_t b : bytes) track.push_back(char(b));
}

std::string Smf(const std::string& track) {
    std::string file = "MThd";
    file += std::string("\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 10);
    file += "MTrk";
    const uint32_t n = uint32_t(track.size());
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(char(n >> shift));
    return file + track;
}

// Programs 1 to 127 in turn at tick 0 (running status), then a note of two beats.
std::string ProgramChanges() {
    std::string track;
    Event(track, 0, {0xC0, 1});
    for (uint8_t p = 2; p < 128; ++p) Event(track, 0, {p});
    Event(track, 0, {0x90, 60, 127});
    Event(track, 192, {0x80, 60, 64});
    Event(track, 0, {0xFF, 0x2F, 0x00});
    return Smf(track);
}

// 64 bars of a beat (96 ticks): strings and a trumpet in turn on channel 0, and on channel 1
// one of 16 instruments (every eighth program) a bar, a note each.
std::string SwitchingBars() {
    std::string track;
    for (int bar = 0; bar < 64; ++bar) {
        Event(track, 0, {0xC0, uint8_t(bar % 2 ? 56 : 48)});
        Event(track, 0, {0xC1, uint8_t((bar % 16) * 8)});
        Event(track, 0, {0x90, 60, 100});
        Event(track, 0, {0x91, 67, 90});
        Event(track, 80, {0x80, 60, 64});
        Event(track, 0, {0x81, 67, 64});
        Event(track, 16, {0xB0, 0x07, 100});
    }
    Event(track, 0, {0xFF, 0x2F, 0x00});
    return Smf(track);
}

template <typename T>
T* Query(dshow::GraphBuilder* graph, dshow::Interface which) {
    void* out = nullptr;
    return dshow::Succeeded(graph->QueryInterface(which, &out)) ? static_cast<T*>(out) : nullptr;
}

// As the fuzz target plays a pack's entry.
bool PlayAsFuzzed(const std::string& bytes) {
    dshow::GraphBuilder* graph = nullptr;
    if (dshow::Failed(dshow::CreateFilterGraph(&graph))) return false;
    bool ok = false;
    if (dshow::Succeeded(graph->RenderMemory(bytes.data(), bytes.size(),
                                             {dshow::MajorType::Stream, dshow::SubType::Midi}))) {
        auto* control = Query<dshow::MediaControl>(graph, dshow::Interface::MediaControl);
        auto* seeking = Query<dshow::MediaSeeking>(graph, dshow::Interface::MediaSeeking);
        if (control && seeking) {
            dshow::FilterState state;
            control->Run();
            control->GetState(2000, &state);
            dshow::REFERENCE_TIME length = 0;
            seeking->GetDuration(&length);
            dshow::REFERENCE_TIME middle = length / 2;
            seeking->SetPositions(&middle, dshow::AM_SEEKING_AbsolutePositioning, nullptr,
                                  dshow::AM_SEEKING_NoPositioning);
            control->GetState(2000, &state);
            control->Stop();
            ok = true;
        }
        if (control) control->Release();
        if (seeking) seeking->Release();
    }
    graph->Release();
    return ok;
}

bool FuzzCase() {
    const std::string bytes = ProgramChanges();
    for (int entry = 0; entry < 4; ++entry)
        if (!PlayAsFuzzed(bytes)) return false;
    return true;
}

bool SwitchingCase() {
    const std::string bytes = SwitchingBars();
    const uint32_t bar = 22050, bars = 64;
    std::vector<float> out;
    out.reserve(size_t(bar) * bars * 2 * 2);
    return dshow::test::RenderMidi(bytes.data(), bytes.size(),
                                   {{0, bar * bars}, {0, bar * 8}, {bar * 32, bar * 8}}, &out);
}

// Runs `run` in a child process, with or without the pinning: its wall time, processor time
// (user and system) and peak resident memory (MB); false when it failed.
bool Run(bool (*run)(), bool pin, double* seconds, double* cpu, double* megabytes) {
    const double t = Now();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        dshow::test::PinMidiPresets(pin);
        _exit(run() ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    *seconds = Now() - t;
    *cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    *megabytes = double(usage.ru_maxrss) / 1024.0;
    return true;
}

// Best of three runs each way, alternating.
bool Measure(const char* what, bool (*run)()) {
    double best[2] = {1e30, 1e30}, cpu[2] = {1e30, 1e30}, memory[2] = {0, 0};
    for (int round = 0; round < 3; ++round) {
        for (int pin = 0; pin < 2; ++pin) {
            double s = 0, c = 0, mb = 0;
            if (!Run(run, pin != 0, &s, &c, &mb)) {
                std::fprintf(stderr, "%s failed\n", what);
                return false;
            }
            best[pin] = std::min(best[pin], s);
            cpu[pin] = std::min(cpu[pin], c);
            memory[pin] = std::max(memory[pin], mb);
        }
    }
    std::printf("figure %s: %.2f s (%.2f s unpinned; goal < 2 s)\n", what, best[1], best[0]);
    std::printf("figure %s, processor time: %.2f s (%.2f s unpinned)\n", what, cpu[1], cpu[0]);
    std::printf("figure %s, peak memory: %.0f MB (%.0f MB unpinned; goal < 256 MB)\n", what,
                memory[1], memory[0]);
    std::printf("ratio %s vs unpinned: %.3f (goal <= 1)\n", what, best[1] / best[0]);
    return true;
}

}  // namespace

int main() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!*dshow::test::SoundFontPath()) {
        std::fprintf(stderr, "no General MIDI sound font installed\n");
        return 1;
    }
    bool ok = Measure("127 program changes played four times as fuzzed", FuzzCase);
    ok = Measure("64 bars switching instruments, rendered and seeked", SwitchingCase) && ok;
    return ok ? 0 : 1;
}
