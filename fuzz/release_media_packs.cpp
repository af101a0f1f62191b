// Fuzz target: the release engine's media packs. The bytes are the logical content of one pack
// (header and bodies, as the converter lays them out); they are scrambled into an object file of
// the target's temporary folder, which the release engine scans. Every entry the header gives is
// then read from the file and handed, as the creation from memory does, to a graph that reads it
// from memory, typed by its name's ending; the graph is run, seeked and released. Refusals are
// expected; a crash, a hang, a leak or a sanitizer report is a fault.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/release/object_pack.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_test.h"
#include "shared/encryption_file.h"

namespace {

// Entries tried a run: enough for the search to combine a header with a body or two.
constexpr int kMaxEntries = 4;

template <typename T>
T* Query(dshow::GraphBuilder* graph, dshow::Interface which) {
    void* out = nullptr;
    return dshow::Succeeded(graph->QueryInterface(which, &out)) ? static_cast<T*>(out) : nullptr;
}

bool EndsWith(const std::string& name, const char* ending) {
    const std::string e = ending;
    return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
}

// The type the release engine announces for a file of that name; false for none it plays
// through a graph.
bool TypeOf(const std::string& name, dshow::MediaType* type) {
    using dshow::MajorType;
    using dshow::SubType;
    static const struct {
        const char* ending;
        dshow::MediaType type;
    } kTypes[] = {
        {"wav", {MajorType::Stream, SubType::WAVE}},
        {"mid", {MajorType::Stream, SubType::Midi}},
        {"mp3", {MajorType::Stream, SubType::MPEG1Audio}},
        {"wma", {MajorType::Pcm, SubType::WAVE}},
        {"avi", {MajorType::Stream, SubType::Avi}},
        {"mpg", {MajorType::Stream, SubType::MPEG1System}},
        {"mpv", {MajorType::Stream, SubType::MPEG1Video}},
        {"dat", {MajorType::Stream, SubType::MPEG1VideoCD}},
        {"mov", {MajorType::Stream, SubType::QTMovie}},
        {"wmv", {MajorType::Stream, SubType::Avi}},
    };
    for (const auto& t : kTypes) {
        if (EndsWith(name, t.ending)) {
            *type = t.type;
            return true;
        }
    }
    return false;
}

void Play(const std::vector<char>& block, const dshow::MediaType& type) {
    dshow::GraphBuilder* graph = nullptr;
    if (dshow::Failed(dshow::CreateFilterGraph(&graph))) return;
    if (dshow::Succeeded(graph->RenderMemory(block.data(), block.size(), type))) {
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
        }
        if (control) control->Release();
        if (seeking) seeking->Release();
    }
    graph->Release();  // the block is freed only after the graph that read it
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No sound device: the null output. The scan looks at the current folder: one of our own.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* tmp = std::getenv("TMPDIR");
    static const std::string dir =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_packs_fuzz_" + std::to_string(getpid());
    ::mkdir(dir.c_str(), 0700);
    if (::chdir(dir.c_str()) != 0) std::abort();
    std::atexit([] {
        std::remove("pack.qvo");
        if (::chdir("..") == 0) ::rmdir(dir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string stored = EncryptionFile::Scramble(
        std::string_view(reinterpret_cast<const char*>(data), size), 77, 5);
    if (FILE* f = std::fopen("pack.qvo", "wb")) {
        std::fwrite(stored.data(), 1, stored.size(), f);
        std::fclose(f);
    } else {
        return 0;
    }
    ScanObjectPacks();
    for (QVPackKind kind : {kPackImage, kPackAudio, kPackMovie}) {
        const QVPack& pack = GetPack(kind);
        if (!pack.file) continue;
        int tried = 0;
        for (const auto& [name, entry] : pack.index) {
            if (++tried > kMaxEntries) break;
            std::vector<char> block(entry.size ? entry.size : 1);
            if (!pack.file->EncryptionFileRead(pack.path, entry.offset, entry.size, block.data()))
                continue;
            block.resize(entry.size);
            dshow::MediaType type;
            if (!block.empty() && TypeOf(name, &type)) Play(block, type);
        }
    }
    for (uint32_t k = 0; k < kPackKinds; ++k) ClosePack(static_cast<QVPackKind>(k));
    std::remove("pack.qvo");
    return 0;
}
