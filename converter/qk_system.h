// QKSystem: the converter's whole state for one run, its command line, the directory search, the
// reporters of the console and the run from the first script to the object files.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/script_tokens.h"

// A label or a function: its name, the full path of its script and the record index after it.
struct NameRecord {
    std::string name;
    std::string path;
    uint32_t index = 0;
};

// One entry of the block stack (see block_compiler.h for the flags).
struct BlockRecord {
    uint32_t flags = 0;
    uint32_t position = 0;       // byte offset of the jump's offset element in its body
    uint32_t index = 0;          // record index after the jump, or of a loop's `if`
    const void* body = nullptr;  // the body the position belongs to
    uint32_t line = 0;           // where the block began, for the unclosed-block error
};

// One script file: its tokens (read whole when the search met it) and its compiled body.
struct QKScript {
    QVTokenGroups tokens;
    bool readable = false;  // the file could be opened and was read
    bool compiled = false;  // its body has been written
    std::string body;
};

struct QKOptions {
    std::string engine_dir;                  // ends in '\'
    std::string top_dir;                     // ends in '\'
    int32_t depth = -1;                      // -1: no limit
    std::vector<std::string> extensions[4];  // scripts, images, audio, movies (no dot)
    std::string outputs[4];                  // script.qvo, image.qvo, audio.qvo, movie.qvo
};

// The error of a file that cannot be opened or read, with its path.
inline constexpr char kWrongName[] =
    "\"%s\" 指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n";

enum QKKind { kKindScript = 0, kKindImage = 1, kKindAudio = 2, kKindMovie = 3 };

struct QKState {
    QKOptions options;
    bool scripts_found = false;
    std::map<std::string, QKScript> scripts;  // by full path, in byte order
    // Where NextScript looks on from: every script before it has its body.
    std::map<std::string, QKScript>::iterator next_script;
    std::vector<std::string> media[4];  // images, audio, movies by kind (index 0 unused)
    std::vector<NameRecord> labels;
    std::vector<NameRecord> functions;
    // Where each of them stands in its list, by name and path.
    std::map<std::pair<std::string, std::string>, size_t> label_places, function_places;

    // The file being compiled, its read position and record index.
    const std::string* current_path = nullptr;
    QKScript* current = nullptr;
    uint32_t group = 0;
    uint32_t line = 0;
    uint32_t record_index = 0;

    uint32_t errors = 0;
    uint32_t errors_since_stop = 0;
    uint32_t warnings = 0;
    bool setup_phase = false;
    bool more_to_read = false;
    std::vector<BlockRecord> blocks;
    std::map<std::string, int32_t> user_commands;
    std::set<std::string, std::less<>> unpacked_names;  // files named that no pack takes in
};

// Where the console output goes; stdout unless a test catches it.
using QKOutput = std::function<void(std::string_view)>;

namespace QKSystem {

// Each kind's extensions when no option gives them (no dot; the list ends in a null). The sound
// and movie lists are also every ending the engines play.
extern const char* const kDefaultExtensions[4][8];

QKState& State();

// The whole run: options, search, compile, object files, result line. With `wait_for_enter`
// the program waits for one line of standard input at the end. Always 0.
int Run(int argc, const char* const* argv, bool wait_for_enter);
void SetOutput(QKOutput output);

// Parses the options and runs the directory search; false after the error was reported.
bool ReadOption(int argc, const char* const* argv, bool* help);
bool SearchDirectory(const std::string& dir, uint32_t depth);
bool AddScript(const std::string& found);
// The full path of an existing file; a plain message when it does not exist.
bool GetFullPath(std::string* full, const std::string& name);

// Makes the next script file without a body current; false when none is left.
bool NextScript();
// Writes every object file and empties the tables (object_files.cpp).
bool GenAllObjects();

// The console reporters: the message is formatted first, then set after the kind and, while a
// file is current, its path and line, so that no path is ever read as a format.
void PrintMessage(const char* format, ...);
void ReportError(const char* format, ...);
void ReportWarning(const char* format, ...);
void ReportInternalError(const char* format, ...);
// An error met while reading a file that is not (yet) the current one.
void ReportFileError(const std::string& path, uint32_t line, const char* message);

}  // namespace QKSystem
