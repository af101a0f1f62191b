// Loading a script file: full path, comment removal and the shared text reader (development
// build).
#include "engine/script/script.h"

#ifndef QV_RELEASE

#include <string_view>

#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "shared/qv_file.h"

namespace {

// The full path a script is loaded under: the name under the script base path (a name that is
// a full path already, as declared functions keep theirs, is taken as it is); the file must
// exist.
bool ScriptFullPath(const std::string& name, std::string* full) {
    bool absolute = !name.empty() && (name[0] == '\\' || name[0] == '/');
    return QVFuncSet::GetFullPath(*full, name.c_str(),
                                  absolute ? "" : QVSystem::GetScriptPath().c_str());
}

}  // namespace

QVScriptEntry* QVScriptList::Load(const std::string& name) {
    std::string full;
    if (!ScriptFullPath(name, &full)) return nullptr;
    QVScriptEntry* entry = nullptr;
    if (Search(full, &entry)) {
        ReportWarning("ファイル \"%s\" は既に読み込まれています\n", full.c_str());
        return entry;
    }
    QVFile file;
    if (!file.Open(kFileRead, full.c_str())) {
        ReportError(
            "\"%s\" "
            "指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n",
            full.c_str());
        return nullptr;
    }
    QVTokenGroups lines;
    if (!file.DeleteComment() || ScriptReader(file, &lines) != kScriptReadOk) return nullptr;
    file.FileClose(false);
    return Insert(full, std::move(lines));
}

#endif  // QV_RELEASE
