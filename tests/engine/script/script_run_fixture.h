// A small harness for the reader, the evaluator and the getters: a script made from text is the
// current script of the main phase, lines are read one by one, and the debug log holds what was
// reported.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/script/command.h"
#include "engine/script/command_lookup.h"
#include "engine/script/expression.h"
#include "engine/script/reporters.h"
#include "engine/script/script.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "shared/qv_file.h"

// A file whose content a test sets directly.
struct TextFile : QVFile {
    using TalmFile::SetContent;
};

class ScriptRun : public ::testing::Test {
  protected:
    void SetUp() override {
        QVDebugLog::Open();
        GetReportFlags() = QVReportFlags{};
        QVSystem::State() = QVSystemState{};
        QVSystem::State().preMain = false;
        BuildCommandTable(false);
        QVCommand::ResetReader();
    }
    void TearDown() override {
        SystemShutdown(false);
        QVDebugLog::Close(false);
    }

    // Makes `text` the current script "t"; each line gets its ";".
    void Load(const std::string& text) {
        QVScriptList::ReleaseAll(false);
        std::string content;
        for (char c : text) {
            if (c == '\n') content += ';';
            content += c;
        }
        TextFile file;
        file.SetContent(content);
        QVTokenGroups groups;
        ASSERT_EQ(ScriptReader(file, &groups), kScriptReadOk) << Log();
        QVScriptList::SetCurrent(QVScriptList::Insert("t", std::move(groups)));
    }

    // Runs every command of `setup` (each must succeed), then reads the line "x <expr>" and
    // evaluates its first parameter.
    QVElement Evaluate(const std::string& setup, const std::string& expr) {
        Load(setup + "x " + expr + "\nend\n");
        RunLines(setup);
        EXPECT_EQ(ReadCommandLine(), 0);
        QVCommand::DeleteElement();
        QVElement out;
        Condition(nullptr, out, 0);
        return out;
    }

    // Runs the commands of the current script up to the line count of `setup`.
    void RunLines(const std::string& setup) {
        int lines = 0;
        for (char c : setup) lines += c == '\n';
        for (int i = 0; i < lines; ++i) EXPECT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    }

    // Runs the script until it ends or fails; the last result.
    QVCommandId RunAll(const std::string& text) {
        Load(text);
        QVCommandId r = kCmdDone;
        for (int guard = 0; guard < 10000; ++guard) {
            r = QVCommand::ReadCommand();
            if (r == kCmdError || r == kCmdEnd) return r;
        }
        return r;
    }

    // Runs `setup`, then reads the line "x <params>" so that the getters see its parameters.
    void Line(const std::string& setup, const std::string& params) {
        Load(setup + "x " + params + "\nend\n");
        RunLines(setup);
        ASSERT_EQ(ReadCommandLine(), 0);
        QVCommand::DeleteElement();
    }

    // True when the log holds `message`; a failure of the test otherwise.
    bool Logged(const std::string& message) {
        bool found = Log().find(message) != std::string::npos;
        if (!found) ADD_FAILURE() << "not in the log:\n" << message << "log:\n" << Log();
        return found;
    }

    // The value of a number variable and of a text variable.
    double Number(const char* name) {
        QVVariable* v = nullptr;
        EXPECT_TRUE(QVVariable::Search(name, &v)) << name;
        return v ? *v->Number() : -1;
    }
    std::string Text(const char* name) {
        QVVariable* v = nullptr;
        EXPECT_TRUE(QVVariable::Search(name, &v)) << name;
        return v ? v->GetText() : "?";
    }

    // The log as written so far, with its line ends as LF.
    static std::string Log() {
        std::string text;
        for (char c : QVDebugLog::GetText())
            if (c != '\r') text += c;
        return text;
    }
    static std::string Error(int line, const std::string& message) {
        return "エラー : t " + std::to_string(line) + " 行目 " + message;
    }
};
