// The entries of the command reference, docs/commands.md, as the docs tests read them: each
// command's parameter counts as written in its entry, and the counts those words name.
#pragma once

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace command_entries {

struct Entry {
    std::string counts;   // as written, e.g. "2, 3 or 5", "1 or more", "none"
    std::string section;  // the "## " heading above it
    int line = 0;
};

// An entry opens a list item: - **`name`** (counts) ...
inline std::map<std::string, std::vector<Entry>> ReadEntries() {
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

struct Counts {
    bool ok = false;
    std::vector<int> listed;
    bool orMore = false;  // the last listed count and any above it
};

// "none", "N", "N or M", "N, M or K", "N to M", "N to M by K" (whole groups of K), "N or more".
inline Counts ParseCounts(const std::string& text) {
    Counts c;
    if (text == "none") {
        c.listed = {0};
        c.ok = true;
        return c;
    }
    const std::regex range(R"(^(\d+) to (\d+)( by (\d+))?$)"), more(R"(^(\d+) or more$)"),
        list(R"(^\d+((, \d+)* or \d+)?$)");
    std::smatch m;
    if (std::regex_match(text, m, range)) {
        const int step = m[4].matched ? std::stoi(m[4]) : 1, last = std::stoi(m[2]);
        for (int k = std::stoi(m[1]); step > 0 && k <= last; k += step) c.listed.push_back(k);
        c.ok = c.listed.size() >= 2 && c.listed.back() == last;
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

}  // namespace command_entries
