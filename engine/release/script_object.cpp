// The script object: its header (script files, labels, functions, base directory) read once at
// the scan, and each compiled body loaded into records the first time it is needed.
#include "engine/release/script_object.h"

#include <cstring>

#include "engine/release/object_pack.h"
#include "engine/script/func_set.h"
#include "engine/script/function.h"
#include "engine/script/reporters.h"
#include "shared/command_table.h"
#include "shared/compiled_command.h"

namespace {

// Indexed by the code byte of a kChar element, so the order is part of the compiled format: code 0
// is "==", code 6 is "+" and code 16 is "@". Moving an entry would change the operator text of
// scripts already compiled.
const char* const kOperatorText[] = {"==", "#", ">", ">=", "<", "<=", "+",  "-", "*",
                                     "/",  "%", "|", "&",  "=", "||", "&&", "@"};

// Returns false after the report, so a reader can report and leave in one statement. ReportError
// also stops the run, so a bad header is not passed over even when the caller ignores the result.
bool ScriptHeaderFail(const char* tag) {
    ReportError("%s", tag);
    return false;
}

// GetNameList: a name as stored, its source path lower-cased and a record index.
bool GetNameList(QVPackFile& file, std::string* name, std::string* path, uint32_t* index) {
    int32_t n = 0;
    std::string raw;
    // The sign is tested before the cast, since a length of -1 would turn into 4294967295 bytes.
    if (file.Read("%i", &n) <= 0 || n < 0) return ScriptHeaderFail("GetNameList(1)\n");
    if (file.ReadBytes(static_cast<uint32_t>(n), name) < 0)
        return ScriptHeaderFail("GetNameList(2)\n");
    if (file.Read("%i", &n) <= 0 || n < 0) return ScriptHeaderFail("GetNameList(3)\n");
    if (file.ReadBytes(static_cast<uint32_t>(n), &raw) < 0)
        return ScriptHeaderFail("GetNameList(4)\n");
    int32_t i = 0;
    if (file.Read("%i", &i) <= 0 || i < 0) return ScriptHeaderFail("GetNameList(5)\n");
    *path = LowerPackName(raw);
    *index = static_cast<uint32_t>(i);
    return true;
}

}  // namespace

// The functions declared by the header stay until the next ReadScriptHeader clears them.
void CloseScriptPack() {
    ClosePack(kPackScript);
    QVScriptList::ClearLabels();
}

// Reads four sections in stored order: script entries, labels, functions, base directory. Each
// starts where the one before it stopped, so none can be skipped or reordered. A failure returns
// at once, leaving what was registered before it in place and the base directory not updated. The
// caller empties the index beforehand.
bool ReadScriptHeader(QVPackKind kind, QVPackFile& file) {
    PackIndex& index = GetPack(kind).index;
    QVScriptList::ClearLabels();
    QVFunction::State().declared.clear();
    // Skips the 3 magic bytes and the 4-byte header length, which EncryptionFileHeaderOpen has
    // already checked.
    file.Seek(7, 0);
    int32_t count = 0;
    if (file.Read("%i", &count) <= 0 || count < 0)
        return ScriptHeaderFail("QVScriptList::ReadHeader(1)\n");
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        QVPackEntry entry;
        const int r = ReadPackEntry(file, &name, &entry);
        if (r == 1) return ScriptHeaderFail("QVScriptList::ReadHeader(2)\n");
        if (r == 2) return ScriptHeaderFail("QVScriptList::ReadHeader(3)\n");
        // The entry's fields are already consumed here, so skipping it leaves the reader at the
        // start of the next one. The report still ends the run.
        if (name.empty()) {
            ReportError("QVScriptList::RegistFile(1)\n");
            continue;
        }
        // emplace leaves an existing key alone, so of two entries whose names differ only in ASCII
        // case the first is kept.
        index.emplace(std::move(name), entry);
    }
    if (file.Read("%i", &count) <= 0 || count < 0)
        return ScriptHeaderFail("QVScriptList::ReadHeader(4)\n");
    for (int32_t i = 0; i < count; ++i) {
        std::string name, path;
        uint32_t at = 0;
        // GetNameList has already reported which field failed, so the log gets two lines: its tag,
        // then the one of this section.
        if (!GetNameList(file, &name, &path, &at))
            return ScriptHeaderFail("QVScriptList::ReadHeader(5)\n");
        if (name.empty() || path.empty()) {
            ReportError("RegistLabel(1)\n");
            continue;
        }
        QVScriptList::RegistLabel(path, name, at);
    }
    if (file.Read("%i", &count) <= 0 || count < 0)
        return ScriptHeaderFail("QVScriptList::ReadHeader(6)\n");
    for (int32_t i = 0; i < count; ++i) {
        std::string name, path;
        uint32_t at = 0;
        if (!GetNameList(file, &name, &path, &at))
            return ScriptHeaderFail("QVScriptList::ReadHeader(7)\n");
        if (name.empty() || path.empty()) {
            ReportError("QVFunction::Regist(1)\n");
            continue;
        }
        // Keyed by the name alone: the first record of a name stays.
        QVFunction::State().declared.try_emplace(name, QVFunctionData{path, name, at});
    }
    int32_t length = 0;
    if (file.Read("%i", &length) <= 0 || length < 0)
        return ScriptHeaderFail("QVScriptList::ReadHeader(8)\n");
    std::string base;
    if (file.ReadBytes(static_cast<uint32_t>(length), &base) < 0)
        return ScriptHeaderFail("QVScriptList::ReadHeader(9)\n");
    // Lower-cased because MakeBaseRelative compares it with the start of a lower-cased path.
    QVScriptList::SetBaseDirectory(LowerPackName(base));
    return true;
}

