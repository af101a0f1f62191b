// The system services that window messages reach: the input-method buffer and socket events.
#include "library/core/vesk_services.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ImeText() {
    size_t n = 0;
    const char* t = VeskIme::GetText(&n);
    return std::string(t, n);
}

TEST(ImeTest, TypingCollectsTextAndEnterDoesNot) {
    VeskIme::Initialize();
    for (char c : std::string("ab\r\tc")) VeskIme::OnChar(uint8_t(c));
    EXPECT_EQ(ImeText(), "abc");
    VeskIme::Finalize();
}

TEST(ImeTest, BackspaceRemovesWholeCharacters) {
    VeskIme::Initialize();
    for (char c : std::string("x表")) VeskIme::OnChar(uint8_t(c));  // 表 is 95 5C
    VeskIme::OnChar(8);
    EXPECT_EQ(ImeText(), "x");
    // A trail byte that looks like a lead byte (ア is 83 41, then 81 40) is found from the start.
    for (char c : std::string("ア　")) VeskIme::OnChar(uint8_t(c));
    VeskIme::OnChar(8);
    EXPECT_EQ(ImeText(), "xア");
    VeskIme::Finalize();
    VeskIme::OnChar('z');  // stopped: ignored
    EXPECT_EQ(ImeText(), "xア");
}

TEST(NetworkTest, OutOfBandEventOnlyUpdatesTheErrorText) {
    ASSERT_TRUE(VeskNetwork::Initialize());
    EXPECT_STREQ(VeskNetwork::GetLastErrorText(), "");
    VeskNetwork::OnSocketEvent(nullptr, 3, win::LPARAM((10054 << 16) | 4));
    EXPECT_STREQ(VeskNetwork::GetLastErrorText(), "ネットワーク接続が相手によって破棄された");
    VeskNetwork::Finalize();
}

}  // namespace
