// Calls that a time event or a key starts around a selection list's choice, on the test host's
// virtual clock: at every frame of the event's period the title goes on once from the chosen
// label and every call runs, wherever the called body lies; a decide key pressed while a call
// holds the list still takes the choice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dinput/dinput_test.h"
#include "tests/e2e/title_fixture.h"

namespace {

constexpr uint8_t kEnter = 28, kDown = 208, kA = 30;
// The frames of a 500 ms event at 60 frames a second, and the first frame of the decide keys
// pressed over one period (the list is in and pointed by then).
constexpr int64_t kPeriod = 30, kFirstPress = 40;

class CallTitle : public Title {
  protected:
    void TearDown() override {
        for (const std::string& f : written_) unlink((dir_ + "/" + f).c_str());
        Title::TearDown();
    }
    // Writes a script beside the program (each line gets its ";").
    void Write(const std::string& name, const std::string& script) {
        std::ofstream out(dir_ + "/" + name, std::ios::binary);
        for (char c : script) {
            if (c == '\n') out << ';';
            out << c;
        }
        written_.push_back(name);
    }
    uint32_t RunWith(const std::string& script, const std::function<void()>& prepare) {
        return Run(script, [&] {
            prepare();
            At(3000, [] { win::test::UserClose(); });  // the end, should the title hang
        });
    }
    // A key pressed at `frame` and let go four frames later.
    static void Press(int64_t frame, uint8_t code) {
        At(frame, [code] { dinput::test::SetKey(code, true); });
        At(frame + 4, [code] { dinput::test::SetKey(code, false); });
    }
    std::string Only(const std::string& messages) {
        return MainRun(messages + "スクリプトの実行を終了します\n");
    }

  private:
    std::vector<std::string> written_;
};

// Where the called function's body lies: after the label's lines, between the select and the
// label (a search from the top meets it first), or in a script of its own.
enum class Body { kAfterLabel, kBeforeLabel, kOtherFile };

const char kTick[] =
    "function tick\n"
    "ticks = ticks + 1\n"
    "function_end\n";

// The choice's jump, and a call started by the 500 ms event "c" or by the key A around it. The
// event "d" ends the title at 3 s: by then "c" has fired 6 times, the key once; a call lost
// leaves the count short, a call that returns to the top fails at the second line.
std::string ChoiceTitle(bool byKey, Body body) {
    // "stop" may be called while "tick"'s script is current.
    std::string s = "value ticks, done\nfunction_declaration \"stop\", \"main.txt\"\n";
    if (body == Body::kOtherFile) s += "function_declaration \"tick\", \"call_tick.txt\"\n";
    s += "create_window\n";
    if (byKey) {
        s += "key_group \"k\", \"KEY_A\"\n"
             "key_set_function \"k\", \"tick\", now_push\n"
             "time_event \"c\", \"d\"\n";
    } else {
        s += "time_event \"c\", \"d\"\n"
             "time_event_set \"c\", \"tick\", 500\n";
    }
    s += "time_event_set \"d\", \"stop\", 3000\n"
         "time_event_start \"c\", \"d\"\n"
         "select_font_size 20\n"
         "select \"A\", \"a\"\n"
         "end\n";
    if (body == Body::kBeforeLabel) s += kTick;
    s += "a:\n"
         "debug_message \"at a\\n\"\n"
         "loop done == 0\n"
         "loop_end\n";
    s += byKey ? "calc 1 / (ticks == 1)\nkey_group_release \"k\"\n" : "calc 1 / (ticks == 6)\n";
    if (body == Body::kOtherFile) s += "script_release \"call_tick.txt\"\n";
    s += "time_event_release \"c\", \"d\"\n"
         "variable_release ticks, done\n"
         "end\n";
    if (body == Body::kAfterLabel) s += kTick;
    s += "function stop\n"
         "time_event_all_stop\n"
         "done = 1\n"
         "function_end\n";
    return s;
}

// The decide key at each frame of the event's period, so that the jump meets the event's call
// at every distance, before it and after it; with the key form, the decide key stays and the
// key A comes at each of those frames after it, the jump's frame and the two after among them.
TEST_F(CallTitle, ACallAroundAChoiceFindsTheScriptAtItsLabel) {
    for (bool byKey : {false, true}) {
        for (Body body : {Body::kAfterLabel, Body::kBeforeLabel, Body::kOtherFile}) {
            if (body == Body::kOtherFile) Write("call_tick.txt", kTick);
            const std::string title = ChoiceTitle(byKey, body);
            for (int64_t k = 0; k < kPeriod; ++k) {
                const uint32_t code = RunWith(title, [=] {
                    Press(20, kDown);
                    Press(byKey ? kFirstPress : kFirstPress + k, kEnter);
                    if (byKey) Press(kFirstPress + k, kA);
                });
                EXPECT_EQ(code, 0u) << byKey << " " << int(body) << " " << k;
                EXPECT_EQ(log_, Only("at a\n")) << byKey << " " << int(body) << " " << k;
            }
        }
    }
}

// The event's call holds the list for the frames its body runs; a decide key pressed in one of
// them takes the choice when the list goes on, at whichever frame of the period it comes.
TEST_F(CallTitle, ADecidePressWhileACallHoldsTheListIsKept) {
    const std::string title =
        "value n, ticks\n"
        "create_window\n"
        "time_event \"c\"\n"
        "time_event_set \"c\", \"tick\", 500\n"
        "time_event_start \"c\"\n"
        "select_font_size 20\n"
        "var_select \"A\", n\n"
        "calc 1 / (n == 1)\n"
        "debug_message \"chosen\\n\"\n"
        "time_event_release \"c\"\n"
        "variable_release n, ticks\n"
        "end\n" +
        std::string(kTick);
    for (int64_t k = 0; k < kPeriod; ++k) {
        const uint32_t code = RunWith(title, [=] {
            Press(20, kDown);
            Press(kFirstPress + k, kEnter);
        });
        EXPECT_EQ(code, 0u) << k;
        EXPECT_EQ(log_, Only("chosen\n")) << k;
    }
}

// A choice whose label is missing stops the title with the reader's own report of the label,
// as when the reader sought it, and no report of a failed jump.
TEST_F(CallTitle, AChoiceOfAMissingLabelStopsAtTheReader) {
    const uint32_t code = RunWith(
        "create_window\n"
        "select \"A\", \"nowhere\"\n"
        "end\n",
        [] {
            Press(20, kDown);
            Press(kFirstPress, kEnter);
        });
    EXPECT_EQ(code, 1u);
    EXPECT_NE(log_.find("ラベル \"nowhere\" が見つかりませんでした"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("QVSelect::Execute"), std::string::npos) << log_;
}

}  // namespace
