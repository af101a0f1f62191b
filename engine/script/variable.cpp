// Variable records, tables, lookup, creation and release.
#include "engine/script/variable.h"

#include "engine/script/name_epoch.h"
#include "engine/script/reporters.h"

namespace {

// An outer call without local variables leaves a null entry in `saved`, so there is one entry per
// pushed call and a table's index gives its call level.
struct Tables {
    QVVariableTable normal;
    QVVariableTable global;
    std::unique_ptr<QVVariableTable> local;               // null until the call makes one
    std::vector<std::unique_ptr<QVVariableTable>> saved;  // outer calls, the most recent last
};

Tables& T() {
    static Tables tables;
    return tables;
}

// On a miss `out` is left as it was, so a caller that reads it afterwards must set it beforehand,
// as Search does.
bool Find(QVVariableTable* table, const std::string& name, QVVariable** out) {
    if (table == nullptr) return false;
    auto it = table->find(name);
    if (it == table->end()) return false;
    *out = it->second.get();
    return true;
}

// Map iterators step one entry at a time, so reaching entry n takes n steps. The size check keeps
// the advance from running past the end.
bool Nth(const QVVariableTable* table, uint32_t n, QVVariable** out) {
    if (table == nullptr || n >= table->size()) return false;
    auto it = table->begin();
    std::advance(it, n);
    *out = it->second.get();
    return true;
}

// Compares addresses, not contents, and walks the whole table in the worst case. The result points
// at the map's own key and lasts as long as that entry.
const std::string* NameIn(const QVVariableTable* table, const QVVariable* v) {
    if (table == nullptr) return nullptr;
    for (const auto& [name, var] : *table) {
        if (var.get() == v) return &name;
    }
    return nullptr;
}

// Making an empty table changes no lookup answer, so the epoch is left alone here; CreateVariable
// moves it once a name goes in.
QVVariableTable& LocalTable() {
    if (!T().local) T().local = std::make_unique<QVVariableTable>();
    return *T().local;
}

// The names are reported before clear() destroys them. The epoch must change because Search keeps
// raw pointers to the variables freed here.
void ReleaseTable(QVVariableTable& table, bool report) {
#ifndef QV_RELEASE
    if (report) {
        for (const auto& entry : table) WriteLeftover("変数", entry.first);
    }
#else
    (void)report;
#endif
    table.clear();
    QVNameEpoch::Changed();
}

// The element count of the sizes, or 0 when one is 0 or the product, the records of all levels
// or the depth passes its limit; then `why`, when given, says which.
uint64_t ElementCount(const uint32_t* sizes, size_t count, std::string* why = nullptr) {
    auto refuse = [why](std::string text) {
        if (why) *why = std::move(text);
        return uint64_t{0};
    };
    if (count > kMaxArrayDimensions)
        return refuse("配列の次元数 " + std::to_string(count) + " が上限 " +
                      std::to_string(kMaxArrayDimensions) + " を超えています");
    // For 2 @ 3 @ 4, total goes 2, 6, 24 and records 2, 8, 32. Checking inside the loop also
    // prevents overflow: total is at most 2^24 before each multiplication by a 32-bit size, so the
    // product fits in 64 bits.
    uint64_t total = 1, records = 0;
    for (size_t k = 0; k < count; ++k) {
        if (sizes[k] == 0) return refuse("配列の大きさに 0 は指定できません");
        total *= sizes[k];
        records += total;
        if (total > kMaxArrayElements)
            return refuse("配列の要素数が上限 " + std::to_string(kMaxArrayElements) +
                          " 個を超えています");
        if (records > kMaxArrayRecords)
            return refuse("配列の各段の要素数の合計が上限 " + std::to_string(kMaxArrayRecords) +
                          " 個を超えています");
    }
    return total;
}

}  // namespace

// The slot takes 8 bytes, the size 4 and the kind 1, padded to 16. The memory bound given with
// kMaxArrayRecords rests on this, so a new field must fit in the padding.
static_assert(sizeof(QVVariable) == 16, "an element of a number array is one record");

QVVariable::~QVVariable() {
    Clear();
}

// An inner list (kArray) frees nothing, because its elements lie inside the block of the owning
// array. delete[] on that block runs the destructor of every record, which frees the element
// texts. The variable ends as the number 0.
void QVVariable::Clear() {
    if (kind_ == Kind::kText) delete slot_.text;
    // The whole block: the first level's lists, then each deeper level's, then the scalars.
    if (kind_ == Kind::kOwnedArray) delete[] slot_.elements;
    slot_.number = 0.0;
    size_ = 0;
    kind_ = Kind::kNumber;
}

