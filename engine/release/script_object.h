// The script object's side of the release engine: its header reader (script files into the
// script pack's index, labels into the label map, functions into the declared-function table,
// the base directory) and the reader that turns one compiled body into records.
// QVScriptList::Load (script.h) loads a body on demand through them.
#pragma once
#include <string_view>

#include "engine/release/object_pack.h"
#include "engine/script/compiled_records.h"

// Reads the decoded header of a script object; false after the message of the part that
// failed ("QVScriptList::ReadHeader(n)\n", "GetNameList(n)\n"), what came before staying.
bool ReadScriptHeader(QVPackKind kind, QVPackFile& file);

// One compiled body into records: each command its head, one record per parameter and an end
// record. A body that is not exactly a sequence of commands fails as a whole with
// "ReadScriptFile(n)\n" and leaves `out` as it was.
bool ReadScriptFile(std::string_view body, QVCompiledRecords* out);
