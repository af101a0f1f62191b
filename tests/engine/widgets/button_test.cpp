// Buttons frame by frame: the state machine of both kinds over an injected mouse and keys, the
// functions each state starts, groups moved through with keys and the mouse, and the button
// commands with their errors.
#include "engine/widgets/button.h"

#include "engine/script/function.h"
#include "engine/widgets/input.h"
#include "engine/widgets/widgets.h"
#include "tests/engine/script/case_name.h"
#include "tests/engine/script/script_run_fixture.h"

namespace {

constexpr uint8_t kEnter = 28, kUp = 200, kDown = 208;

class Buttons : public ScriptRun {
  protected:
    void SetUp() override {
        ScriptRun::SetUp();
        QVInput::Init();
    }
    void TearDown() override {
        QVButton::ReleaseAll(false);
        ScriptRun::TearDown();
    }
    // One frame: the mouse at (x, y), the listed keys down, every key group updated, then the
    // buttons; the functions started run to their end.
    void Frame(int x, int y, std::initializer_list<uint8_t> down) {
        auto& in = QVInput::State();
        in.mouseX = x;
        in.mouseY = y;
        std::fill(std::begin(in.down), std::end(in.down), 0);
        for (uint8_t k : down) in.down[k] = 1;
        for (auto& [name, g] : QVInput::Groups()) g->Update(in.down);
        ASSERT_TRUE(QVButton::Execute()) << Log();
        for (int guard = 0; !QVFunction::State().frames.empty() && guard < 100; ++guard) {
            QVCommandId r = QVCommand::ReadCommand();
            ASSERT_TRUE(r == kCmdDone || r == kCmdSkipped) << r << Log();
        }
    }
    uint8_t State(const char* name) {
        QVSwitch* b = SearchButton(name);
        EXPECT_NE(b, nullptr) << name;
        return b ? QVButton::GetState(*b) : 0xFF;
    }
};

// Rectangle buttons of both kinds over the same place, pressed by the left button (push) and by
// Enter (push); each row is one frame.
TEST_F(Buttons, StateMachineOverMouseAndKeys) {
    const std::string setup =
        "value mn, mf, mo, ln, lf, lp\n"
        "rect_button \"m\", moment, 10, 10, 20, 20\n"
        "rect_button \"l\", latch, 10, 10, 20, 20\n"
        "key_group \"ml\", \"MOUSE_LEFT\"\n"
        "key_group \"kr\", \"KEY_ENTER\"\n"
        "button_set_onoff_key \"m\", \"ml\", push, \"kr\", push\n"
        "button_set_onoff_key \"l\", \"ml\", push, \"kr\", push\n"
        "button_set_func \"m\", \"m_now_on\", now_on\n"
        "button_set_func \"m\", \"m_now_off\", now_off\n"
        "button_set_func \"m\", \"m_on\", on\n"
        "button_set_func \"m\", \"m_on_point\", on_point\n"
        "button_set_func \"l\", \"l_now_on\", now_on\n"
        "button_set_func \"l\", \"l_now_off\", now_off\n"
        "button_set_func \"l\", \"l_on_point\", on_point\n";
    Load(setup +
         "end\n"
         "function m_now_on\nmn = mn + 1\nfunction_end\n"
         "function m_now_off\nmf = mf + 1\nfunction_end\n"
         "function m_on\nmo = mo + 1\nfunction_end\n"
         "function m_on_point\nmo = mo + 100\nfunction_end\n"
         "function l_now_on\nln = ln + 1\nfunction_end\n"
         "function l_now_off\nlf = lf + 1\nfunction_end\n"
         "function l_on_point\nlp = lp + 1\nfunction_end\n");
    RunLines(setup);
    enum Act { kNone, kInvalid, kValid, kLock };
    const struct {
        int x, y;
        std::initializer_list<uint8_t> keys;
        Act act;
        uint8_t m, l;
        int mn, mf, mo, ln, lf, lp;  // functions started so far
    } rows[] = {
        {0, 0, {}, kNone, 1, 1, 0, 0, 0, 0, 0, 0},                       // outside
        {15, 15, {}, kNone, 3, 3, 0, 0, 0, 0, 0, 0},                     // pointed
        {15, 15, {kKeyMouseLeft}, kNone, 3, 3, 0, 0, 0, 0, 0, 0},        // now_push
        {15, 15, {kKeyMouseLeft}, kNone, 0x24, 0x24, 1, 0, 0, 1, 0, 0},  // push: pressed
        {15, 15, {kKeyMouseLeft}, kNone, 4, 4, 1, 0, 1, 1, 0, 0},        // held
        {15, 15, {}, kNone, 0x21, 6, 1, 1, 1, 1, 0, 1},                  // released inside
        {15, 15, {}, kNone, 3, 6, 1, 1, 1, 1, 0, 2},                     //
        {15, 15, {kKeyMouseLeft}, kNone, 3, 6, 1, 1, 1, 1, 0, 3},        //
        {15, 15, {kKeyMouseLeft}, kNone, 0x24, 0x21, 2, 1, 1, 1, 1, 3},  // latch toggles off
        {40, 40, {kKeyMouseLeft}, kNone, 0x21, 1, 2, 2, 1, 1, 1, 3},     // held, left
        {40, 40, {}, kNone, 1, 1, 2, 2, 1, 1, 1, 3},                     // released outside
        {15, 15, {kEnter}, kNone, 3, 3, 2, 2, 1, 1, 1, 3},               //
        {15, 15, {kEnter}, kNone, 0x24, 0x24, 3, 2, 1, 2, 1, 3},         // key on pointed
        {15, 15, {}, kNone, 0x21, 6, 3, 3, 1, 2, 1, 4},                  //
        {0, 0, {kEnter}, kNone, 1, 4, 3, 3, 1, 2, 1, 4},                 // key outside
        {0, 0, {kEnter}, kNone, 1, 4, 3, 3, 1, 2, 1, 4},                 // not pointed
        {15, 15, {}, kNone, 3, 6, 3, 3, 1, 2, 1, 5},                     //
        {15, 15, {kKeyMouseLeft}, kInvalid, 8, 8, 3, 3, 1, 2, 1, 5},     // invalid: nothing
        {15, 15, {}, kInvalid, 8, 8, 3, 3, 1, 2, 1, 5},                  // the tap's push too
        {15, 15, {}, kValid, 3, 6, 3, 3, 1, 2, 1, 6},                    //
        {15, 15, {kKeyMouseLeft}, kLock, 3, 6, 3, 3, 1, 2, 1, 6},        // locked
        {15, 15, {kKeyMouseLeft}, kNone, 0x24, 0x21, 4, 3, 1, 2, 2, 6},  // one check only
    };
    int frame = 0;
    for (const auto& r : rows) {
        for (const char* name : {"m", "l"}) {
            QVSwitch* b = SearchButton(name);
            if (r.act == kInvalid) b->state |= kSwInvalid;
            if (r.act == kValid) b->state &= static_cast<uint8_t>(~kSwInvalid);
        }
        if (r.act == kLock) QVButton::SetLock(true);
        Frame(r.x, r.y, r.keys);
        SCOPED_TRACE("frame " + std::to_string(frame++));
        EXPECT_EQ(State("m"), r.m);
        EXPECT_EQ(State("l"), r.l);
        EXPECT_EQ(Number("mn"), r.mn);
        EXPECT_EQ(Number("mf"), r.mf);
        EXPECT_EQ(Number("mo"), r.mo);
        EXPECT_EQ(Number("ln"), r.ln);
        EXPECT_EQ(Number("lf"), r.lf);
        EXPECT_EQ(Number("lp"), r.lp);
    }
    EXPECT_EQ(Log(), "");
}

// A latch button pressed twice with the pointer inside, once by a keyboard key and once by the
// mouse (both `push`, so each press waits out its now_push frame): each press toggles it once,
// the one that turns it off as well as the one that turns it on.
TEST_F(Buttons, LatchTogglesOncePerPressByKeyAndByMouse) {
    const std::string setup =
        "rect_button \"lk\", latch, 10, 10, 20, 20\n"
        "rect_button \"lm\", latch, 10, 10, 20, 20\n"
        "key_group \"kr\", \"KEY_ENTER\"\n"
        "key_group \"ml\", \"MOUSE_LEFT\"\n"
        "button_set_onoff_key \"lk\", \"kr\", push\n"
        "button_set_onoff_key \"lm\", \"ml\", push\n"
        "end\n";
    ASSERT_EQ(RunAll(setup), kCmdEnd) << Log();
    const struct {
        bool inside, down;
        uint8_t state;  // of both buttons
    } rows[] = {
        {true, false, kSwOffPoint}, {true, true, kSwOffPoint},   // now_push
        {true, true, kSwNowOn},     {true, true, kSwOn},         // held
        {true, false, kSwOnPoint},  {false, false, kSwOn},       // released, left
        {true, false, kSwOnPoint},  {true, true, kSwOnPoint},    // back, now_push
        {true, true, kSwNowOff},    {true, true, kSwOff},        // held: no second toggle
        {true, true, kSwOff},       {true, false, kSwOffPoint},  // released inside
        {true, true, kSwOffPoint},  {true, true, kSwNowOn},      // the next press
        {true, false, kSwOnPoint},
    };
    int frame = 0;
    for (const auto& r : rows) {
        const int at = r.inside ? 15 : 50;
        if (r.down)
            Frame(at, at, {kEnter, kKeyMouseLeft});
        else
            Frame(at, at, {});
        SCOPED_TRACE("frame " + std::to_string(frame++));
        EXPECT_EQ(State("lk"), r.state);
        EXPECT_EQ(State("lm"), r.state);
    }
    EXPECT_EQ(Log(), "");
}

// Three buttons side by side, 10 wide at x 0, 20 and 40, in group "g" moved with Down and Up
// (now_push, no double-push time).
const char kGroupOfThree[] =
    "rect_button \"a\", moment, 0, 0, 10, 10\n"
    "rect_button \"b\", moment, 20, 0, 10, 10\n"
    "rect_button \"c\", moment, 40, 0, 10, 10\n"
    "button_group \"g\"\n"
    "button_group_set_button \"g\", \"a\", 1, \"b\", 2, \"c\", 3\n"
    "key_group \"dn\", \"KEY_DOWN\"\n"
    "key_group \"up\", \"KEY_UP\"\n"
    "button_group_set_next_key \"g\", \"dn\", now_push\n"
    "button_group_set_prev_key \"g\", \"up\", now_push\n"
    "key_dpush_interval \"dn\", 0\n"
    "key_dpush_interval \"up\", 0\n";

// A group of three moved through with Up and Down (now_push) while the mouse is elsewhere, then
// taken over by the mouse pointing another member.
TEST_F(Buttons, GroupMovedThroughWithKeys) {
    const std::string setup = kGroupOfThree;
    Load(setup + "end\n");
    RunLines(setup);
    QVButtonGroup* g = SearchButtonGroup("g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->pointer, 3);  // no member
    const struct {
        int x;
        std::initializer_list<uint8_t> keys;
        int pointer;
        uint8_t a, b, c;
    } rows[] = {
        {100, {}, 3, 1, 1, 1},      {100, {kDown}, 0, 3, 1, 1}, {100, {}, 0, 3, 1, 1},
        {100, {kDown}, 1, 1, 3, 1}, {100, {}, 1, 1, 3, 1},      {100, {kDown}, 2, 1, 1, 3},
        {100, {}, 2, 1, 1, 3},      {100, {kDown}, 0, 3, 1, 1}, {100, {}, 0, 3, 1, 1},
        {100, {kUp}, 2, 1, 1, 3},   {100, {}, 2, 1, 1, 3},      {25, {}, 2, 1, 3, 3},
        {25, {}, 1, 1, 3, 1},       {100, {}, 1, 1, 1, 1},      {100, {kDown}, 2, 1, 1, 3},
    };
    int frame = 0;
    for (const auto& r : rows) {
        // A press right after a release would be a double push, not a now_push (the row before
        // a press is the last press's push, its release comes a frame later).
        if (r.keys.size() != 0) {
            Frame(r.x, 5, {});
            Frame(r.x, 5, {});
        }
        Frame(r.x, 5, r.keys);
        SCOPED_TRACE("frame " + std::to_string(frame++));
        EXPECT_EQ(g->pointer, r.pointer);
        EXPECT_EQ(State("a"), r.a);
        EXPECT_EQ(State("b"), r.b);
        EXPECT_EQ(State("c"), r.c);
    }
    // Loop off: the cursor stops at the last member and at the first, which stays pointed.
    g->loop = 0;
    Frame(100, 5, {kDown});
    EXPECT_EQ(g->pointer, 2);
    Frame(100, 5, {});
    for (int i = 0; i < 3; ++i) {
        Frame(100, 5, {kUp});
        Frame(100, 5, {});
        Frame(100, 5, {});
        Frame(100, 5, {});
    }
    EXPECT_EQ(g->pointer, 0);
    EXPECT_EQ(State("a"), 3);
}

// A disabled member is passed over by the cursor keys and keeps its own state: enabled again it
// shows that state's picture without an error. A cursor with only disabled members ahead stays.
TEST_F(Buttons, CursorKeysPassOverADisabledMember) {
    const std::string setup = kGroupOfThree;
    Load(setup + "button_invalid \"b\"\nbutton_valid \"b\"\nbutton_invalid \"c\"\nend\n");
    RunLines(setup);
    QVButtonGroup* g = SearchButtonGroup("g");
    ASSERT_NE(g, nullptr);
    // Three frames up first: the last press reads push in the first and is let go in the
    // second, and a press right after a release would be a double push.
    auto press = [&](uint8_t key) {
        Frame(100, 5, {});
        Frame(100, 5, {});
        Frame(100, 5, {});
        Frame(100, 5, {key});
    };
    Frame(100, 5, {});
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);  // b disabled
    press(kDown);
    EXPECT_EQ(g->pointer, 0);
    press(kDown);  // over b to c
    EXPECT_EQ(g->pointer, 2);
    EXPECT_EQ(State("b"), kSwInvalid);
    EXPECT_EQ(SearchButton("b")->state, kSwOff | kSwInvalid);
    EXPECT_EQ(State("c"), kSwOffPoint);
    press(kUp);  // over b back to a
    EXPECT_EQ(g->pointer, 0);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);  // b enabled
    Frame(100, 5, {});
    EXPECT_EQ(State("b"), kSwOff);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);  // c disabled
    g->loop = 0;
    press(kDown);
    press(kDown);  // c is disabled and the last: the cursor stays on b
    EXPECT_EQ(g->pointer, 1);
    EXPECT_EQ(State("b"), kSwOffPoint);
    EXPECT_EQ(SearchButton("c")->state, kSwOff | kSwInvalid);
    EXPECT_EQ(Log(), "");
}

