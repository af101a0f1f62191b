// Script variables: numbers (f64) or texts, scalars or arrays of any number of dimensions, in
// the normal table, the global table or the local table of the running script-function call.
// Lookup order: the current local table, the normal table, the global table.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The value holder of a scalar: exactly one of the two is set.
struct QVVariableValue {
    std::unique_ptr<double> number;
    std::unique_ptr<std::string> text;
};

class QVVariable;
// Name (Shift-JIS, compared byte by byte) -> variable; the table owns its variables.
using QVVariableTable = std::map<std::string, std::unique_ptr<QVVariable>>;
using QVArraySizes = std::vector<uint32_t>;

class QVVariable {
  public:
    // A scalar's holder is its own; an array's is its first scalar's, so an array named
    // without subscripts reads and writes its first element.
    QVVariableValue* value = nullptr;
    // Elements numbered from 1 (index 0 here); null for a scalar.
    std::unique_ptr<std::vector<std::unique_ptr<QVVariable>>> array;
    // A scalar's own value holder; empty for an array.
    std::unique_ptr<QVVariableValue> holder;

    bool IsNumber() const { return value != nullptr && value->number != nullptr; }
    bool IsArray() const { return array != nullptr; }
    uint32_t GetArraySize() const { return array ? static_cast<uint32_t>(array->size()) : 0; }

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
};

// Builds a variable (an array when sizes are given) and inserts it into the table.
bool CreateVariable(const std::string& name, QVVariableTable& table, QVVariable** out, bool numeric,
                    const QVArraySizes* sizes = nullptr);
// Makes `variable` a scalar of the type, or an array of sizes[0] elements each built with the
// remaining sizes. False for a size of 0, more than kMaxArrayElements elements in all or more
// than kMaxArrayDimensions dimensions.
bool BuildArrayVariable(QVVariable* variable, bool numeric, const uint32_t* sizes, size_t count);
constexpr uint64_t kMaxArrayElements = 1u << 24;
// Arrays are built and freed recursively, one level a dimension; a compiled parameter holds at
// most 255 elements, so no title that the converter accepts comes near this.
constexpr size_t kMaxArrayDimensions = 255;
