// Shift-JIS (code page 932) <-> UTF-8 conversion at the boundary to the operating system.
// Always iconv's "CP932": "SHIFT_JIS" would turn 0x5C into a yen sign.
#pragma once
#include <string>
#include <string_view>

namespace PlatformText {

// False when the input holds a sequence that has no form in the other encoding.
bool Cp932ToUtf8(std::string_view cp932, std::string* utf8);
bool Utf8ToCp932(std::string_view utf8, std::string* cp932);
// Shift-JIS into the encoding of the user's locale (LC_ALL, LC_CTYPE, LANG) for a terminal:
// UTF-8 unless the locale names another encoding that can hold the text (EUC-JP, a Shift-JIS
// locale, ...). A locale without a real encoding (C, POSIX) gets UTF-8, which terminals show.
bool Cp932ToTerminal(std::string_view cp932, std::string* out);

}  // namespace PlatformText
