// The table of loaded scripts and its read position.
#include "engine/script/script.h"

#include <cstring>

#include "engine/script/reporters.h"

namespace {

// A token size from here on is written in the byte buffer, before the bytes.
constexpr uint32_t kLongSize = 0xFFFF;

void AppendU32(std::string* out, size_t n) {
    const uint32_t v = static_cast<uint32_t>(n);
    out->append(reinterpret_cast<const char*>(&v), sizeof v);
}

uint32_t LoadU32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bytes written with their size in the token, or with it in front when it is long.
void AppendSized(std::string* out, std::string_view bytes) {
    if (bytes.size() >= kLongSize) AppendU32(out, bytes.size());
    out->append(bytes);
}

std::string_view Sized(const char* p, uint32_t size) {
    if (size < kLongSize) return std::string_view(p, size);
    return std::string_view(p + sizeof(uint32_t), LoadU32(p));
}

struct ScriptTable {
    std::map<std::string, QVScript> scripts;
    QVScriptEntry* current = nullptr;
};

ScriptTable& Table() {
    static ScriptTable table;
    return table;
}

#ifndef QV_RELEASE
// The reporters name the current script and the line of its last token read.
bool CurrentPosition(std::string* path, uint32_t* line) {
    QVScriptEntry* cur = Table().current;
    if (cur == nullptr) return false;
    *path = cur->first;
    *line = QVScriptList::GetLineNumber();
    return true;
}

const bool kPositionSourceInstalled = [] {
    SetScriptPositionSource(&CurrentPosition);
    return true;
}();
#endif

}  // namespace

void QVTokenGroups::Add(uint8_t type, uint64_t at, size_t size, uint32_t line) {
    Token t;
    t.line = line;
    t.offset_low = static_cast<uint32_t>(at);
    t.packed = type | (static_cast<uint32_t>(size < kLongSize ? size : kLongSize) << 8) |
               (static_cast<uint32_t>(at >> 32) << 24);
    tokens_.push_back(t);
}

void QVTokenGroups::AddWord(uint8_t type, std::string_view bytes, uint32_t line) {
    const uint64_t at = bytes_.size();
    AppendSized(&bytes_, bytes);
    Add(type, at, bytes.size(), line);
}

void QVTokenGroups::AddNumber(double value, std::string_view bytes, uint32_t line) {
    const uint64_t at = bytes_.size();
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    AppendSized(&bytes_, bytes);
    Add(kTypeNumber, at, bytes.size(), line);
}

// A string of one piece is its contents within their quotes; one joined from several pieces
// keeps both forms.
void QVTokenGroups::AddString(std::string_view source, std::string_view text, uint32_t line) {
    const uint64_t at = bytes_.size();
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

void QVTokenGroups::Compact() {
    tokens_.shrink_to_fit();
    starts_.shrink_to_fit();
    bytes_.shrink_to_fit();
}

uint8_t QVTokenGroups::Group::Type(size_t i) const {
    const uint8_t type = static_cast<uint8_t>(tokens_[i].packed);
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
    const char* p =
        owner_->bytes_.data() + (t.offset_low | (static_cast<uint64_t>(t.packed >> 24) << 32));
    out->line = t.line;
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
            out->text.assign(bytes.substr(1, bytes.size() - 2));
            return;
        }
        case kJoinedString: {
            const uint32_t source_size = LoadU32(p);
            const uint32_t text_size = LoadU32(p + sizeof(uint32_t));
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

bool QVScriptList::Search(const std::string& name, QVScriptEntry** entry) {
    auto it = Table().scripts.find(name);
    if (it == Table().scripts.end()) return false;
    *entry = &*it;
    return true;
}

bool QVScriptList::SearchNth(uint32_t n, QVScriptEntry** entry) {
    if (n >= Table().scripts.size()) return false;
    auto it = Table().scripts.begin();
    std::advance(it, n);
    *entry = &*it;
    return true;
}

QVScriptEntry* QVScriptList::Insert(const std::string& path, QVTokenGroups lines) {
#ifndef QV_RELEASE
    (void)kPositionSourceInstalled;
#endif
    auto [it, inserted] = Table().scripts.try_emplace(path);
    if (!inserted) return nullptr;
    it->second.lines = std::move(lines);
    it->second.lines.Compact();
    return &*it;
}

bool QVScriptList::Remove(const std::string& path) {
    auto it = Table().scripts.find(path);
    if (it == Table().scripts.end()) return false;
    if (Table().current == &*it) Table().current = nullptr;
    Table().scripts.erase(it);
    return true;
}

void QVScriptList::ReleaseAll(bool at_exit) {
#ifndef QV_RELEASE
    if (at_exit) {
        for (auto& entry : Table().scripts) {
            if (&entry != Table().current) WriteLeftover("スクリプト", entry.first);
        }
    }
#else
    (void)at_exit;
#endif
    Table().current = nullptr;
    Table().scripts.clear();
}

QVScriptEntry* QVScriptList::GetCurrent() {
    return Table().current;
}
void QVScriptList::SetCurrent(QVScriptEntry* entry) {
    Table().current = entry;
}
uint32_t QVScriptList::GetCount() {
    return static_cast<uint32_t>(Table().scripts.size());
}

bool QVScriptList::ReadElement(QVElement* element) {
    QVScriptEntry* cur = Table().current;
    if (cur == nullptr) return false;
    QVScript& s = cur->second;
    if (s.group_index >= s.lines.size() || s.token_index >= s.lines[s.group_index].size())
        return false;
    s.lines[s.group_index].Get(s.token_index, element);
    if (++s.token_index < s.lines[s.group_index].size()) return false;
    s.token_index = 0;
    if (s.group_index + 1 < s.lines.size()) ++s.group_index;
    return true;
}

// At the start of a group the token read last is the last one of the group before; at the very
// start it is the first token.
uint32_t QVScriptList::GetLineNumber() {
    QVScriptEntry* cur = Table().current;
    if (cur == nullptr) return 0;
    const QVScript& s = cur->second;
    if (s.group_index >= s.lines.size()) return 0;
    const QVScriptLine group = s.lines[s.group_index];
    if (s.token_index > 0) return group.Line(s.token_index - 1);
    if (s.group_index > 0 && !s.lines[s.group_index - 1].empty()) {
        const QVScriptLine before = s.lines[s.group_index - 1];
        return before.Line(before.size() - 1);
    }
    return group.empty() ? 0 : group.Line(0);
}

void QVScriptList::SetPosition(uint32_t group) {
    QVScriptEntry* cur = Table().current;
    if (cur == nullptr) return;
    QVScript& s = cur->second;
    s.token_index = 0;
    s.group_index =
        s.lines.empty()
            ? 0
            : (group < s.lines.size() ? group : static_cast<uint32_t>(s.lines.size() - 1));
}
