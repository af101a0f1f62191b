// Fuzz target: arbitrary bytes as "main.txt", run through the pre-main phase without a window.
// Errors are expected; a crash, a hang or a sanitizer report is a fault.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/script/command.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"

namespace {

// Each input runs in one work folder of its own so that "main.txt" is the only file the engine
// sees. The folder is entered only while an input runs, so the corpus and other paths given to
// the fuzzer relative to where it started keep working, and it goes, with whatever the engine
// wrote into it, when the fuzzer exits.
std::string g_work;
int g_start = -1;  // the folder the fuzzer started in

void RemoveWorkFolder() {
    std::error_code ec;
    if (!g_work.empty()) std::filesystem::remove_all(g_work, ec);
}

bool EnterWorkFolder() {
    if (g_work.empty()) {
        g_start = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_premain_fuzz_XXXXXX";
        if (g_start < 0 || ::mkdtemp(pattern.data()) == nullptr) return false;
        g_work = pattern;
        std::atexit(RemoveWorkFolder);
    }
    return ::chdir(g_work.c_str()) == 0;
}

void LeaveWorkFolder() {
    if (::fchdir(g_start) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!EnterWorkFolder()) std::abort();
    FILE* f = std::fopen("main.txt", "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    GetReportFlags() = QVReportFlags{};
    if (QVSystem::Init()) {
        // Every line is read once (nothing in the pre-main set jumps back), so the loop ends at the
        // script's end at the latest; the bound only guards against a fault.
        for (size_t i = 0; i <= size + 1 && QVSystem::State().preMain; ++i) {
            uint32_t r = QVCommand::ReadCommand();
            if (r == kCmdError || r == kCmdEnd) break;
        }
        SystemShutdown(true);
        QVDebugLog::Close(false);
    }
    LeaveWorkFolder();
    return 0;
}
