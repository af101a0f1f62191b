// The library's media module: the 64-entry table of filter graphs, creation with sharing by
// name, the controls, and the graph events that loop or stop a media object at its end.
#include "library/core/vesk_media.h"

#include <sys/stat.h>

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
#include "shared/path_resolver.h"

namespace VeskMedia {
namespace {

struct Entry : VeskMediaGraph::Graph {
    bool used;
    uint32_t refs;
    char path[VeskFile::kPathSize];
    bool playing;
    bool loop;
    bool paused;
    bool temporary;
    bool fromMemory;  // made from a block: never shared
    // Passes that ended while the graph already played the next, not yet taken up by Play; and
    // the end of the last pass has come (several can end between two frames of a short sound).
    uint32_t followedEnds;
    bool finished;
};

Entry*& Table() {
    static Entry* table = nullptr;
    return table;
}

Entry* Used(VMEDIA media) {
    return VeskMediaTable::Used(Table(), kTableSize, media);
}

void ReleaseEntry(Entry& e) {
    if (!VeskMediaTable::DropReference(e)) return;
    VeskMediaGraph::Release(e);  // its decoder thread ends here
    if (e.temporary) VeskFile::DeleteTemp(e.path);
    std::memset(&e, 0, sizeof e);
}

constexpr VeskMediaTable::Texts kTexts{"VeskMediaクラスの初期化", "メディア用メモリ確保",
                                       "　　　メディア用メモリの確保に失敗",
                                       "VeskMediaクラスの解放"};

bool IsPlainFile(const char* enginePath) {
    std::string os;
    struct stat st;
    return QVPath::ToOsPath(enginePath, &os) && ::stat(os.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void SeekToStart(Entry& e) {
    VeskMediaGraph::SeekTo(e, 0);
}

// The end of a stream: a looping graph starts again from the beginning, any other stops there.
// A pass whose successor the graph already plays (the end event's second parameter says so)
// ends as a pass played once does, but the graph goes on: the next Play takes up that pass.
void OnComplete(Entry& e, intptr_t followed) {
    if (followed && !e.loop) {
        e.playing = false;
        ++e.followedEnds;
        return;
    }
    e.finished = !e.loop;
    e.control->Stop();
    SeekToStart(e);
    if (e.loop) {
        SeekToStart(e);
        e.control->Run();
        e.playing = true;
        e.loop = true;
    } else {
        e.playing = false;
        e.loop = false;
    }
}

// The rest of a creation once the graph is built: it must be audio alone, and it tells the main
// window of its events. Null, or the log text of the step that failed.
const char* TakeAudioGraph(Entry& e) {
    // An audio file has no video renderer to own a window; a file that has one is a movie.
    if (dshow::Succeeded(e.videoWindow->put_Owner(Vesk::GetWindowHandle())))
        return "所有者ウィンドウの設定に失敗";
    if (dshow::Failed(e.events->SetNotifyWindow(Vesk::GetWindowHandle(), kGraphEventMessage, 0)))
        return "イベントの設定に失敗";
    dshow::REFERENCE_TIME earliest = 0, latest = 0;
    if (dshow::Failed(e.seeking->GetAvailable(&earliest, &latest)))
        return "開始・終了位置の取得に失敗";
    return nullptr;
}

// The end of a creation: the failed step's text, the entry freed (a temporary copy with it) and
// none; or the path and the temporary mark stored, success and the entry's number.
VMEDIA Finish(Entry& e, uint32_t index, const char* failed, const char* path, bool temporary) {
    if (failed) {
        Vesk::LogRed("%s", failed);
        Vesk::LogLineBreak();
        if (temporary) VeskFile::DeleteTemp(path);
        ReleaseEntry(e);
        return VMEDIA_NONE;
    }
    std::snprintf(e.path, sizeof e.path, "%s", path);
    e.temporary = temporary;
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return index;
}

}  // namespace

bool Initialize() {
    return VeskMediaTable::Create(Table(), kTableSize, kTexts);
}

void Finalize() {
    VeskMediaTable::Destroy(Table(), kTableSize, kTexts, VeskLock::Media, ReleaseEntry);
}

VMEDIA CreateFromAudio(const char* fileName, bool share) {
    Entry* table = Table();
    if (!table || !fileName) return VMEDIA_NONE;
    CCriticalSectionLock guard(VeskLock::Media);
    Vesk::SetBaseDirectory();
    Vesk::LogBlue("VeskMedia::CreateFromAudio");
    Vesk::Log(" : %s : ", fileName);
    bool shared = false;
    const uint32_t index = VeskMediaTable::ShareOrTake(table, kTableSize, fileName, shared, share);
    if (shared) return index;
    if (index == kTableSize) return VMEDIA_NONE;
    Entry& e = table[index];

    char path[VeskFile::kPathSize] = {};
    bool temporary = false;
    if (!VeskFile::GetFilePath(path, fileName) || !IsPlainFile(path)) {
        path[0] = '\0';
        if (VeskFile::ExistsInArchive(fileName)) {
            if (!VeskFile::ExtractToTemp(fileName, path)) {
                Vesk::LogRed("テンポラリファイルの生成に失敗");
                Vesk::LogLineBreak();
                ReleaseEntry(e);
                return VMEDIA_NONE;
            }
            temporary = true;
        }
    }
    std::string osPath;
    if (path[0] && !QVPath::ToOsPath(path, &osPath)) osPath.clear();
    const char* failed = VeskMediaGraph::Open(e, osPath.c_str());
    if (!failed) failed = TakeAudioGraph(e);
    return Finish(e, index, failed, path, temporary);
}

// As CreateFromAudio from its graph on, over the block; the block is the caller's.
VMEDIA CreateFromMedia(const void* block, uint32_t size, dshow::MajorType major,
                       dshow::SubType subtype) {
    Entry* table = Table();
    if (!table) return VMEDIA_NONE;
    CCriticalSectionLock guard(VeskLock::Media);
    Vesk::LogBlue("VeskMedia::CreateFromMedia");
    Vesk::Log(" : ");
    bool shared = false;
    const uint32_t index = VeskMediaTable::ShareOrTake(table, kTableSize, "", shared, false);
    if (index == kTableSize) return VMEDIA_NONE;
    Entry& e = table[index];
    e.fromMemory = true;
    const char* failed =
        VeskMediaGraph::OpenMemory(e, block, size, dshow::MediaType{major, subtype});
    if (!failed) failed = TakeAudioGraph(e);
    return Finish(e, index, failed, "CreateFromMemory", false);
}

void Release(VMEDIA media) {
    CCriticalSectionLock guard(VeskLock::Media);
    Entry* e = Used(media);
    if (!e) return;
    ReleaseEntry(*e);
    VeskMediaTable::LogRelease("VeskMedia::Release", media);
}

void Play(VMEDIA media, bool loop, int32_t following) {
    Entry* e = Used(media);
    if (!e) return;
    if (e->followedEnds > 0 && !e->paused) {
        // Taken up: playing again unless more passes ended meanwhile, or all did.
        --e->followedEnds;
        e->playing = e->followedEnds == 0 && !e->finished;
        e->loop = loop;
        return;
    }
    Stop(media);
    // Told before the graph decodes from the start, so that the end of this pass already
    // leads into the next.
    e->seeking->SetFollowingPasses(following);
    SeekToStart(*e);
    e->control->Run();
    e->playing = true;
    e->loop = loop;
}

void Stop(VMEDIA media) {
    Entry* e = Used(media);
    if (!e) return;
    e->control->Stop();
    e->seeking->SetFollowingPasses(0);
    SeekToStart(*e);
    e->playing = false;
    e->loop = false;
    e->paused = false;
    e->followedEnds = 0;
    e->finished = false;
}

void Pause(VMEDIA media) {
    Entry* e = Used(media);
    if (!e) return;
    if (e->paused)
        e->control->Run();
    else
        e->control->Pause();
    e->paused = !e->paused;
}

void SetVolume(VMEDIA media, float volume) {
    if (Entry* e = Used(media)) VeskMediaGraph::SetVolume(*e, volume);
}

void SetPan(VMEDIA media, float pan) {
    if (Entry* e = Used(media)) VeskMediaGraph::SetPan(*e, pan);
}

void SetSpeed(VMEDIA media, double speed) {
    if (Entry* e = Used(media)) VeskMediaGraph::SetSpeed(*e, speed);
}

bool IsPlay(VMEDIA media) {
    Entry* e = Used(media);
    return e && e->playing;
}

int64_t GetTotalTime(VMEDIA media) {
    Entry* e = Used(media);
    return e ? VeskMediaGraph::Duration(*e) : -1;
}

int64_t GetPlayPosition(VMEDIA media) {
    Entry* e = Used(media);
    return e ? VeskMediaGraph::Position(*e) : 0;
}

void SetPlayPosition(VMEDIA media, int64_t position) {
    if (Entry* e = Used(media)) VeskMediaGraph::SeekTo(*e, position);
}

void OnGraphEvent() {
    Entry* table = Table();
    if (!table) return;
    for (uint32_t i = 0; i < kTableSize; ++i) {
        Entry& e = table[i];
        if (!e.used) continue;
        int32_t code = 0;
        intptr_t p1 = 0, p2 = 0;
        while (e.used && dshow::Succeeded(e.events->GetEvent(&code, &p1, &p2, 0))) {
            e.events->FreeEventParams(code, p1, p2);
            if (code == dshow::EC_COMPLETE) OnComplete(e, p2);
        }
    }
}

}  // namespace VeskMedia

namespace VeskMedia::test {

void WaitCued(VMEDIA media) {
    if (Entry* e = Used(media)) VeskMediaGraph::WaitCued(*e);
}

const char* PathOf(VMEDIA media) {
    Entry* e = Used(media);
    return e ? e->path : "";
}

uint32_t RefCount(VMEDIA media) {
    Entry* e = Used(media);
    return e ? e->refs : 0;
}

}  // namespace VeskMedia::test