// Every cursor key from every kind of pointer: at a member, at either end, at the end value (no
// member) and below 0 (the pointed first member left the group, once or twice), with loop on and
// off and with members inserted or removed in between. Each step lands on a member (pointed in
// the same frame) or stays; a group without members keeps its pointer.
TEST_F(Buttons, CursorStepsFromEveryPointer) {
    const std::string setup =
        "rect_button \"a\", moment, 0, 0, 10, 10\n"
        "rect_button \"b\", moment, 20, 0, 10, 10\n"
        "rect_button \"c\", moment, 40, 0, 10, 10\n"
        "rect_button \"d\", moment, 60, 0, 10, 10\n"
        "button_group \"g\"\n"
        "button_group_set_button \"g\", \"a\", 1, \"b\", 2, \"c\", 3, \"d\", 4\n"
        "key_group \"dn\", \"KEY_DOWN\"\n"
        "key_group \"up\", \"KEY_UP\"\n"
        "button_group_set_next_key \"g\", \"dn\", now_push\n"
        "button_group_set_prev_key \"g\", \"up\", now_push\n"
        "end\n";
    const std::string dropFirst = "button_group_delete_button \"g\", \"a\"\n";
    const std::string dropTwo = "button_release \"a\"\nbutton_group_delete_button \"g\", \"b\"\n";
    const struct {
        int32_t start;      // the pointer set before the edits
        std::string edits;  // script lines run between
        int32_t before;     // the pointer after them
        bool loop;
        uint8_t key;
        int32_t after;        // the pointer after the key's frame
        const char* pointed;  // the member then pointed, or "" for none
    } cases[] = {
        {0, dropFirst, -1, false, kUp, 2, "d"},
        {0, dropFirst, -1, true, kUp, 2, "d"},
        {0, dropFirst, -1, false, kDown, 2, "d"},
        {0, dropFirst, -1, true, kDown, 0, "b"},
        {0, dropTwo, -2, true, kDown, 0, "c"},
        {0, dropTwo, -2, false, kDown, 1, "d"},
        {0, dropTwo, -2, false, kUp, 1, "d"},
        {0, dropTwo, -2, true, kUp, 1, "d"},
        {0, dropTwo + "button_group_set_button \"g\", \"b\", 1\n", -1, false, kUp, 2, "d"},
        {0, dropTwo + "button_group_set_button \"g\", \"b\", 1\n", -1, true, kDown, 0, "b"},
        {0, dropFirst + "button_group_set_button \"g\", \"a\", 1\n", 0, false, kUp, 0, "a"},
        {0, "", 0, true, kUp, 3, "d"},
        {0, "", 0, false, kUp, 0, "a"},
        {3, "", 3, true, kDown, 0, "a"},
        {3, "", 3, false, kDown, 3, "d"},
        {4, "", 4, false, kUp, 3, "d"},
        {4, "", 4, true, kDown, 0, "a"},
        {4, "", 4, false, kDown, 3, "d"},
        {0, "button_release \"a\", \"b\", \"c\", \"d\"\n", -4, true, kUp, -4, ""},
        {0, "button_release \"a\", \"b\", \"c\", \"d\"\n", -4, false, kDown, -4, ""},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("case " + std::to_string(row++));
        QVButton::ReleaseAll(false);
        QVInput::Init();
        ASSERT_EQ(RunAll(setup), kCmdEnd) << Log();
        QVButtonGroup* g = SearchButtonGroup("g");
        ASSERT_NE(g, nullptr);
        Frame(100, 5, {});  // every member checked once: off
        g->pointer = c.start;
        ASSERT_EQ(RunAll(c.edits + "end\n"), kCmdEnd) << Log();
        ASSERT_EQ(g->pointer, c.before);
        g->loop = c.loop ? 1 : 0;
        Frame(100, 5, {c.key});
        EXPECT_EQ(g->pointer, c.after);
        for (QVSwitch* m : g->members) {
            const bool isPointed = *c.pointed && m == SearchButton(c.pointed);
            EXPECT_EQ(QVButton::GetState(*m), isPointed ? kSwOffPoint : kSwOff);
        }
    }
    EXPECT_EQ(Log(), "");
}

