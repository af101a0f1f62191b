// The library's movie module: the 5-entry table of movie graphs, creation with sharing by name,
// the video window's placement, and the controls. No event reaches the window: the end of a
// movie is taken from its graph's event queue when the playing flag is asked for.
#include "library/core/vesk_vmr9.h"

#include <cstring>
#include <new>
#include <string>

#include "library/core/critical_section.h"
#include "library/core/log.h"
#include "library/core/vesk.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_media_table.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_test.h"
#include "platform/dsound/dsound.h"
#include "shared/path_resolver.h"

namespace VeskVMR9 {
namespace {

struct Entry {
    bool used;
    uint32_t refs;
    char path[VeskFile::kPathSize];
    dshow::GraphBuilder* graph;
    dshow::MediaSeeking* seeking;
    dshow::VideoWindow* videoWindow;
    dshow::MediaControl* control;
    dshow::BasicAudio* audio;
    dshow::MediaEventEx* events;  // read for the end of the movie; no window is told
    bool playing;
};

Entry*& Table() {
    static Entry* table = nullptr;
    return table;
}

Entry* Used(VMOVIE movie) {
    Entry* table = Table();
    if (!table || movie >= kTableSize || !table[movie].used) return nullptr;
    return &table[movie];
}

template <typename T>
void ReleaseInterface(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

void ReleaseEntry(Entry& e) {
    if (e.refs > 0) --e.refs;
    if (e.refs != 0) return;
    ReleaseInterface(e.audio);
    ReleaseInterface(e.control);
    ReleaseInterface(e.videoWindow);
    ReleaseInterface(e.seeking);
    ReleaseInterface(e.events);
    ReleaseInterface(e.graph);  // the last reference: the decoder threads and the window go
    std::memset(&e, 0, sizeof e);
}

void SeekToStart(Entry& e) {
    dshow::REFERENCE_TIME zero = 0;
    e.seeking->SetPositions(&zero, dshow::AM_SEEKING_AbsolutePositioning, nullptr,
                            dshow::AM_SEEKING_NoPositioning);
}

// The graph's end of stream clears the playing flag; the graph stays at its end.
void TakeEvents(Entry& e) {
    int32_t code = 0;
    intptr_t p1 = 0, p2 = 0;
    while (dshow::Succeeded(e.events->GetEvent(&code, &p1, &p2, 0))) {
        e.events->FreeEventParams(code, p1, p2);
        if (code == dshow::EC_COMPLETE || code == dshow::EC_ERRORABORT) e.playing = false;
    }
}

}  // namespace

bool Initialize() {
    if (Table()) return true;
    Vesk::LogTitle("VeskVMR9クラスの初期化");
    Vesk::LogLineBreak();
    Vesk::LogBold("VMR9用メモリ確保");
    Vesk::LogLineBreak();
    Table() = new (std::nothrow) Entry[kTableSize]();
    if (!Table()) {
        Vesk::LogRed("　　　VMR9用メモリの確保に失敗");
        Vesk::LogLineBreak();
        return false;
    }
    return true;
}

void Finalize() {
    Entry* table = Table();
    if (!table) return;
    Vesk::LogTitle("VeskVMR9クラスの解放");
    Vesk::LogLineBreak();
    CCriticalSectionLock guard(VeskLock::Movie);
    for (uint32_t i = 0; i < kTableSize; ++i) {
        if (!table[i].used) continue;
        table[i].refs = 1;
        ReleaseEntry(table[i]);
    }
    delete[] table;
    Table() = nullptr;
}

VMOVIE CreateFromFile(const char* fileName, int x, int y, int width, int height) {
    Entry* table = Table();
    if (!table || !fileName) return VMOVIE_NONE;
    CCriticalSectionLock guard(VeskLock::Movie);
    Vesk::SetBaseDirectory();
    Vesk::LogBlue("VeskVMR9::CreateFromFile");
    Vesk::Log(" : %s : ", fileName);
    bool shared = false;
    const uint32_t index = VeskMediaTable::ShareOrTake(table, kTableSize, fileName, shared);
    if (shared) return index;
    if (index == kTableSize) return VMOVIE_NONE;
    Entry& e = table[index];
    auto fail = [&](const char* text) {
        Vesk::LogRed("%s", text);
        Vesk::LogLineBreak();
        ReleaseEntry(e);
        return VMOVIE_NONE;
    };

    // The graph renders the name itself, relative to the base directory; the resolved path is
    // what sharing compares. Movies are not taken from archives.
    std::string osPath;
    if (!QVPath::ToOsPath(fileName, &osPath)) osPath.clear();
    char path[VeskFile::kPathSize] = {};
    if (!VeskFile::GetFilePath(path, fileName)) path[0] = '\0';
    if (dshow::Failed(dshow::CreateFilterGraph(&e.graph)))
        return fail("COMインターフェースの生成に失敗");
    if (dshow::Failed(e.graph->RenderFile(osPath.c_str()))) return fail("ファイル読み込みに失敗");
    if (dshow::Failed(e.graph->QueryInterface(dshow::Interface::MediaSeeking,
                                              reinterpret_cast<void**>(&e.seeking))) ||
        dshow::Failed(e.graph->QueryInterface(dshow::Interface::MediaControl,
                                              reinterpret_cast<void**>(&e.control))) ||
        dshow::Failed(e.graph->QueryInterface(dshow::Interface::VideoWindow,
                                              reinterpret_cast<void**>(&e.videoWindow))) ||
        dshow::Failed(e.graph->QueryInterface(dshow::Interface::BasicAudio,
                                              reinterpret_cast<void**>(&e.audio))) ||
        dshow::Failed(e.graph->QueryInterface(dshow::Interface::MediaEventEx,
                                              reinterpret_cast<void**>(&e.events))))
        return fail("インターフェースの取得に失敗");
    // A file without pictures has no video window to own.
    if (dshow::Failed(e.videoWindow->put_Owner(Vesk::GetWindowHandle())))
        return fail("所有者ウィンドウの設定に失敗");
    if (dshow::Failed(e.videoWindow->put_WindowStyle(kWindowStyle)))
        return fail("ウィンドウスタイルの設定に失敗");
    if (dshow::Failed(e.videoWindow->SetWindowPosition(x, y, width, height)))
        return fail("描画位置の設定に失敗");
    if (dshow::Failed(e.videoWindow->SetWindowForeground(1)))
        return fail("ビデオウィンドウの配置に失敗");
    if (dshow::Failed(e.videoWindow->put_Visible(1))) return fail("ウィンドウの表示に失敗");
    std::memcpy(e.path, path, sizeof e.path);
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return index;
}

void Release(VMOVIE movie) {
    CCriticalSectionLock guard(VeskLock::Movie);
    Entry* e = Used(movie);
    if (!e) return;
    ReleaseEntry(*e);
    Vesk::LogRed("VeskVMR9::Release");
    Vesk::Log(" : [ No.%u ]", movie);
    Vesk::LogLineBreak();
}

bool Play(VMOVIE movie) {
    Entry* e = Used(movie);
    if (!e) return false;
    TakeEvents(*e);
    if (!e->playing) SeekToStart(*e);
    const bool ok = dshow::Succeeded(e->control->Run());
    e->playing = true;
    return ok;
}

bool Stop(VMOVIE movie) {
    Entry* e = Used(movie);
    if (!e) return false;
    const bool ok = dshow::Succeeded(e->control->Stop());
    SeekToStart(*e);
    TakeEvents(*e);  // an end met before the stop is no longer news
    e->playing = false;
    return ok;
}

bool Pause(VMOVIE movie) {
    Entry* e = Used(movie);
    return e && dshow::Succeeded(e->control->Pause());
}

void SetVolume(VMOVIE movie, float volume) {
    if (Entry* e = Used(movie)) e->audio->put_Volume(dsound::VolumeFromPercent(volume));
}

void SetPan(VMOVIE movie, float pan) {
    if (Entry* e = Used(movie)) e->audio->put_Balance(dsound::PanFromPercent(pan));
}

void SetSpeed(VMOVIE movie, float speed) {
    if (Entry* e = Used(movie)) e->seeking->SetRate(double(speed) / 100.0);
}

bool IsPlay(VMOVIE movie) {
    Entry* e = Used(movie);
    if (!e) return false;
    if (e->playing) TakeEvents(*e);
    return e->playing;
}

int64_t GetTotalTime(VMOVIE movie) {
    Entry* e = Used(movie);
    if (!e) return -1;
    dshow::REFERENCE_TIME duration = 0;
    e->seeking->GetDuration(&duration);
    return duration;
}

int64_t GetPlayPosition(VMOVIE movie) {
    Entry* e = Used(movie);
    if (!e) return 0;
    dshow::REFERENCE_TIME position = 0;
    e->seeking->GetCurrentPosition(&position);
    return position;
}

void SetPlayPosition(VMOVIE movie, int64_t position) {
    Entry* e = Used(movie);
    if (!e) return;
    dshow::REFERENCE_TIME at = position;
    e->seeking->SetPositions(&at, dshow::AM_SEEKING_AbsolutePositioning, nullptr,
                             dshow::AM_SEEKING_NoPositioning);
}

}  // namespace VeskVMR9

namespace VeskVMR9::test {

void WaitCued(VMOVIE movie) {
    Entry* e = Used(movie);
    if (!e) return;
    dshow::FilterState state;
    e->control->GetState(10000, &state);
    dshow::test::WaitVideoCued(e->graph);
}

const char* PathOf(VMOVIE movie) {
    Entry* e = Used(movie);
    return e ? e->path : "";
}

uint32_t RefCount(VMOVIE movie) {
    Entry* e = Used(movie);
    return e ? e->refs : 0;
}

bool WindowRect(VMOVIE movie, int* x, int* y, int* width, int* height) {
    Entry* e = Used(movie);
    int32_t l, t, w, h;
    if (!e || dshow::Failed(e->videoWindow->GetWindowPosition(&l, &t, &w, &h))) return false;
    *x = l;
    *y = t;
    *width = w;
    *height = h;
    return true;
}

bool PictureCounts(VMOVIE movie, uint64_t* shown, uint64_t* dropped) {
    Entry* e = Used(movie);
    return e && dshow::test::VideoCounts(e->graph, shown, dropped);
}

}  // namespace VeskVMR9::test
