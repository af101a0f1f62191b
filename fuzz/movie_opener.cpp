// Fuzz target: the movie opener over arbitrary bytes. FFmpeg reads files, so the bytes go to a
// file of the target's temporary folder; the graph is built, placed in a small window, run until
// its queues hold what they can, seeked to the middle and released. Refusals are expected; a
// crash, a hang, a leak or a sanitizer report is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_test.h"
#include "platform/win/win.h"

namespace {

win::LRESULT Quiet(win::HWND, uint32_t, win::WPARAM, win::LPARAM) {
    return 0;
}

win::HWND Window() {
    static const win::HWND window = [] {
        win::WNDCLASS wc;
        wc.procedure = Quiet;
        wc.className = "qv-movie-fuzz";
        win::RegisterClass(wc);
        return win::CreateWindowEx(0, wc.className, "f", 0x80CA0000, 0, 0, 64, 48, nullptr, nullptr,
                                   nullptr, nullptr);
    }();
    return window;
}

std::string FilePath() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/movie_" + std::to_string(getpid());
}

template <typename T>
T* Query(dshow::GraphBuilder* graph, dshow::Interface which) {
    void* out = nullptr;
    return dshow::Succeeded(graph->QueryInterface(which, &out)) ? static_cast<T*>(out) : nullptr;
}

void Play(dshow::GraphBuilder* graph) {
    auto* window = Query<dshow::VideoWindow>(graph, dshow::Interface::VideoWindow);
    auto* control = Query<dshow::MediaControl>(graph, dshow::Interface::MediaControl);
    auto* seeking = Query<dshow::MediaSeeking>(graph, dshow::Interface::MediaSeeking);
    if (window && dshow::Succeeded(window->put_Owner(Window()))) {
        window->put_WindowStyle(dshow::WS_CHILD | dshow::WS_CLIPSIBLINGS);
        window->SetWindowPosition(0, 0, 64, 48);
        window->put_Visible(1);
    }
    dshow::FilterState state;
    if (control && seeking) {
        control->Run();
        control->GetState(2000, &state);
        dshow::test::WaitVideoCued(graph);
        dshow::REFERENCE_TIME length = 0, middle;
        seeking->GetDuration(&length);
        middle = length / 2;
        seeking->SetPositions(&middle, dshow::AM_SEEKING_AbsolutePositioning, nullptr,
                              dshow::AM_SEEKING_NoPositioning);
        control->GetState(2000, &state);
        dshow::test::WaitVideoCued(graph);
        control->Stop();
    }
    for (dshow::Unknown* u :
         {static_cast<dshow::Unknown*>(window), static_cast<dshow::Unknown*>(control),
          static_cast<dshow::Unknown*>(seeking)})
        if (u) u->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No display and no sound device: the headless window and the null output.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FilePath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    dshow::GraphBuilder* graph = nullptr;
    if (dshow::Succeeded(dshow::CreateFilterGraph(&graph))) {
        if (dshow::Succeeded(graph->RenderFile(path.c_str()))) Play(graph);
        graph->Release();
    }
    std::remove(path.c_str());
    return 0;
}
