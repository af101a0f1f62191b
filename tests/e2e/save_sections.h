// A save file of the release engine against the development engine's save of the same title,
// section by section (each engine's writer tells where its sections begin). The two engines'
// streams differ by design where their script cores differ: the release engine has compiled
// scripts read by command index, no command aliases, no block, loop or label state, its own
// error texts and title, and no table of declared functions; and it names the title's files
// (scripts, pictures) under the folder the converter found them in. Those fields are compared
// as far as they correspond; every other byte must be the same.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/media/save_load.h"

namespace save_sections {

// The folders the two runs' names of the title's files begin with (engine form): "." for the
// development engine, which names them below its title's folder, and the folder the release
// engine's title was converted in.
struct Folders {
    std::string want, got;
};

// A field that both engines must agree on: where it lies in its stream, and its bytes.
struct Piece {
    size_t at;
    std::string bytes;
};

inline std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Reads the fields of one section of one engine's stream.
class Reader {
  public:
    Reader(const std::string& data, size_t begin, size_t end, const std::string& folder)
        : data_(data), at_(begin), end_(end), folder_(Lower(folder + "\\")) {}

    bool ok() const { return ok_; }
    const std::vector<Piece>& pieces() const { return pieces_; }

    // Fields compared as they are.
    void Same(size_t n) { pieces_.push_back({at_, Take(n)}); }
    uint32_t SameInt() {
        const size_t at = at_;
        const uint32_t v = Int();
        pieces_.push_back({at, data_.substr(at, 4)});
        return v;
    }
    // The rest of the section as it is, but for the names of the title's files in it (string
    // records that begin with its folder: the pictures of the layer history, sounds, movies),
    // which are compared as names in the title.
    void SameRest() {
        const std::string lower = Lower(data_.substr(at_, end_ - at_));
        const size_t begin = at_;
        for (size_t p = lower.find(folder_); ok_ && p != std::string::npos;
             p = lower.find(folder_, p + 1)) {
            uint32_t length = 0;
            if (begin + p < at_ + 4) continue;
            std::memcpy(&length, data_.data() + begin + p - 4, 4);
            if (length < folder_.size() || length > end_ - (begin + p)) continue;
            Same(begin + p - 4 - at_);
            Name();
        }
        Same(end_ - at_);
    }
    // Fields one engine has and the other has not, or whose values mean different things.
    void Skip(size_t n) { Take(n); }
    uint32_t Int() {
        uint32_t v = 0;
        const std::string b = Take(4);
        if (ok_) std::memcpy(&v, b.data(), 4);
        return v;
    }
    // A flags byte of which only the bits of `mask` are compared; the whole byte is returned.
    uint8_t SameBit(uint8_t mask) {
        const size_t at = at_;
        const uint8_t v = Byte();
        pieces_.push_back({at, std::string(1, char(v & mask))});
        return v;
    }
    uint8_t Byte() {
        const std::string b = Take(1);
        return ok_ ? static_cast<uint8_t>(b[0]) : 0;
    }
    void SkipString() { Take(Int()); }
    // The window title: each engine's own name where the script set none.
    void Title(bool release) {
        const size_t at = at_;
        std::string title = Take(Int());
        if (title == (release ? "QuorvelR version 1.5.1" : "QuorvelD version 1.5.1"))
            title = "(the engine's own title)";
        pieces_.push_back({at, title});
    }
    // The name of a file of the title (a script, a picture), taken below the title's folder and
    // in lower case: the release engine names them as the converter found them in its folder,
    // and keys its scripts by their lower-cased paths.
    void Name() {
        const size_t at = at_;
        std::string name = Lower(Take(Int()));
        if (name.starts_with(folder_)) name.erase(0, folder_.size());
        pieces_.push_back({at, name});
    }

