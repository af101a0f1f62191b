// Fuzz target: arbitrary bytes as the logical content of "script.qvo" (scrambled as the converter
// scrambles it) for a whole run of the release engine: the compiled reader's jumps and function
// bodies, the compiled evaluation and every command handler, for a few hundred frames with keys
// and clicks, beside the image and audio packs of the pictures and sounds the seeds name. The
// seeds are the seed scripts of the script targets as the converter compiles them. Errors are
// expected; a crash, a hang, a leak or a sanitizer report is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "converter/qk_system.h"
#include "fuzz/title_host.h"
#include "shared/encryption_file.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the converter in `stage` with the options given; the content of the object file `name`
// it wrote there (removed), or "" when it wrote none.
std::string Convert(const std::string& stage, std::vector<const char*> argv, const char* name) {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd) || ::chdir(stage.c_str()) != 0) std::abort();
    argv.insert(argv.begin(), "QVConverter");
    QKSystem::Run(static_cast<int>(argv.size()), argv.data(), false);
    if (::chdir(cwd) != 0) std::abort();
    const fs::path made = fs::path(stage) / name;
    std::string stored = fs::exists(made) ? Read(made) : "";
    std::error_code ec;
    fs::remove(made, ec);
    return stored;
}

// Where the converter runs. A script object names the folder it was converted in, and the
// release engine finds its media in the packs under that folder's names; so the folder is the
// same from run to run (beside where the fuzzer runs, there only while the target starts), and
// the inputs a run keeps still find their media in the next.
const std::string& Stage() {
    static const std::string stage = (fs::current_path() / "qv_release_main_stage").string();
    return stage;
}

// The image and audio packs of the scratch folder's media, made once by the converter.
const title_host::Files& Packs() {
    static const title_host::Files packs = [] {
        title_host::Files media, made;
        title_host::AddMedia(media);
        media["main.txt"] = "end;\n";
        const std::string& stage = Stage();
        title_host::Refill(stage, media);
        QKSystem::SetOutput([](std::string_view) {});
        made["image.qvo"] = Convert(stage, {"-s", "-a", "-m"}, "image.qvo");
        made["audio.qvo"] = Convert(stage, {"-s", "-i", "-m"}, "audio.qvo");
        if (made["image.qvo"].empty() || made["audio.qvo"].empty()) std::abort();
        return made;
    }();
    return packs;
}

// Each seed script compiled alone, as the plain content of its script object, into a folder
// that is given to the fuzzer as one more corpus (unless it runs single inputs).
void AddSeeds(int* argc, char*** argv) {
    if (!title_host::Fuzzing(*argc, *argv)) return;
    const std::string& stage = Stage();
    const std::string seeds = title_host::Scratch().work + "/seeds";
    fs::create_directory(seeds);
    int n = 0;
    title_host::Files title;
    title_host::AddMedia(title);
    for (const fs::directory_entry& e : fs::directory_iterator(QV_FUZZ_SCRIPT_SEEDS)) {
        title["main.txt"] = Read(e.path());
        title_host::Refill(stage, title);
        std::string plain;
        if (!EncryptionFile::Unscramble(Convert(stage, {"-i", "-a", "-m"}, "script.qvo"), &plain))
            continue;
        std::ofstream(seeds + "/seed" + std::to_string(n++), std::ios::binary) << plain;
    }
    title_host::AddCorpus(argc, argv, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Packs();
    AddSeeds(argc, argv);
    std::error_code ec;
    fs::remove_all(Stage(), ec);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    title_host::Files files = Packs();
    files["script.qvo"] = EncryptionFile::Scramble(
        std::string_view(reinterpret_cast<const char*>(data), size), 91, 7);
    title_host::Refill(title_host::Scratch().title, files);
    title_host::Play("QuorvelR", QV_ORSEL_MODULE);
    return 0;
}