// Members coming and going: the pointed member stays pointed, removing it points the one before,
// removing the first when pointed points at none; a released button leaves every group.
TEST_F(Buttons, GroupPointerFollowsInsertionsAndRemovals) {
    ASSERT_EQ(RunAll("rect_button \"a\", moment, 0, 0, 1, 1\n"
                     "rect_button \"b\", moment, 0, 0, 1, 1\n"
                     "rect_button \"c\", moment, 0, 0, 1, 1\n"
                     "button_group \"g\", \"h\"\n"
                     "button_group_set_button \"g\", \"b\", 1, \"c\", 2\n"
                     "button_group_set_button \"h\", \"c\", 1\n"
                     "end\n"),
              kCmdEnd)
        << Log();
    QVButtonGroup* g = SearchButtonGroup("g");
    QVSwitch *a = SearchButton("a"), *c = SearchButton("c");
    g->pointer = 1;  // c
    QVButton::SetGroupButton(*g, 0, a);
    EXPECT_EQ(g->pointer, 2);
    EXPECT_EQ(g->members[2], c);
    QVButton::RemoveGroupButton(*g, c);
    EXPECT_EQ(g->pointer, 1);  // b, the one before
    g->pointer = 0;
    QVButton::RemoveGroupButton(*g, a);
    EXPECT_EQ(g->pointer, -1);
    QVButton::Delete("b");
    EXPECT_TRUE(g->members.empty());
    EXPECT_EQ(SearchButtonGroup("h")->members, std::vector<QVSwitch*>{c});
    QVButton::Delete("c");
    EXPECT_TRUE(SearchButtonGroup("h")->members.empty());
    Frame(0, 0, {});  // groups emptied while in use run on
    EXPECT_EQ(Log(), "");
}

