// Fuzz target: the load of a global save, the file most likely to reach a player damaged, since it
// lasts across runs. Each input is a plain global-save stream, scrambled as a save file; a title
// loads it with `load_global` from the function of a key (Enter, which the test host presses
// first) while a `var_select` waits to store into a global array element, cancels the selection,
// then reads and writes every global, saves them again and loads that save back, in a small
// window, whose frames cost little. The seed is the title's own global save. Failed loads are
// expected; a crash, a hang, a leak or a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/title_host.h"
#include "shared/encryption_file.h"

namespace {

const char kTitle[] =
    "global_value g, ga@3, gm@2@3;\n"
    "global_string gs, gsa@2;\n"
    "value i, j, n;\n"
    "string s;\n"
    "window_size 64, 48;\n"
    "create_window;\n"
    "stop_command_execute;\n"
    "g = 7;\n"
    "ga@2 = -5;\n"
    "gm@1@2 = 12;\n"
    "gs = \"表示\";\n"
    "gsa@1 = \"abc\";\n"
    "save_global \"seed.dat\";\n"
    "key_group \"go\", \"KEY_ENTER\";\n"
    "key_set_function \"go\", \"reload\", now_push;\n"
    "start_command_execute;\n"
    "var_select \"one\", \"two\", gm@2@3;\n"
    "key_group_release \"go\";\n"
    "stop_command_execute;\n"
    "n = g + ga@1 + ga@2 + ga@3 + gm@2@3;\n"
    "i = 1;\n"
    "loop i <= 2;\n"
    "j = 1;\n"
    "loop j <= 3;\n"
    "n = n + gm@i@j;\n"
    "gm@i@j = n;\n"
    "j = j + 1;\n"
    "loop_end;\n"
    "i = i + 1;\n"
    "loop_end;\n"
    "s = gs + gsa@1 + gsa@2;\n"
    "text_string \"%v %s\", n, s, gsa@2;\n"
    "g = g + 1;\n"
    "save_global \"again.dat\";\n"
    "load_global \"again.dat\";\n"
    "end;\n"
    "function reload;\n"
    "load_global \"global.dat\";\n"
    "select_cancel;\n"
    "function_end;\n";

// The title's global save, as plain content, in a folder given to the fuzzer as one more corpus
// (unless it runs single inputs).
void AddSeed(int* argc, char*** argv) {
    if (!title_host::Fuzzing(*argc, *argv)) return;
    const title_host::Folders& folders = title_host::Scratch();
    title_host::Refill(folders.title, {{"main.txt", kTitle}});
    title_host::Play("QuorvelD", nullptr);
    std::ifstream in(folders.title + "/seed.dat", std::ios::binary);
    std::string plain;
    if (!EncryptionFile::Unscramble(std::string(std::istreambuf_iterator<char>(in), {}), &plain))
        std::abort();
    const std::string seeds = folders.work + "/seeds";
    std::filesystem::create_directory(seeds);
    std::ofstream(seeds + "/seed", std::ios::binary) << plain;
    title_host::AddCorpus(argc, argv, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddSeed(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    title_host::Refill(
        title_host::Scratch().title,
        {{"main.txt", kTitle},
         {"global.dat", EncryptionFile::Scramble(
                            std::string_view(reinterpret_cast<const char*>(data), size), 91, 7)}});
    title_host::Play("QuorvelD", nullptr);
    return 0;
}
