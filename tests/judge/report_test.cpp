// The first-difference report: where it points, how it spells line ends and
// how it shortens long lines and inputs, the ordinals it counts bytes with;
// and case names spelled as JSON.

#include "report/report.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "judge/output/format.h"
#include "ordinal.h"

namespace primora {
namespace {

TEST(FirstDifference, EqualStreamsGiveNothing) {
    EXPECT_EQ(first_difference("stdout", "", ""), "");
    EXPECT_EQ(first_difference("stdout", "2^2 x 3\n", "2^2 x 3\n"), "");
}

TEST(FirstDifference, ShowsTheLineOfTheFirstDifferingByte) {
    const struct {
        const char* expected;
        const char* actual;
        const char* report;
    } cases[] = {
        {"a je:\n2^2 x 3\n", "a je:\n2^2 x 5\n",
         "stdout differs at the 7th byte of line 2 (offset 12 from the start); expected 14 bytes, got 14\n"
         "  expected: \"2^2 x 3\\n\"\n"
         "  actual:   \"2^2 x 5\\n\"\n"
         "                   ^\n"},
        // a missing final newline, and CRLF, are visible
        {"7\n", "7",
         "stdout differs at the 2nd byte of line 1 (offset 1 from the start); expected 2 bytes, got 1\n"
         "  expected: \"7\\n\"\n"
         "  actual:   \"7\" (end of output)\n"
         "              ^\n"},
        {"7\n", "7\r\n",
         "stdout differs at the 2nd byte of line 1 (offset 1 from the start); expected 2 bytes, got 3\n"
         "  expected: \"7\\n\"\n"
         "  actual:   \"7\\r\\n\"\n"
         "              ^\n"},
        {"", "\x01\"\\",
         "stdout differs at the 1st byte of line 1 (offset 0 from the start); expected 0 bytes, got 3\n"
         "  expected: \"\" (end of output)\n"
         "  actual:   \"\\x01\\\"\\\\\" (end of output)\n"
         "             ^\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(first_difference("stdout", c.expected, c.actual), c.report) << c.actual;
}

TEST(Ordinal, TeensTakeTh) {
    const std::pair<std::size_t, const char*> cases[] = {
        {1, "1st"},   {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {10, "10th"},
        {11, "11th"}, {12, "12th"},   {13, "13th"},   {21, "21st"},   {22, "22nd"},
        {23, "23rd"}, {101, "101st"}, {111, "111th"}, {112, "112th"}, {1000, "1000th"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(ordinal(n), text);
}

TEST(FirstDifference, CutsLongLinesAroundTheDifference) {
    const std::string head(100, '1');
    const std::string tail(100, '2');
    const std::string report = first_difference("stderr", head + "x" + tail + "\n", head + "y" + tail + "\n");
    const std::string shown = "...\"" + std::string(48, '1');
    EXPECT_NE(report.find("  expected: " + shown + "x" + std::string(63, '2') + "\"...\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("  actual:   " + shown + "y"), std::string::npos) << report;
    EXPECT_NE(report.find("\n" + std::string(12 + 4 + 48, ' ') + "^\n"), std::string::npos) << report;
}

TEST(InputExcerpt, ShowsTheFirstLinesAndCountsTheRest) {
    EXPECT_EQ(input_excerpt("", 3, 20), "(empty)\n");
    EXPECT_EQ(input_excerpt("12\r\n0", 3, 20), "\"12\\r\\n\"\n\"0\"\n");
    EXPECT_EQ(input_excerpt("1\n2\n3\n4\n5", 2, 20), "\"1\\n\"\n\"2\\n\"\n... (3 more lines)\n");
    EXPECT_EQ(input_excerpt("123456789\n", 1, 4), "\"1234\"...\n");
}

// Names hold file names, which are any bytes; the summary stays valid JSON.
TEST(JsonString, EscapesAndKeepsOnlyWellFormedUtf8) {
    EXPECT_EQ(json_string("file a\"b\\c\t\x01"), "\"file a\\\"b\\\\c\\u0009\\u0001\"");
    EXPECT_EQ(json_string("\xc5\xa1\xe2\x82\xac\xf0\x9f\x98\x80"), "\"\xc5\xa1\xe2\x82\xac\xf0\x9f\x98\x80\"");
    // a stray byte, a cut sequence, an overlong form and a surrogate
    EXPECT_EQ(json_string("a\xff"
                          "b\xc5"),
              "\"a\\ufffdb\\ufffd\"");
    EXPECT_EQ(json_string("\xc0\xaf\xed\xa0\x80"), "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\"");
}

}  // namespace
}  // namespace primora
