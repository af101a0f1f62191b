// Script lines read one at a time on a started device with the command table built: for tests
// of the layer and effect commands, their errors and what they leave on the layers.
#pragma once

#include <string>

#include "engine/script/command.h"
#include "engine/script/command_lookup.h"
#include "engine/script/script.h"
#include "shared/qv_file.h"
#include "tests/engine/display/device_fixture.h"

class CommandTest : public DeviceTest {
  protected:
    struct TextFile : QVFile {
        using TalmFile::SetContent;
    };

    void SetUp() override {
        DeviceTest::SetUp();
        QVDebugLog::Open();
        QVSystem::State().preMain = false;
        BuildCommandTable(false);
        QVCommand::ResetReader();
    }
    void TearDown() override {
        QVScriptList::ReleaseAll(false);
        QVDebugLog::Close(false);
        DeviceTest::TearDown();
    }

    // Runs one line (and `end`) as the current script "t"; the reader's result for it.
    QVCommandId RunLine(const std::string& line) {
        QVScriptList::ReleaseAll(false);
        TextFile file;
        file.SetContent(line + ";\nend;\n");
        QVTokenGroups groups;
        EXPECT_EQ(ScriptReader(file, &groups), kScriptReadOk);
        QVScriptList::SetCurrent(QVScriptList::Insert("t", std::move(groups)));
        GetReportFlags() = QVReportFlags{};
        return QVCommand::ReadCommand();
    }
    // The log written since the last mark, line ends as LF.
    void Mark() { mark_ = QVDebugLog::GetText().size(); }
    std::string Log() const {
        std::string text;
        for (char c : QVDebugLog::GetText().substr(mark_))
            if (c != '\r') text += c;
        return text;
    }
    size_t mark_ = 0;
};
