// Save and load speed. The load: the save of the scene that holds every kind of record, played
// headless, loaded again and again from a frame of that title, against reading the same file's
// bytes; the goals are 20 times the read and 50 ms. The save: the whole save stream of a large
// scene (50 layers with a layer history, 10 texts of 400 characters in 8 outputs each with a full
// text log, 100 buttons and 10,000 variables) written into memory, then the whole save (stream,
// scramble and the replacing write) to a file. Reported in milliseconds per save and the file's
// size; the goal is one frame (16.7 ms).
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/display/layer.h"
#include "engine/display/text.h"
#include "engine/display/text_log.h"
#include "engine/media/save_load.h"
#include "engine/script/reporters.h"
#include "engine/script/script.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "engine/widgets/button.h"
#include "engine/widgets/input.h"
#include "library/core/vesk_sound.h"
#include "shared/path_resolver.h"
#include "shared/qv_file.h"
#include "tests/support/every_record.h"

namespace {

// <chrono> cannot be compiled to Shift-JIS, so the clock is read directly.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The layer records as the writer reads them; no pictures are needed for that.
void MakeLayers() {
    QVLayerState& s = QVLayer::State();
    for (uint32_t n = 0; n < 50; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "layer%02u", n);
        auto* t = new QVTexture;
        t->alpha = 255;
        t->position = VESKRECT{float(n), float(n), 640, 480};
        if (n % 5 == 0) t->alphaMove = std::make_unique<QVAlphaMove>();
        auto [it, inserted] = s.layers.emplace(name, t);
        s.ids[n] = it;
        int32_t rect[4] = {0, 0, 640, 480};
        QVLayer::AddHistory(kHistEmpty, "", kNoLayerId, name, n, nullptr, rect, nullptr);
        QVLayer::AddHistory(kHistFill, "", kNoLayerId, name, n, nullptr, rect, nullptr);
    }
}

void MakeTexts() {
    for (int n = 0; n < 10; ++n) {
        std::string name = "text" + std::to_string(n);
        QVTextLayer* t = nullptr;
        QVText::Create(name, 0, false, false, &t);
        for (int b = 0; b < 8; ++b) {
            QVTextBlock block;
            block.body = std::string(100, 'a');
            t->blocks.push_back(block);
        }
        t->chars.resize(400);
    }
    QVTextLog::SetMaxSize(1000);
    for (int n = 0; n < 1000; ++n) QVTextLog::Add(std::string(100, 'x'), "voice.ogg");
}

void MakeButtons() {
    QVKeyGroup* left = QVInput::SearchKeyGroup("MOUSE_LEFT");
    const std::string* none[5] = {};
    for (int b = 0; b < 100; ++b) {
        char name[32];
        std::snprintf(name, sizeof name, "button%03d", b);
        VESKRECT r{float(b * 6), 0, 30, 40};
        QVSwitch* button = CreateButton(name, none, &r, (b % 2) ? kSwitchLatch : kSwitchMoment);
        if (left) button->keys.Add(left, kKeyPush);
    }
}

void MakeVariables() {
    for (int n = 0; n < 10000; ++n) {
        QVVariable* v = nullptr;
        QVVariable::CreateNormalValue(&v, "v" + std::to_string(n));
        QVVariable::SetValue(v, "", n);
    }
}

