// The library's movie module: the 5-entry table of movie graphs, creation with sharing by name,
// the video window's placement, and the controls. No event reaches the window: the end of a
// movie is taken from its graph's event queue when the playing flag is asked for.
#include "library/core/vesk_vmr9.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "library/core/critical_section.h"
#include "library/core/log.h"
#include "library/core/vesk.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_media_graph.h"
#include "library/core/vesk_media_table.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_test.h"
#include "shared/path_resolver.h"

namespace VeskVMR9 {
namespace {

// The graph's events are read for the end of the movie; no window is told.
struct Entry : VeskMediaGraph::Graph {
    bool used;
    uint32_t refs;
    char path[VeskFile::kPathSize];
    bool playing;
    bool fromMemory;  // made from a block: never shared
};

Entry*& Table() {
    static Entry* table = nullptr;
    return table;
}

Entry* Used(VMOVIE movie) {
    return VeskMediaTable::Used(Table(), kTableSize, movie);
}

void ReleaseEntry(Entry& e) {
    if (!VeskMediaTable::DropReference(e)) return;
    VeskMediaGraph::Release(e);  // the decoder threads and the window go
    std::memset(&e, 0, sizeof e);
}

constexpr VeskMediaTable::Texts kTexts{"VeskVMR9クラスの初期化", "VMR9用メモリ確保",
                                       "　　　VMR9用メモリの確保に失敗", "VeskVMR9クラスの解放"};

// The graph's end of stream clears the playing flag; the graph stays at its end.
void TakeEvents(Entry& e) {
    int32_t code = 0;
    intptr_t p1 = 0, p2 = 0;
    while (dshow::Succeeded(e.events->GetEvent(&code, &p1, &p2, 0))) {
        e.events->FreeEventParams(code, p1, p2);
        if (code == dshow::EC_COMPLETE || code == dshow::EC_ERRORABORT) e.playing = false;
    }
}

// The movie's window once the graph is built: owned by the main window, a child that clips its
// siblings, at the rectangle, in front and shown. Null, or the log text of the step that failed.
const char* PlaceWindow(Entry& e, int x, int y, int width, int height) {
    // A file without pictures has no video window to own.
    if (dshow::Failed(e.videoWindow->put_Owner(Vesk::GetWindowHandle())))
        return "所有者ウィンドウの設定に失敗";
    if (dshow::Failed(e.videoWindow->put_WindowStyle(kWindowStyle)))
        return "ウィンドウスタイルの設定に失敗";
    if (dshow::Failed(e.videoWindow->SetWindowPosition(x, y, width, height)))
        return "描画位置の設定に失敗";
    if (dshow::Failed(e.videoWindow->SetWindowForeground(1))) return "ビデオウィンドウの配置に失敗";
    if (dshow::Failed(e.videoWindow->put_Visible(1))) return "ウィンドウの表示に失敗";
    return nullptr;
}

// The end of a creation: the failed step's text, the entry freed and none; or the entry's name
// stored, success and its number.
VMOVIE Finish(Entry& e, uint32_t index, const char* failed, const char* name) {
    if (failed) {
        Vesk::LogRed("%s", failed);
        Vesk::LogLineBreak();
        ReleaseEntry(e);
        return VMOVIE_NONE;
    }
    std::snprintf(e.path, sizeof e.path, "%s", name);
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return index;
}

}  // namespace

bool Initialize() {
    return VeskMediaTable::Create(Table(), kTableSize, kTexts);
}

void Finalize() {
    VeskMediaTable::Destroy(Table(), kTableSize, kTexts, VeskLock::Movie, ReleaseEntry);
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
    // The graph renders the name itself, relative to the base directory; the resolved path is
    // what sharing compares. Movies are not taken from archives.
    std::string osPath;
    if (!QVPath::ToOsPath(fileName, &osPath)) osPath.clear();
    char path[VeskFile::kPathSize] = {};
    if (!VeskFile::GetFilePath(path, fileName)) path[0] = '\0';
    const char* failed = VeskMediaGraph::Open(e, osPath.c_str());
    if (!failed) failed = PlaceWindow(e, x, y, width, height);
    return Finish(e, index, failed, path);
}

VMOVIE CreateFromMemory(const void* block, uint32_t size, int x, int y, int width, int height,
                        dshow::MajorType major, dshow::SubType subtype) {
    Entry* table = Table();
    if (!table) return VMOVIE_NONE;
    CCriticalSectionLock guard(VeskLock::Movie);
    Vesk::LogBlue("VeskVMR9::CreateFromMemory");
    Vesk::Log(" : ");
    bool shared = false;
    const uint32_t index = VeskMediaTable::ShareOrTake(table, kTableSize, "", shared, false);
    if (index == kTableSize) return VMOVIE_NONE;
    Entry& e = table[index];
    e.fromMemory = true;
    const char* failed =
        VeskMediaGraph::OpenMemory(e, block, size, dshow::MediaType{major, subtype});
    if (!failed) failed = PlaceWindow(e, x, y, width, height);
    return Finish(e, index, failed, "CreateFromMemory");
}

void Release(VMOVIE movie) {
    CCriticalSectionLock guard(VeskLock::Movie);
    Entry* e = Used(movie);
    if (!e) return;
    ReleaseEntry(*e);
    VeskMediaTable::LogRelease("VeskVMR9::Release", movie);
}

bool Play(VMOVIE movie) {
    Entry* e = Used(movie);
    if (!e) return false;
    TakeEvents(*e);
    if (!e->playing) VeskMediaGraph::SeekTo(*e, 0);
    const bool ok = dshow::Succeeded(e->control->Run());
    e->playing = true;
    return ok;
}

bool Stop(VMOVIE movie) {
    Entry* e = Used(movie);
    if (!e) return false;
    const bool ok = dshow::Succeeded(e->control->Stop());
    VeskMediaGraph::SeekTo(*e, 0);
    TakeEvents(*e);  // an end met before the stop is no longer news
    e->playing = false;
    return ok;
}

bool Pause(VMOVIE movie) {
    Entry* e = Used(movie);
    return e && dshow::Succeeded(e->control->Pause());
}

void SetVolume(VMOVIE movie, float volume) {
    if (Entry* e = Used(movie)) VeskMediaGraph::SetVolume(*e, volume);
}

void SetPan(VMOVIE movie, float pan) {
    if (Entry* e = Used(movie)) VeskMediaGraph::SetPan(*e, pan);
}

void SetSpeed(VMOVIE movie, float speed) {
    if (Entry* e = Used(movie)) VeskMediaGraph::SetSpeed(*e, double(speed));
}

bool IsPlay(VMOVIE movie) {
    Entry* e = Used(movie);
    if (!e) return false;
    if (e->playing) TakeEvents(*e);
    return e->playing;
}

int64_t GetTotalTime(VMOVIE movie) {
    Entry* e = Used(movie);
    return e ? VeskMediaGraph::Duration(*e) : -1;
}

int64_t GetPlayPosition(VMOVIE movie) {
    Entry* e = Used(movie);
    return e ? VeskMediaGraph::Position(*e) : 0;
}

void SetPlayPosition(VMOVIE movie, int64_t position) {
    if (Entry* e = Used(movie)) VeskMediaGraph::SeekTo(*e, position);
}

}  // namespace VeskVMR9

namespace VeskVMR9::test {

void WaitCued(VMOVIE movie) {
    Entry* e = Used(movie);
    if (!e) return;
    VeskMediaGraph::WaitCued(*e);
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
