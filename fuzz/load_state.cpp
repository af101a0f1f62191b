// Fuzz target: the load of a saved state. The engine plays the scene that holds every kind of
// record a save writes, headless, and saves it at top level and inside a function call; those
// two streams are the seeds. From a frame of that running title the fuzzer then takes over:
// each input is a plain save stream, scrambled as a save file and loaded with `load` over the
// live state. Failed loads are expected; a crash, a hang, a leak or a sanitizer report is a
// fault.
//
// libFuzzer's own loop runs inside the frame (LLVMFuzzerRunDriver), so this file has its own
// main; the fuzzer ends the process when it is done, and the files the title made go then.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/media/save_load.h"
#include "engine/script/reporters.h"
#include "library/core/vesk_sound.h"
#include "shared/encryption_file.h"
#include "shared/path_resolver.h"
#include "tests/support/every_record.h"

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                   int (*callback)(const uint8_t* data, size_t size));

namespace {

namespace fs = std::filesystem;

int g_argc = 0;
char** g_argv = nullptr;
std::string g_work;   // the target's folder under TMPDIR: the lock, the seeds and the loaded file
std::string g_input;  // the loaded file, in engine form
std::vector<std::string> g_made;  // the title's files beside the program

void RemoveFiles() {
    std::error_code ec;
    for (const std::string& f : g_made) fs::remove(f, ec);
    if (!g_work.empty()) fs::remove_all(g_work, ec);
}

// The fuzzer ends the process with exit() from inside a frame of the running title, which never
// shuts down: the destructors of the engine's tables would then free objects that other tables
// still name. So the exit goes at once, with the fuzzer's status, once the title's files are
// gone (libFuzzer's leak check after each input stands in for the one at the exit). Set after
// the first load, when the objects of the title and of a load have been made.
void EndAtOnce(int status, void*) {
    RemoveFiles();
    std::_Exit(status);
}

int LoadOne(const uint8_t* data, size_t size) {
    const std::string stored =
        EncryptionFile::Scramble(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string os;
    if (!QVPath::ToOsPath(g_input, &os)) std::abort();
    std::ofstream(os, std::ios::binary) << stored;
    QVSaveLoad::Load(g_input);
    static const bool ending = on_exit(EndAtOnce, nullptr) == 0;
    if (!ending) std::abort();
    return 0;
}

// The seeds are the plain streams of the two saves; they are given to the fuzzer as one more
// corpus folder unless it was asked to run single inputs (a crash to reproduce).
bool StartFuzzing() {
    const std::string dir = ProgramDir();
    std::vector<std::string> seeds;
    for (const char* name : {"top.dat", "call.dat"}) {
        std::string plain;
        if (!EncryptionFile::Unscramble(ReadAll(dir + "/" + name), &plain)) return false;
        seeds.push_back(plain);
    }
    const std::string seedDir = g_work + "/seeds";
    fs::create_directory(seedDir);
    for (size_t n = 0; n < seeds.size(); ++n)
        std::ofstream(seedDir + "/seed" + std::to_string(n), std::ios::binary) << seeds[n];
    if (!QVPath::ToEnginePath(g_work + "/input.dat", &g_input)) std::abort();

    static std::vector<char*> args(g_argv, g_argv + g_argc);
    bool fuzzing = true;
    for (int n = 1; n < g_argc; ++n)
        if (g_argv[n][0] != '-') fuzzing = fs::is_directory(g_argv[n]);
    static std::string seedArg = seedDir;
    if (fuzzing) args.push_back(seedArg.data());
    args.push_back(nullptr);
    int argc = static_cast<int>(args.size()) - 1;
    char** argv = args.data();
    return LLVMFuzzerRunDriver(&argc, &argv, LoadOne) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_load_fuzz_XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    g_work = pattern;
    // The single-instance lock of the title lives there too, away from every other run's.
    setenv("XDG_RUNTIME_DIR", g_work.c_str(), 1);
    const std::string dir = ProgramDir();
    for (const char* f : {"main.txt", "DebugLog.txt", "top.dat", "call.dat"})
        g_made.push_back(dir + "/" + f);
    for (const char* f : every_record::kMedia) g_made.push_back(dir + "/" + f);
    std::atexit(RemoveFiles);

    VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
    // Each failed load writes its messages; the log stays in memory.
    QVDebugLog::SetSizeLimit(32 * 1024);
    const std::string script = every_record::Scene(
        0, "save \"top.dat\"\n",
        "save \"call.dat\"\nstart_command_execute\nwait 1000\nstop_command_execute\n");
    every_record::PlayBesideProgram(script, [&] {
        if (!fs::exists(dir + "/call.dat")) return false;
        if (!StartFuzzing()) {
            std::fprintf(stderr, "the title did not make its saves\n%s\n",
                         QVDebugLog::GetText().c_str());
            std::exit(1);
        }
        return true;
    });
    std::fprintf(stderr, "the title ended before its saves\n%s\n", QVDebugLog::GetText().c_str());
    return 1;
}
