/*
 * Pins the exact text of the title and rule lines and of the elapsed-time figure by comparing
 * whole strings.
 */
#include "engine/run_driver.h"

#include <gtest/gtest.h>

#include "engine/text/report.h"

namespace nork {
namespace {

// The run of = signs before the title keeps its length; the run after it shrinks as the title
// grows, which holds the line at 72.
TEST(RunDriverTest, BannerLinesAreSeventyTwoCharacters) {
  EXPECT_EQ(BannerLine("NoRK version 2.1"),
            "============================ NoRK version 2.1 ==========================");
  EXPECT_EQ(BannerLine("Busy generating"),
            "============================ Busy generating ===========================");
  EXPECT_EQ(BannerLine("Diagnostics"),
            "============================ Diagnostics ===============================");
  EXPECT_EQ(BannerLine("End of diagnostics"),
            "============================ End of diagnostics ========================");
  EXPECT_EQ(RuleLine(), std::string(72, '-'));
  for (const char* title :
       {"Busy scanning", "End scanning", "Busy analysing", "End analysing", "End generating"}) {
    EXPECT_EQ(BannerLine(title).size(), 72u) << title;
  }
}

TEST(RunDriverTest, ElapsedFigure) {
  struct Case {
    int32_t start, end;
    const char* figure;
  };
  // Times are in milliseconds, the figure in seconds. An end below the start counts as the next
  // day: 49,999,000 - 50,000,000 + 86,400,000 = 86,399,000 ms, or 86399.00.
  const Case cases[] = {
      {1000, 1000, "0.00"},
      {0, 1050, "1.05"},
      {0, 12340, "12.34"},
      {86'399'990, 10, "0.02"},  // across midnight
      {50'000'000, 49'999'000, "86399.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ElapsedFigure(c.start, c.end), c.figure);
}

}  // namespace
}  // namespace nork
