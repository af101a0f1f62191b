// The ending of a sound or movie file's name: judged as the script wrote it, and what a refusal
// by it says (the ending as the name has it and the endings that kind accepts).
#pragma once
#include <algorithm>
#include <string>
#include <string_view>

// The release engine's key of a name is in small letters: `key` takes back the last letters of
// `written` (as far as an ending reaches) where it ends in them, so that both engines judge the
// ending of the name as the script wrote it. A key that does not end so is left as it is.
inline void KeepWrittenEnding(std::string& key, std::string_view written) {
    const size_t n = std::min<size_t>({written.size(), key.size(), 4});
    const std::string_view tail = written.substr(written.size() - n);
    for (size_t i = 0; i < n; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; };
        if (lower(key[key.size() - n + i]) != lower(tail[i])) return;
    }
    key.replace(key.size() - n, n, tail);
}

// "拡張子 "mp4" のムービーは使えません。使える拡張子は avi mpg ... です
// (大文字と小文字を区別します)", for `kind` ("サウンド", "ムービー") and the accepted endings. The
// ending is what follows the last dot of the name's last component, or its last three characters
// where that has no dot.
inline std::string EndingRefusal(std::string_view file, const char* kind, const char* accepted) {
    const size_t dot = file.rfind('.');
    const size_t cut = file.find_last_of("\\/");
    std::string_view ending = file.substr(file.size() < 3 ? 0 : file.size() - 3);
    if (dot != std::string_view::npos && (cut == std::string_view::npos || dot > cut))
        ending = file.substr(dot + 1);
    return "拡張子 \"" + std::string(ending) + "\" の" + kind + "は使えません。使える拡張子は " +
           accepted + " です (大文字と小文字を区別します)";
}