// The load of the every-record scene's top-level save, timed from a frame of the title that made
// it; false when the title does not get there or a load fails.
bool BenchLoad() {
    const std::string dir = ProgramDir();
    const std::string path = dir + "/top.dat";
    VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
    // The title's single-instance lock in a folder of its own, away from every other run's.
    char lockDir[] = "/tmp/qv_load_bench_XXXXXX";
    if (!mkdtemp(lockDir)) return false;
    setenv("XDG_RUNTIME_DIR", lockDir, 1);
    const int kRounds = 20;
    double load = 0, read = 0;
    long size = 0;
    bool loaded = false;
    every_record::PlayBesideProgram(every_record::Scene(0, "save \"top.dat\"\n", ""), [&] {
        std::string engine;
        if (access(path.c_str(), R_OK) != 0 || !QVPath::ToEnginePath(path, &engine)) return false;
        loaded = QVSaveLoad::Load(engine);  // the first load also fills the caches
        double start = Now();
        for (int r = 0; r < kRounds && loaded; ++r) loaded = QVSaveLoad::Load(engine);
        load = (Now() - start) / kRounds * 1000;
        std::string bytes;
        start = Now();
        for (int r = 0; r < kRounds; ++r) {
            FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) return true;
            std::fseek(f, 0, SEEK_END);
            size = std::ftell(f);
            std::fseek(f, 0, SEEK_SET);
            bytes.resize(size_t(size));
            if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) loaded = false;
            std::fclose(f);
        }
        read = (Now() - start) / kRounds * 1000;
        return true;
    });
    const std::string log = ReadAll(dir + "/DebugLog.txt");
    for (const char* f : {"main.txt", "DebugLog.txt", "top.dat"}) unlink((dir + "/" + f).c_str());
    for (const char* f : every_record::kMedia) unlink((dir + "/" + f).c_str());
    VeskSound::test::SetModulePath(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(lockDir, ec);
    if (!loaded) {
        std::fprintf(stderr, "the load failed\n%s\n", log.c_str());
        return false;
    }
    std::printf("figure load of the every-record save: %.3f ms\n", load);
    std::printf("figure read of its bytes: %.4f ms\n", read);
    std::printf("figure its file size: %ld bytes\n", size);
    // A load reopens fonts and decodes sounds, so it is far slower than reading the bytes: a
    // figure to watch, the goal is the 50 ms below.
    std::printf("figure load over the read: %.1f times\n", load / read);
    std::printf("ratio load over 50 ms: %.3f (goal <= 1)\n", load / 50);
    return true;
}

}  // namespace

int main() {
    if (!BenchLoad()) return 1;
    QVDebugLog::Open();
    QVSystem::State().preMain = false;
    QVSystem::State().systemLog = false;
    QVInput::Init();
    QVScriptList::SetCurrent(QVScriptList::Insert("main.txt", QVTokenGroups{}));
    MakeLayers();
    MakeTexts();
    MakeButtons();
    MakeVariables();

    const int kRounds = 50;
    size_t stream = 0;
    double start = Now();
    for (int r = 0; r < kRounds; ++r) {
        QVFile file;
        file.Open(kFileRead | kFileWrite | kFileCreate | kFileBinary, "??bench??");
        if (!QVSaveLoad::SaveState(file)) {
            std::fprintf(stderr, "the save failed\n%s\n", QVDebugLog::GetText().c_str());
            return 1;
        }
        stream = file.GetContent().size();
        file.FileClose(false);
    }
    double inMemory = (Now() - start) / kRounds * 1000;

    char dir[] = "/tmp/qv_save_bench_XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string engine;
    QVPath::ToEnginePath(std::string(dir) + "/slot.dat", &engine);
    start = Now();
    for (int r = 0; r < kRounds; ++r) {
        if (!QVSaveLoad::Save(engine)) {
            std::fprintf(stderr, "the save failed\n%s\n", QVDebugLog::GetText().c_str());
            return 1;
        }
    }
    double toDisk = (Now() - start) / kRounds * 1000;
    std::string file = std::string(dir) + "/slot.dat";
    FILE* f = std::fopen(file.c_str(), "rb");
    long size = 0;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        size = std::ftell(f);
        std::fclose(f);
    }
    unlink(file.c_str());
    rmdir(dir);

    std::printf("figure save stream in memory: %.3f ms\n", inMemory);
    std::printf("figure save to a file: %.3f ms\n", toDisk);
    std::printf("figure save stream size: %zu bytes\n", stream);
    std::printf("figure save file size: %ld bytes\n", size);
    std::printf("ratio save to a file over one frame: %.3f (goal <= 1)\n", toDisk / (1000.0 / 60));
    QVDebugLog::Close(false);
    return 0;
}
