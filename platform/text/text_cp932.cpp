// CP932 <-> UTF-8 through glibc's iconv.
#include "platform/text/text_cp932.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>

namespace PlatformText {
namespace {

// One conversion with a fresh descriptor; the output grows until the input is used up.
bool Convert(const char* to, const char* from, std::string_view in, std::string* out) {
    out->clear();
    // Pure ASCII is the same in both encodings (CP932 keeps 0x5C as the backslash).
    bool ascii = true;
    for (unsigned char c : in) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        out->assign(in);
        return true;
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string buffer(in.size() * 3 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = buffer.data();
    size_t dst_left = buffer.size();
    bool ok = true;
    while (src_left > 0) {
        if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                size_t used = buffer.size() - dst_left;
                buffer.resize(buffer.size() * 2);
                dst = buffer.data() + used;
                dst_left = buffer.size() - used;
                continue;
            }
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok) return false;
    buffer.resize(buffer.size() - dst_left);
    *out = std::move(buffer);
    return true;
}

}  // namespace

bool Cp932ToUtf8(std::string_view cp932, std::string* utf8) {
    return Convert("UTF-8", "CP932", cp932, utf8);
}
bool Utf8ToCp932(std::string_view utf8, std::string* cp932) {
    return Convert("CP932", "UTF-8", utf8, cp932);
}

bool Cp932ToTerminal(std::string_view cp932, std::string* out) {
    // The user's locale is read without making it the process's own.
    std::string codeset;
    if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
        codeset = nl_langinfo_l(CODESET, loc);
        freelocale(loc);
    }
    const bool plain = codeset.empty() || codeset == "UTF-8" || codeset == "ANSI_X3.4-1968";
    if (!plain && Convert(codeset.c_str(), "CP932", cp932, out)) return true;
    return Cp932ToUtf8(cp932, out);
}

}  // namespace PlatformText
