// Fuzz target: comment removal and the tokenizer over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "engine/script/reporters.h"
#include "engine/script/script.h"
#include "fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QVDebugLog::Open();  // drops the previous input's messages
    MemoryFile file;
    file.Load(std::string(reinterpret_cast<const char*>(data), size), kFileRead);
    QVTokenGroups groups;
    if (file.DeleteComment() && ScriptReader(file, &groups) == kScriptReadOk) {
        // Every group that the reader may meet holds at least one token.
        for (const auto& g : groups) {
            if (g.empty()) __builtin_trap();
        }
    }
    return 0;
}