// The walk ends at a scalar because sizes of 0 are refused when an array is built, so every list
// has an element 0. A scalar returns itself.
const QVVariable& QVVariable::First() const {
    const QVVariable* v = this;
    while (v->IsArray()) v = &v->slot_.elements[0];
    return *v;
}

double* QVVariable::Number() {
    QVVariable& first = const_cast<QVVariable&>(First());
    return first.kind_ == Kind::kNumber ? &first.slot_.number : nullptr;
}

// The string is allocated at the first call that asks for it, so untouched elements of a large
// text array cost just their records. Use GetText for reading, which allocates nothing.
std::string* QVVariable::Text() {
    QVVariable& first = const_cast<QVVariable&>(First());
    if (first.kind_ != Kind::kText) return nullptr;
    if (!first.slot_.text) first.slot_.text = new std::string();
    return first.slot_.text;
}

double QVVariable::GetNumber() const {
    const QVVariable& first = First();
    return first.kind_ == Kind::kNumber ? first.slot_.number : 0.0;
}

// The shared empty string is static so that the returned reference stays valid after the call.
const std::string& QVVariable::GetText() const {
    static const std::string kEmpty;
    const QVVariable& first = First();
    return first.kind_ == Kind::kText && first.slot_.text ? *first.slot_.text : kEmpty;
}

// The levels are laid out one after another in a single block: level k's lists point at their
// first element in level k + 1, so building and freeing take one pass and no recursion.
bool BuildArrayVariable(QVVariable* variable, bool numeric, const uint32_t* sizes, size_t count) {
    // Checked before anything is changed, so refused sizes leave the variable with its old type
    // and contents. A scalar has no sizes to check, and `sizes` may then be null.
    if (count > 0 && ElementCount(sizes, count) == 0) return false;
    QVNameEpoch::Changed();  // the variable may have changed its type
    using Kind = QVVariable::Kind;
    // Old contents are released before the new block is allocated. If that allocation throws, the
    // variable is still a valid number 0.
    variable->Clear();
    const Kind scalar = numeric ? Kind::kNumber : Kind::kText;
    if (count == 0) {
        variable->kind_ = scalar;
        return true;
    }
    uint64_t records = 0, width = 1;
    // The width is multiplied first and then added: 2 @ 3 gives widths 2 and 6, so 8 records.
    for (size_t k = 0; k < count; ++k) records += width *= sizes[k];
    QVVariable* block = new QVVariable[records];
    variable->kind_ = Kind::kOwnedArray;
    variable->size_ = sizes[0];
    variable->slot_.elements = block;
    QVVariable* level = block;  // the current level's records
    width = sizes[0];           // and their number
    // For a text array 2 @ 3, records 0 and 1 are the lists and 2 to 7 the texts: list 0 points at
    // record 2, list 1 at 2 + 1 * 3 = 5. These inner lists are marked kArray, since the head alone
    // may free the block.
    for (size_t k = 0; k < count; ++k) {
        if (k + 1 == count && numeric) break;  // made as numbers of 0
        QVVariable* next = level + width;
        for (uint64_t i = 0; i < width; ++i) {
            QVVariable& r = level[i];
            if (k + 1 < count) {
                r.kind_ = Kind::kArray;
                r.size_ = sizes[k + 1];
                r.slot_.elements = next + i * sizes[k + 1];
            } else {
                r.kind_ = scalar;
            }
        }
        // The last level has no next size, so reading sizes[k + 1] there would pass the end of the
        // sizes.
        if (k + 1 < count) width *= sizes[k + 1];
        level = next;
    }
    return true;
}

// The variable is built completely before the table is touched, so a failed build adds no entry.
bool CreateVariable(const std::string& name, QVVariableTable& table, QVVariable** out, bool numeric,
                    const QVArraySizes* sizes) {
    auto v = std::make_unique<QVVariable>();
    const size_t count = sizes ? sizes->size() : 0;
    if (!BuildArrayVariable(v.get(), numeric, count ? sizes->data() : nullptr, count)) {
        // Only sizes past a limit make an array that cannot be built: the line says which.
        std::string why;
        // Run a second time just to get the reason. `sizes` cannot be null here, since a build
        // without sizes succeeds.
        ElementCount(sizes->data(), count, &why);
        ReportInternalError("CreateVariable(2) 配列作成に失敗\n原因 : %s\n", why.c_str());
        return false;
    }
    // try_emplace leaves an existing entry untouched and does not take `v`, so when the name is
    // taken the new variable is freed on return and the old one survives.
    auto [it, inserted] = table.try_emplace(name, std::move(v));
    if (!inserted) {
        ReportInternalError("CreateVariable(4) 変数の挿入に失敗\n");
        return false;
    }
    // A new name can turn a cached miss into a hit, or a new local can hide a global of the same
    // name, so earlier answers must expire.
    QVNameEpoch::Changed();
    if (out) *out = it->second.get();
    return true;
}

