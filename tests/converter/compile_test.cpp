// What the converter compiles: the expression table run through a small reader of the compiled
// form against the development evaluator's results, every block form with its jump targets,
// broken blocks, the setup-phase calc lines, byte counts, and the errors of scripts that the
// development engine refuses.
#include <cmath>
#include <map>

#include "shared/script_reader.h"
#include "tests/converter/converter_fixture.h"
#include "tests/engine/script/expression_table.h"

namespace conv {
namespace {

// [SECTION] a reader of compiled expressions: numbers and number variables only

// An operand: a number, or a variable read when an operator takes it. An assignment leaves the
// variable as its result, read anew by a later operator, but it ends an expression with the
// value from before the store (`stale`), as the development evaluator gives it.
struct Value {
    double number = 0;
    std::string variable;
    bool stale = false;
};

struct Machine {
    std::map<std::string, double> variables;

    double Read(const Value& v) const {
        if (v.variable.empty()) return v.number;
        auto it = variables.find(v.variable);
        return it == variables.end() ? 0 : it->second;
    }

    bool Evaluate(const std::vector<Element>& postfix, double* result) {
        std::vector<Value> stack;
        for (const Element& e : postfix) {
            if (e.type == uint8_t(ElementType::kDouble)) {
                stack.push_back({e.number, "", false});
                continue;
            }
            if (e.type == uint8_t(ElementType::kVariable)) {
                if (!variables.count(e.text)) return false;
                stack.push_back({0, e.text, false});
                continue;
            }
            if (e.type != uint8_t(ElementType::kChar) || stack.size() < 2) return false;
            Value r = stack.back();
            stack.pop_back();
            Value& l = stack.back();
            const double a = Read(l), b = Read(r);
            double v = 0;
            switch (OperatorCode(e.value)) {
                case OperatorCode::kEqual:
                    v = a == b;
                    break;
                case OperatorCode::kNotEqual:
                    v = a != b;
                    break;
                case OperatorCode::kGreater:
                    v = a > b;
                    break;
                case OperatorCode::kGreaterEqual:
                    v = a >= b;
                    break;
                case OperatorCode::kLess:
                    v = a < b;
                    break;
                case OperatorCode::kLessEqual:
                    v = a <= b;
                    break;
                case OperatorCode::kAdd:
                    v = a + b;
                    break;
                case OperatorCode::kSubtract:
                    v = a - b;
                    break;
                case OperatorCode::kMultiply:
                    v = a * b;
                    break;
                case OperatorCode::kDivide:
                    v = a / b;
                    break;
                case OperatorCode::kModulo:
                    v = a < b ? a : std::fmod(a, b);
                    break;
                case OperatorCode::kBitOr:
                    v = double(int32_t(a) | int32_t(b));
                    break;
                case OperatorCode::kBitAnd:
                    v = double(int32_t(a) & int32_t(b));
                    break;
                case OperatorCode::kOr:
                    v = a != 0 || b != 0;
                    break;
                case OperatorCode::kAnd:
                    v = a != 0 && b != 0;
                    break;
                case OperatorCode::kAssign:
                    if (l.variable.empty()) return false;
                    variables[l.variable] = b;
                    l = {a, l.variable, true};
                    continue;
                default:
                    return false;
            }
            l = {v, "", false};
        }
        if (stack.size() != 1) return false;
        *result = stack.back().stale ? stack.back().number : Read(stack.back());
        return true;
    }

