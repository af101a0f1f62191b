// TalmFile: whole-file open and close, the text and binary formatters and readers.
#include "shared/talm_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shared/file_write.h"
#include "shared/path_resolver.h"
#include "shared/text_utils.h"

namespace {

bool IsAcceptedMode(uint32_t mode) {
    switch (mode) {
        case 1:
        case 2:
        case 3:
        case 18:
        case 19:
        case 34:
        case 35:
        case 257:
        case 258:
        case 259:
        case 274:
        case 275:
        case 290:
        case 291:
            return true;
        default:
            return false;
    }
}

uint32_t CountLf(std::string_view s) {
    uint32_t n = 0;
    for (char c : s) n += (c == '\n');
    return n;
}

// Reads exactly `size` bytes (fewer only when the file ends first).
bool ReadAllBytes(int fd, size_t size, std::string* out) {
    out->resize(size);
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, out->data() + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out->resize(got);
    return true;
}

// Reads the whole file; text mode drops the CR of each CR LF as the C library does.
// `missing_ok`: a file that does not exist reads as empty. Only a regular file is read (a link
// to one is followed): a device or a pipe has no end to read up to, and opening a pipe that no
// one writes to would wait for ever, so the open does not wait and anything else is refused.
// The content is held with 32-bit positions, so a file of 4 GB or more is refused as well.
bool ReadWholeFile(const std::string& name, bool text, bool missing_ok, std::string* out) {
    out->clear();
    std::string os;
    if (!QVPath::ToOsPath(name, &os)) return false;
    int fd = ::open(os.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return missing_ok && errno == ENOENT;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) < UINT32_MAX;
    if (ok) {
        int flags = ::fcntl(fd, F_GETFL);
        ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    std::string data;
    if (ok) ok = ReadAllBytes(fd, static_cast<size_t>(st.st_size), &data);
    ::close(fd);
    if (!ok) return false;
    if (text) {
        size_t w = 0;
        for (size_t r = 0; r < data.size(); ++r) {
            if (data[r] == '\r' && r + 1 < data.size() && data[r + 1] == '\n') continue;
            data[w++] = data[r];
        }
        data.resize(w);
    }
    *out = std::move(data);
    return true;
}

}  // namespace

TalmFile::~TalmFile() {
    Reset();
}

// Reading modes load the file now. An append mode without the read bit also starts from the
// file's current bytes (a missing file is empty), so closing it adds to the file instead of
// replacing it with only what was written; those bytes are never read back, so they are kept
// exactly as they are, CR bytes included.
bool TalmFile::Open(uint32_t mode, const char* name) {
    if (open_) Reset();
    if (name == nullptr || !IsAcceptedMode(mode)) return false;
    std::string content;
    const bool text = (mode & kFileBinary) == 0;
    if ((mode & kFileRead) && !(mode & kFileCreate)) {
        // "a+" creates a missing file; "r" and "r+" need it.
        if (!ReadWholeFile(name, text, (mode & kFileAppend) != 0, &content)) return false;
    } else if (mode & kFileAppend) {
        if (!ReadWholeFile(name, false, true, &content)) return false;
    }
    name_ = name;
    mode_ = mode;
    SetContent(std::move(content));
    if (mode & kFileAppend) MoveTo(static_cast<uint32_t>(content_.size()));
    open_ = true;
    return true;
}

void TalmFile::Reset() {
    line_count_ = 1;
    open_ = false;
    changed_ = false;
    mode_ = 0;
    name_.clear();
    content_.clear();
    content_.shrink_to_fit();
    position_ = 0;
    line_ = 1;
}

void TalmFile::SetContent(std::string content) {
    content_ = std::move(content);
    line_count_ = 1 + CountLf(content_);
    position_ = 0;
    line_ = 1;
}

bool TalmFile::WriteOut() {
    if (!open_ || !changed_ || !(mode_ & kFileWrite)) return true;
    return WriteFile(content_);
}

// The new bytes go to a fresh temporary file beside the target, which is renamed over the old
// file only after every byte reached the disk; a target that is no regular file is refused.
bool TalmFile::WriteFile(std::string_view data) const {
    write_error_ = QVWriteWholeFile(name_, data, &write_path_);
    return write_error_ == 0;
}

void TalmFile::Insert(std::string_view bytes) {
    content_.insert(position_, bytes.data(), bytes.size());
    position_ += static_cast<uint32_t>(bytes.size());
    if (!IsBinary()) {
        uint32_t lf = CountLf(bytes);
        line_ += lf;
        line_count_ += lf;
    }
    changed_ = true;
}

bool TalmFile::Write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = VWrite(format, args, false);
    va_end(args);
    return ok;
}