namespace {

// A bounded reader over one body.
struct BodyReader {
    // A view only: the body must outlive the reader.
    std::string_view data;
    // Never passes data.size(), so the subtractions that give the bytes left cannot wrap around.
    size_t at = 0;

    bool Byte(uint8_t* out) {
        if (at >= data.size()) return false;
        *out = static_cast<uint8_t>(data[at++]);
        return true;
    }
    bool Int(int32_t* out) {
        if (data.size() - at < 4) return false;
        // Copied rather than read through a cast pointer, as values follow one another in the body
        // without alignment.
        std::memcpy(out, data.data() + at, 4);
        at += 4;
        return true;
    }
    bool Double(double* out) {
        if (data.size() - at < 8) return false;
        std::memcpy(out, data.data() + at, 8);
        at += 8;
        return true;
    }
};

bool BodyFail(const char* tag) {
    ReportError("%s", tag);
    return false;
}

// One element of a parameter in the engine's own type bits.
bool ReadParameterElement(BodyReader& in, QVElement* e) {
    uint8_t type;
    if (!in.Byte(&type)) return BodyFail("ReadScriptFile(4)\n");
    switch (static_cast<ElementType>(type)) {
        case ElementType::kString:
        case ElementType::kVariable: {
            int32_t n;
            if (!in.Int(&n) || n < 0) return BodyFail("ReadScriptFile(8)\n");
            // Tested before substr, which would quietly return a shorter text: a length of 10 with
            // 4 bytes left fails here.
            if (in.data.size() - in.at < static_cast<size_t>(n))
                return BodyFail("ReadScriptFile(9)\n");
            e->text.assign(in.data.substr(in.at, static_cast<size_t>(n)));
            in.at += static_cast<size_t>(n);
            e->type =
                type == static_cast<uint8_t>(ElementType::kString) ? kTypeText : kTypeIdentifier;
            e->source = e->text;
            return true;
        }
        case ElementType::kChar: {
            uint8_t code;
            if (!in.Byte(&code)) return BodyFail("ReadScriptFile(5)\n");
            e->type = kTypeOperator;
            e->number = code;
            // A code past the table keeps an empty text; the number still holds the code.
            if (code < std::size(kOperatorText)) e->text = kOperatorText[code];
            e->source = e->text;
            return true;
        }
        case ElementType::kLong: {
            int32_t v;
            if (!in.Int(&v)) return BodyFail("ReadScriptFile(6)\n");
            e->type = kTypeNumber;
            e->number = v;
            return true;
        }
        case ElementType::kDouble:
            if (!in.Double(&e->number)) return BodyFail("ReadScriptFile(7)\n");
            e->type = kTypeNumber;
            return true;
        default:
            return BodyFail("ReadScriptFile(10)\n");
    }
}

}  // namespace

// Turns each command into a head record, one record per parameter and an end record, so a command
// with 2 parameters gives 4 records. An empty body succeeds with no records. The result is moved
// to the output only after the whole body has been read, so a failure leaves the output untouched.
bool ReadScriptFile(std::string_view body, QVCompiledRecords* out) {
    QVCompiledRecords records;
    BodyReader in{body};
    while (in.at < body.size()) {
        uint8_t type, countType, count;
        int32_t id;
        if (!in.Byte(&type) || type != static_cast<uint8_t>(ElementType::kCommand) || !in.Int(&id))
            return BodyFail("ReadScriptFile(1)\n");
        QVElement head;
        head.type = kTypeCommandHead;
        head.number = id;
        records.Add(std::move(head));
        records.CloseRecord();
        if (!in.Byte(&countType) || countType != static_cast<uint8_t>(ElementType::kChar) ||
            !in.Byte(&count))
            return BodyFail("ReadScriptFile(2)\n");
        for (uint32_t p = 0; p < count; ++p) {
            uint8_t elementsType, elements;
            if (!in.Byte(&elementsType) ||
                elementsType != static_cast<uint8_t>(ElementType::kChar) || !in.Byte(&elements))
                return BodyFail("ReadScriptFile(3)\n");
            for (uint32_t k = 0; k < elements; ++k) {
                QVElement e;
                if (!ReadParameterElement(in, &e)) return false;
                records.Add(std::move(e));
            }
            // Closed even when the parameter has no elements, so later parameters keep their
            // position.
            records.CloseRecord();
        }
        QVElement end;
        end.type = kTypeEnd;
        records.Add(std::move(end));
        records.CloseRecord();
    }
    *out = std::move(records);
    return true;
}

// A compiled script by its path: found among the loaded ones, else read from the script object.
QVScriptEntry* QVScriptList::Load(const std::string& name) {
    std::string key;
    // Folds the name into the form the index uses: "Data/../Script/A.txt" becomes "script\a.txt".
    // The base is empty, so the name must already carry its full path.
    if (!QVFuncSet::GetFullPath(key, name.c_str(), "")) return nullptr;
    QVScriptEntry* entry = nullptr;
    if (Search(key, &entry)) return entry;
    const QVPack& pack = GetPack(kPackScript);
    auto it = pack.index.find(key);
    if (it == pack.index.end() || !pack.file) {
        ReportError("QVScriptList::Load(1)\n");
        return nullptr;
    }
    // ReadPackEntry checked this range against the file's length, which bounds the allocation.
    std::string body(it->second.size, '\0');
    if (!pack.file->EncryptionFileRead(pack.path, it->second.offset, it->second.size,
                                       body.data())) {
        ReportError("QVScriptList::Load(3)\n");
        return nullptr;
    }
    QVCompiledRecords records;
    // ReadScriptFile has reported the failing place itself, and nothing is inserted for a body
    // that fails.
    if (!ReadScriptFile(body, &records)) return nullptr;
    return Insert(key, std::move(records));
}
