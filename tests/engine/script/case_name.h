// Names for the rows of a table of test cases, so that a failure names the case it is about
// and the names stay the same from run to run (gtest otherwise names a row by its bytes).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

// A gtest name ([A-Za-z0-9_]) read from a text: letters and digits stay, operators become
// words, other bytes (spaces, commas, quotes) separate words, and a byte outside
// ASCII is written in hexadecimal.
inline std::string CaseName(std::string_view text) {
    static const struct {
        char c;
        const char* word;
    } kWords[] = {
        {'+', "plus"}, {'-', "minus"}, {'*', "times"}, {'/', "div"},  {'%', "mod"}, {'@', "at"},
        {'#', "ne"},   {'=', "eq"},    {'<', "lt"},    {'>', "gt"},   {'&', "and"}, {'|', "or"},
        {'(', "lp"},   {')', "rp"},    {'[', "lb"},    {']', "rb"},   {'{', "lc"},  {'}', "rc"},
        {'.', "dot"},  {'!', "not"},   {':', "colon"}, {';', "semi"},
    };
    std::string out;
    auto separate = [&out] {
        if (!out.empty() && out.back() != '_') out += '_';
    };
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += c;
            continue;
        }
        const char* word = nullptr;
        for (const auto& w : kWords)
            if (w.c == c) word = w.word;
        if (word) {
            separate();
            out += word;
            separate();
        } else if (u >= 0x80 || u < 0x20) {
            static const char kHex[] = "0123456789ABCDEF";
            separate();
            out += 'x';
            out += kHex[u >> 4];
            out += kHex[u & 15];
            separate();
        } else {
            separate();
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    if (out.empty()) return "empty";
    // A name of digits alone would read as a row's index.
    if (out.find_first_not_of("0123456789") == std::string::npos) return "value_" + out;
    return out;
}

// A name generator for INSTANTIATE_TEST_SUITE_P over `table`: each row is named by the text
// that `text` picks from it; a name that an earlier row already has gets "_v2", "_v3" and so on.
template <typename Row, size_t N, typename Text>
auto CaseNames(const Row (&table)[N], Text text) {
    return [&table, text](const ::testing::TestParamInfo<Row>& info) {
        const std::string name = CaseName(text(table[info.index]));
        int seen = 1;
        for (size_t i = 0; i < info.index; ++i) seen += CaseName(text(table[i])) == name;
        return seen == 1 ? name : name + "_v" + std::to_string(seen);
    };
}
