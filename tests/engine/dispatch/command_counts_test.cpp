// The parameter counts of every command, the development engine's against the one command table
// that the converter checks: a count that the converter refuses must be refused by the
// development engine's handler too, or a title that runs without an error would not convert.
#include <set>
#include <string>
#include <vector>

#include "shared/command_table.h"
#include "tests/engine/dispatch/command_counts_fixture.h"

namespace {

// One more than the largest finite maximum of the table (select_rect's 120).
constexpr uint32_t kLargestProbe = 121;

// Commands that the converter compiles with checks of its own rather than the table's counts
// (declarations, blocks and jumps, the forms it writes nothing for), and those that both
// programs refuse in the main phase whatever their counts.
bool CompiledByItsOwnRules(QVCommandId id) {
    static const std::set<QVCommandId> kOwn = {
        CMD_value,
        CMD_global_value,
        CMD_local_value,
        CMD_string,
        CMD_global_string,
        CMD_local_string,
        CMD_if,
        CMD_elseif,
        CMD_else,
        CMD_endif,
        CMD_loop,
        CMD_loop_exit,
        CMD_loop_end,
        CMD_function_declaration,
        CMD_function,
        CMD_function_exit,
        CMD_function_end,
        CMD_void,
        CMD_void_end,
        CMD_debug_only,
        CMD_debug_only_end,
        CMD_release_only,
        CMD_release_only_end,
        CMD_window_size,
        CMD_new_command,
        CMD_clear_new_command,
        CMD_debug_error_ignore,
        CMD_debug_error_stop,
        CMD_debug_message,
    };
    return kOwn.count(id) != 0;
}

// Counts that pass the count check only to fail further on whatever the parameters: `text` looks
// for its voice before it counts, and an animation of no frame reads its first frame past the
// last parameter (an internal error).
bool NeverRunsWithoutAnError(QVCommandId id, uint32_t n) {
    return (id == CMD_text && n == 0) || (id == CMD_animation && (n == 6 || n == 7)) ||
           (id == CMD_animation_ex && n == 3);
}

// Each command is read with every count from 0 to the probe's limit that its table entry
// refuses, each parameter the text "a" (the name of the fixture's objects); the handler must answer
// each with the count error, or fail on an internal error of its parameters.
TEST_F(CommandCounts, EveryCountTheConverterRefusesIsACountErrorOfTheDevelopmentEngine) {
    Load(kCountObjects);
    RunLines(kCountObjects);
    std::vector<std::string> accepted;
    for (QVCommandId id = 0; id < kCommandCount; ++id) {
        if (CompiledByItsOwnRules(id)) continue;
        std::vector<uint32_t> counts;
        std::string script;
        for (uint32_t n = 0; n <= kLargestProbe; ++n) {
            if (IsParamCountAllowed(id, n) || NeverRunsWithoutAnError(id, n)) continue;
            counts.push_back(n);
            script += CommandKeyword(id);
            for (uint32_t k = 0; k < n; ++k) script += k == 0 ? " \"a\"" : ", \"a\"";
            script += '\n';
        }
        if (counts.empty()) continue;
        QVDebugLog::Open();
        GetReportFlags() = QVReportFlags{};
        Load(script);
        for (size_t line = 0; line < counts.size(); ++line) QVCommand::ReadCommand();
        const std::string log = Log();
        for (size_t line = 0; line < counts.size(); ++line) {
            const std::string at = " : t " + std::to_string(line + 1) + " 行目 ";
            if (log.find("エラー" + at + "コマンドパラメータの指定数が間違っています\n") ==
                    std::string::npos &&
                log.find("内部エラー" + at) == std::string::npos)
                accepted.push_back(std::string(CommandKeyword(id)) + " with " +
                                   std::to_string(counts[line]));
        }
    }
    std::string list;
    for (const std::string& a : accepted) list += a + "\n";
    EXPECT_TRUE(accepted.empty()) << "counts the development engine takes and the converter "
                                     "refuses:\n"
                                  << list;
}

}  // namespace