bool TalmFile::VWrite(const char* format, va_list args, bool force_text) {
    if (!open_ || !(mode_ & kFileWrite) || format == nullptr) return false;
    const bool binary = IsBinary() && !force_text;
    va_list copy;
    va_copy(copy, args);
    if (binary && position_ == content_.size()) {
        // Fields written at the end (a save stream) go straight into the content.
        size_t before = content_.size();
        bool ok = FormatBinary(format, copy, &content_);
        va_end(copy);
        if (!ok || content_.size() > UINT32_MAX) {
            content_.resize(before);
            return false;
        }
        position_ = static_cast<uint32_t>(content_.size());
        changed_ = true;
        return true;
    }
    std::string out;
    bool ok = binary ? FormatBinary(format, copy, &out) : FormatText(format, copy, &out);
    va_end(copy);
    if (!ok) return false;
    if (!binary) {
        // Every LF that reaches the output, from the format or an argument, is written as CR LF,
        // since the disk file is always written in binary.
        std::string crlf;
        crlf.reserve(out.size() + 8);
        for (char c : out) {
            if (c == '\n') crlf.push_back('\r');
            crlf.push_back(c);
        }
        out = std::move(crlf);
    }
    // Positions are 32 bits wide: content past 4 GiB would land in the middle of the file.
    if (content_.size() + out.size() > UINT32_MAX) return false;
    Insert(out);
    return true;
}

// Text formatter: numbers through the number writer (%i no fraction, %d ten digits, %f six).
bool TalmFile::FormatText(const char* format, va_list args, std::string* out) {
    std::string& raw = *out;
    raw.clear();
    char num[32];
    for (const uint8_t* f = reinterpret_cast<const uint8_t*>(format); *f != 0; ++f) {
        if (IsSjisLeadByte(*f) && f[1] != 0) {
            raw.push_back(static_cast<char>(f[0]));
            raw.push_back(static_cast<char>(f[1]));
            ++f;
            continue;
        }
        if (*f != '%') {
            raw.push_back(static_cast<char>(*f));
            continue;
        }
        ++f;
        switch (*f | 0x20) {
            case '%':
                raw.push_back('%');
                break;
            case 'c':
                raw.push_back(static_cast<char>(va_arg(args, int)));
                break;
            case 'i':
                NumberToString(num, sizeof num, 0, va_arg(args, int));
                raw += num;
                break;
            case 'd':
                NumberToString(num, sizeof num, 10, va_arg(args, double));
                raw += num;
                break;
            case 'f':
                NumberToString(num, sizeof num, 6, static_cast<float>(va_arg(args, double)));
                raw += num;
                break;
            case 's': {
                const char* s = va_arg(args, const char*);
                if (s) raw += s;
                break;
            }
            default:
                return false;  // also a "%" at the very end
        }
    }
    return true;
}

