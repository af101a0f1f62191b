// The parameter counts of the command reference against the development engine's handlers: each
// command is run with every count its entry names and with the counts just outside them, each
// parameter the text "a"; only the counts outside may give the count error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/sound.h"
#include "engine/script/function.h"
#include "shared/command_table.h"
#include "tests/docs/command_entries.h"
#include "tests/engine/dispatch/command_counts_fixture.h"

namespace {

using namespace command_entries;

constexpr char kCountError[] = "コマンドパラメータの指定数が間違っています";

// With the voice that the engine gives `text` at its start, which `text` looks for before it
// counts.
class ReferenceCounts : public CommandCounts {
  protected:
    void SetUp() override {
        CommandCounts::SetUp();
        ASSERT_TRUE(QVSound::CreateFromFile(nullptr, "0voice", 0));
    }
    // Whether the command with `n` parameters "a" fails on its count.
    bool RefusesCount(QVCommandId id, int n) {
        std::string line = CommandKeyword(id);
        for (int k = 0; k < n; ++k) line += k == 0 ? " \"a\"" : ", \"a\"";
        QVDebugLog::Open();
        GetReportFlags() = QVReportFlags{};
        // A command taken before may have left a wait, a skipped block or a call into the
        // script that Load frees.
        QVCommand::ResetReader();
        QVFunction::State() = {};
        Load(line + "\n");
        QVCommand::ReadCommand();
        return Log().find(kCountError) != std::string::npos;
    }
};

TEST_F(ReferenceCounts, OnlyTheCountsOutsideAnEntryAreRefused) {
    Load(kCountObjects);
    RunLines(kCountObjects);
    const auto entries = ReadEntries();
    std::string wrong;
    for (QVCommandId id = 0; id < kCommandCount; ++id) {
        auto it = entries.find(CommandKeyword(id));
        if (it == entries.end()) continue;  // the reference test reports it
        const Counts c = ParseCounts(it->second[0].counts);
        if (!c.ok) continue;
        std::vector<int> outside;
        if (c.listed.front() > 0) outside.push_back(c.listed.front() - 1);
        for (size_t i = 1; i < c.listed.size(); ++i)
            for (int n = c.listed[i - 1] + 1; n < c.listed[i]; ++n) outside.push_back(n);
        if (!c.orMore) outside.push_back(c.listed.back() + 1);
        std::string said;
        for (int n : c.listed)
            if (RefusesCount(id, n)) said += " " + std::to_string(n) + " refused;";
        for (int n : outside)
            if (!RefusesCount(id, n)) said += " " + std::to_string(n) + " taken;";
        if (!said.empty())
            wrong +=
                std::string(CommandKeyword(id)) + " (" + it->second[0].counts + "):" + said + "\n";
    }
    EXPECT_TRUE(wrong.empty()) << wrong;
}

}  // namespace
