// The command reference, docs/commands.md, against the command table: every keyword has exactly
// one entry, the parameter counts an entry names are counts the table accepts, and each command
// stands in the section that the guide's list of commands by subject names for it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "shared/command_table.h"
#include "tests/docs/command_entries.h"

namespace {

using namespace command_entries;

bool IsKeyword(const std::string& name) {
    for (QVCommandId id = 0; id < kCommandCount; ++id)
        if (name == kCommandTable[id].name) return true;
    return false;
}

// The guide's list of commands by subject: each command with the subject ("**Subject**") under
// which the guide first names it.
std::map<std::string, std::string> ReadGuideSubjects() {
    std::ifstream in(QV_GUIDE);
    std::map<std::string, std::string> out;
    const std::regex subject(R"(^\*\*(.+)\*\*$)"), name(R"(`([a-z_0-9]+)`)");
    std::string line, current;
    bool inList = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inList = line == "## The commands by subject";
        std::smatch m;
        if (!inList) continue;
        if (std::regex_match(line, m, subject)) {
            current = m[1];
            continue;
        }
        if (current.empty()) continue;
        for (std::sregex_iterator i(line.begin(), line.end(), name), e; i != e; ++i)
            if (IsKeyword((*i)[1])) out.emplace((*i)[1], current);
    }
    return out;
}

TEST(CommandReference, NamesEveryKeywordOnce) {
    const auto entries = ReadEntries();
    for (QVCommandId id = 0; id < kCommandCount; ++id) {
        const char* name = kCommandTable[id].name;
        auto it = entries.find(name);
        if (it == entries.end()) {
            ADD_FAILURE() << name << " has no entry";
            continue;
        }
        EXPECT_EQ(it->second.size(), 1u) << name << " has " << it->second.size() << " entries";
    }
    for (const auto& [name, list] : entries)
        EXPECT_TRUE(IsKeyword(name)) << "line " << list[0].line << ": " << name << " is no command";
}

TEST(CommandReference, GroupedAsTheGuide) {
    const auto entries = ReadEntries();
    const auto subjects = ReadGuideSubjects();
    ASSERT_GT(subjects.size(), 400u) << "the guide's list of commands was not found";
    for (const auto& [name, subject] : subjects) {
        auto it = entries.find(name);
        if (it == entries.end()) continue;  // reported above
        EXPECT_EQ(it->second[0].section, subject) << name << " at line " << it->second[0].line;
    }
}

// The converter's block compiler reads the condition of these, or the function's name, itself,
// so the table holds no count for them; the engine takes exactly one parameter.
bool TakesOneOutsideTheTable(QVCommandId id) {
    return id == CMD_if || id == CMD_elseif || id == CMD_loop || id == CMD_function;
}

// Every count an entry names is one the table lets through, and an entry without a most only
// where the table has none. The entry gives what the handler takes, which may be fewer than the
// table lets through (a key group is freed by one name, a selection has up to ten choices): the
// test of the handlers' counts holds the entries to that.
TEST(CommandReference, CountsMatchTheTable) {
    const auto entries = ReadEntries();
    for (QVCommandId id = 0; id < kCommandCount; ++id) {
        const QVCommandInfo& info = kCommandTable[id];
        auto it = entries.find(info.name);
        if (it == entries.end()) continue;  // reported above
        const Entry& e = it->second[0];
        SCOPED_TRACE(std::string(info.name) + " at line " + std::to_string(e.line));
        const Counts c = ParseCounts(e.counts);
        ASSERT_TRUE(c.ok) << "unreadable counts \"" << e.counts << "\"";
        if (TakesOneOutsideTheTable(id)) {
            EXPECT_EQ(c.listed, std::vector<int>{1});
            EXPECT_FALSE(c.orMore);
            continue;
        }
        for (int n : c.listed) EXPECT_TRUE(IsParamCountAllowed(id, n)) << n << " parameters";
        if (c.orMore) {
            EXPECT_EQ(info.max_params, kAnyCount) << "the table has a most";
        }
    }
}

}  // namespace