  private:
    std::string Take(size_t n) {
        if (!ok_ || end_ - at_ < n) {
            ok_ = false;
            return {};
        }
        at_ += n;
        return data_.substr(at_ - n, n);
    }
    const std::string& data_;
    size_t at_, end_;
    const std::string folder_;
    bool ok_ = true;
    std::vector<Piece> pieces_;
};

// Section 1: the loaded scripts. Read positions are a place in the text in the development
// engine and a compiled record index in the release engine.
inline void Scripts(Reader& r, bool) {
    for (uint32_t n = r.SameInt(); n > 0 && r.ok(); --n) {
        r.Name();
        r.Skip(4);
    }
}

// Section 2: the system fields, the current script, then (release engine) the three texts of
// its error report, which the development engine has not, then the title and the tool tip.
inline void System(Reader& r, bool release) {
    r.Same(4 + 3 + 8 + 1 + 4 + 4);
    r.Name();
    if (release)
        for (int k = 0; k < 3; ++k) r.SkipString();
    r.Title(release);
}

// Section 10: the wait and the call frames' scripts and select flags. The development engine's
// block, loop and label state has no counterpart in compiled scripts, and the positions to
// return to are read positions as in section 1.
inline void Execution(Reader& r, bool release) {
    r.Same(4);
    if (!release) {
        r.Skip(4 * size_t(r.Int()));   // blocks
        if (r.Byte()) r.SkipString();  // the label sought
        r.Skip(4 * size_t(r.Int()));   // loops
    }
    for (uint32_t n = r.SameInt(); n > 0 && r.ok(); --n) {
        if (!release) r.Skip(4 * size_t(r.Int()));  // the frame's blocks
        r.Name();
        r.Skip(4);
        // The select flag; a development engine's call that had not found its head yet (the
        // release engine finds it at the call) gives the name it seeks after it.
        const uint8_t flags = r.SameBit(1);
        if (!release && (flags & QVSaveLoad::kFrameSeeks)) r.SkipString();
    }
    if (!release) r.SkipString();  // the function sought
}

// Section 16: the call kinds and the argument lists. The release engine's functions come from
// its script object, so it has no table of declared functions; its elements keep one text.
inline void Functions(Reader& r, bool release) {
    if (!release)
        for (uint32_t n = r.Int(); n > 0 && r.ok(); --n) {
            r.SkipString();
            r.SkipString();
        }
    r.Same(r.SameInt());
    for (uint32_t lists = r.SameInt(); lists > 0 && r.ok(); --lists)
        for (uint32_t n = r.SameInt(); n > 0 && r.ok(); --n) {
            r.Same(1 + 8);
            r.Same(r.SameInt());
            if (!release) r.SkipString();
        }
}

// The sections of a stream by number: where each begins and ends.
inline std::map<int, std::pair<size_t, size_t>> Ranges(const QVSaveLoad::SectionStarts& starts,
                                                       size_t size) {
    std::map<int, std::pair<size_t, size_t>> out;
    for (size_t k = 0; k < starts.size(); ++k)
        out[starts[k].first] = {starts[k].second,
                                k + 1 < starts.size() ? starts[k + 1].second : size};
    return out;
}

// Where the release engine's stream `got` first differs from the development engine's `want`
// ("section N differs at byte M", M counted from the section's start in `want`); "" when they
// agree.
inline std::string Compare(const std::string& want, const QVSaveLoad::SectionStarts& wantStarts,
                           const std::string& got, const QVSaveLoad::SectionStarts& gotStarts,
                           const Folders& folders) {
    // Section 9 holds the command aliases of `new_command`, which the converter resolves: the
    // release engine has none to save.
    std::vector<int> order, gotOrder;
    for (const auto& [n, at] : wantStarts)
        if (n != 9) order.push_back(n);
    for (const auto& [n, at] : gotStarts) gotOrder.push_back(n);
    if (order != gotOrder) return "the streams have different sections";
    auto wantRanges = Ranges(wantStarts, want.size()), gotRanges = Ranges(gotStarts, got.size());
    for (int n : order) {
        const auto [wb, we] = wantRanges[n];
        const auto [gb, ge] = gotRanges[n];
        void (*fields)(Reader&, bool) = n == 1    ? Scripts
                                        : n == 2  ? System
                                        : n == 10 ? Execution
                                        : n == 16 ? Functions
                                                  : nullptr;
        Reader a(want, wb, we, folders.want), b(got, gb, ge, folders.got);
        if (fields) {
            fields(a, false);
            fields(b, true);
        }
        a.SameRest();
        b.SameRest();
        const std::string section = "section " + std::to_string(n);
        if (!a.ok() || !b.ok())
            return section + " cannot be read in the " + (a.ok() ? "release" : "development") +
                   " stream";
        const std::vector<Piece>&pa = a.pieces(), &pb = b.pieces();
        for (size_t i = 0; i < pa.size() || i < pb.size(); ++i) {
            const Piece& x = pa[std::min(i, pa.size() - 1)];
            const Piece& y = pb[std::min(i, pb.size() - 1)];
            size_t k = 0;
            if (i < pa.size() && i < pb.size()) {
                while (k < x.bytes.size() && k < y.bytes.size() && x.bytes[k] == y.bytes[k]) ++k;
                if (k == x.bytes.size() && k == y.bytes.size()) continue;
            }
            return section + " differs at byte " + std::to_string(x.at + k - wb) + " (byte " +
                   std::to_string(x.at + k) + " of the development stream, " +
                   std::to_string(y.at + k) + " of the release stream)";
        }
    }
    return "";
}

}  // namespace save_sections
