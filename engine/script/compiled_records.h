// The records of one compiled script, as the release engine holds it in place of token groups:
// a command with n parameters is n + 2 records (its head, one record per parameter in postfix
// order, an end record). The elements keep the engine's own type bits, so the command reader and
// the parameter getters treat them as they treat tokens; only the head and the operators differ.
#pragma once
#include <cstdint>
#include <vector>

#include "shared/script_tokens.h"

// The single element of a command's first record; its number is the command id.
constexpr uint8_t kTypeCommandHead = 0x80;
// Operators carry their operator code (0-16) as the number and the operator as the text.

class QVCompiledRecords {
  public:
    // One record: its elements by index (the interface of a token group).
    class Record {
      public:
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        const QVElement& operator[](size_t i) const { return elements_[i]; }
        void Get(size_t i, QVElement* out) const { *out = elements_[i]; }
        uint8_t Type(size_t i) const { return elements_[i].type; }
        // Compiled scripts carry no source lines.
        uint32_t Line(size_t) const { return 0; }

      private:
        friend class QVCompiledRecords;
        Record(const QVElement* elements, size_t count) : elements_(elements), count_(count) {}
        const QVElement* elements_;
        size_t count_;
    };

    size_t size() const { return starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    Record operator[](size_t r) const {
        return Record(elements_.data() + starts_[r], starts_[r + 1] - starts_[r]);
    }
    Record back() const { return (*this)[size() - 1]; }

    // The element joins the open record, which CloseRecord ends.
    void Add(QVElement element) { elements_.push_back(std::move(element)); }
    void CloseRecord() { starts_.push_back(static_cast<uint32_t>(elements_.size())); }
    void Compact() {
        elements_.shrink_to_fit();
        starts_.shrink_to_fit();
    }

  private:
    std::vector<QVElement> elements_;
    std::vector<uint32_t> starts_{0};  // record r is elements [starts_[r], starts_[r + 1])
};