    // Runs `value` declarations and `calc` lines; the value of the last calc.
    bool Run(const std::vector<Command>& commands, double* last) {
        for (const Command& c : commands) {
            if (c.id == CMD_value) {
                for (const auto& p : c.params) variables[p.at(0).text] = 0;
            } else if (c.id == CMD_calc) {
                if (!Evaluate(c.params.at(0), last)) return false;
            }
        }
        return true;
    }
};

// Cases of numbers and number variables; texts, subscripts and run-time failures are the release
// engine's to test.
bool NumbersOnly(const QVExpressionCase& c) {
    const std::string all = std::string(c.setup) + c.expr;
    return c.type == 8 && all.find('"') == std::string::npos &&
           all.find('@') == std::string::npos && all.find("string") == std::string::npos &&
           std::string(c.expr) != "hello";
}

std::string AsLines(const char* setup) {
    std::string s;
    for (const char* p = setup; *p; ++p) s += *p == '\n' ? std::string(";\n") : std::string(1, *p);
    return s;
}

TEST_F(Project, ExpressionsMeanWhatTheDevelopmentEvaluatorComputes) {
    int checked = 0;
    for (const QVExpressionCase& c : kExpressionCases) {
        if (!NumbersOnly(c)) continue;
        std::vector<Command> commands =
            Compile("create_window;\n" + AsLines(c.setup) + "calc " + c.expr + ";\n");
        ASSERT_FALSE(commands.empty()) << c.expr << "\n" << out_;
        Machine m;
        double result = 0;
        ASSERT_TRUE(m.Run(commands, &result)) << c.expr;
        EXPECT_DOUBLE_EQ(result, c.number) << c.expr;
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

TEST_F(Project, ExpressionsTheEvaluatorRefusesAreCompileErrors) {
    for (const QVExpressionCase& c : kExpressionCases) {
        const std::string message = c.text;
        const bool syntax = message == "文法が間違っています\n" || message == ") がありません\n" ||
                            message == "\")\" 文法が間違っています\n";
        if (c.type != 0 || !syntax || std::string(c.expr).find_first_of("xs") != std::string::npos)
            continue;
        Compile(std::string("create_window;\ncalc ") + c.expr + ";\n");
        EXPECT_NE(out_.find(Full("main.txt") + " 2 行目 " + message), std::string::npos)
            << c.expr << "\n"
            << out_;
    }
}

// Postfix forms: the element types and values of one calc parameter, written as words.
std::string Postfix(const std::vector<Element>& elements) {
    static const char* const kCodes[] = {"==", "#", ">", ">=", "<", "<=", "+",  "-", "*",
                                         "/",  "%", "|", "&",  "=", "||", "&&", "@"};
    std::string out;
    for (const Element& e : elements) {
        if (!out.empty()) out += ' ';
        switch (ElementType(e.type)) {
            case ElementType::kDouble: {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%g", e.number);
                out += buf;
                break;
            }
            case ElementType::kVariable:
                out += e.text;
                break;
            case ElementType::kString:
                out += "'" + e.text + "'";
                break;
            case ElementType::kChar:
                out += e.value <= 16 ? kCodes[e.value] : "?";
                break;
            default:
                out += "!";
        }
    }
    return out;
}

TEST_F(Project, PostfixForms) {
    const struct {
        const char* line;
        std::vector<std::string> params;
    } cases[] = {
        {"calc a = b = 1;", {"a b 1 = ="}},
        {"calc x = y * 2;", {"x y 2 * ="}},
        {"calc -x + -5 - -(a);", {"0 x - -5 + -1 a * -"}},
        {"calc 2(a + b);", {"2 a b + *"}},
        {"calc a@1@2;", {"a 1 @ 2 @"}},
        {"text \"\", 'a' \"b\";", {"''", "'ab'"}},
        {"value a@2@3, b;", {"a @ 2 @ 3", "b"}},
    };
    for (const auto& c : cases) {
        std::vector<Command> commands = Compile(std::string("create_window;\n") + c.line + "\n");
        ASSERT_GE(commands.size(), 2u) << c.line << "\n" << out_;
        const Command& cmd = commands[1];
        ASSERT_EQ(cmd.params.size(), c.params.size()) << c.line;
        for (size_t i = 0; i < c.params.size(); ++i)
            EXPECT_EQ(Postfix(cmd.params[i]), c.params[i]) << c.line;
    }
}

// [SECTION] blocks

// The command each jump lands on, by its position in the body (-1 for any other command).
std::vector<int> Targets(const std::vector<Command>& commands) {
    std::vector<int> out;
    for (size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        int target = -1;
        if (c.id == CMD_if || c.id == kCmdCompiledJump) {
            const Element& offset = c.params.back().at(0);
            EXPECT_EQ(offset.type, uint8_t(ElementType::kLong));
            const int64_t to = int64_t(c.record + c.params.size() + 2) + offset.value;
            for (size_t k = 0; k < commands.size(); ++k) {
                if (commands[k].record == to) target = int(k);
            }
            EXPECT_GE(target, 0) << "jump " << i << " lands inside a command";
        }
        out.push_back(target);
    }
    return out;
}

TEST_F(Project, BlockFormsJumpWhereTheyShould) {
    // Commands are numbered from create_window (0); the file's end is the last.
    const struct {
        const char* body;
        std::vector<int> targets;
    } cases[] = {
        {"if 1;\nendif;", {-1, 2, -1}},
        {"if 1;\ntext a;\nendif;", {-1, 3, -1, -1}},
        {"if 1;\ntext a;\nelse;\ntext b;\nendif;", {-1, 4, -1, 5, -1, -1}},
        {"if 1;\ntext a;\nelseif 2;\ntext b;\nendif;", {-1, 4, -1, 6, 6, -1, -1}},
        {"if 1;\ntext a;\nelseif 2;\ntext b;\nelse;\ntext c;\nendif;",
         {-1, 4, -1, 8, 7, -1, 8, -1, -1}},
        {"loop 1;\ntext a;\nloop_end;", {-1, 4, -1, 1, -1}},
        {"loop 1;\nif 2;\nloop_exit;\nendif;\nloop_end;", {-1, 5, 4, 5, 1, -1}},
        {"function f;\nloop 1;\nfunction_exit;\nloop_end;\nfunction_end;",
         {-1, -1, 5, 5, 2, -1, -1}},
        {"release_only;\nif 1;\nrelease_only_end;\ntext a;\nendif;", {-1, 3, -1, -1}},
        {"void;\nif 1;\ntext a;\nvoid_end;\ntext b;", {-1, -1, -1}},
        {"debug_only;\ntext a;\ndebug_only_end;\ntext b;", {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        std::vector<Command> commands = Compile(std::string("create_window;\n") + c.body + "\n");
        ASSERT_FALSE(commands.empty()) << c.body << "\n" << out_;
        EXPECT_EQ(Targets(commands), c.targets) << c.body;
    }
}

TEST_F(Project, BrokenBlocksAreErrorsWithTheirLine) {
    const struct {
        const char* body;
        const char* error;  // after the file and line
    } cases[] = {
        {"endif;", "2 行目 endif に対応する \"if\" が見つかりませんでした"},
        {"if 1;\nelse;\nelse;\nendif;", "4 行目 else は 2 回以上使用できません"},
        {"if 1;\nelse;\nelseif 2;\nendif;",
         "4 行目 elseif に対応する \"if\" が見つかりませんでした"},
        {"loop 1;\nendif;\nloop_end;", "3 行目 endif に対応する \"if\" が見つかりませんでした"},
        {"if 1;\nloop_end;\nendif;", "3 行目 loop_end に対応する \"loop\" が見つかりませんでした"},
        {"loop_exit;", "2 行目 loop_exit に対応する \"loop\" が見つかりませんでした"},
        {"function_exit;", "2 行目 function_exit に対応する \"function\" が見つかりませんでした"},
        {"function f;\nif 1;\nfunction_end;", "4 行目 function_end に対応する \"function\""},
        {"text a;\nif 1;\ntext b;", "3 行目 endif が見つかりませんでした"},
        {"loop 1;", "2 行目 loop_end が見つかりませんでした"},
        {"void_end;", "2 行目 void_end に対応する \"void\" が見つかりませんでした"},
        {"if 1, 2;\nendif;", "2 行目 コマンドパラメータの指定数が間違っています"},
        {"function a b;\nfunction_end;", "2 行目 \"b\" 文法が間違っています"},
    };
    for (const auto& c : cases) {
        std::vector<Command> commands = Compile(std::string("create_window;\n") + c.body + "\n");
        EXPECT_TRUE(commands.empty()) << c.body;
        EXPECT_NE(out_.find(Full("main.txt") + " " + c.error), std::string::npos) << c.body << "\n"
                                                                                  << out_;
        EXPECT_NE(out_.find("結果 : 失敗"), std::string::npos) << c.body;
    }
}

TEST_F(Project, ABlockLeftOpenDoesNotReachTheNextFile) {
    Write("main.txt", "create_window;\nif 1;\n");
    Write("next.txt", "endif;\n");
    Run({"-i", "-a", "-m"});
    EXPECT_NE(out_.find(Full("main.txt") + " 2 行目 endif が見つかりませんでした"),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find(Full("next.txt") + " 1 行目 endif に対応する"), std::string::npos) << out_;
    EXPECT_FALSE(Exists("script.qvo"));
}

// [SECTION] commands and the reader

TEST_F(Project, CommandForms) {
    std::vector<Command> c = Compile(
        "a = 1;\n"  // before create_window: calc
        "new_command say, text;\n"
        "create_window;\n"
        "x = y + 1;\n"  // an unknown first word with one expression: calc
        "hello;\n"      // a lone word: the text line
        "say 1;\n"
        "wait 100;\n"
        "function_declaration f, \"g.txt\";\n"
        "debug_message \"x\";\n");
    ASSERT_EQ(c.size(), 9u) << out_;
    EXPECT_EQ(c[0].id, CMD_calc);
    EXPECT_EQ(Postfix(c[0].params.at(0)), "a 1 =");
    EXPECT_EQ(c[1].id, CMD_create_window);
    EXPECT_EQ(c[2].id, CMD_calc);
    EXPECT_EQ(Postfix(c[2].params.at(0)), "x y 1 + =");
    EXPECT_EQ(c[3].id, kCmdCompiledText);
    EXPECT_EQ(Postfix(c[3].params.at(0)), "hello");
    EXPECT_EQ(c[4].id, CMD_text);
    EXPECT_EQ(c[5].id, CMD_wait);
    EXPECT_EQ(Postfix(c[5].params.at(0)), "100");
    // The lines the release engine does without keep their frames.
    EXPECT_EQ(c[6].id, CMD_no_operation);
    EXPECT_TRUE(c[6].params.empty());
    EXPECT_EQ(c[7].id, CMD_no_operation);
    EXPECT_EQ(c[8].id, CMD_end);
    EXPECT_NE(
        out_.find("警告 : " + Full("main.txt") + " 9 行目 デバッグコマンドはコンバート対象外です"),
        std::string::npos)
        << out_;
}

// A line whose first word names a function reads as the development engine reads it: a
// declared function's name is a call, the rest of the line its arguments (a declaration in a file
// compiled later counts too); the name of a function that is only defined leaves the line text,
// and says so.
TEST_F(Project, ALineThatBeginsWithAFunctionsName) {
    Write("main.txt",
          "value a;\n"
          "function_declaration \"seta\", \"main.txt\";\n"
          "create_window;\n"
          "seta 5;\n"
          "seta;\n"
          "seta -a, \"x\" + 1;\n"
          "later 2;\n"
          "greet;\n"
          "a = 1;\n"
          "end;\n"
          "function seta;\n"
          "function_end;\n"
          "function greet;\n"
          "function_end;\n");
    Write("later.txt",
          "function_declaration \"later\", \"later.txt\";\n"
          "function later;\n"
          "function_end;\n");
    Run({"-i", "-a", "-m"});
    ASSERT_TRUE(Succeeded()) << out_;
    ObjectFile o;
    ASSERT_TRUE(ReadObject(dir_ + "/script.qvo", &o));
    std::vector<Command> c;
    for (const Entry& e : o.entries) {
        if (e.name.ends_with("main.txt")) {
            ASSERT_TRUE(ParseBody(e.body, &c));
        }
    }
    const struct {
        int32_t id;
        std::vector<std::string> params;
    } want[] = {
        {CMD_value, {}},
        {CMD_create_window, {}},
        {CMD_function_call, {"'seta'", "5"}},
        {CMD_function_call, {"'seta'"}},
        {CMD_function_call, {"'seta'", "0 a -", "'x' 1 +"}},
        {CMD_function_call, {"'later'", "2"}},
        {CMD_text, {"greet"}},
        {CMD_calc, {"a 1 ="}},
        {CMD_end, {}},
    };
    ASSERT_GE(c.size(), std::size(want)) << out_;
    for (size_t k = 2; k < std::size(want); ++k) {
        EXPECT_EQ(c[k].id, want[k].id) << k;
        std::vector<std::string> params;
        for (const auto& p : c[k].params) params.push_back(Postfix(p));
        EXPECT_EQ(params, want[k].params) << k;
    }
    EXPECT_NE(out_.find("警告 : " + Full("main.txt") +
                        " 8 行目 関数 \"greet\" は function_declaration で宣言されていない"),
              std::string::npos)
        << out_;
}

// Lines the release engine could not run as the development engine does are errors: one whose
// first word is no command and no declared function and that assigns nothing does nothing, and a
// function's name where a declaration names its function by an expression may or may not call it.
TEST_F(Project, ALineThatIsNeitherACallNorAnythingElseIsAnError) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"create_window;\ngreet 5;\nend;\nfunction greet;\nfunction_end;\n",
         "2 行目 \"greet\" はコマンドでも function_declaration で宣言された関数でもなく"},
        {"create_window;\nvalue x;\nx 1 + 2;\n", "3 行目 \"x\" はコマンドでも"},
        {"string f;\nf = \"greet\";\nfunction_declaration f + \"\", \"main.txt\";\n"
         "create_window;\ngreet;\nend;\nfunction greet;\nfunction_end;\n",
         "5 行目 \"greet\" が関数の呼び出しかどうか決められません"},
    };
    for (const auto& k : cases) {
        EXPECT_TRUE(Compile(k.script).empty()) << k.script;
        EXPECT_NE(out_.find("エラー : " + Full("main.txt") + " " + k.error), std::string::npos)
            << k.script << "\n"
            << out_;
    }
}

TEST_F(Project, CountsThatDoNotFitAByteAreRefused) {
    std::string params = "1";
    for (int i = 0; i < 255; ++i) params += ", 1";  // 256 parameters
    std::string sum = "1";
    for (int i = 0; i < 130; ++i) sum += " + 1";  // 261 elements
    const struct {
        std::string line;
        const char* error;
    } cases[] = {
        {"text " + params + ";", "コマンドパラメータの指定数が間違っています"},
        {"calc " + sum + ";", "式が長すぎます"},
        {"window_size 1, 2;", "\"window_size\" メイン処理中には使用できないコマンドです"},
        {"layer 1;", "コマンドパラメータの指定数が間違っています"},
        {"if (((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "((((((((((((((((((((((((((((((((((((((((((((((((((((1;",
         "文法が間違っています"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Compile("create_window;\n" + c.line + "\n").empty());
        EXPECT_NE(out_.find(Full("main.txt") + " 2 行目 " + c.error), std::string::npos)
            << c.line.substr(0, 40) << "\n"
            << out_;
    }
}

// A command of more elements than the reader takes is refused as it is read: the error at its
// line, with its count, and the text after it read on as the next commands.
TEST_F(Project, ACommandPastTheElementLimitIsItsLinesError) {
    std::string too_long = "text 1";
    for (uint32_t i = 2; i <= kMaxCommandElements; ++i) too_long += ",1";
    EXPECT_TRUE(Compile("create_window;\n" + too_long + ";\nlayer 1;\n").empty());
    const std::string errors[] = {
        Full("main.txt") + " 2 行目 コマンドの要素が多すぎます (要素数 " +
            std::to_string(kMaxCommandElements + 1) + ", 最大 " +
            std::to_string(kMaxCommandElements) + ")\n",
        Full("main.txt") + " 3 行目 コマンドパラメータの指定数が間違っています\n",
        "エラー 2件",
    };
    for (const std::string& e : errors) EXPECT_NE(out_.find(e), std::string::npos) << e << out_;
}

TEST_F(Project, ScriptsTheDevelopmentEngineRefusesAreErrorsWithFileAndLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"create_window;\ntext a", "2 行目 読み込み中にファイルの終端が見つかりました"},
        {"create_window;\n/* open", "2 行目 コメントの終端が見つかりませんでした\n"},
        {"create_window;\ntext \"abc;\n", "3 行目 読み込み中にファイルの終端が見つかりました"},
        {"create_window;\ntext a,, b;\n", "2 行目 文法が間違っています"},
        {"\xEF\xBB\xBF"
         "create_window;\n",
         "1 行目 スクリプトが Shift-JIS ではありません"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Compile(c.text).empty()) << c.text;
        EXPECT_NE(out_.find("エラー : " + Full("main.txt") + " " + c.error), std::string::npos)
            << c.text << "\n"
            << out_;
        EXPECT_NE(out_.find("結果 : 失敗"), std::string::npos);
    }
}

// One file with an error of every kind that the reader and the compiler report: each is
// reported with its own line, those after the reader's syntax errors too, and the lines between
// them compile without a report.
TEST_F(Project, EveryErrorOfAFileIsReportedWithItsLine) {
    const struct {
        const char* line;
        const char* error;  // "" for a line that compiles
    } lines[] = {
        {"create_window;", ""},
        {"layer 1;", "コマンドパラメータの指定数が間違っています\n"},
        {"window_size 1, 2;", "\"window_size\" メイン処理中には使用できないコマンドです\n"},
        {"x = 1,, 2;", "文法が間違っています\n"},
        {"if;", "コマンドパラメータの指定数が間違っています\n"},
        {"endif 1;", "コマンドパラメータの指定数が間違っています\n"},
        {"text a, , b;", "文法が間違っています\n"},
        {"x = (1;", ") がありません\n"},
        {"x = 1 +;", "文法が間違っています\n"},
        {"x = 1);", "\")\" 文法が間違っています\n"},
        {"screen_clear_color 1, 2;", "コマンドパラメータの指定数が間違っています\n"},
        {"text \"fine\";", ""},
    };
    std::string main;
    for (const auto& l : lines) main += std::string(l.line) + "\n";
    Compile(main);
    int reported = 0;
    for (size_t k = 0; k < std::size(lines); ++k) {
        const std::string at =
            "エラー : " + Full("main.txt") + " " + std::to_string(k + 1) + " 行目 ";
        if (*lines[k].error == '\0') {
            EXPECT_EQ(out_.find(at), std::string::npos) << lines[k].line << "\n" << out_;
            continue;
        }
        ++reported;
        EXPECT_NE(out_.find(at + lines[k].error), std::string::npos) << lines[k].line << "\n"
                                                                     << out_;
    }
    EXPECT_NE(out_.find("結果 : 失敗 / エラー " + std::to_string(reported) + "件"),
              std::string::npos)
        << out_;
}

// Before create_window the first error ends the reading, a syntax error as any other.
TEST_F(Project, ASyntaxErrorBeforeTheWindowEndsTheReading) {
    Compile("x = 1,, 2;\nlayer 1;\ncreate_window;\nendif;\n");
    EXPECT_NE(out_.find(Full("main.txt") + " 1 行目 文法が間違っています"), std::string::npos)
        << out_;
    EXPECT_NE(out_.find("結果 : 失敗 / エラー 1件"), std::string::npos) << out_;
}

TEST_F(Project, AHundredErrorsAbandonTheFile) {
    std::string text = "create_window;\n";
    for (int i = 0; i < 120; ++i) text += "endif;\n";
    Compile(text);
    EXPECT_NE(out_.find("エラー数が100を超えたのでコンバートを中止します"), std::string::npos);
    EXPECT_NE(out_.find("エラー 100件"), std::string::npos) << out_.substr(out_.size() - 200);
}

}  // namespace
}  // namespace conv
