// Expressions and their results: one table of what every expression means, in the development
// engine's evaluator and in the compiled form that the converter writes and the release engine
// runs. Plain data, so that the converter's and the release runtime's tests can run it too.
#pragma once

#include <cstdint>

struct QVExpressionCase {
    const char* setup;  // script lines run first, each ending in "\n" (definitions, assignments)
    const char* expr;   // the expression as a script writes it
    uint8_t type;       // 8 number, 4 text, 0 the evaluation fails
    double number;      // the result's number (for a text, its numeric reading)
    // A text result's text; for a number, its text form when given; for a failure, the
    // development engine's message as it follows the file and line in the log.
    const char* text;
};

inline constexpr QVExpressionCase kExpressionCases[] = {
    // Ten levels, highest first: brackets, "@", "*" "/" "%", "+" "-", comparisons, "&", "|",
    // "&&", "||", "=". Every level but "=" binds left to right.
    {"", "1 + 2 * 3", 8, 7, ""},
    {"", "(1 + 2) * 3", 8, 9, ""},
    {"", "2 * 3 + 4 * 5", 8, 26, ""},
    {"", "10 - 2 - 3", 8, 5, ""},
    {"", "8 / 4 / 2", 8, 1, ""},
    {"", "100 / 10 * 2", 8, 20, ""},
    {"", "7 % 4 * 2", 8, 6, ""},
    {"", "1 + 1 == 2", 8, 1, ""},
    {"", "3 > 2 > 1", 8, 0, ""},
    {"", "1 < 2 == 1", 8, 1, ""},
    {"", "1 == 1 & 3", 8, 1, ""},
    {"", "1 | 2 & 3", 8, 3, ""},
    {"", "6 & 3 | 8", 8, 10, ""},
    {"", "1 && 0 | 2", 8, 1, ""},
    {"", "0 && 1 || 1", 8, 1, ""},
    {"", "1 || 0 && 0", 8, 1, ""},
    {"", "1 + 2 == 3 && 4 > 3", 8, 1, ""},
    {"value a@2\ncalc a@2 = 4\n", "a@2 * 3", 8, 12, ""},
    {"value a@2\ncalc a@2 = 4\n", "2 * a@2", 8, 8, ""},
    {"value a\n", "a = 2 + 3 == 5", 8, 0, ""},
    {"value a\ncalc a = 2 + 3 == 5\n", "a", 8, 1, ""},
    // Brackets: any opening one matches any closing one.
    {"", "( 1 ]", 8, 1, ""},
    {"", "[1 + 2} * 2", 8, 6, ""},
    {"", "((2))", 8, 2, ""},
    // Implicit multiplication: an operand or an opening bracket right after an operand
    // multiplies, at the level of "*": 2 x + 1 is (2 * x) + 1.
    {"", "2(3)", 8, 6, ""},
    {"", "2 3", 8, 6, ""},
    {"", "(1 + 1)(2 + 1)", 8, 6, ""},
    {"value x\ncalc x = 3\n", "2 x + 1", 8, 7, ""},
    {"value x\ncalc x = 3\n", "(2 x) + 1", 8, 7, ""},
    {"value x\ncalc x = 3\n", "2 x x", 8, 18, ""},
    {"value x\ncalc x = 3\n", "x 2 - 1", 8, 5, ""},
    {"", "1 + 2 3", 8, 7, ""},
    // Signs: on a number, a number variable or a bracket.
    {"", "-(2 + 3)", 8, -5, ""},
    {"", "+(2)", 8, 2, ""},
    {"", "-(-(2))", 8, 2, ""},
    {"", "2 - -3", 8, 5, ""},
    {"", "2 * -3", 8, -6, ""},
    {"", "-2 * -3", 8, 6, ""},
    {"value x\ncalc x = 3\n", "-x * 2", 8, -6, ""},
    {"value x\ncalc x = 3\n", "1 - -x", 8, 4, ""},
    // Number literals: decimal with a fraction, hexadecimal and binary.
    {"", "1.5 * 2", 8, 3, ""},
    {"", "0x1F + 1", 8, 32, ""},
    {"", "0xff", 8, 255, ""},
    {"", "0b101 * 2", 8, 10, ""},
    // Number rules.
    {"", "7 / 2", 8, 3.5, ""},
    {"", "1 / 3", 8, 1.0 / 3, "0.3333333333"},
    {"", "-0.5", 8, -0.5, "-0.5000000000"},
    {"", "3", 8, 3, "3.0000000000"},
    {"", "7 % 3", 8, 1, ""},
    {"", "7.5 % 2", 8, 1.5, ""},
    {"", "2 % 5", 8, 2, ""},
    {"", "-7 % 3", 8, -7, ""},  // a left value below the divisor comes back as it is
    {"", "7 % -3", 8, 1, ""},
    {"", "-2 % -3", 8, -2, ""},
    {"", "3 # 4", 8, 1, ""},
    {"", "3 # 3", 8, 0, ""},
    {"", "2 >= 2", 8, 1, ""},
    {"", "2 <= 1", 8, 0, ""},
    {"", "1 < 2", 8, 1, ""},
    {"", "1 == 1.0", 8, 1, ""},
    {"", "5 & 3", 8, 1, ""},
    {"", "5 | 3", 8, 7, ""},
    {"", "-1 & 255", 8, 255, ""},
    {"", "2.9 | 0", 8, 2, ""},
    {"", "-2.9 | 0", 8, -2, ""},
    {"", "2 && 3", 8, 1, ""},
    {"", "0.5 && 1", 8, 1, ""},
    {"", "0 || 0", 8, 0, ""},
    // Numbers and texts mixed: the left operand decides which rules apply. A text read as a
    // number takes its leading digits and fraction only (0 when it starts otherwise, also with
    // a sign); a number read as a text is written with ten fraction digits, cut, not rounded.
    {"", "\"ab\" + 1", 4, 0, "ab1.0000000000"},
    {"", "1 + \"2\"", 8, 3, ""},
    {"", "1 + \"2.5x\"", 8, 3.5, ""},
    {"", "1 + \"x\"", 8, 1, ""},
    {"", "1 + \"-5\"", 8, 1, ""},
    {"", "\"10\" == 10", 8, 0, ""},
    {"", "10 == \"10\"", 8, 1, ""},
    {"", "1 | \"x\"", 8, 1, ""},
    {"", "\"x1.0000000000y\" - 1", 4, 0, "xy"},
    // Text rules: "+" joins, "-" removes every occurrence (also those that form anew), "*"
    // repeats, "/" counts a text or keeps the first bytes, "%" removes a text or drops the
    // first bytes; texts are counted and cut in bytes.
    {"", "\"ab\" + \"cd\"", 4, 0, "abcd"},
    {"", "\"ab\" * 3", 4, 0, "ababab"},
    {"", "\"ab\" * 0", 4, 0, ""},
    {"", "\"ab\" * -1", 4, 0, ""},
    {"", "\"ab\" * 2.9", 4, 0, "abab"},
    {"", "\"ab\" * \"2\"", 4, 0, "abab"},
    {"", "\"a-b-c\" - \"-\"", 4, 0, "abc"},
    {"", "\"aabb\" - \"ab\"", 4, 0, ""},
    {"", "\"aabbab\" - \"ab\"", 4, 0, ""},
    {"", "\"xababay\" - \"aba\"", 4, 0, "xbay"},
    {"", "\"abc\" - \"\"", 4, 0, "abc"},
    {"", "\"abcab\" / \"ab\"", 8, 2, ""},
    {"", "\"aaa\" / \"aa\"", 8, 2, ""},
    {"", "\"abc\" / \"x\"", 8, 0, ""},
    {"", "\"abc\" / \"\"", 8, 0, ""},
    {"", "\"ababab\" / \"abab\"", 8, 2, ""},
    {"", "\"aaaaa\" / \"a\"", 8, 5, ""},
    {"", "\"ab\" / \"abc\"", 8, 0, ""},
    // Bytes, not characters: an occurrence may start on a second byte.
    {"", "\"アア\" / \"Aア\"", 8, 1, ""},
    {"", "\"表表\" / \"表\"", 8, 2, ""},
    // A marked first byte completes an occurrence that ends in the marker byte.
    {"", "\"aa\x01\" / \"a\x01\"", 8, 2, ""},
    {"",
     "\"a\x01\x01\x01"
     "b\" / \"\x01\x01\"",
     8, 2, ""},
    {"", "\"abcdef\" / 2", 4, 0, "ab"},
    {"", "\"abcdef\" / 1.9", 4, 0, "a"},
    {"", "\"abcdef\" / 9", 4, 0, "abcdef"},
    {"", "\"あい\" / 3", 4, 0, "あ\x82"},
    {"", "\"abcdef\" % 2", 4, 0, "cdef"},
    {"", "\"abcdef\" % 0", 4, 0, "abcdef"},
    {"", "\"abcdef\" % 9", 4, 0, ""},
    {"", "\"abcab\" % \"b\"", 4, 0, "aca"},
    {"", "\"12ab\" + \"\"", 4, 12, "12ab"},
    // Text comparisons go byte by byte, unsigned; a prefix is the smaller.
    {"", "\"abc\" == \"abc\"", 8, 1, ""},
    {"", "\"abc\" # \"abd\"", 8, 1, ""},
    {"", "\"a\" # \"a\"", 8, 0, ""},
    {"", "\"abc\" < \"abd\"", 8, 1, ""},
    {"", "\"ab\" < \"abc\"", 8, 1, ""},
    {"", "\"b\" > \"abc\"", 8, 1, ""},
    {"", "\"abc\" >= \"abc\"", 8, 1, ""},
    {"", "\"abc\" <= \"ab\"", 8, 0, ""},
    {"", "\"あ\" > \"z\"", 8, 1, ""},
    // "&&" and "||" take each operand by its own type: a text is true when it is not empty.
    {"", "\"\" && 1", 8, 0, ""},
    {"", "\"a\" && 1", 8, 1, ""},
    {"", "\"0\" && 1", 8, 1, ""},
    {"", "1 && \"\"", 8, 0, ""},
    {"", "0 || \"\"", 8, 0, ""},
    {"", "0 || \"x\"", 8, 1, ""},
    {"", "\"\" || \"\"", 8, 0, ""},
    // A word that names no variable is a text.
    {"", "hello", 4, 0, "hello"},
    {"", "hello + 1", 4, 0, "hello1.0000000000"},
    // Variables, assignment and arrays. An assignment's own result is the variable's value from
    // before the store; a variable read later in the expression has the new value.
    {"value a, b\n", "a = b = 5", 8, 0, ""},
    {"value a, b\ncalc a = b = 5\n", "a + b", 8, 10, ""},
    {"value a\ncalc a = 1\n", "a = 5", 8, 1, ""},
    {"value a\ncalc a = 1\n", "(a = 3) + a", 8, 6, ""},
    {"value n\ncalc n = \"12abc\"\n", "n", 8, 12, ""},
    {"string s\ncalc s = 12\n", "s", 4, 12, "12.0000000000"},
    {"string s\ncalc s = \"ab\"\n", "s + 1", 4, 0, "ab1.0000000000"},
    {"string s\ncalc s = \"ab\"\n", "s * 2", 4, 0, "abab"},
    {"string s\n", "s && 1", 8, 0, ""},
    {"value a@2@3\ncalc a@2@3 = 4\n", "a@2@3 + a", 8, 4, ""},
    {"value a@2@3\ncalc a@1@1 = 7\n", "a", 8, 7, ""},
    {"value a@2@3\ncalc a@2@1 = 5\n", "a@2", 8, 5, ""},
    {"value a@2@3, i\ncalc i = 2\ncalc a@2@3 = 6\n", "a@i@(i + 1)", 8, 6, ""},
    {"value a@2\ncalc a@1 = 3\n", "a@1.9", 8, 3, ""},
    {"string s@2\ncalc s@2 = \"x\"\n", "s@2 + s@1", 4, 0, "x"},
    // Errors.
    {"", "7 / 0", 0, 0, "左辺値が 0 での剰余算はできません\n"},
    {"", "7 % 0", 0, 0, "左辺値が 0 での剰余算はできません\n"},
    {"", "\"x\" | 1", 0, 0,
     "文字列に対して OR 演算を行おうとしました\nこのような演算はできません\n"},
    {"", "\"x\" & 1", 0, 0,
     "文字列に対して AND 演算を行おうとしました\nこのような演算はできません\n"},
    {"", "1 +", 0, 0, "文法が間違っています\n"},
    {"", "(1 + 2", 0, 0, ") がありません\n"},
    {"", "()", 0, 0, "文法が間違っています\n"},
    {"", "1 + * 2", 0, 0, "文法が間違っています\n"},
    {"", "* 2", 0, 0, "文法が間違っています\n"},
    {"", "- x", 0, 0, "文法が間違っています\n"},
    {"string s\n", "- s", 0, 0, "文法が間違っています\n"},
    {"", "1 )", 0, 0, "\")\" 文法が間違っています\n"},
    {"", "3 = 1", 0, 0, "左辺 \"3.0000000000\" が変数ではありません\n"},
    {"", "\"x\" = 1", 0, 0, "左辺 \"x\" が変数ではありません\n"},
    {"", "hello = 1", 0, 0, "左辺 \"hello\" が変数ではありません\n"},
    {"", "3 @ 1", 0, 0, "左辺 \"3.0000000000\" が変数ではありません\n"},
    {"value a@2\n", "a@3", 0, 0,
     "配列のサイズを超えるまたは 0 以下の添え字は指定できません(指定数 : 3, 最大数 : 2)\n"},
    {"value a@2\n", "a@0", 0, 0,
     "配列のサイズを超えるまたは 0 以下の添え字は指定できません(指定数 : 0, 最大数 : 2)\n"},
    {"value a\n", "a@1", 0, 0,
     "配列として定義されていない変数に対しては配列のように指定できません\n"},
    // A text cut below one byte or dropped by a negative count warns and gives no value.
    {"", "\"abc\" / 0.5", 0, 0, "Condition(5) 最終演算結果が意味不明\n"},
    {"", "\"abc\" % -1", 0, 0, "Condition(5) 最終演算結果が意味不明\n"},
};