// This creator and the five below differ just in table and type. A name is checked against its own
// table alone, so the same name may exist in several, and the lookup order decides which one a
// script sees.
bool QVVariable::CreateNormalValue(QVVariable** out, const std::string& name,
                                   const QVArraySizes* sizes) {
    return CreateVariable(name, T().normal, out, true, sizes);
}
bool QVVariable::CreateNormalString(QVVariable** out, const std::string& name,
                                    const QVArraySizes* sizes) {
    return CreateVariable(name, T().normal, out, false, sizes);
}
bool QVVariable::CreateGlobalValue(QVVariable** out, const std::string& name,
                                   const QVArraySizes* sizes) {
    return CreateVariable(name, T().global, out, true, sizes);
}
bool QVVariable::CreateGlobalString(QVVariable** out, const std::string& name,
                                    const QVArraySizes* sizes) {
    return CreateVariable(name, T().global, out, false, sizes);
}
bool QVVariable::CreateLocalValue(QVVariable** out, const std::string& name,
                                  const QVArraySizes* sizes) {
    return CreateVariable(name, LocalTable(), out, true, sizes);
}
bool QVVariable::CreateLocalString(QVVariable** out, const std::string& name,
                                   const QVArraySizes* sizes) {
    return CreateVariable(name, LocalTable(), out, false, sizes);
}

// Every line read looks its names up, and variables come and go far more seldom: answers are
// kept in a small cache by name (found or not), each valid while no table has changed since.
bool QVVariable::Search(const std::string& name, QVVariable** out) {
    struct Answer {
        uint64_t epoch = 0;
        std::string name;
        QVVariable* variable = nullptr;
    };
    // Each name has one slot, chosen by its hash; two names that share a slot replace each other,
    // which costs a new lookup but gives no wrong answer, since the name is compared too.
    static Answer answers[64];
    Answer& a = answers[std::hash<std::string>{}(name) % std::size(answers)];
    // The cached pointer may be used only while the epoch stands still. Any new code that adds,
    // frees or swaps a table or variable must therefore call QVNameEpoch::Changed.
    if (a.epoch != QVNameEpoch::Now() || a.name != name) {
        // Cleared first because the searches leave it alone on a miss; a null then records "not
        // found".
        a.variable = nullptr;
        if (!SearchLocal(name, &a.variable) && !SearchNormal(name, &a.variable))
            SearchGlobal(name, &a.variable);
        a.name = name;
        a.epoch = QVNameEpoch::Now();
    }
    if (!a.variable) return false;
    *out = a.variable;
    return true;
}
bool QVVariable::SearchLocal(const std::string& name, QVVariable** out) {
    return Find(T().local.get(), name, out);
}
bool QVVariable::SearchNormal(const std::string& name, QVVariable** out) {
    return Find(&T().normal, name, out);
}
bool QVVariable::SearchGlobal(const std::string& name, QVVariable** out) {
    return Find(&T().global, name, out);
}

// Inner lists are accepted as well as whole arrays, so several subscripts are resolved by one call
// per dimension. With size 3, indexes 1 to 3 give elements 0 to 2, while 0 and 4 are reported.
bool QVVariable::SearchArray(QVVariable* array, int32_t index, QVVariable** out) {
    if (array == nullptr || !array->IsArray()) {
        ReportErrorAt("QVVariable::SearchArray(1)",
                      "配列として定義されていない変数に対しては配列のように指定できません\n");
        return false;
    }
    const int32_t size = static_cast<int32_t>(array->GetArraySize());
    if (index <= 0 || index > size) {
        ReportErrorAt(
            "QVVariable::SearchArray(2)",
            "配列のサイズを超えるまたは 0 以下の添え字は指定できません(指定数 : %i, 最大数 : %i)\n",
            index, size);
        return false;
    }
    *out = &array->Element(static_cast<uint32_t>(index - 1));
    return true;
}

