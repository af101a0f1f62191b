// Window commands with the extremes of their numbers: every sum of a script value and a frame
// or window size is taken without overflow, the window keeps its size inside the coordinate
// range, and the title ends with its log written.
#include "tests/e2e/title_fixture.h"

namespace {

struct RangeCase {
    const char* lines;     // run after create_window; each case ends with `end`
    const char* expected;  // found in the log
};

// The windowed frame adds 6 x 25 pixels around 640 x 480: the outer window is 646 x 505.
const RangeCase kRangeCases[] = {
    {"set_window_position_x 2147483647\nget_window_position x, y\ndebug_message \"%s \", x\n",
     "2147483001.0000000000 "},
    {"set_window_position_x -2147483648\nget_window_position x, y\ndebug_message \"%s \", x\n",
     "-2147483648.0000000000 "},
    {"set_window_position_y 2147483647\nget_window_position x, y\ndebug_message \"%s \", y\n",
     "2147483142.0000000000 "},
    {"set_window_position_y -2147483648\nget_window_position x, y\ndebug_message \"%s \", y\n",
     "-2147483648.0000000000 "},
    {"set_window_position_x 2147483647\nset_window_position_y 2147483647\n"
     "set_window_position_x -2147483648\nget_window_position x, y\n"
     "debug_message \"%s,%s \", x, y\n",
     "-2147483648.0000000000,2147483142.0000000000 "},
    {"window_flash 2147483647, 2147483647\ndebug_message \"flashed \"\n", "flashed "},
    {"window_flash -2147483648, 0\n", "回数に指定する数値は 0 以上でなければなりません"},
    {"mouse_pointer_offset -2147483648, 2147483647\ndebug_message \"offset \"\n", "offset "},
};

class WindowRange : public Title, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(WindowRange, ExtremesStayInRange) {
    Run(std::string("value x, y\ncreate_window\n") + GetParam().lines + "end\n");
    EXPECT_NE(log_.find(GetParam().expected), std::string::npos) << log_;
    EXPECT_NE(log_.find("Main Script End!!"), std::string::npos) << log_;
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowRange, ::testing::ValuesIn(kRangeCases));

// Sizes at the ends of the range: the window cannot be that large, so the device does not
// start, but the size arithmetic neither overflows nor loses the log; a negative size is its
// parameter's error.
TEST_F(Title, WindowSizeExtremes) {
    const struct {
        const char* size;
        const char* expected;
    } cases[] = {
        {"2147483647, 480", "PreMain Script End!!"},
        {"640, 2147483647", "PreMain Script End!!"},
        {"2147483647, 2147483647", "PreMain Script End!!"},
        {"-2147483648, 480", "幅に指定する数値は 0 以上でなければなりません"},
        {"640, -1", "高さに指定する数値は 0 以上でなければなりません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Run(std::string("window_size ") + c.size + "\ncreate_window\nend\n");
        EXPECT_NE(log_.find(c.expected), std::string::npos) << log_;
    }
}

}  // namespace