// button_check in the first frame of a press and after; the short rect_button form; set_state
// and set_stay; the lock commands run by the reader.
TEST_F(Buttons, CheckStateAndStayCommands) {
    const std::string setup =
        "value n\n"
        "string s\n"
        "rect_button \"m\", moment, 0, 0, 10, 10\n"
        "key_group \"ml\", \"MOUSE_LEFT\"\n"
        "button_set_onoff_key \"m\", \"ml\", push\n";
    Load(setup +
         "button_check \"m\", n\n"
         "button_check \"m\", s\n"
         "button_check \"m\", n\n"
         "button_set_state \"m\", on_point\n"
         "button_check \"m\", s\n"
         "button_set_stay \"m\", off_point\n"
         "button_lock\n"
         "button_unlock\n"
         "button_lock 1\n"
         "end\n");
    RunLines(setup);
    Frame(5, 5, {kKeyMouseLeft});
    Frame(5, 5, {kKeyMouseLeft});
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(Number("n"), 4);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(Text("s"), "now_on");
    Frame(5, 5, {kKeyMouseLeft});
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(Number("n"), 3);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(Text("s"), "on_point");
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    QVSwitch* m = SearchButton("m");
    EXPECT_EQ(m->state, kSwOffPoint);
    EXPECT_EQ(m->stay, kSwOnPoint);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(m->state, kSwOffPoint | kSwLocked);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(m->state, kSwOffPoint);
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    EXPECT_TRUE(Logged("コマンドパラメータの指定数が間違っています\n"));
}