bool QVVariable::SearchNthNormal(uint32_t n, QVVariable** out) {
    return Nth(&T().normal, n, out);
}
bool QVVariable::SearchNthGlobal(uint32_t n, QVVariable** out) {
    return Nth(&T().global, n, out);
}

// With two saved tables, t = 0 and 1 are those, 2 is the current one and 3 gives false. A level
// without a table also gives false.
bool QVVariable::GetNthLocalTable(uint32_t n, uint32_t t, QVVariable** out) {
    const auto& saved = T().saved;
    if (t < saved.size()) return Nth(saved[t].get(), n, out);
    if (t == saved.size()) return Nth(T().local.get(), n, out);
    return false;
}

uint32_t QVVariable::GetSavedLocalTableCount() {
    return static_cast<uint32_t>(T().saved.size());
}

const QVVariableTable& QVVariable::NormalTable() {
    return T().normal;
}
const QVVariableTable& QVVariable::GlobalTable() {
    return T().global;
}
const QVVariableTable* QVVariable::GetLocalTable(uint32_t t) {
    const auto& saved = T().saved;
    if (t < saved.size()) return saved[t].get();
    return t == saved.size() ? T().local.get() : nullptr;
}

// The current local table is searched too, so that every variable a save walks has its name.
const std::string* QVVariable::GetName(const QVVariable* variable) {
    // An array element is not stored under a name of its own, so passing one gives null.
    if (const std::string* n = NameIn(&T().normal, variable)) return n;
    if (const std::string* n = NameIn(&T().global, variable)) return n;
    for (const auto& table : T().saved) {
        if (const std::string* n = NameIn(table.get(), variable)) return n;
    }
    return NameIn(T().local.get(), variable);
}

void QVVariable::SetString(QVVariable* variable, const std::string& text) {
    if (variable && variable->IsText()) *variable->Text() = text;
}

// An array takes the value in its first scalar. Number() cannot be null in the second branch,
// because a first scalar that is not a text is a number.
void QVVariable::SetValue(QVVariable* variable, const std::string& text, double number) {
    if (variable == nullptr) return;
    if (variable->IsText()) {
        *variable->Text() = text;
    } else {
        *variable->Number() = number;
    }
}

// A call without local variables, the usual case, changes no name: the current table stays none.
void QVVariable::PushLocalTable() {
    // Tested before the move below empties the pointer. The caller's locals go out of sight, so
    // cached answers that point at them must expire.
    if (T().local) QVNameEpoch::Changed();
    T().saved.push_back(std::move(T().local));
    T().local.reset();
}

// Null entries are popped like the others, which keeps pushes and pops paired. The epoch moves for
// the table freed and again for one restored; with nothing saved, the current table is simply
// freed.
void QVVariable::PopLocalTable() {
    if (T().local) QVNameEpoch::Changed();
    T().local.reset();
    if (!T().saved.empty()) {
        T().local = std::move(T().saved.back());
        T().saved.pop_back();
        if (T().local) QVNameEpoch::Changed();
    }
}

bool QVVariable::Delete(const std::string& name) {
    Tables& t = T();
    if (t.local && t.local->erase(name) != 0) {
        // Back to null, so that a call whose locals are all deleted counts again as one without a
        // table and its push or pop leaves the cache valid.
        if (t.local->empty()) t.local.reset();
        QVNameEpoch::Changed();
        return true;
    }
    // The global table is tried only if the normal one had no such name, so one call removes one
    // variable even when both hold it.
    if (t.normal.erase(name) != 0 || t.global.erase(name) != 0) {
        QVNameEpoch::Changed();
        return true;
    }
    ReportErrorAt("QVVariable::Delete(1)", "変数 \"%s\" は未定義です\n", name.c_str());
    return false;
}

void QVVariable::ReleaseNormalAll(bool report) {
    ReleaseTable(T().normal, report);
}
void QVVariable::ReleaseGlobalAll(bool report) {
    ReleaseTable(T().global, report);
}

// Drops the whole call stack's tables at once; a later PopLocalTable then finds nothing to
// restore.
void QVVariable::ReleaseLocalAll() {
    T().saved.clear();
    T().local.reset();
    QVNameEpoch::Changed();
}

// The saved tables of outer calls stay, so the matching PopLocalTable is still needed to bring the
// caller's locals back.
void QVVariable::FreeLocalTable() {
    T().local.reset();
    QVNameEpoch::Changed();
}
