// Fuzz target: the file class's text and binary readers and the unscrambler over arbitrary
// bytes. The first byte picks the formats; the rest is the content.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/memory_file.h"
#include "shared/encryption_file.h"

namespace {

// Reads fields until a reader fails or nothing is consumed.
void ReadAll(MemoryFile& f, bool binary, uint8_t selector) {
    // The order is tied to the switch below, whose case numbers are positions in this table: an
    // entry added or moved needs its case and the modulus 10 changed too, or a read gets a pointer
    // of the wrong type.
    static const char* const kText[] = {"%d",     "%i",     "%f",      "%c",   "%s",
                                        "%5 ,;s", "a%d,%i", "%3\"s\"", "表%d", "%%%c"};
    static const char* const kBinary[] = {"%c", "%i",    "%f",   "%d", "%4s",
                                          "%s", "Q%i%d", "%8,s", "%%"};
    // The fixed bound ends the loop even if no read ever fails. The selector shifts the starting
    // format, and each round moves on to the next one, wrapping at the table's end.
    for (int round = 0; round < 64; ++round) {
        char c;
        int32_t i;
        float fl;
        double d;
        std::string s;
        int32_t r;
        if (binary) {
            const char* fmt = kBinary[(selector + round) % (sizeof kBinary / sizeof kBinary[0])];
            // The argument type follows the format's second character. "Q%i%d" has '%' there, so
            // it passes these tests and is caught by its first letter; the string forms and "%%"
            // fall to the last branch.
            if (fmt[1] == 'c')
                r = f.Read(fmt, &c);
            else if (fmt[1] == 'i')
                r = f.Read(fmt, &i);
            else if (fmt[1] == 'f')
                r = f.Read(fmt, &fl);
            else if (fmt[1] == 'd')
                r = f.Read(fmt, &d);
            else if (fmt[0] == 'Q')
                r = f.Read(fmt, &i, &d);
            else
                r = f.Read(fmt, &s);
        } else {
            const char* fmt = kText[(selector + round) % (sizeof kText / sizeof kText[0])];
            // With selector 5, round 3 gives 8, the format "表%d", which needs a double. Positions
            // 4, 5 and 7 are the string forms and share the default.
            switch ((selector + round) % 10) {
                case 0:
                    r = f.Read(fmt, &d);
                    break;
                case 1:
                    r = f.Read(fmt, &i);
                    break;
                case 2:
                    r = f.Read(fmt, &fl);
                    break;
                case 3:
                    r = f.Read(fmt, &c);
                    break;
                case 6:
                    r = f.Read(fmt, &d, &i);
                    break;
                case 8:
                    r = f.Read(fmt, &d);
                    break;
                case 9:
                    r = f.Read(fmt, &c);
                    break;
                default:
                    r = f.Read(fmt, &s);
                    break;
            }
            f.SkipSpace();
        }
        std::string bytes;
        // Raw bytes are taken only after a read that stored nothing, so that the next format
        // starts further on: selector 9 asks for 1 + 2 = 3 bytes. A negative result ends the loop.
        if (r <= 0 && f.ReadBytes(1 + selector % 7, &bytes) < 0) break;
    }
    f.Seek(-static_cast<int64_t>(selector), 2);
    f.Seek(selector, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no selector, and size - 1 below would wrap around.
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    MemoryFile f;
    // The low two bits pick the mode and the upper six go to ReadAll. A first byte of 22 gives
    // mode 2 and selector 5, so binary reading starts at "%s".
    switch (selector & 3) {
        case 0:
            f.Load(content, kFileRead);
            ReadAll(f, false, selector >> 2);
            break;
        case 1:
            f.Load(content, kFileRead | kFileBinary);
            ReadAll(f, true, selector >> 2);
            break;
        case 2:  // scrambled: unscramble, then read the record stream
            f.Load(content, kFileRead | kFileBinary);
            if (f.Decryption()) ReadAll(f, true, selector >> 2);
            break;
        default: {  // a scrambled round trip gives the bytes back, and a range decodes alike
            std::string stored = EncryptionFile::Scramble(content), back;
            // The trap turns a wrong round trip into a crash, which the fuzzer reports; a plain
            // return would pass unnoticed.
            if (!EncryptionFile::Unscramble(stored, &back) || back != content) __builtin_trap();
            uint8_t key, step;
            // Here the raw content is taken as if already scrambled. Key and step are used only
            // once ReadKey has succeeded, and the size test keeps the shortened copy from being
            // empty.
            if (EncryptionFile::ReadKey(content, content.size(), &key, &step) &&
                content.size() > 2) {
                std::string range = content.substr(0, content.size() - 2);
                EncryptionFile::Apply(key, step, selector, reinterpret_cast<uint8_t*>(range.data()),
                                      range.size());
            }
            break;
        }
    }
    return 0;
}