struct LineError {
    const char* line;
    const char* message;
    const char* command;
};

#define E(m) "エラー : t 2 行目 " m
const LineError kLineErrors[] = {
    {"button \"1x\", latch, \"\", \"\", \"\", \"\", \"\"", E("\"1x\" は名前に使用できません\n"),
     "button"},
    {"button \"b\", toggle, \"\", \"\", \"\", \"\", \"\"", E("\"toggle\" 不明なボタンタイプです\n"),
     "button"},
    {"button \"r\", latch, \"\", \"\", \"\", \"\", \"\"",
     E("ボタン \"r\" は既に定義されています\n"), "button"},
    {"button \"b\", latch, \"nolayer\", \"\", \"\", \"\", \"\"",
     E("\"nolayer\" レイヤーでもアニメーションでもありません\n")
         E("\"ボタンレイヤー名\" 指定した名前が間違っている可能性があります\n間違っていない場合"
           "は内部エラーです\n"),
     "button"},
    {"button_show \"x\", 0, 0, 1, 1", E("ボタン \"x\" は未定義です\n"), "button_show"},
    {"button_set_func \"r\", \"f\", pushed", E("\"pushed\" 不明なボタン状態です\n"),
     "button_set_func"},
    {"button_set_onoff_key \"r\", \"nokeys\", push", E("キーグループ \"nokeys\" は未定義です\n"),
     "button_set_onoff_key"},
    {"button_set_onoff_key \"r\", \"KEY_A\"", E("コマンドパラメータの指定数が間違っています\n"),
     "button_set_onoff_key"},
    {"button_on_alpha \"x\", 256",
     E("不透明度に指定する数値は 0 以上 255 以下でなければなりません\n"), "button_on_alpha"},
    {"button_reset_rect \"r\"", E("\"r\" 範囲ボタンの範囲を無効にできません\n"),
     "button_reset_rect"},
    {"button_set_state \"r\", up", E("\"up\" 不明なボタン状態です\n"), "button_set_state"},
    {"button_group \"g\", \"g\"", E("ボタングループ \"g\" は既に定義されています\n"),
     "button_group"},
    {"button_group_set_button \"none\", \"r\", 1", E("ボタングループ \"none\" は未定義です\n"),
     "button_group_set_button"},
    {"button_group_release \"none\"", E("ボタングループ \"none\" は未定義です\n"),
     "button_group_release"},
    {"button_release \"r\", \"x\"", E("ボタン \"x\" は未定義です\n"), "button_release"},
};
#undef E

