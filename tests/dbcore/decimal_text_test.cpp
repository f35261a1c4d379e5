/*
 * Tests decimal text handling. Values are compared by their value and not as text or doubles;
 * KxDecimalText both validates a text and returns its normalized digits; and variants are
 * converted to decimal text, with an error that carries the caller's routine name.
 */
#include "dbcore/decimal_text.h"
#include "support/raised.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace kx;

// Feeds Latin-1 literals to the comparison, which the tests expect to answer -1, 0 or 1.
int Compare(const char* a, const char* b) {
    return KxCompareDecimalText(QString::fromLatin1(a), QString::fromLatin1(b));
}

TEST(DecimalTextTest, TheFormsOfOneValueCompareEqual) {
    for (const char* same : {"0.1", ".1", "+0.10", "1e-1", "0.01E1", "00.100"})
        EXPECT_EQ(Compare("0.1", same), 0) << same;
    for (const char* zero : {"0", "-0", "0.000", "0e5", "-.0"})
        EXPECT_EQ(Compare("0", zero), 0) << zero;
    EXPECT_EQ(Compare("1234567890123456789012345678.0123456789",
                      "1234567890123456789012345678.01234567890"),
              0);
}

// The pairs differ only in the 38th significant digit, far beyond what a double keeps, so only an
// exact digit comparison can order them; between negatives the order flips.
TEST(DecimalTextTest, ValuesCompareExactlyWhereADoubleCannotTell) {
    // Both of these read as the same double.
    EXPECT_EQ(Compare("1234567890123456789012345678.0123456789",
                      "1234567890123456789012345678.0123456788"),
              1);
    EXPECT_EQ(Compare("-1234567890123456789012345678.0123456789",
                      "-1234567890123456789012345678.0123456788"),
              -1);
    // Magnitude before digits, however the text is written.
    EXPECT_EQ(Compare("999.9", "1e3"), -1);
    EXPECT_EQ(Compare("10", "9"), 1);
    EXPECT_EQ(Compare("0.09", "0.1"), -1);
    EXPECT_EQ(Compare("1.5", "1.45"), 1);
    EXPECT_EQ(Compare("-1", "-0.5"), -1);
    EXPECT_EQ(Compare("-0.5", "0"), -1);
    EXPECT_EQ(Compare("0", "0.0000001"), -1);
    // PostgreSQL's special values: infinities at the ends, NaN above everything.
    EXPECT_EQ(Compare("-Infinity", "-1e300"), -1);
    EXPECT_EQ(Compare("Infinity", "1e300"), 1);
    EXPECT_EQ(Compare("NaN", "Infinity"), 1);
    EXPECT_EQ(Compare("NaN", "nan"), 0);
    // Text that is no number sorts below every number.
    EXPECT_EQ(Compare("apples", "-Infinity"), -1);
}

TEST(DecimalTextTest, OnlyNumbersAreDecimalTexts) {
    QString decimal;
    for (const char* good : {"1", "1.", ".5", "-12.50", " 7 ", "1e5", "2.5E-3", "+3"}) {
        EXPECT_TRUE(KxDecimalText(QString::fromLatin1(good), decimal)) << good;
    }
    // Surrounding spaces and a leading plus sign are dropped, but the trailing zero stays in the
    // returned digits.
    EXPECT_TRUE(KxDecimalText(QStringLiteral(" +12.50 "), decimal));
    EXPECT_EQ(decimal, QStringLiteral("12.50"));
    for (const char* bad : {"", ".", "-", "e5", "1e", "1.2.3", "--1", "0x10", "1,5", "1 000"})
        EXPECT_FALSE(KxDecimalText(QString::fromLatin1(bad), decimal)) << bad;
}

// The unsigned maximum does not fit a signed 64-bit value, and the double sum keeps all of its
// digits. Text that is already a decimal passes through unchanged, and other text is refused with
// the routine name passed in.
TEST(DecimalTextTest, NumbersBecomeTheirDigits) {
    const QString routine = QStringLiteral("Test");
    EXPECT_EQ(KxDecimalTextOfValue(KxVariant(std::numeric_limits<std::uint64_t>::max()), routine),
              QStringLiteral("18446744073709551615"));
    EXPECT_EQ(KxDecimalTextOfValue(KxVariant(std::int64_t{-5000000000}), routine),
              QStringLiteral("-5000000000"));
    EXPECT_EQ(KxDecimalTextOfValue(KxVariant(0.1 + 0.2), routine),
              QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(KxDecimalTextOfValue(KxVariant(QStringLiteral("1e3")), routine),
              QStringLiteral("1e3"));
    const EKxException refused =
        test::Raised([&] { KxDecimalTextOfValue(KxVariant(QStringLiteral("1/3")), routine); });
    EXPECT_EQ(refused.GetMessage(), QStringLiteral("\"1/3\" is not a valid floating point value"));
    EXPECT_EQ(refused.GetRoutineName(), routine);
}

} // namespace
