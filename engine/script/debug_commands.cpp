// Debug commands (error handling, messages into the debug log, development-only blocks) and the
// release-setting commands, whose texts the development engine checks and keeps for saves.
#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"

namespace {

// Reads a text with its embedded values (the values start at parameter 1).
bool ReadExpandedText(const char* textTag, const char* valuesTag, std::string& text,
                      const char* countTag) {
    if (!ParamCountAtLeast(1, countTag)) return false;
    if (!QVFuncSet::GetStringElement(text, textTag, 0)) return false;
    uint32_t index = 1;
    return QVFuncSet::GetTextElement(valuesTag, index, nullptr, text);
}

// Reads the one string parameter into `out`.
bool ReadOneString(const char* tag, std::string& out, const char* countTag) {
    if (!ParamCountIs(1, countTag)) return false;
    std::string text;
    if (!QVFuncSet::GetStringElement(text, tag, 0)) return false;
    out = std::move(text);
    return true;
}

// Pushes a block kind that opens a region.
bool OpenBlock(uint32_t kind, const char* countTag) {
    if (!ParamCountIs(0, countTag)) return false;
    QVCommand::State().blocks.push_back(kind | RegionSkipBit());
    return true;
}

}  // namespace

// debug_error_ignore : a failed command whose error was reported is passed over.
bool ReadCmdDebugErrorIgnore() {
    if (!ParamCountIs(0, "ReadCmdDebugErrorIgnore(1)")) return false;
    QVSystem::State().errorIgnore = true;
    return true;
}

// debug_error_stop : a failed command stops the script.
bool ReadCmdDebugErrorStop() {
    if (!ParamCountIs(0, "ReadCmdDebugErrorStop(1)")) return false;
    QVSystem::State().errorIgnore = false;
    return true;
}

// debug_message text, values... : the expanded text into the debug log, as it is.
bool ReadCmdDebugMessage() {
    std::string text;
    if (!ReadExpandedText("ReadCmdDebugMessage(1)", "ReadCmdDebugMessage(2)", text,
                          "ReadCmdDebugMessage(3)"))
        return false;
    WriteLog("%s", text.c_str());
    return true;
}

// debug_only : its lines run in the development engine.
bool ReadCmdDebugOnly() {
    return OpenBlock(kBlockDebugOnly, "ReadCmdDebugOnly(1)");
}

// debug_only_end : only the innermost debug_only entry leaves the stack; blocks opened inside
// the region and still open stay open.
bool ReadCmdDebugOnlyEnd() {
    if (!ParamCountIs(0, "ReadCmdDebugOnlyEnd(1)")) return false;
    auto& blocks = QVCommand::State().blocks;
    std::deque<uint32_t> kept;
    while (!blocks.empty()) {
        uint32_t top = QVCommand::PopBlock();
        if (top & kBlockDebugOnly) {
            for (uint32_t kind : kept) blocks.push_back(kind);
            return true;
        }
        kept.push_front(top);
    }
    ReportErrorAt("ReadCmdDebugOnlyEnd(3)",
                  "debug_only_end に対応する \"%s\" が見つかりませんでした\n", "debug_only");
    return false;
}

// release_system_log_name name
bool ReadCmdReleaseSystemLogName() {
    return ReadOneString("ReadCmdReleaseSystemLogName(1)", QVSystem::State().releaseLogName,
                         "ReadCmdReleaseSystemLogName(2)");
}
// release_error_message_title title
bool ReadCmdReleaseErrorMessageTitle() {
    return ReadOneString("ReadCmdReleaseErrorMessageTitle(1)", QVSystem::State().releaseErrorTitle,
                         "ReadCmdReleaseErrorMessageTitle(2)");
}

// release_error_message text, values...
bool ReadCmdReleaseErrorMessage() {
    std::string text;
    if (!ReadExpandedText("ReadCmdReleaseErrorMessage(3)", "ReadCmdReleaseErrorMessage(4)", text,
                          "ReadCmdReleaseErrorMessage(1)"))
        return false;
    QVSystem::State().releaseErrorMessage = std::move(text);
    return true;
}

// release_only : every line up to release_only_end is passed over here.
bool ReadCmdReleaseOnly() {
    return OpenBlock(kBlockReleaseOnly, "ReadCmdReleaseOnly(1)");
}

// release_only_end
bool ReadCmdReleaseOnlyEnd() {
    return PopBlockOfKind(kBlockReleaseOnly, "release_only_end", "release_only");
}
