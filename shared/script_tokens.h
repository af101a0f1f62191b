// The tokens of a script text: the token record QVElement and the token groups of one script,
// as the text reader makes them and both the development engine and the converter read them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Type bits of QVElement.
enum QVElementType : uint8_t {
    kTypeFailed = 0,  // an evaluation that failed and was reported
    kTypeEnd = 1,     // ";"
    kTypeOperator = 2,
    kTypeText = 4,  // a quoted string, or a word that names no variable
    kTypeNumber = 8,
    kTypeLabelBit = 16,
    kTypeLabel = 20,           // "name:" (always with the text bit)
    kTypeIdentifier = 64,      // a plain word, resolved by the command reader into:
    kTypeTextVariable = 68,    //   a text-variable reference
    kTypeNumberVariable = 72,  //   a number-variable reference
};

// One token of a loaded script, and one element of a command parameter.
struct QVElement {
    uint8_t type = kTypeFailed;
    double number = 0.0;
    std::string text;    // the word, the operator, or a string's contents
    std::string source;  // as written; a quoted string keeps each piece with its quotes
    uint32_t line = 0;   // source line where the token starts, from 1
};

// The token groups of one loaded script. A command is one group per parameter (the keyword heads
// the first), then a group holding the end token; a label line is its label token, then an end
// group. Scripts are large and hold many short tokens, so a token is kept as three words: its
// line, and where its bytes lie in one byte buffer of the script, with its type. The buffer holds
// an operator, word or label as written; a number's value, then its bytes; a string as written,
// or, when it was joined from several pieces, its two lengths, the written form and the
// contents. A token is given out as a QVElement.
class QVTokenGroups {
    struct Token {
        uint32_t line;
        uint32_t offset_low;
        uint32_t packed;  // type (8 bits), size (16 bits), the offset's high 8 bits
    };

  public:
    // One group: its tokens by index.
    class Group {
      public:
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        QVElement operator[](size_t i) const;
        QVElement front() const { return (*this)[0]; }
        QVElement back() const { return (*this)[count_ - 1]; }
        // Sets every field of `out`, keeping its text buffers.
        void Get(size_t i, QVElement* out) const;
        uint8_t Type(size_t i) const;
        uint32_t Line(size_t i) const { return tokens_[i].line; }

      private:
        friend class QVTokenGroups;
        Group(const QVTokenGroups* owner, const Token* tokens, size_t count)
            : owner_(owner), tokens_(tokens), count_(count) {}
        const QVTokenGroups* owner_;
        const Token* tokens_;
        size_t count_;
    };

    class Iterator {
      public:
        Group operator*() const { return (*owner_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

      private:
        friend class QVTokenGroups;
        Iterator(const QVTokenGroups* owner, size_t index) : owner_(owner), index_(index) {}
        const QVTokenGroups* owner_;
        size_t index_;
    };

    size_t size() const { return starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    Group operator[](size_t g) const {
        return Group(this, tokens_.data() + starts_[g], starts_[g + 1] - starts_[g]);
    }
    Group back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    // The tokenizer's side: tokens join the open group, which CloseGroup ends.
    // An operator, an identifier or a label, as written.
    void AddWord(uint8_t type, std::string_view bytes, uint32_t line);
    void AddNumber(double value, std::string_view bytes, uint32_t line);
    // A quoted string: as written (each piece with its quotes) and its contents.
    void AddString(std::string_view source, std::string_view text, uint32_t line);
    void AddEnd(uint32_t line);
    bool IsGroupOpenEmpty() const { return tokens_.size() == starts_.back(); }
    void CloseGroup() { starts_.push_back(static_cast<uint32_t>(tokens_.size())); }
    // Removes the groups from `g` on, and the open group's tokens (their bytes stay).
    void DropFrom(size_t g) {
        tokens_.resize(starts_[g]);
        starts_.resize(g + 1);
    }
    // Gives back the room that growing left unused.
    void Compact();

  private:
    static constexpr uint8_t kJoinedString = kTypeText | 0x80;
    // Adds a token whose bytes start at `at`.
    void Add(uint8_t type, uint64_t at, size_t size, uint32_t line);

    std::vector<Token> tokens_;
    std::vector<uint32_t> starts_{0};  // group g is tokens [starts_[g], starts_[g + 1])
    std::string bytes_;
};
