// Token groups: tokens packed into one byte buffer per script.
#include "shared/script_tokens.h"

#include <cstring>

namespace {

// A token size from here on is written in the byte buffer, before the bytes.
constexpr uint32_t kLongSize = 0xFFFF;

void AppendU32(std::string* out, size_t n) {
    const uint32_t v = static_cast<uint32_t>(n);
    out->append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The lengths lie at any offset in the byte buffer, so the value is copied out: reading through a
// cast pointer could be misaligned.
uint32_t LoadU32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bytes written with their size in the token, or with it in front when it is long.
void AppendSized(std::string* out, std::string_view bytes) {
    // A word of 65534 bytes is stored bare; one of 65535 gets a four-byte length in front, and its
    // token's size field holds 0xFFFF as the mark.
    if (bytes.size() >= kLongSize) AppendU32(out, bytes.size());
    out->append(bytes);
}

// `size` must be the token's 16-bit field. The view points into the buffer, so it lasts only until
// the buffer grows.
std::string_view Sized(const char* p, uint32_t size) {
    if (size < kLongSize) return std::string_view(p, size);
    return std::string_view(p + sizeof(uint32_t), LoadU32(p));
}

}  // namespace

// `at` must be below 2^40. Type 4, size 5 at offset 0x100000010 gives offset_low 0x10 and packed
// 0x01000504.
void QVTokenGroups::Add(uint8_t type, uint64_t at, size_t size, uint32_t line) {
    Token t;
    t.line = line;
    t.offset_low = static_cast<uint32_t>(at);
    t.packed = type | (static_cast<uint32_t>(size < kLongSize ? size : kLongSize) << 8) |
               (static_cast<uint32_t>(at >> 32) << 24);
    tokens_.push_back(t);
}

void QVTokenGroups::AddWord(uint8_t type, std::string_view bytes, uint32_t line) {
    // Taken before appending, since the token's bytes start at the old end of the buffer.
    const uint64_t at = bytes_.size();
    AppendSized(&bytes_, bytes);
    Add(type, at, bytes.size(), line);
}

void QVTokenGroups::AddNumber(double value, std::string_view bytes, uint32_t line) {
    const uint64_t at = bytes_.size();
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    AppendSized(&bytes_, bytes);
    // The size counts only the written form; Get steps over the eight bytes of the value first.
    Add(kTypeNumber, at, bytes.size(), line);
}

// A string of one piece is its contents within their quotes; one joined from several pieces
// keeps both forms.
void QVTokenGroups::AddString(std::string_view source, std::string_view text, uint32_t line) {
    const uint64_t at = bytes_.size();
    // "ab" is 4 bytes for 2 of contents, so one copy serves both forms. Two pieces carry four
    // quotes and cannot match.
    if (source.size() == text.size() + 2) {
        AppendSized(&bytes_, source);
        Add(kTypeText, at, source.size(), line);
        return;
    }
    AppendU32(&bytes_, source.size());
    AppendU32(&bytes_, text.size());
    bytes_.append(source);
    bytes_.append(text);
    Add(kJoinedString, at, 0, line);
}

void QVTokenGroups::AddEnd(uint32_t line) {
    Add(kTypeEnd, 0, 0, line);
}

// The token array may move here, so a Group taken earlier must not be used afterwards.
void QVTokenGroups::Compact() {
    tokens_.shrink_to_fit();
    starts_.shrink_to_fit();
    bytes_.shrink_to_fit();
}

uint8_t QVTokenGroups::Group::Type(size_t i) const {
    const uint8_t type = static_cast<uint8_t>(tokens_[i].packed);
    // The joined form is a storage detail; callers see a plain text token.
    return type == kJoinedString ? static_cast<uint8_t>(kTypeText) : type;
}

QVElement QVTokenGroups::Group::operator[](size_t i) const {
    QVElement e;
    Get(i, &e);
    return e;
}

void QVTokenGroups::Group::Get(size_t i, QVElement* out) const {
    const Token& t = tokens_[i];
    const uint8_t type = static_cast<uint8_t>(t.packed);
    const uint32_t size = (t.packed >> 8) & 0xFFFF;
    // The high byte is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const char* p =
        owner_->bytes_.data() + (t.offset_low | (static_cast<uint64_t>(t.packed >> 24) << 32));
    out->line = t.line;
    // `out` may be reused from another token, and only the number case sets this again.
    out->number = 0.0;
    switch (type) {
        case kTypeEnd:
            out->type = kTypeEnd;
            out->text.assign(";", 1);
            out->source.assign(";", 1);
            return;
        case kTypeNumber: {
            std::memcpy(&out->number, p, sizeof out->number);
            std::string_view bytes = Sized(p + sizeof out->number, size);
            out->type = kTypeNumber;
            out->text.assign(bytes);
            out->source.assign(bytes);
            return;
        }
        case kTypeText: {
            std::string_view bytes = Sized(p, size);
            out->type = kTypeText;
            out->source.assign(bytes);
            // Drops the quotes; AddString stores this form only with at least two bytes.
            out->text.assign(bytes.substr(1, bytes.size() - 2));
            return;
        }
        case kJoinedString: {
            const uint32_t source_size = LoadU32(p);
            const uint32_t text_size = LoadU32(p + sizeof(uint32_t));
            // The contents follow the written form directly, so its length locates them.
            p += 2 * sizeof(uint32_t);
            out->type = kTypeText;
            out->source.assign(p, source_size);
            out->text.assign(p + source_size, text_size);
            return;
        }
        default: {
            std::string_view bytes = Sized(p, size);
            out->type = type;
            out->text.assign(bytes);
            out->source.assign(bytes);
            return;
        }
    }
}