class ButtonLineErrors : public Buttons, public ::testing::WithParamInterface<LineError> {};

TEST_P(ButtonLineErrors, FailWithTheirMessage) {
    const LineError& c = GetParam();
    Load(std::string("rect_button \"r\", moment, 0, 0, 1, 1\n") + c.line + "\nend\n");
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone) << Log();
    EXPECT_EQ(QVCommand::ReadCommand(), kCmdError);
    EXPECT_EQ(Log(),
              c.message + Error(2, std::string(c.command) + " コマンドの実行に失敗しました\n"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonLineErrors, ::testing::ValuesIn(kLineErrors),
                         CaseNames(kLineErrors, [](const LineError& c) { return c.line; }));

// Warnings that let the command go on: position 0 appends, a member twice, a member that is not
// one, a key group the button does not hold.
TEST_F(Buttons, Warnings) {
    EXPECT_EQ(RunAll("rect_button \"a\", moment, 0, 0, 1, 1\n"
                     "rect_button \"b\", moment, 0, 0, 1, 1\n"
                     "button_group \"g\"\n"
                     "button_group_set_button \"g\", \"a\", 0, \"a\", 1\n"
                     "button_group_delete_button \"g\", \"b\"\n"
                     "key_group \"k\", \"KEY_A\"\n"
                     "button_reset_onoff_key \"a\", \"k\"\n"
                     "end\n"),
              kCmdEnd);
    EXPECT_TRUE(
        Logged("警告 : t 4 行目 ボタングループへの登録位置が登録数を超えています\n強制的に"
               "グループの最後に登録します\n"));
    EXPECT_TRUE(
        Logged("警告 : t 4 行目 ボタングループに既に含まれているボタンを指定しました\n"
               "このボタンは追加しませんでした\n"));
    EXPECT_TRUE(
        Logged("警告 : t 5 行目 ボタングループに含まれないボタンを指定しました\n"
               "このボタンは削除しませんでした\n"));
    EXPECT_TRUE(Logged("警告 : t 7 行目 キーグループに含まれないキー \"k\" を指定しました\n"));
    EXPECT_EQ(SearchButtonGroup("g")->members.size(), 1u);
}

}  // namespace

