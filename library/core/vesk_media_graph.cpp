// The filter graph of a media or movie object: building it with its interfaces, releasing it,
// and the controls the two modules share.
#include "library/core/vesk_media_graph.h"

#include "platform/dsound/dsound.h"

namespace VeskMediaGraph {
namespace {

template <typename T>
void ReleaseInterface(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

template <typename T>
bool Query(Graph& g, dshow::Interface which, T*& out) {
    return dshow::Succeeded(g.graph->QueryInterface(which, reinterpret_cast<void**>(&out)));
}

const char* QueryAll(Graph& g) {
    if (!Query(g, dshow::Interface::MediaSeeking, g.seeking) ||
        !Query(g, dshow::Interface::MediaControl, g.control) ||
        !Query(g, dshow::Interface::VideoWindow, g.videoWindow) ||
        !Query(g, dshow::Interface::MediaEventEx, g.events) ||
        !Query(g, dshow::Interface::BasicAudio, g.audio))
        return "インターフェースの取得に失敗";
    return nullptr;
}

}  // namespace

const char* Open(Graph& g, const char* osPath) {
    if (dshow::Failed(dshow::CreateFilterGraph(&g.graph))) return "COMインターフェースの生成に失敗";
    if (dshow::Failed(g.graph->RenderFile(osPath))) return "ファイル読み込みに失敗";
    return QueryAll(g);
}

const char* OpenMemory(Graph& g, const void* block, uint64_t size, const dshow::MediaType& type) {
    if (dshow::Failed(dshow::CreateFilterGraph(&g.graph))) return "COMインターフェースの生成に失敗";
    if (dshow::Failed(g.graph->RenderMemory(block, size, type))) return "レンダリングに失敗";
    return QueryAll(g);
}

void Release(Graph& g) {
    ReleaseInterface(g.audio);
    ReleaseInterface(g.control);
    ReleaseInterface(g.videoWindow);
    ReleaseInterface(g.events);
    ReleaseInterface(g.seeking);
    ReleaseInterface(g.graph);  // the last reference
}

void SeekTo(Graph& g, int64_t position) {
    dshow::REFERENCE_TIME at = position;
    g.seeking->SetPositions(&at, dshow::AM_SEEKING_AbsolutePositioning, nullptr,
                            dshow::AM_SEEKING_NoPositioning);
}

int64_t Duration(Graph& g) {
    dshow::REFERENCE_TIME duration = 0;
    g.seeking->GetDuration(&duration);
    return duration;
}

int64_t Position(Graph& g) {
    dshow::REFERENCE_TIME position = 0;
    g.seeking->GetCurrentPosition(&position);
    return position;
}

void SetVolume(Graph& g, float volume) {
    g.audio->put_Volume(dsound::VolumeFromPercent(volume));
}

void SetPan(Graph& g, float pan) {
    g.audio->put_Balance(dsound::PanFromPercent(pan));
}

void SetSpeed(Graph& g, double speed) {
    g.seeking->SetRate(speed / 100.0);
}

void WaitCued(Graph& g) {
    dshow::FilterState state;
    g.control->GetState(10000, &state);
}

}  // namespace VeskMediaGraph