// Appends the fields to `out`.
bool TalmFile::FormatBinary(const char* format, va_list args, std::string* out) const {
    for (const uint8_t* f = reinterpret_cast<const uint8_t*>(format); *f != 0; ++f) {
        if (IsSjisLeadByte(*f) && f[1] != 0) {
            out->append(reinterpret_cast<const char*>(f), 2);
            ++f;
            continue;
        }
        if (*f != '%') {
            out->push_back(static_cast<char>(*f));
            continue;
        }
        ++f;
        switch (*f | 0x20) {
            case '%':
                out->push_back('%');
                break;
            case 'c':
                out->push_back(static_cast<char>(va_arg(args, int)));
                break;
            case 'i': {
                uint32_t v = static_cast<uint32_t>(va_arg(args, int));
                for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>(v >> (8 * k)));
                break;
            }
            case 'f': {
                float v = static_cast<float>(va_arg(args, double));
                out->append(reinterpret_cast<const char*>(&v), 4);
                break;
            }
            case 'd': {
                double v = va_arg(args, double);
                out->append(reinterpret_cast<const char*>(&v), 8);
                break;
            }
            case 's': {
                const char* s = va_arg(args, const char*);
                if (s) out->append(s);
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

int32_t TalmFile::Read(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t r = VRead(format, args);
    va_end(args);
    return r;
}

int32_t TalmFile::VRead(const char* format, va_list args) {
    if (!open_ || !(mode_ & kFileRead) || format == nullptr) return kMismatch;
    va_list copy;
    va_copy(copy, args);
    int32_t r = IsBinary() ? ReadBinary(format, copy) : ReadText(format, copy);
    va_end(copy);
    return r;
}

bool TalmFile::ParseFieldSpec(const char*& f, uint32_t* width, std::string_view* stop) {
    bool digits = false;
    uint32_t w = 0;
    while (*f >= '0' && *f <= '9') {
        if (w < 0x1000000) w = w * 10 + static_cast<uint32_t>(*f - '0');
        digits = true;
        ++f;
    }
    *width = digits ? w : kDefaultFieldWidth;
    const char* s = std::strchr(f, 's');
    if (s == nullptr) return false;
    *stop = std::string_view(f, static_cast<size_t>(s - f));
    f = s;  // on the 's'; the caller's loop steps past it
    return true;
}

int32_t TalmFile::ReadTextField(uint32_t width, std::string_view stop, std::string* out) {
    const uint32_t max = width > 0 ? width - 1 : 0;
    const uint32_t start = position_;
    const uint32_t size = static_cast<uint32_t>(content_.size());
    uint32_t p = start;
    while (p - start < max && p < size) {
        uint8_t c = static_cast<uint8_t>(content_[p]);
        if (IsSjisLeadByte(c) && p + 1 < size &&
            IsSjisTrailByte(static_cast<uint8_t>(content_[p + 1]))) {
            if (p - start + 2 > max) break;
            p += 2;
            continue;
        }
        if (stop.find(static_cast<char>(c)) != std::string_view::npos) break;
        ++p;
    }
    out->assign(content_, start, p - start);
    MoveTo(p);
    return static_cast<int32_t>(p - start);
}

int32_t TalmFile::ReadNumberField(double* value) {
    const char* s = content_.c_str() + position_;
    const size_t left = content_.size() - position_;
    uint32_t n;
    if (left >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        uint32_t v;
        n = 2 + ParseHex(s + 2, &v);
        *value = v;
    } else if (left >= 3 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
        uint32_t v;
        n = 2 + ParseBinary(s + 2, &v);
        *value = v;
    } else {
        n = ParseDecimalFraction(s, value);
    }
    if (n > left) n = static_cast<uint32_t>(left);  // the terminator is never consumed
    MoveTo(position_ + n);
    return static_cast<int32_t>(n);
}

namespace {
// Truncates toward zero, saturating where a 32-bit integer cannot hold the value.
int32_t ToInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
}  // namespace

// A literal of a reader's format must equal the next content bytes (a lead byte together with
// its second byte); f is left on the literal's last byte.
bool TalmFile::MatchLiteral(const char*& f) {
    const int n = (IsSjisLeadByte(static_cast<uint8_t>(*f)) && f[1] != 0) ? 2 : 1;
    if (content_.size() - position_ < static_cast<size_t>(n) ||
        content_.compare(position_, n, f, n) != 0)
        return false;
    MoveTo(position_ + static_cast<uint32_t>(n));
    f += n - 1;
    return true;
}

int32_t TalmFile::ReadText(const char* format, va_list args) {
    const uint32_t start = position_;
    const uint32_t size = static_cast<uint32_t>(content_.size());
    for (const char* f = format; *f != 0; ++f) {
        if (*f != '%') {
            if (!MatchLiteral(f)) return kMismatch;
            continue;
        }
        ++f;
        switch (*f | 0x20) {
            case '%':
                if (position_ >= size || content_[position_] != '%') return kMismatch;
                MoveTo(position_ + 1);
                break;
            case 'c':
                if (position_ >= size) return kEndInField;
                *va_arg(args, char*) = content_[position_];
                MoveTo(position_ + 1);
                break;
            case 'd':
            case 'f':
            case 'i': {
                char letter = static_cast<char>(*f | 0x20);
                double v = 0;
                int32_t n = ReadNumberField(&v);
                if (n <= 0) return n;
                if (letter == 'd')
                    *va_arg(args, double*) = v;
                else if (letter == 'f')
                    *va_arg(args, float*) = static_cast<float>(v);
                else
                    *va_arg(args, int32_t*) = ToInt32(v);
                break;
            }
            default: {
                uint32_t width;
                std::string_view stop;
                if (*f == 0 || !ParseFieldSpec(f, &width, &stop)) return kMismatch;
                ReadTextField(width, stop, va_arg(args, std::string*));
                break;
            }
        }
    }
    return static_cast<int32_t>(position_ - start);
}

// Binary fields; a string field without stop bytes that the content ends inside is a truncated
// record and fails like a fixed field.
int32_t TalmFile::ReadBinary(const char* format, va_list args) {
    const uint32_t start = position_;
    const uint32_t size = static_cast<uint32_t>(content_.size());
    auto fixed = [&](void* dst, uint32_t n) {
        if (size - position_ < n) return false;
        std::memcpy(dst, content_.data() + position_, n);
        position_ += n;
        return true;
    };
    for (const char* f = format; *f != 0; ++f) {
        if (*f != '%') {
            if (!MatchLiteral(f)) return kMismatch;
            continue;
        }
        ++f;
        bool ok = true;
        switch (*f | 0x20) {
            case 'c':
                ok = fixed(va_arg(args, char*), 1);
                break;
            case 'i':
                ok = fixed(va_arg(args, int32_t*), 4);
                break;
            case 'f':
                ok = fixed(va_arg(args, float*), 4);
                break;
            case 'd':
                ok = fixed(va_arg(args, double*), 8);
                break;
            default: {
                uint32_t width;
                std::string_view stop;
                if (*f == 0 || !ParseFieldSpec(f, &width, &stop)) return kMismatch;
                const uint32_t max = width > 0 ? width - 1 : 0;
                uint32_t p = position_;
                while (p - position_ < max && p < size &&
                       stop.find(content_[p]) == std::string_view::npos)
                    ++p;
                if (p - position_ < max && p >= size && stop.empty()) return kEndInField;
                va_arg(args, std::string*)->assign(content_, position_, p - position_);
                position_ = p;
                break;
            }
        }
        if (!ok) return kEndInField;
    }
    return static_cast<int32_t>(position_ - start);
}

bool TalmFile::PeekChar(char* c) const {
    if (position_ >= content_.size()) return false;
    *c = content_[position_];
    return true;
}

bool TalmFile::GetChar(char* c) {
    if (!PeekChar(c)) return false;
    MoveTo(position_ + 1);
    return true;
}

int32_t TalmFile::ReadBytes(uint32_t n, std::string* out) {
    if (content_.size() - position_ < n) return kEndInField;
    out->assign(content_, position_, n);
    MoveTo(position_ + n);
    return static_cast<int32_t>(n);
}

int32_t TalmFile::SkipSpace() {
    const uint32_t size = static_cast<uint32_t>(content_.size());
    uint32_t p = position_;
    uint32_t lf = 0;
    while (p < size) {
        char c = content_[p];
        if (c != ' ' && (c < 9 || c > 13)) break;
        lf += (c == '\n');
        ++p;
    }
    position_ = p;
    if (!IsBinary()) line_ += lf;
    return (p >= size || content_[p] == 0) ? kEndInField : 0;
}

bool TalmFile::Seek(int64_t offset, int origin) {
    if (origin == 0) {
        position_ = 0;
        line_ = 1;
    } else if (origin == 2) {
        position_ = static_cast<uint32_t>(content_.size());
        line_ = line_count_;
    }
    int64_t to = static_cast<int64_t>(position_) + offset;
    if (to < 0) to = 0;
    if (to > static_cast<int64_t>(content_.size())) to = static_cast<int64_t>(content_.size());
    MoveTo(static_cast<uint32_t>(to));
    return true;
}

void TalmFile::MoveTo(uint32_t to) {
    if (!IsBinary()) {
        if (to >= position_) {
            line_ += CountLf(std::string_view(content_).substr(position_, to - position_));
        } else {
            line_ -= CountLf(std::string_view(content_).substr(to, position_ - to));
        }
    }
    position_ = to;
}
