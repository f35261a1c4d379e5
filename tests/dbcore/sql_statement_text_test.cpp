/*
 * Checks how values become SQL literal text, how a WHERE clause gains or replaces one field's
 * condition, and how statement text is classified and built. Each test calls the free functions
 * with literal inputs and compares the exact string or kind they return. A fixture sets a German
 * default locale to show that numbers and dates do not follow QLocale. Tests that expect failure
 * go through NotLiteralMessage, which catches EKxException and also checks the routine name it
 * reports.
 */
#include "dbcore/sql_literals.h"
#include "dbcore/sql_statement_text.h"
#include "foundation/exceptions.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace kx;

// Builds a date-time variant from calendar parts through QDateTime and KxToDateTime. The time
// parts default to midnight, so the tests below expect a {d ...} date literal rather than a {ts
// ...} timestamp.
KxVariant Date(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    return KxVariant::FromDateTime(KxToDateTime(QDateTime(QDate(y, m, d), QTime(hh, mm, ss))));
}

// Returns the message of the EKxException raised by ValueAsSQLLiteral, after checking that it
// names that routine. If nothing is thrown it returns "no error", so a missing exception fails the
// caller's equality check instead of ending the test.
QString NotLiteralMessage(const KxVariant& value) {
    try {
        ValueAsSQLLiteral(value);
    } catch (const EKxException& e) {
        EXPECT_EQ(e.GetRoutineName(), QStringLiteral("ValueAsSQLLiteral"));
        return e.GetMessage();
    }
    return QStringLiteral("no error");
}

// Switches the process-wide default QLocale to German for one test and restores it afterwards.
// Later tests in the same binary therefore see the locale that was in force before.
class GermanLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German)); }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    // Default-constructed before SetUp runs, so it holds the earlier default locale, which
    // TearDown puts back.
    QLocale m_previous;
};

TEST_F(GermanLocale, NumbersAndDatesAreWrittenTheSameInEveryLocale) {
    // Confirms that the comma locale is really in effect; without it the dot expectations below
    // would prove nothing.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(1.5)), QStringLiteral("1.5"));
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(1234567.25)), QStringLiteral("1234567.25"));
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(0.1)), QStringLiteral("0.1"));
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(-2.5f)), QStringLiteral("-2.5"));
    // Currency values are scaled integers with four implied decimals: 123456789 is written
    // 12345.6789. Trailing zeros are dropped, so -5000 gives -0.5 and 70000 gives 7.
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant::FromCurrencyScaled(123456789)),
              QStringLiteral("12345.6789"));
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant::FromCurrencyScaled(-5000)), QStringLiteral("-0.5"));
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant::FromCurrencyScaled(70000)), QStringLiteral("7"));
    EXPECT_EQ(ValueAsSQLLiteral(Date(2024, 3, 5)), QStringLiteral("{d '2024-03-05'}"));
    EXPECT_EQ(ValueAsSQLLiteral(Date(2024, 3, 5, 13, 45, 10)),
              QStringLiteral("{ts '2024-03-05 13:45:10'}"));
    // A value on 1899-12-30 is expected as a time-only {t ...} literal, without its date.
    EXPECT_EQ(ValueAsSQLLiteral(Date(1899, 12, 30, 10, 30)), QStringLiteral("{t '10:30:00'}"));
    // When milliseconds are present they follow the seconds as three digits, here .250.
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant::FromDateTime(
                  KxToDateTime(QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10, 250))))),
              QStringLiteral("{ts '2024-03-05 13:45:10.250'}"));
    // The extra arguments are the quote character and a date format. With a format, the date is
    // written as plain text in that pattern, with no braces and no quotes.
    EXPECT_EQ(ValueAsSQLLiteral(Date(2024, 3, 5), QLatin1Char('\''), QStringLiteral("dd.MM.yyyy")),
              QStringLiteral("05.03.2024"));
}

