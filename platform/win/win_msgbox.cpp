// Message boxes: the test host's answerer first, then the back end's box (none once the display
// is gone).
#include "platform/win/win.h"
#include "platform/win/win_internal.h"

namespace win {

namespace core {
int FirstAnswer(uint32_t type) {
    switch (type & 0x0F) {
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            return IDYES;
        case MB_RETRYCANCEL:
            return IDRETRY;
        default:
            return IDOK;
    }
}
}  // namespace core

int MessageBox(HWND owner, const char* text, const char* caption, uint32_t type) {
    text = text ? text : "";
    caption = caption ? caption : "";
    int answer = 0;
    if (core::AnswerTestBox(owner, text, caption, type, answer)) return answer;
    // No box can show without the display, and the back end's box would still reach for it.
    if (DisplayLost()) return core::FirstAnswer(type);
    Backend& backend = core::ActiveBackend();
    answer = backend.MessageBox(core::FindBackendWindow(owner), core::Cp932ToUtf8(text).c_str(),
                                core::Cp932ToUtf8(caption).c_str(), type);
    return answer > 0 ? answer : core::FirstAnswer(type);
}

}  // namespace win
