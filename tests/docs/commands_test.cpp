// The command reference, docs/commands.md, against the command table: every keyword has exactly
// one entry, the parameter counts an entry names are counts the table accepts, and each command
// stands in the section that the guide's list of commands by subject names for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "shared/command_table.h"

namespace {

struct Entry {
    std::string counts;   // as written, e.g. "2, 3 or 5", "1 or more", "none"
    std::string section;  // the "## " heading above it
    int line = 0;
};

// An entry opens a list item: - **`name`** (counts) ...
std::map<std::string, std::vector<Entry>> ReadEntries() {
    std::ifstream in(QV_COMMANDS);
    std::map<std::string, std::vector<Entry>> out;
    const std::regex head(R"(^- \*\*`([a-z_0-9]+)`\*\* \(([^)]*)\))");
    std::string line, section;
    for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (line.rfind("## ", 0) == 0) section = line.substr(3);
        if (std::regex_search(line, m, head)) out[m[1]].push_back({m[2], section, n});
    }
    return out;
}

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

struct Counts {
    bool ok = false;
    std::vector<int> listed;
    bool orMore = false;  // the last listed count and any above it
};

// "none", "N", "N or M", "N, M or K", "N to M", "N or more".
Counts ParseCounts(const std::string& text) {
    Counts c;
    if (text == "none") {
        c.listed = {0};
        c.ok = true;
        return c;
    }
    const std::regex range(R"(^(\d+) to (\d+)$)"), more(R"(^(\d+) or more$)"),
        list(R"(^\d+((, \d+)* or \d+)?$)");
    std::smatch m;
    if (std::regex_match(text, m, range)) {
        for (int k = std::stoi(m[1]); k <= std::stoi(m[2]); ++k) c.listed.push_back(k);
        c.ok = c.listed.size() >= 2;
    } else if (std::regex_match(text, m, more)) {
        c.listed = {std::stoi(m[1])};
        c.orMore = true;
        c.ok = true;
    } else if (std::regex_match(text, list)) {
        const std::regex number(R"(\d+)");
        for (std::sregex_iterator i(text.begin(), text.end(), number), e; i != e; ++i)
            c.listed.push_back(std::stoi(i->str()));
        c.ok = std::is_sorted(c.listed.begin(), c.listed.end()) &&
               std::adjacent_find(c.listed.begin(), c.listed.end()) == c.listed.end();
    }
    return c;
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

// Every count an entry names is one the table lets through, and the most agrees with the
// table's. A handler may ask more than the table (a key group needs a key), so the fewest an
// entry names may lie above the table's.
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
        if (c.orMore)
            EXPECT_EQ(info.max_params, kAnyCount) << "the table has a most";
        else
            EXPECT_EQ(c.listed.back(), info.max_params) << "most";
    }
}

}  // namespace