TEST(SqlLiteralsTest, TextIsAlwaysQuoted) {
    // An embedded quote character is doubled, so O'Brien becomes 'O''Brien' inside the default
    // single quotes.
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(QStringLiteral("O'Brien"))),
              QStringLiteral("'O''Brien'"));
    // With '"' as the quote character, double quotes are doubled and the single quote is left as
    // it is.
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(QStringLiteral("say \"hi\" o'k")), QLatin1Char('"')),
              QStringLiteral("\"say \"\"hi\"\" o'k\""));
    // An empty QString gives an empty quoted literal, not NULL.
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(QString())), QStringLiteral("''"));
    // Text shaped like a GUID, a GUID field's value among them, is text like any other.
    EXPECT_EQ(
        ValueAsSQLLiteral(KxVariant(QStringLiteral("{6b9c1ae0-4E21-4C5B-9A10-2F610B7C1D00}"))),
        QStringLiteral("'{6b9c1ae0-4E21-4C5B-9A10-2F610B7C1D00}'"));
    // The old condition holds a quoted GUID with braces and hyphens. The whole quoted text is
    // replaced by the new value, and nothing of the old GUID is left behind.
    EXPECT_EQ(AddWhereCondition(QStringLiteral("(ID = '{00000000-0000-0000-0000-000000000001}')"),
                                QStringLiteral("ID"), QStringLiteral("="),
                                KxVariant(QStringLiteral("{12345678-1234-1234-1234-123456789012}")),
                                QStringLiteral("AND")),
              QStringLiteral("(ID = '{12345678-1234-1234-1234-123456789012}')"))
        << "a quoted GUID is one value to replace";
}

TEST(SqlLiteralsTest, IntegersBooleansAndNullUseTheirPlainText) {
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant::Null()), QStringLiteral("NULL"));
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(std::int32_t(-42))), QStringLiteral("-42"));
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(std::int16_t(7))), QStringLiteral("7"));
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(std::uint8_t(255))), QStringLiteral("255"));
    // A boolean is written as the word True.
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(true)), QStringLiteral("True"));
    // A BIGINT key must be usable in a condition.
    EXPECT_EQ(ValueAsSQLLiteral(KxVariant(std::int64_t(9007199254740993))),
              QStringLiteral("9007199254740993"));
}

TEST(SqlLiteralsTest, ValuesWithoutLiteralRaise) {
    // All four inputs share one message: an empty variant, a byte array, NaN and infinity.
    const QString expected = QStringLiteral("Variant Type Cannot be converted to SQL Literal");
    EXPECT_EQ(NotLiteralMessage(KxVariant()), expected);
    EXPECT_EQ(NotLiteralMessage(KxVariant(QByteArray("ab"))), expected);
    EXPECT_EQ(NotLiteralMessage(KxVariant(std::numeric_limits<double>::quiet_NaN())), expected);
    EXPECT_EQ(NotLiteralMessage(KxVariant(std::numeric_limits<double>::infinity())), expected);
}

TEST(SqlWhereConditionTest, AppendsOrReplacesTheFieldsCondition) {
    // Wraps AddWhereCondition with the field ID and the operator " = ". As the expected strings
    // show, the spaces around the operator come out as single spaces in the result.
    const auto add = [](const QString& where, const KxVariant& value,
                        const QString& conjunction = QStringLiteral("AND")) {
        return AddWhereCondition(where, QStringLiteral("ID"), QStringLiteral(" = "), value,
                                 conjunction);
    };
    const KxVariant seven(std::int32_t(7));
    // An empty clause gives the condition alone in parentheses. A clause without ID gets the
    // conjunction and the parenthesised condition appended.
    EXPECT_EQ(add(QString(), seven), QStringLiteral("(ID = 7)"));
    EXPECT_EQ(add(QStringLiteral("A = 1"), seven), QStringLiteral("A = 1 AND (ID = 7)"));
    // When ID already appears, its comparison is replaced in place. No parentheses are added and
    // nothing is appended.
    EXPECT_EQ(add(QStringLiteral("ID = 3 AND A = 1"), seven), QStringLiteral("ID = 7 AND A = 1"));
    // Leading spaces and the trailing CR LF are trimmed, and the conjunction " OR " ends up with
    // single spaces around it.
    EXPECT_EQ(add(QStringLiteral("  A = 1\r\n"), seven, QStringLiteral(" OR ")),
              QStringLiteral("A = 1 OR (ID = 7)"));
    // A Null value is written as IS NULL instead of the operator and a value.
    EXPECT_EQ(add(QString(), KxVariant::Null()), QStringLiteral("(ID IS NULL)"));
    // What the routine wrote for Null is replaced by a value later, and vice versa.
    EXPECT_EQ(add(QStringLiteral("A = 1 AND (ID IS NULL)"), seven),
              QStringLiteral("A = 1 AND (ID = 7)"));
    EXPECT_EQ(add(QStringLiteral("A = 1 AND (ID = 7)"), KxVariant::Null()),
              QStringLiteral("A = 1 AND (ID IS NULL)"));
    // Only the whole word counts; case does not.
    EXPECT_EQ(add(QStringLiteral("A_ID = 3"), seven), QStringLiteral("A_ID = 3 AND (ID = 7)"));
    // The lower-case id matches and its <> operator is replaced together with the value. The field
    // name is written as passed to the call, while the rest of the clause keeps its own case.
    EXPECT_EQ(add(QStringLiteral("x=1 and id <> 3"), seven), QStringLiteral("x=1 and ID = 7"));
    EXPECT_EQ(AddWhereCondition(QString(), QStringLiteral("NAME"), QStringLiteral("="),
                                KxVariant(QStringLiteral("O'Brien")), QStringLiteral("AND")),
              QStringLiteral("(NAME = 'O''Brien')"));
}

