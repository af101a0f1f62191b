// The save commands: `save` and `save_global` (the file named by the script, under the save
// path), `load` and `load_global` (the same files read back), the ten commands that choose which
// window, sound and movie states a later load applies, and `check_file`.
#include "engine/media/save_load.h"
#include "engine/script/command.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "shared/file_write.h"
#include "shared/path_resolver.h"

namespace {

// The front of `save`, `save_global`, `load` and `load_global`: one name, taken under the save path
// as it is (no separator, no extension added).
bool SaveLoad(bool (*worker)(const std::string& path)) {
    if (QVCommand::GetParamCount() != 1) {
        ReportCountError("SaveLoad(2)");
        return false;
    }
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "SaveLoad(1)", 0)) return false;
    return worker(QVSystem::State().savePath + name);
}

bool SetSaveFlag(int flag, bool on) {
    if (QVCommand::GetParamCount() != 0) {
        ReportCountError("SetSaveFlag(1)");
        return false;
    }
    QVSystem::State().saveFlags[flag] = on;
    return true;
}

}  // namespace

// save name
bool ReadCmdSave() {
    return SaveLoad(QVSaveLoad::Save);
}

// save_global name
bool ReadCmdSaveGlobal() {
    return SaveLoad(QVSaveLoad::SaveGlobal);
}

// load name : the state goes on from the line after the `save` that wrote the file.
bool ReadCmdLoad() {
    return SaveLoad(QVSaveLoad::Load);
}

// load_global name
bool ReadCmdLoadGlobal() {
    return SaveLoad(QVSaveLoad::LoadGlobal);
}

// save_window_position / not_save_window_position, and the same pairs for the window mode, the
// window's shown state, the sounds' and the movies' playing positions.
bool ReadCmdSaveWindowPosition() {
    return SetSaveFlag(kSaveWindowPosition, true);
}
bool ReadCmdNotSaveWindowPosition() {
    return SetSaveFlag(kSaveWindowPosition, false);
}
bool ReadCmdSaveWindowMode() {
    return SetSaveFlag(kSaveWindowMode, true);
}
bool ReadCmdNotSaveWindowMode() {
    return SetSaveFlag(kSaveWindowMode, false);
}
bool ReadCmdSaveWindowShow() {
    return SetSaveFlag(kSaveWindowShow, true);
}
bool ReadCmdNotSaveWindowShow() {
    return SetSaveFlag(kSaveWindowShow, false);
}
bool ReadCmdSaveSoundPosition() {
    return SetSaveFlag(kSaveSoundPosition, true);
}
bool ReadCmdNotSaveSoundPosition() {
    return SetSaveFlag(kSaveSoundPosition, false);
}
bool ReadCmdSaveMoviePosition() {
    return SetSaveFlag(kSaveMoviePosition, true);
}
bool ReadCmdNotSaveMoviePosition() {
    return SetSaveFlag(kSaveMoviePosition, false);
}

// check_file name, variable : whether a file of that name exists under the save path, inside the
// title's folder tree; a number variable gets 1 or 0, a text variable "exist" or "absent". The
// file is not opened.
bool ReadCmdCheckFile() {
    if (QVCommand::GetParamCount() != 2) {
        ReportCountError("ReadCmdCheckFile(3)");
        return false;
    }
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdCheckFile(1)", 0)) return false;
    QVVariable* variable = nullptr;
    if (!QVFuncSet::GetVariableElement(nullptr, "ReadCmdCheckFile(2)", variable, 1)) return false;
    // Only the title's own folder tree is looked at, as a load reads nothing else.
    const std::string path = QVSystem::State().savePath + name;
    bool exists = QVInsideWriteRoot(path) && QVPath::Exists(path);
    QVVariable::SetValue(variable, exists ? "exist" : "absent", exists ? 1.0 : 0.0);
    return true;
}
