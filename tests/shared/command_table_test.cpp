// The one command table: its size, names, ids, the pre-main set and the count rules.
#include "shared/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(CommandTable, NamesAreUniqueAndSpotIdsHold) {
    std::set<std::string> names;
    for (QVCommandId id = 0; id < kCommandCount; ++id) {
        ASSERT_NE(kCommandTable[id].name, nullptr);
        EXPECT_TRUE(names.insert(kCommandTable[id].name).second) << kCommandTable[id].name;
    }
    EXPECT_EQ(names.size(), 604u);
    struct Spot {
        QVCommandId id;
        const char* name;
    } spots[] = {
        {0, "value"},
        {7, "calc"},
        {15, "text"},
        {151, "layer"},
        {276, "goto"},
        {399, "create_window"},
        {400, "window_size"},
        {410, "window_mode"},
        {422, "new_command"},
        {442, "end"},
        {498, "save"},
        {586, "clear_all"},
        {603, "release_only_end"},
    };
    for (const auto& s : spots) EXPECT_STREQ(CommandKeyword(s.id), s.name) << s.id;
    EXPECT_EQ(CMD_create_window, 399);
    EXPECT_EQ(kCmdEnd, 442);
    EXPECT_EQ(CommandKeyword(604), nullptr);
    EXPECT_EQ(CommandKeyword(-1), nullptr);
}

// The names in id order are the contract with compiled scripts: any rename, insertion or
// reordering changes this fingerprint (64-bit FNV-1a over each name and a line feed).
TEST(CommandTable, NameListFingerprint) {
    uint64_t hash = 0xcbf29ce484222325u;
    size_t bytes = 0;
    for (QVCommandId id = 0; id < kCommandCount; ++id) {
        std::string line = std::string(kCommandTable[id].name) + "\n";
        bytes += line.size();
        for (unsigned char c : line) hash = (hash ^ c) * 0x100000001b3u;
    }
    EXPECT_EQ(bytes, 10852u);
    EXPECT_EQ(hash, 0x343d087c83f4c1a4u);
}

TEST(CommandTable, PreMainSetAndResetSkip) {
    auto in = [](QVCommandId id) {
        const QVCommandId ranges[][2] = {{0, 14},    {276, 287}, {345, 351}, {399, 408},
                                         {410, 414}, {419, 419}, {422, 425}, {434, 442},
                                         {501, 501}, {512, 512}, {587, 603}};
        for (const auto& r : ranges) {
            if (id >= r[0] && id <= r[1]) return true;
        }
        return false;
    };
    uint32_t count = 0;
    for (QVCommandId id = 0; id < kCommandCount; ++id) {
        EXPECT_EQ(kCommandTable[id].pre_main, in(id)) << id;
        count += kCommandTable[id].pre_main;
    }
    EXPECT_EQ(count, kPreMainCount);
    EXPECT_EQ(std::set<QVCommandId>(std::begin(kResetSkipIds), std::end(kResetSkipIds)),
              (std::set<QVCommandId>{400, 410}));
}

TEST(CommandTable, CountRules) {
    struct Case {
        QVCommandId id;
        uint32_t n;
        bool ok;
    } cases[] = {
        {CMD_end, 0, true},
        {CMD_end, 1, false},  // (0, 0): none
        {CMD_value, 0, false},
        {CMD_value, 200, true},  // (1, no limit)
        {CMD_calc, 1, true},
        {CMD_calc, 2, false},  // (1, 1)
        {CMD_rand, 3, true},
        {CMD_rand, 2, false},  // (3, 3)
        {CMD_select, 20, true},
        {CMD_select, 21, false},  // (2, 20)
        {CMD_animation_ex, 11, false},
        {CMD_animation_ex, 255, true},
        {CMD_task_tray_icon_set, 0, true},
        {CMD_task_tray_icon_set, 1, true},
        {CMD_task_tray_icon_set, 2, false},
        // What the development engine's handlers accept.
        {CMD_script_release, 2, false},
        {CMD_function_valparam, 0, true},
        {CMD_function_strparam, 4, true},
        {CMD_no_operation, 7, true},
        {CMD_clear_all, 3, true},
        {kCmdDone, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsParamCountAllowed(c.id, c.n), c.ok) << c.id << " " << c.n;
}

}  // namespace