TEST(SqlStatementTextTest, ClassifiesStatementsByTheirFirstWord) {
    // Leading whitespace, CR LF included, is skipped, and so is a leading parenthesis. SELECTED
    // does not count, because the whole first word must be the keyword.
    EXPECT_TRUE(IsSelectStatement(QStringLiteral("\r\n  select * from t")));
    EXPECT_TRUE(IsSelectStatement(QStringLiteral("(SELECT 1)")));
    EXPECT_FALSE(IsSelectStatement(QStringLiteral("SELECTED")));
    EXPECT_FALSE(IsSelectStatement(QString()));
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("Select 1")), skSelect);
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("execute p")), skExecute);
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral(" insert into t values (1)")), skModify);
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("UPDATE t SET a = 1")), skModify);
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("delete from t")), skModify);
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("Create table t (a int)")), skDefinition);
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("ALTER table t")), skDefinition);
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("drop table t")), skDefinition);
    // Only the first word decides: a WITH query is skOther even though it contains SELECT.
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("WITH x AS (SELECT 1) SELECT * FROM x")), skOther);
    EXPECT_EQ(GetSQLStatementKind(QString()), skOther);
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("insertion")), skOther);
    // The é belongs to the word, so the word is dropé, which is not DROP.
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("dropé table t")), skOther);
    // A word that upper-cases to a keyword is that keyword, as it always was.
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("ınsert into t values (1)")), skModify);
    // ſ upper-cases to S, so ſelect reads as SELECT.
    EXPECT_EQ(GetSQLStatementKind(QStringLiteral("ſelect 1")), skSelect);
}

TEST(SqlStatementTextTest, AggregateSelectListsAndSelectAll) {
    EXPECT_FALSE(IsAggregateSelectList(QString()));
    EXPECT_TRUE(IsAggregateSelectList(QStringLiteral("count(*)")));
    // Commas and semicolons both separate the items, and a space before the parenthesis is
    // allowed. Every item must be an aggregate call.
    EXPECT_TRUE(IsAggregateSelectList(QStringLiteral("MIN(a), max(b); Sum (c), avg(d)")));
    // One plain column among the aggregates makes the list non-aggregate. A trailing comma leaves
    // an empty item, which fails as well.
    EXPECT_FALSE(IsAggregateSelectList(QStringLiteral("count(*), a")));
    EXPECT_FALSE(IsAggregateSelectList(QStringLiteral("counter")));
    EXPECT_FALSE(IsAggregateSelectList(QStringLiteral("count(*),")));

    // Without an order field, no ORDER BY and no semicolon are added. With one, ascending order
    // and a trailing semicolon follow. The table name is used as given, quotes included.
    EXPECT_EQ(BuildSelectAllStatement(QStringLiteral("t"), QString()),
              QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(BuildSelectAllStatement(QStringLiteral("\"my t\""), QStringLiteral("id")),
              QStringLiteral("SELECT * FROM \"my t\" ORDER BY id ASC;"));
}

} // namespace
