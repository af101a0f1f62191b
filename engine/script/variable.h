// Script variables: numbers (f64) or texts, scalars or arrays of any number of dimensions, in
// the normal table, the global table or the local table of the running script-function call.
// Lookup order: the current local table, the normal table, the global table.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QVVariable;
// Name (Shift-JIS, compared byte by byte) -> variable; the table owns its variables.
using QVVariableTable = std::map<std::string, std::unique_ptr<QVVariable>>;
using QVArraySizes = std::vector<uint32_t>;

// A variable is 16 bytes: a number, the text it owns (none until one is set: an empty text),
// or an array's elements. The elements of every level of an array lie in one block that the
// array named in its table owns, so an element of a number array costs its 16 bytes and the
// lists of the levels above it, and an element of a text array its text besides.
class QVVariable {
  public:
    QVVariable() = default;  // a number, 0
    ~QVVariable();
    QVVariable(const QVVariable&) = delete;
    QVVariable& operator=(const QVVariable&) = delete;

    // The type is that of the variable's first scalar: an array named without subscripts
    // reads and writes its first element, recursively.
    bool IsNumber() const { return First().kind_ == Kind::kNumber; }
    bool IsText() const { return First().kind_ == Kind::kText; }
    bool IsArray() const { return kind_ == Kind::kArray || kind_ == Kind::kOwnedArray; }
    uint32_t GetArraySize() const { return IsArray() ? size_ : 0; }
    // The number of a number variable (its first scalar's); null for a text variable. It
    // stays where it is as long as the variable lives.
    double* Number();
    // The text of a text variable (its first scalar's), made empty on first use; null for a
    // number variable.
    std::string* Text();
    // The number and the text as a script reads them, without making anything: 0 for a text
    // variable, empty for a number or an unset text.
    double GetNumber() const;
    const std::string& GetText() const;
    // Element `index` (from 0) of an array; the index is the caller's to check.
    QVVariable& Element(uint32_t index) { return slot_.elements[index]; }
    const QVVariable& Element(uint32_t index) const { return slot_.elements[index]; }

    // Creators (sizes: the array's dimensions, none for a scalar); false after an internal error
    // when the array cannot be built or the name is taken in that table.
    static bool CreateNormalValue(QVVariable** out, const std::string& name,
                                  const QVArraySizes* sizes = nullptr);
    static bool CreateNormalString(QVVariable** out, const std::string& name,
                                   const QVArraySizes* sizes = nullptr);
    static bool CreateGlobalValue(QVVariable** out, const std::string& name,
                                  const QVArraySizes* sizes = nullptr);
    static bool CreateGlobalString(QVVariable** out, const std::string& name,
                                   const QVArraySizes* sizes = nullptr);
    // In the current local table, which is made first when the running call has none.
    static bool CreateLocalValue(QVVariable** out, const std::string& name,
                                 const QVArraySizes* sizes = nullptr);
    static bool CreateLocalString(QVVariable** out, const std::string& name,
                                  const QVArraySizes* sizes = nullptr);

    static bool Search(const std::string& name, QVVariable** out);
    static bool SearchLocal(const std::string& name, QVVariable** out);
    static bool SearchNormal(const std::string& name, QVVariable** out);
    static bool SearchGlobal(const std::string& name, QVVariable** out);
    // Element `index` (from 1) of an array; reports a scalar or an index out of 1..size.
    static bool SearchArray(QVVariable* array, int32_t index, QVVariable** out);
    // The n-th variable in name order (for saving).
    static bool SearchNthNormal(uint32_t n, QVVariable** out);
    static bool SearchNthGlobal(uint32_t n, QVVariable** out);
    // The n-th variable of local table t: 0 .. GetSavedLocalTableCount() - 1 are the saved
    // tables from the oldest, GetSavedLocalTableCount() the current one.
    static bool GetNthLocalTable(uint32_t n, uint32_t t, QVVariable** out);
    static uint32_t GetSavedLocalTableCount();
    // The tables themselves, walked in name order without a lookup per variable (saving).
    static const QVVariableTable& NormalTable();
    static const QVVariableTable& GlobalTable();
    // Local table t, numbered as in GetNthLocalTable; null when that level has none.
    static const QVVariableTable* GetLocalTable(uint32_t t);
    // The name the variable is stored under, or null.
    static const std::string* GetName(const QVVariable* variable);

    // A text variable takes the text; a number variable is left unchanged.
    static void SetString(QVVariable* variable, const std::string& text);
    // A text variable takes the text, a number variable the number.
    static void SetValue(QVVariable* variable, const std::string& text, double number);

    // Entering a called body: the current local table (possibly none) is saved, none is current.
    static void PushLocalTable();
    // At function_end: the current table is freed and the last saved one becomes current.
    static void PopLocalTable();
    // Removes a variable from the current local table (an emptied table is freed), else the
    // normal, else the global table; "変数 "%s" は未定義です" and false when none has it.
    static bool Delete(const std::string& name);
    // Frees every variable of the table; with report, each leftover is reported first.
    static void ReleaseNormalAll(bool report);
    static void ReleaseGlobalAll(bool report);
    // Frees every saved local table and the current one.
    static void ReleaseLocalAll();
    // Frees the current local table; none is current.
    static void FreeLocalTable();

  private:
    friend bool BuildArrayVariable(QVVariable*, bool, const uint32_t*, size_t);
    // An owned array is the one named in a table: its elements begin the block of all levels.
    enum class Kind : uint8_t { kNumber, kText, kArray, kOwnedArray };
    const QVVariable& First() const;
    void Clear();

    union Slot {
        double number;
        std::string* text;     // null: the empty text
        QVVariable* elements;  // size_ of them
    } slot_{0.0};
    uint32_t size_ = 0;
    Kind kind_ = Kind::kNumber;
};

// Builds a variable (an array when sizes are given) and inserts it into the table.
bool CreateVariable(const std::string& name, QVVariableTable& table, QVVariable** out, bool numeric,
                    const QVArraySizes* sizes = nullptr);
// Makes `variable` a scalar of the type, or an array of sizes[0] elements each built with the
// remaining sizes. False for a size of 0, more than kMaxArrayElements elements in all, more than
// kMaxArrayRecords lists and elements over all levels or more than kMaxArrayDimensions
// dimensions.
bool BuildArrayVariable(QVVariable* variable, bool numeric, const uint32_t* sizes, size_t count);
constexpr uint64_t kMaxArrayElements = 1u << 24;
// Every level counts: the lists of small sizes (2 @ 2 @ ... @ 2) are as many as the elements
// below them, and sizes of 1 add lists without adding elements, each list as dear to build as an
// element. So the lists and elements of all levels together are held to the elements' bound and
// a sixteenth more, the lists of any shape whose last size is 16 or more (2 @ 8388608 and
// 4096 @ 4096 are made): 272 MiB at 16 bytes each, whatever the shape.
constexpr uint64_t kMaxArrayRecords = kMaxArrayElements + kMaxArrayElements / 16;
// A compiled parameter holds at most 255 elements, so no title that the converter accepts comes
// near this.
constexpr size_t kMaxArrayDimensions = 255;
