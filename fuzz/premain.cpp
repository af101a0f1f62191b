// Fuzz target: arbitrary bytes as "main.txt", run through the pre-main phase without a window.
// Errors are expected; a crash, a hang or a sanitizer report is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/script/command.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"

namespace {

// Each run works in its own folder so that "main.txt" is the only file the engine sees.
void EnterWorkFolder() {
    static bool done = false;
    if (done) return;
    char pattern[] = "/tmp/qv_premain_fuzz_XXXXXX";
    if (mkdtemp(pattern) && chdir(pattern) == 0) done = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterWorkFolder();
    FILE* f = std::fopen("main.txt", "wb");
    if (!f) return 0;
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
    return 0;
}
