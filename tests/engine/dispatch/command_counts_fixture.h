// The engine as a command finds it when it is run alone with made-up parameters: the default
// text "0text", which the text commands address, a text layer "a" and the objects named "a" of
// the kinds whose commands look their object up before they count the rest of their parameters.
#pragma once

#include "engine/display/text.h"
#include "engine/widgets/input.h"
#include "library/core/vesk_font.h"
#include "platform/gdi/gdi_test.h"
#include "tests/engine/script/script_run_fixture.h"

// The objects, made by a script (a text layer "a" is made by the fixture).
inline constexpr char kCountObjects[] =
    "key_group \"a\", \"KEY_A\"\n"
    "menu_main_bar \"a\"\n"
    "rect_button \"a\", moment, 0, 0, 1, 1\n"
    "button_group \"g\", \"a\"\n";

// Texts and layers without pictures: there is no device here.
class CommandCounts : public ScriptRun {
  protected:
    void SetUp() override {
        ScriptRun::SetUp();
        gdi::test::UseFakeGlyphs();
        ASSERT_TRUE(VeskFont::Initialize());
        QVText::InitDefaultStyle();
        QVInput::Init();
        QVTextLayer* text = nullptr;
        ASSERT_TRUE(QVText::Create("0text", 1000, true, false, &text));
        ASSERT_TRUE(QVText::Create("a", 10, true, false, &text));
    }
    void TearDown() override {
        ScriptRun::TearDown();
        VeskFont::Finalize();
        gdi::test::UseRealGlyphs();
    }
};
