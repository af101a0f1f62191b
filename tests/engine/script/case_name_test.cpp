// Every row of a table of cases carries a name of its own. A row named by its index alone is
// listed by ctest under its printed bytes, which say nothing about the case and change from one
// build to the next.
#include <gtest/gtest.h>

#include <string>

namespace {

bool AllDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

TEST(CaseNames, EveryParameterizedCaseIsNamed) {
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
        const ::testing::TestSuite* suite = unit->GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const ::testing::TestInfo* info = suite->GetTestInfo(t);
            if (info->value_param() == nullptr) continue;
            const std::string name = info->name();
            const std::string row = name.substr(name.rfind('/') + 1);
            EXPECT_FALSE(AllDigits(row))
                << suite->name() << "." << name << " is named by its index";
            EXPECT_EQ(row.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_"),
                      std::string::npos)
                << suite->name() << "." << name;
        }
    }
}

}  // namespace
