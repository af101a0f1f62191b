// Whole titles that answer the player: keys and mouse buttons through the input module of the
// test host, and window messages (tray clicks, the wheel, minimise and close) posted at given
// frames. Titles check their own values with lines such as `calc 1 / (n == 1)`, which divide by
// zero when wrong.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dinput/dinput_test.h"
#include "tests/e2e/title_fixture.h"

namespace {

constexpr uint32_t kTray = win::WM_USER + 100;

class InputTitle : public Title {
  protected:
    // Boots main.txt after `prepare` has set the input of the test host and posted messages.
    uint32_t RunWith(const std::string& script, const std::function<void()>& prepare) {
        return Run(script, prepare);
    }
    bool Clean() const {
        return log_.find("エラー") == std::string::npos && log_.find("警告") == std::string::npos;
    }
    bool Ended() const { return log_.find("スクリプトの実行を終了します") != std::string::npos; }
};

// A key and a mouse button held together: a group of both in all-keys mode ends the key wait
// once the title has moved the cursor into the window, and reads push; the mouse record gives
// the cursor's place; with the keyboard off the key reads up.
TEST_F(InputTitle, KeyAndMouseButtonTogether) {
    RunWith(
        "value x, y, n\n"
        "create_window\n"
        "set_mouse_x -20\n"
        "wait 50\n"
        "get_key_state \"MOUSE_LEFT\", n\n"
        "calc 1 / (n == 0)\n"
        "set_mouse_x 20\n"
        "set_mouse_y 30\n"
        "key_group \"go\", \"KEY_SPACE\", \"MOUSE_LEFT\"\n"
        "set_and_key \"go\"\n"
        "set_wait_key \"go\", push\n"
        "key_wait\n"
        "get_key_state \"go\", n\n"
        "calc 1 / (n == 2)\n"
        "get_key_state \"KEY_ENTER\", n\n"
        "calc 1 / (n == 0)\n"
        "get_mouse_x x\n"
        "get_mouse_y y\n"
        "calc 1 / (x == 20 && y == 30)\n"
        "key_invalid\n"
        "wait 50\n"
        "get_key_state \"KEY_SPACE\", n\n"
        "calc 1 / (n == 0)\n"
        "end\n",
        [this] {
            dinput::test::SetKey(57, true);  // KEY_SPACE
            win::test::MouseButton(0, true, 0, 0);
            PostAtFrame(600, win::WM_CLOSE, 0, 0);  // the end, should the title hang
        });
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_TRUE(Ended()) << log_;
}

// Tray clicks, a minimise and a close posted at frames 20, 30, 40 and 50 start the functions
// bound to their pseudo-keys, once each; the window neither minimises nor closes. A burst of
// five wheel notches gives five now_push presses of the scroll key and no double push. The
// title then ends by itself.
TEST_F(InputTitle, WindowMessagesBecomeKeys) {
    RunWith(
        "value t, r, m, c, w, d, i\n"
        "create_window\n"
        "key_set_function \"TASKTRAY_LEFT\", \"tray\", now_push\n"
        "key_set_function \"TASKTRAY_RIGHT\", \"right\", now_push\n"
        "key_set_function \"WIN_MINIMIZE\", \"mini\", now_push\n"
        "key_set_function \"WIN_CLOSE\", \"closing\", now_push\n"
        "key_set_function \"MOUSE_SCROLL_FRONT\", \"wheel\", now_push\n"
        "key_set_function \"MOUSE_SCROLL_FRONT\", \"twice\", dpush\n"
        "loop t + r + m + c + w < 9 && i < 300\n"
        "i = i + 1\n"
        "loop_end\n"
        "calc 1 / (t == 1 && r == 1 && m == 1 && c == 1 && w == 5 && d == 0)\n"
        // The loop's passes are not the title's result.
        "variable_release i\n"
        "end\n"
        "function tray\nt = t + 1\nfunction_end\n"
        "function right\nr = r + 1\nfunction_end\n"
        "function mini\nm = m + 1\nfunction_end\n"
        "function closing\nc = c + 1\nfunction_end\n"
        "function wheel\nw = w + 1\nfunction_end\n"
        "function twice\nd = d + 1\nfunction_end\n",
        [this] {
            PostAtFrame(20, kTray, 0, win::WM_LBUTTONDOWN);
            PostAtFrame(25, kTray, 0, win::WM_RBUTTONDOWN);
            PostAtFrame(30, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
            PostAtFrame(40, win::WM_CLOSE, 0, 0);
            // Five notches at once, as a fast spin gives them.
            PostAtFrame(50, win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, 600), 0);
        });
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_TRUE(Ended()) << log_;
    EXPECT_GT(frames_, 50);
}

// Without a function on WIN_CLOSE the close goes ahead and ends the run at once.
TEST_F(InputTitle, CloseWithoutAFunctionEndsTheRun) {
    RunWith(
        "create_window\n"
        "key_group \"c\", \"WIN_CLOSE\"\n"
        "loop 1\n"
        "loop_end\n",
        [this] { PostAtFrame(30, win::WM_CLOSE, 0, 0); });
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_LT(frames_, 40);
}

// The key wait ends on its key and state and on no other: a right tray click passes, the left
// one ends it.
TEST_F(InputTitle, KeyWaitEndsOnItsKey) {
    RunWith(
        "value f\n"
        "create_window\n"
        "set_wait_key \"TASKTRAY_LEFT\", now_push\n"
        "key_wait\n"
        "get_fps f\n"
        "debug_message \"waited\\n\"\n"
        "end\n",
        [this] {
            PostAtFrame(20, kTray, 0, win::WM_RBUTTONDOWN);
            PostAtFrame(60, kTray, 0, win::WM_LBUTTONDOWN);
            PostAtFrame(600, win::WM_CLOSE, 0, 0);  // the end, should the wait hang
        });
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_NE(log_.find("waited"), std::string::npos) << log_;
    EXPECT_GE(frames_, 60);
    EXPECT_LT(frames_, 70);
}

// Taps: keys and clicks let go before the frame that reads them. Each still reads push for one
// frame, so key waits for push end on it and push functions start once a tap.
TEST_F(InputTitle, TapsEndWaitsForPushAndStartPushFunctionsOnce) {
    RunWith(
        "value n, p, q\n"
        "create_window\n"
        "key_group \"click\", \"MOUSE_LEFT\"\n"
        "key_set_function \"KEY_SPACE\", \"pushed\", push\n"
        "key_set_function \"click\", \"clicked\", push\n"
        "set_wait_key \"KEY_SPACE\", push, \"click\", push\n"
        "loop n < 4\n"
        "key_wait\n"
        "n = n + 1\n"
        "loop_end\n"
        "calc 1 / (p == 2 && q == 2)\n"
        "end\n"
        "function pushed\np = p + 1\nfunction_end\n"
        "function clicked\nq = q + 1\nfunction_end\n",
        [this] {
            for (int64_t frame : {30, 70})
                At(frame, [] {
                    dinput::test::SetKey(57, true);  // KEY_SPACE
                    dinput::test::SetKey(57, false);
                });
            for (int64_t frame : {50, 90})
                At(frame, [] {
                    win::test::MouseButton(0, true, 10, 10);
                    win::test::MouseButton(0, false, 10, 10);
                });
            PostAtFrame(600, win::WM_CLOSE, 0, 0);  // the end, should a wait hang
        });
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_TRUE(Ended()) << log_;
    EXPECT_LT(frames_, 120);
}

// A key function that names no script function stops the title with the search's error.
TEST_F(InputTitle, AFunctionThatDoesNotExist) {
    RunWith(
        "create_window\n"
        "key_set_function \"TASKTRAY_LEFT\", \"nowhere\", now_push\n"
        "loop 1\n"
        "loop_end\n",
        [this] {
            PostAtFrame(10, kTray, 0, win::WM_LBUTTONDOWN);
            PostAtFrame(600, win::WM_CLOSE, 0, 0);
        });
    EXPECT_NE(log_.find("関数 \"nowhere\" が見つかりませんでした"), std::string::npos) << log_;
}

// The exit code: a title that ends with `end` exits with 0 whatever key or button the player
// pressed last (the last message's word would read as a failure to a shell); a close keeps the
// word of the message it came in.
TEST_F(InputTitle, ExitCodeAfterTheLastInput) {
    const struct {
        const char* what;
        void (*input)();
        uint32_t code;
    } cases[] = {
        {"the key A, then end",
         [] {
             At(5, [] { win::test::Key('A', true); });
             At(6, [] { win::test::Key('A', false); });
         },
         0},
        {"ENTER, then end",
         [] {
             At(5, [] { win::test::Key(win::VK_RETURN, true); });
             At(6, [] { win::test::Key(win::VK_RETURN, false); });
         },
         0},
        {"a click, then end",
         [] {
             At(5, [] { win::test::MouseButton(0, true, 10, 10); });
             At(6, [] { win::test::MouseButton(0, false, 10, 10); });
         },
         0},
        {"a close with the word 7", [] { PostAtFrame(5, win::WM_CLOSE, 7, 0); }, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunWith("create_window\nwait 500\nend\n", c.input), c.code);
        EXPECT_TRUE(Clean()) << log_;
    }
}

}  // namespace