namespace {

// A lock put on a button before its first check keeps it unchecked for one frame without
// failing the frame; the next check gives it its first state.
TEST_F(Buttons, LockBeforeTheFirstCheck) {
    ASSERT_EQ(RunAll("rect_button \"m\", moment, 0, 0, 10, 10\nbutton_lock\nend\n"), kCmdEnd)
        << Log();
    Frame(50, 50, {});
    EXPECT_EQ(SearchButton("m")->state, 0);
    Frame(50, 50, {});
    EXPECT_EQ(State("m"), kSwOff);
    EXPECT_EQ(Log(), "");
}

}  // namespace

namespace {

// A button released while it is held down, out of the group that points at it: the next frames
// run on the remaining members and nothing of it is started.
TEST_F(Buttons, ReleasedInTheMiddleOfAPress) {
    const std::string setup =
        "value n\n"
        "rect_button \"a\", moment, 0, 0, 10, 10\n"
        "rect_button \"b\", moment, 20, 0, 10, 10\n"
        "button_group \"g\"\n"
        "button_group_set_button \"g\", \"a\", 1, \"b\", 2\n"
        "key_group \"ml\", \"MOUSE_LEFT\"\n"
        "button_set_onoff_key \"a\", \"ml\", push\n"
        "button_set_func \"a\", \"f\", now_off\n";
    Load(setup + "button_release \"a\"\nend\nfunction f\nn = n + 1\nfunction_end\n");
    RunLines(setup);
    Frame(5, 5, {kKeyMouseLeft});
    Frame(5, 5, {kKeyMouseLeft});
    EXPECT_EQ(State("a"), kSwNowOn);
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    EXPECT_EQ(SearchButton("a"), nullptr);
    QVButtonGroup* g = SearchButtonGroup("g");
    EXPECT_EQ(g->members.size(), 1u);
    Frame(5, 5, {});
    Frame(25, 5, {});
    EXPECT_EQ(State("b"), kSwOffPoint);
    EXPECT_EQ(Number("n"), 0);
}

}  // namespace
