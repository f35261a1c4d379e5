/*
 * Checks an ODBC recordset against a live database: opening a SELECT, moving between rows, reading
 * every column kind, exact decimals, text with padding and multi-byte characters, long text and
 * binary values read on demand or decompressed, and the error paths of fetching and field lookup.
 * Every test runs against the connection of test::ConnectedDriverTest and branches with
 * Postgres(), Sqlite() or MariaDb() where the drivers differ. The fixture's helpers are the path
 * through the recordset: Open sets the SQL text and then activates, Field, Text, Value and Bytes
 * read the current row, and ExecuteWithParameter stores long or binary values on the raw call
 * interface. A test that opens a second query must call SetActive(false) first, as each one here
 * does.
 */
#include "dbcore/blob_format.h"
#include "dbcore/decimal_text.h"
#include "dbcore/field_value_text.h"
#include "dbcore/name_value_match.h"
#include "dbcore/sql_property.h"
#include "foundation/date_time.h"
#include "foundation/streams.h"
#include "odbc/odbc_diagnostics.h"
#include "odbc/odbc_recordset.h"
#include "support/connected_driver_test.h"
#include "support/raised.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace kx;

// 20 * 1024 * 1024 = 20,971,520 bytes. TextPattern takes it as a minimum, so the stored text ends
// up to one line longer than this.
constexpr qsizetype kLongValueBytes = 20 * 1024 * 1024;

using test::Raised;

// Large buffers are compared by digest, so a mismatch reports two 20-byte hashes instead of
// megabytes of data.
QByteArray Sha1(const void* data, qsizetype size) {
    return QCryptographicHash::hash(QByteArrayView(static_cast<const char*>(data), size),
                                    QCryptographicHash::Sha1);
}

// Bytes that differ at every position of a chunk: a value put together from chunks in the
// wrong order or with a chunk twice does not compare equal.
QByteArray BinaryPattern(qsizetype size) {
    // Qt::Uninitialized skips zero-filling, because the loop below writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // The seed is fixed, so equal sizes give equal bytes on every call.
    // ReadsALongColumnAgainAfterAnotherColumn relies on this.
    std::uint32_t state = 0x9E3779B9u;
    for (qsizetype i = 0; i < size; ++i) {
        // The arithmetic wraps modulo 2^32 because state is a std::uint32_t.
        state = state * 1664525u + 1013904223u;
        // Only the top eight bits are kept. The low bits of this step repeat quickly: with an odd
        // multiplier and an odd increment, the lowest bit simply alternates.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Numbered lines of mixed scripts, so multi-byte characters straddle the driver's chunks.
QByteArray TextPattern(qsizetype minimumSize) {
    // Each line is 38 bytes in UTF-8, because the 8-digit number is zero-padded to a fixed width.
    // The loop stops on the first line that reaches minimumSize, so it overshoots by at most 37
    // bytes, which the extra 64 reserved bytes cover. For example, 50000 becomes 1316 lines, which
    // is 50008 bytes.
    QByteArray text;
    text.reserve(minimumSize + 64);
    for (int line = 0; text.size() < minimumSize; ++line)
        text +=
            QStringLiteral("%1 Grüße Привет 漢字\r\n").arg(line, 8, 10, QLatin1Char('0')).toUtf8();
    return text;
}

// Fixture that holds one recordset, bound in SetUp to the connection of the base class. The tests
// reopen this same object after SetActive(false), or create a second recordset to check what was
// written.
class OdbcRecordsetTest : public test::ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        // When the base has skipped the test, the connection is not usable, so the recordset is
        // left unbound.
        if (IsSkipped())
            return;
        recordset.SetName(QStringLiteral("Recordset1"));
        recordset.SetODBCConnection(&connection);
    }

    // Runs DDL and DML on the connection itself, leaving the recordset's state untouched.
    void Exec(const char* sql) { connection.ExecuteDirect(QString::fromUtf8(sql)); }

    // The SQL text must be in place before SetActive(true), because activation runs it and stands
    // on the first row, at Position() 1.
    void Open(const QString& sql) {
        recordset.SQL().SetAsString(sql);
        recordset.SetActive(true);
    }
    void Open(const char* sql) { Open(QString::fromUtf8(sql)); }

    // Throws instead of returning null. Google Test catches the exception and fails the test, so
    // no null field is dereferenced later.
    TKxOdbcField& Field(const char* name) {
        TKxOdbcField* field = recordset.FieldByName(QString::fromLatin1(name));
        if (field == nullptr)
            throw std::runtime_error(std::string("no field ") + name);
        return *field;
    }
    // The text a user sees: locale dates, trimmed CHAR values, or the summary line of a binary
    // value.
    QString Text(const char* field) { return Field(field).GetDisplayText(); }
    // Goes through FieldValue, which raises EKxException for an unknown name or an inactive
    // recordset, as the guard tests show.
    KxVariant Value(const char* field) {
        return recordset.FieldValue(KxVariant(QString::fromLatin1(field)));
    }
    // The bytes a long value holds after it was read whole.
    QByteArrayView Bytes(const char* field) {
        // The whole value is read before GetData and ValueSize are taken. The view points into the
        // field's buffer rather than a copy, so callers compare it before moving.
        TODBCFieldValueBuffer& buffer = Field(field).CurrentBuffer();
        buffer.EnsureFetched(false);
        return {static_cast<const char*>(buffer.GetData()),
                static_cast<qsizetype>(buffer.ValueSize())};
    }

    // Stores `bytes` through the one parameter marker of `sql`, on the raw call interface
    // (the statement components send no binary parameters). Answers the driver's
    // diagnostics on failure, an empty text on success.
    QString ExecuteWithParameter(const char* sql, SQLSMALLINT cType, const QByteArray& bytes) {
        connection.ExecuteDirect(QString()); // opens the connection
        // The statement is a separate handle on the same connection and does not touch the
        // recordset's own statement.
        SQLHSTMT statement = nullptr;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.OdbcHandle(), &statement)))
            return QStringLiteral("no statement handle");
        // length serves as both the buffer length and the length indicator. The driver then reads
        // an exact byte count at execute time, so binary data with zero bytes is sent whole and
        // text needs no terminator.
        SQLLEN length = bytes.size();
        // The tests pass only SQL_C_BINARY or SQL_C_CHAR. Binary goes as SQL_VARBINARY and text as
        // SQL_LONGVARCHAR.
        const SQLSMALLINT sqlType = cType == SQL_C_BINARY ? SQL_VARBINARY : SQL_LONGVARCHAR;
        // The column size is the byte count. The const_cast only satisfies the API signature,
        // because an input parameter's buffer is read, not written.
        SQLRETURN rc = SQLBindParameter(statement, 1, SQL_PARAM_INPUT, cType, sqlType,
                                        static_cast<SQLULEN>(bytes.size()), 0,
                                        const_cast<char*>(bytes.constData()), length, &length);
        // The statement executes only if binding succeeded, so rc carries the first failure either
        // way.
        if (SQL_SUCCEEDED(rc))
            rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)),
                               SQL_NTS);
        // The diagnostics are read before SQLFreeHandle, because freeing a handle discards its
        // diagnostic records.
        const QString error =
            SQL_SUCCEEDED(rc) ? QString() : test::RawDiagnostics(SQL_HANDLE_STMT, statement);
        // The handle is freed on success and failure alike.
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return error;
    }

    // The one recordset every test works on. It is named and bound once in SetUp.
    TKxOdbcRecordset recordset;
};

// ---- column kinds

TEST_P(OdbcRecordsetTest, ScrollsThroughRowsAndReadsEveryKind) {
    // 5000000000 is above 2^31 - 1, so the id only reads correctly as a 64-bit value. The
    // descending order puts that row first.
    connection.ExecuteDirect(QStringLiteral(
        "CREATE TABLE kx_rows (id BIGINT, name VARCHAR(3), note TEXT, pi DOUBLE PRECISION)"));
    connection.ExecuteDirect(QStringLiteral(
        "INSERT INTO kx_rows VALUES (5000000000, 'abc', 'first', 3.141592653589793)"));
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_rows VALUES (2, NULL, NULL, NULL)"));
    Open(QStringLiteral("SELECT id, name, note, pi FROM kx_rows ORDER BY id DESC"));
    ASSERT_EQ(recordset.Fields().size(), 4u);
    // Positions count from 1.
    EXPECT_EQ(recordset.Position(), 1);
    EXPECT_EQ(recordset.RecordCount(), 2);
    // "ID" finds the column id, because field names match without case.
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("ID"))).ToInt64(), 5000000000LL);
    EXPECT_EQ(Text("name"), QStringLiteral("abc"));
    EXPECT_EQ(Text("note"), QStringLiteral("first"));
    // SQLite3's driver hands doubles over as 15-digit texts; PostgreSQL's keeps all digits.
    if (Postgres()) {
        EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("pi"))).ToDouble(),
                  3.141592653589793);
    }
    recordset.MoveToNext();
    EXPECT_EQ(recordset.Position(), 2);
    // On a scrollable cursor IsEOF is already true on the last row. The forward-only test shows
    // the other behaviour.
    EXPECT_TRUE(recordset.IsEOF());
    EXPECT_EQ(Text("id"), QStringLiteral("2"));
    EXPECT_TRUE(recordset.FieldValue(KxVariant(QStringLiteral("note"))).IsNull());
    EXPECT_TRUE(recordset.FieldValue(KxVariant(QStringLiteral("name"))).IsNull());
    recordset.MoveToFirst();
    EXPECT_EQ(Text("note"), QStringLiteral("first"));
    // SetPosition moves to an absolute row number.
    recordset.SetPosition(2);
    EXPECT_EQ(Text("id"), QStringLiteral("2"));
}

TEST_P(OdbcRecordsetTest, ReadsNumbersDatesAndNullsOfEveryKind) {
    // The third row carries only an id, so every other column of it is NULL.
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE kx_kinds (id INTEGER, big BIGINT, small SMALLINT, "
                       "real8 DOUBLE PRECISION, amount NUMERIC(10,2), name VARCHAR(20), "
                       "code CHAR(10), note TEXT, bin %1, day DATE, clock TIME, "
                       "moment %2)")
            .arg(QLatin1String(BinaryType()),
                 // MariaDB's TIMESTAMP starts in 1970 and changes with every write.
                 MariaDb() ? QStringLiteral("DATETIME(3)") : QStringLiteral("TIMESTAMP")));
    // 2024-02-29 is a leap day, and .250 checks that milliseconds survive. -32768 is the smallest
    // SMALLINT.
    Exec("INSERT INTO kx_kinds VALUES (1, 5000000000, -32768, 3.141592653589793, 12345.67, "
         "'x', 'y', 'z', NULL, '2024-02-29', '13:45:30', '2024-02-29 13:45:30.250')");
    Exec("INSERT INTO kx_kinds VALUES (2, -5000000000, 7, -0.5, -1.25, NULL, NULL, NULL, NULL, "
         "'1850-06-15', '00:00:01', '1850-06-15 06:00:00')");
    Exec("INSERT INTO kx_kinds (id) VALUES (3)");
    Open("SELECT id, big, small, real8, amount, name, code, note, bin, day, clock, moment "
         "FROM kx_kinds ORDER BY id");
    ASSERT_EQ(recordset.Fields().size(), 12u) << "no column may disappear";

    EXPECT_EQ(Field("big").GetDataType(), fdtInt64);
    EXPECT_EQ(Value("big").ToInt64(), 5000000000LL);
    EXPECT_EQ(Text("big"), QStringLiteral("5000000000"));
    EXPECT_EQ(Value("small").ToInt64(), -32768);
    EXPECT_EQ(Field("real8").GetDataType(), fdtDouble);
    if (Postgres()) {
        // SQLite3's driver hands doubles over as 15-digit texts; psqlODBC keeps every digit.
        EXPECT_EQ(Value("real8").ToDouble(), 3.141592653589793);
    } else {
        EXPECT_NEAR(Value("real8").ToDouble(), 3.141592653589793, 1e-13);
    }
    EXPECT_DOUBLE_EQ(Value("amount").ToDouble(), 12345.67);

    // The default QLocale, the same one the display text is expected to use.
    const QLocale locale;
    EXPECT_EQ(Field("day").GetDataType(), fdtDate);
    EXPECT_EQ(KxFromDateTime(Value("day").ToDouble()), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(Text("day"), locale.toString(QDate(2024, 2, 29), QLocale::ShortFormat));
    EXPECT_EQ(Field("clock").GetDataType(), fdtTime);
    // The text of a TIME must equal what KxDateTimeDisplayText gives for that clock on day zero,
    // 1899-12-30, with its second argument true.
    EXPECT_EQ(Text("clock"),
              KxDateTimeDisplayText(KxToDateTime(QDateTime(QDate(1899, 12, 30), QTime(13, 45, 30))),
                                    true));
    EXPECT_FALSE(Text("clock").contains(QStringLiteral("1899"))) << "a time shows no date";
    EXPECT_EQ(KxFromDateTime(Value("clock").ToDouble()).time(), QTime(13, 45, 30));
    // A time is only the fraction of a day. For example, 13:45:30 is 49530 / 86400 = 0.5732638...,
    // whose integer part is 0.
    EXPECT_EQ(std::trunc(Value("clock").ToDouble()), 0.0) << "a time has no date part";
    EXPECT_EQ(Field("moment").GetDataType(), fdtDateTime);
    const QDateTime moment(QDate(2024, 2, 29), QTime(13, 45, 30, 250));
    EXPECT_EQ(KxFromDateTime(Value("moment").ToDouble()), moment);
    EXPECT_EQ(Text("moment"), KxDateTimeDisplayText(KxToDateTime(moment), false));
    EXPECT_TRUE(
        Text("moment").startsWith(locale.toString(QDate(2024, 2, 29), QLocale::ShortFormat)));

    recordset.MoveToNext();
    EXPECT_EQ(Value("big").ToInt64(), -5000000000LL);
    EXPECT_EQ(Value("real8").ToDouble(), -0.5);
    EXPECT_EQ(Value("amount").ToDouble(), -1.25);
    // Before the program's day zero (1899-12-30) the date-time is negative.
    EXPECT_EQ(KxFromDateTime(Value("day").ToDouble()), QDateTime(QDate(1850, 6, 15), QTime(0, 0)));
    EXPECT_EQ(KxFromDateTime(Value("moment").ToDouble()),
              QDateTime(QDate(1850, 6, 15), QTime(6, 0)));
    EXPECT_EQ(KxFromDateTime(Value("clock").ToDouble()).time(), QTime(0, 0, 1));

    recordset.MoveToNext();
    EXPECT_EQ(Value("id").ToInt64(), 3);
    // Every column but id must be NULL on the third row and must show empty text.
    for (TKxOdbcField* field : recordset.Fields()) {
        if (field->GetName() == QStringLiteral("id"))
            continue;
        EXPECT_TRUE(field->GetValue().IsNull()) << field->GetName().toStdString();
        EXPECT_EQ(field->GetDisplayText(), QString()) << field->GetName().toStdString();
    }
    // Back on a row with values, the NULLs of the row before do not stick.
    recordset.MoveToFirst();
    // Back on row 1, text columns show their values again.
    EXPECT_EQ(Value("name").ToString(), QStringLiteral("x"));
    EXPECT_EQ(Value("note").ToString(), QStringLiteral("z"));
    EXPECT_TRUE(Value("bin").IsNull());
}

// ---- exact decimals

TEST_P(OdbcRecordsetTest, DecimalValuesKeepEveryDigitTheDatabaseHolds) {
    // NUMERIC(38,10) has 28 digits before the point and 10 after it. The first row fills all 38,
    // far beyond the 15 to 17 significant digits a double holds.
    Exec("CREATE TABLE kx_dec (id INTEGER PRIMARY KEY, amount NUMERIC(38,10), "
         "price DECIMAL(10,2))");
    Exec("INSERT INTO kx_dec VALUES (1, 1234567890123456789012345678.0123456789, 12345.67)");
    Exec("INSERT INTO kx_dec VALUES (2, -0.5, 0)");
    Exec("INSERT INTO kx_dec VALUES (3, NULL, NULL)");
    Open("SELECT id, amount, price FROM kx_dec ORDER BY id");
    // Both columns are fdtNumeric whatever the driver stores underneath.
    EXPECT_EQ(Field("amount").GetDataType(), fdtNumeric);
    EXPECT_EQ(Field("price").GetDataType(), fdtNumeric);
    if (Postgres()) {
        // PostgreSQL keeps all 38 digits and writes the scale out.
        EXPECT_EQ(Value("amount"),
                  KxVariant(QStringLiteral("1234567890123456789012345678.0123456789")));
        EXPECT_EQ(Text("amount"), QStringLiteral("1234567890123456789012345678.0123456789"));
        EXPECT_EQ(Text("price"), QStringLiteral("12345.67"));
    } else {
        // SQLite stores a DECIMAL column's numbers as REAL or INTEGER: what arrives is the
        // driver's text of that, whole, and still the number.
        EXPECT_EQ(Text("price"), QStringLiteral("12345.67"));
        // With a tolerance of 1e13, the relative error allowed is about 1e-14, close to a double's
        // precision.
        EXPECT_NEAR(Value("amount").ToDouble(), 1.2345678901234568e27, 1e13);
    }
    EXPECT_EQ(Value("price").ToDouble(), 12345.67);
    recordset.MoveToNext();
    // The text is compared by value, because PostgreSQL writes out the whole scale, giving
    // -0.5000000000 for -0.5.
    EXPECT_EQ(KxCompareDecimalText(Value("amount").ToString(), QStringLiteral("-0.5")), 0);
    EXPECT_EQ(KxCompareDecimalText(Value("price").ToString(), QStringLiteral("0")), 0);
    EXPECT_FALSE(Value("price").IsNull()) << "zero is a value";
    recordset.MoveToNext();
    EXPECT_TRUE(Value("amount").IsNull());
    // A NULL displays as empty text.
    EXPECT_EQ(Text("amount"), QString());
    recordset.MoveToFirst();
    EXPECT_EQ(Text("price"), QStringLiteral("12345.67")) << "nothing of the NULL row sticks";
}

TEST_P(OdbcRecordsetTest, AnEditedDecimalIsWrittenWithEveryDigit) {
    Exec("CREATE TABLE kx_dec (id INTEGER PRIMARY KEY, amount NUMERIC(38,10), "
         "price DECIMAL(10,2))");
    Exec("INSERT INTO kx_dec VALUES (1, 1, 1)");
    Open("SELECT id, amount, price FROM kx_dec");
    // SQLite keeps what fits a REAL: 15 digits come back as they were typed.
    const QString amount = Postgres() ? QStringLiteral("-9876543210987654321098765432.1234567891")
                                      : QStringLiteral("-98765.4321012345");
    // Setting the text changes the current row's value. ExecuteOperation(roApplyChanges, ...) then
    // writes it to the table.
    Field("amount").SetAsString(amount);
    Field("price").SetAsString(QStringLiteral("42.5"));
    ASSERT_TRUE(recordset.ExecuteOperation(roApplyChanges, nullptr));
    EXPECT_EQ(Text("amount"), amount);

    // A second recordset on the same connection reads back what the table holds, independently of
    // the first one's buffers.
    TKxOdbcRecordset check;
    check.SetODBCConnection(&connection);
    // The CAST gives the database's own text of the stored number, not one built by the driver's
    // numeric binding.
    check.SQL().SetAsString(QStringLiteral("SELECT amount, price, CAST(amount AS VARCHAR(60)) AS "
                                           "written FROM kx_dec WHERE id = 1"));
    check.SetActive(true);
    const auto value = [&](const char* name) {
        return check.FieldByName(QString::fromLatin1(name))->GetDisplayText();
    };
    EXPECT_EQ(value("written"), amount) << "as the database holds it";
    EXPECT_EQ(value("amount"), amount);
    EXPECT_EQ(KxCompareDecimalText(value("price"), QStringLiteral("42.5")), 0);
}

TEST_P(OdbcRecordsetTest, DecimalsAreLocatedByTheirValueNotTheirText) {
    Exec("CREATE TABLE kx_dec (id INTEGER PRIMARY KEY, amount NUMERIC(38,10))");
    Exec("INSERT INTO kx_dec VALUES (1, 9), (2, 10), (3, 100.5), (4, -3), (5, 1000000)");
    // The same lookups run in ascending and in descending order. The recordset is closed at the
    // end of each pass, so the next Open starts fresh.
    for (const char* direction : {"", " DESC"}) {
        SCOPED_TRACE(direction);
        Open(QStringLiteral("SELECT id, amount FROM kx_dec ORDER BY amount%1")
                 .arg(QLatin1String(direction)));
        const auto locate = [&](const KxVariant& sought, TKxMatchKind kind) {
            // A one-entry match list holding the field name, the sought value, the match kind and
            // a false flag, passed on as IKxGetItemByIndex.
            const KxIntf<TKxNameAndValueMatchList> values(
                new TKxNameAndValueMatchList({{QStringLiteral("amount"), sought, kind, false}}));
            return recordset.LocateValues(static_cast<IKxGetItemByIndex*>(values.get()));
        };
        const auto id = [&] { return Value("id").ToInt64(); };
        // The stored value is 10 (10.0000000000 with its scale written out), so only a comparison
        // by value finds it.
        EXPECT_TRUE(locate(KxVariant(QStringLiteral("10")), mtExact));
        EXPECT_EQ(id(), 2);
        EXPECT_TRUE(locate(KxVariant(QStringLiteral("100.50")), mtExact)) << "the same value";
        EXPECT_EQ(id(), 3);
        EXPECT_TRUE(locate(KxVariant(9), mtExact)) << "a number finds its decimal";
        EXPECT_EQ(id(), 1);
        // 9.0000000001 differs from 9 in the tenth decimal, which NUMERIC(38,10) can still hold,
        // so there is no exact match.
        EXPECT_FALSE(locate(KxVariant(QStringLiteral("9.0000000001")), mtExact));
        // Closest: the next value in sort order, by value ("50" comes after "100.5" as a text).
        EXPECT_TRUE(locate(KxVariant(QStringLiteral("50")), mtClosest));
        EXPECT_EQ(id(), *direction == '\0' ? 3 : 2);
        EXPECT_TRUE(locate(KxVariant(QStringLiteral("-1")), mtClosest));
        EXPECT_EQ(id(), *direction == '\0' ? 1 : 4);
        recordset.SetActive(false);
    }
}

TEST_P(OdbcRecordsetTest, SqliteIntegerColumnsHoldSixtyFourBits) {
    if (!Sqlite())
        GTEST_SKIP() << "the servers' INTEGER is 32 bits wide";
    // SQLite stores every INTEGER in 64 bits, whatever the declared type says.
    Exec("CREATE TABLE kx_ints (id INTEGER PRIMARY KEY, whole INTEGER, tiny TINYINT, "
         "small SMALLINT)");
    // 300 and 70000 exceed the usual 8-bit and 16-bit ranges of TINYINT and SMALLINT, and SQLite
    // stores them anyway.
    Exec("INSERT INTO kx_ints VALUES (5000000000, -5000000000, 300, 70000)");
    Open("SELECT id, whole, tiny, small FROM kx_ints");
    EXPECT_EQ(Field("whole").GetDataType(), fdtInt64);
    EXPECT_EQ(Value("id").ToInt64(), 5000000000LL);
    EXPECT_EQ(Text("id"), QStringLiteral("5000000000"));
    EXPECT_EQ(Value("whole").ToInt64(), -5000000000LL);
    EXPECT_EQ(Value("tiny").ToInt64(), 300);
    EXPECT_EQ(Value("small").ToInt64(), 70000);
}

TEST_P(OdbcRecordsetTest, ReadsTextExactlyAndTrimsOnlyFixedLengthColumns) {
    Exec("CREATE TABLE kx_text (id INTEGER, code CHAR(10), name VARCHAR(40), note TEXT)");
    // The CHAR 'ab' is padded to 10 characters, while the VARCHAR keeps its two trailing blanks.
    // The CR LF pairs must arrive unchanged.
    Exec("INSERT INTO kx_text VALUES (1, 'ab', 'ab  ', 'line 1\r\nline 2\r\n')");
    Exec(
        "INSERT INTO kx_text VALUES (2, ' x ', 'Привет, мир', 'Здравствуйте 你好世界 こんにちは')");
    // Every character here takes two bytes in UTF-8.
    Exec("INSERT INTO kx_text VALUES (3, 'ÄÖÜ', 'café ñ ÿ © ß', '  leading and trailing  ')");
    Open("SELECT id, code, name, note FROM kx_text ORDER BY id");
    EXPECT_EQ(Value("code").ToString(), QStringLiteral("ab")) << "CHAR pads with blanks";
    EXPECT_EQ(Text("code"), QStringLiteral("ab"));
    EXPECT_EQ(Value("name").ToString(), QStringLiteral("ab  ")) << "VARCHAR keeps its blanks";
    EXPECT_EQ(Value("note").ToString(), QStringLiteral("line 1\r\nline 2\r\n"));
    recordset.MoveToNext();
    // PostgreSQL pads a CHAR value to its length, and the padding goes. SQLite3's driver
    // reports CHAR columns as VARCHAR (SQL_DESC_TYPE 12) and SQLite stores what it was given,
    // so the blank is part of the value there.
    // MariaDB takes the padding off as it reads.
    EXPECT_EQ(Value("code").ToString(), Sqlite() ? QStringLiteral(" x ") : QStringLiteral(" x"));
    EXPECT_EQ(Value("name").ToString(), QStringLiteral("Привет, мир"));
    EXPECT_EQ(Value("note").ToString(), QStringLiteral("Здравствуйте 你好世界 こんにちは"));
    recordset.MoveToNext();
    EXPECT_EQ(Value("code").ToString(), QStringLiteral("ÄÖÜ"));
    EXPECT_EQ(Value("name").ToString(), QStringLiteral("café ñ ÿ © ß"));
    EXPECT_EQ(Value("note").ToString(), QStringLiteral("  leading and trailing  "));
}

TEST_P(OdbcRecordsetTest, EmptyAndAllBlankFixedLengthTextReadsAsEmptyText) {
    Exec("CREATE TABLE kx_codes (id INTEGER, code CHAR(6))");
    Exec("INSERT INTO kx_codes VALUES (1, '')");
    Exec("INSERT INTO kx_codes VALUES (2, '      ')");
    Exec("INSERT INTO kx_codes VALUES (3, NULL)");
    Exec("INSERT INTO kx_codes VALUES (4, ' a')");
    Open("SELECT id, code FROM kx_codes ORDER BY id");
    // Rows 1 and 2 are checked in the loop, and each pass moves on, so the loop ends on row 3.
    for (int id = 1; id <= 2; ++id) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Value("code").IsNull()) << "blanks are a value, not NULL";
        // PostgreSQL pads both to six blanks; SQLite3's driver reports CHAR as VARCHAR and
        // hands over what was stored.
        const QString expected = !Sqlite() || id == 1 ? QString() : QStringLiteral("      ");
        EXPECT_EQ(Value("code").ToString(), expected);
        EXPECT_EQ(Text("code"), expected);
        // ValueSize is the byte count after trimming, so blanks that go shorten the stored value
        // too, not only the text shown.
        EXPECT_EQ(Field("code").CurrentBuffer().ValueSize(),
                  static_cast<std::uint64_t>(expected.size()));
        recordset.MoveToNext();
    }
    EXPECT_TRUE(Value("code").IsNull());
    recordset.MoveToNext();
    EXPECT_EQ(Value("code").ToString(), QStringLiteral(" a")) << "leading blanks stay";
    // Back to the empty value after a longer one: nothing of the longer one shows through.
    recordset.MoveToFirst();
    EXPECT_EQ(Value("code").ToString(), QString());
    EXPECT_FALSE(Value("code").IsNull());
}

TEST_P(OdbcRecordsetTest, ReadsTextLongerThanItsDeclaredSizeWhole) {
    if (Sqlite()) {
        // SQLite does not enforce VARCHAR(n): the value is longer than the bound buffer the
        // column's size asks for, and in bytes longer still.
        Exec("CREATE TABLE kx_short (id INTEGER, name VARCHAR(3), code CHAR(2))");
        // 'äöüß' is 4 characters and 8 bytes in a VARCHAR(3), and 'Жжжж' is 8 bytes in a CHAR(2).
        Exec("INSERT INTO kx_short VALUES (1, 'äöüß', 'Жжжж')");
        Exec("INSERT INTO kx_short VALUES (2, 'abcdefghijklmnopqrstuvwxyz', 'ab')");
        Open("SELECT id, name, code FROM kx_short ORDER BY id");
        EXPECT_EQ(Value("name").ToString(), QStringLiteral("äöüß"));
        EXPECT_EQ(Text("name"), QStringLiteral("äöüß"));
        EXPECT_EQ(Value("code").ToString(), QStringLiteral("Жжжж"));
        recordset.MoveToNext();
        EXPECT_EQ(Value("name").ToString(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        EXPECT_EQ(Value("code").ToString(), QStringLiteral("ab"));
        // Returning to the shorter first row after the 26-character one checks that none of the
        // longer value remains.
        recordset.MoveToFirst();
        EXPECT_EQ(Value("name").ToString(), QStringLiteral("äöüß"));
        return;
    }
    // The servers enforce the length in characters; four two-byte characters in a VARCHAR(4)
    // still fill eight bytes of a buffer the column's octet length sizes.
    Exec("CREATE TABLE kx_short (id INTEGER, name VARCHAR(4))");
    Exec("INSERT INTO kx_short VALUES (1, 'äöüß')");
    Open("SELECT id, name FROM kx_short");
    EXPECT_EQ(Value("name").ToString(), QStringLiteral("äöüß"));
}

// ---- long values

TEST_P(OdbcRecordsetTest, ReadsTwentyMegabyteTextAndBinaryOnDemand) {
    // LongTextType() and BinaryType() give each driver's long text and binary column types.
    connection.ExecuteDirect(QStringLiteral("CREATE TABLE kx_long (id INTEGER, note %1, bin %2)")
                                 .arg(QLatin1String(LongTextType()), QLatin1String(BinaryType())));
    const QByteArray text = TextPattern(kLongValueBytes);
    const QByteArray binary = BinaryPattern(kLongValueBytes);
    // An empty text from ExecuteWithParameter means success. Otherwise the assertion prints the
    // driver's diagnostics.
    ASSERT_EQ(
        ExecuteWithParameter("INSERT INTO kx_long (id, note) VALUES (1, ?)", SQL_C_CHAR, text),
        QString());
    ASSERT_EQ(ExecuteWithParameter("UPDATE kx_long SET bin = ? WHERE id = 1", SQL_C_BINARY, binary),
              QString());
    Open("SELECT id, note, bin FROM kx_long");
    EXPECT_EQ(Field("note").GetDataType(), fdtMemo);
    EXPECT_EQ(Field("bin").GetDataType(), fdtBinary);

    // Showing a binary value reads its start only; the driver tells the whole length.
    EXPECT_EQ(Text("bin"), QStringLiteral("<binary data, size: %1 bytes, stored size: %1 "
                                          "bytes, compression ratio: 0%>")
                               .arg(binary.size()));
    EXPECT_FALSE(Field("bin").CurrentBuffer().IsFetched());

    // The text is read whole before the binary column is continued, so the driver moves between
    // two partly read long columns.
    const QByteArrayView readText = Bytes("note");
    ASSERT_EQ(readText.size(), text.size());
    EXPECT_EQ(Sha1(readText.data(), readText.size()), Sha1(text.constData(), text.size()));
    // The last 40 bytes cover the final 38-byte line whole, so a wrong end shows as readable text.
    EXPECT_EQ(readText.last(40), QByteArrayView(text).last(40));

    const QByteArrayView readBinary = Bytes("bin");
    ASSERT_EQ(readBinary.size(), binary.size());
    EXPECT_EQ(Sha1(readBinary.data(), readBinary.size()), Sha1(binary.constData(), binary.size()));
    // The first 64 bytes give a short, readable difference if the start is wrong.
    EXPECT_EQ(readBinary.first(64), QByteArrayView(binary).first(64));
}

TEST_P(OdbcRecordsetTest, EmptyAndShortLongValuesAreCompleteAfterTheFirstRead) {
    connection.ExecuteDirect(QStringLiteral("CREATE TABLE kx_small (id INTEGER, note TEXT, bin %1)")
                                 .arg(QLatin1String(BinaryType())));
    // The explicit length of 10 is needed because the data starts with a zero byte, where a
    // constructor from a bare char pointer would stop.
    const QByteArray tenBytes("\x00\x01\x02\xfe\xff\x10 abc", 10);
    // The note is an empty text, not NULL.
    Exec("INSERT INTO kx_small (id, note) VALUES (1, '')");
    ASSERT_EQ(
        ExecuteWithParameter("UPDATE kx_small SET bin = ? WHERE id = 1", SQL_C_BINARY, tenBytes),
        QString());
    Open("SELECT id, note, bin FROM kx_small");

    TODBCFieldValueBuffer& bin = Field("bin").CurrentBuffer();
    EXPECT_EQ(Text("bin"), QStringLiteral("<binary data, size: 10 bytes, stored size: 10 bytes, "
                                          "compression ratio: 0%>"));
    EXPECT_TRUE(bin.IsFetched()) << "10 bytes fit in the first read";
    ASSERT_EQ(bin.ValueSize(), 10u);
    EXPECT_EQ(QByteArrayView(static_cast<const char*>(bin.GetData()), 10), tenBytes);
    EXPECT_EQ(Value("bin").ToBytes(), tenBytes);

    EXPECT_FALSE(Value("note").IsNull()) << "an empty text is a value";
    EXPECT_EQ(Value("note").ToString(), QString());
    EXPECT_EQ(Field("note").CurrentBuffer().ValueSize(), 0u);
    // An indicator of 0 means a value of length 0. A NULL would show SQL_NULL_DATA instead.
    EXPECT_EQ(Field("note").CurrentBuffer().Indicator(), 0);
}

TEST_P(OdbcRecordsetTest, ReadsALongColumnAgainAfterAnotherColumn) {
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE kx_mixed (id INTEGER, one %1, note TEXT, two %1)")
            .arg(QLatin1String(BinaryType())));
    // The value one is 100000 bytes and two is 70000. The note is 50008 bytes, because TextPattern
    // ends on a whole line.
    const QByteArray one = BinaryPattern(100000);
    // Dropping the first byte makes two the same sequence shifted by one, so it is no prefix of
    // one. A read that mixed the two columns up would not compare equal.
    const QByteArray two = BinaryPattern(70001).right(70000);
    const QByteArray note = TextPattern(50000);
    ASSERT_EQ(
        ExecuteWithParameter("INSERT INTO kx_mixed (id, one) VALUES (1, ?)", SQL_C_BINARY, one),
        QString());
    ASSERT_EQ(ExecuteWithParameter("UPDATE kx_mixed SET two = ?", SQL_C_BINARY, two), QString());
    ASSERT_EQ(ExecuteWithParameter("UPDATE kx_mixed SET note = ?", SQL_C_CHAR, note), QString());
    // Row 2 swaps the two binary values and holds the short text 'second'.
    Exec("INSERT INTO kx_mixed (id, one, note, two) SELECT 2, two, 'second', one FROM kx_mixed");
    Open("SELECT id, one, note, two FROM kx_mixed ORDER BY id");

    // Both binary values begin (their starts are shown), the text is read whole in between,
    // then each binary value is read to its end: SQLite3's driver continues a column where
    // it stopped, psqlODBC starts it over.
    EXPECT_TRUE(Text("one").contains(QStringLiteral("size: 100000 bytes")));
    EXPECT_TRUE(Text("two").contains(QStringLiteral("size: 70000 bytes")));
    EXPECT_EQ(Bytes("note"), QByteArrayView(note));
    EXPECT_EQ(Bytes("one"), QByteArrayView(one));
    EXPECT_EQ(Bytes("two"), QByteArrayView(two));
    // Reading again what was read whole answers the same bytes without asking the driver.
    EXPECT_EQ(Value("one").ToBytes(), one);

    // On row 2 the swapped values must come back from the right columns, after row 1 left them
    // read to their ends.
    recordset.MoveToNext();
    EXPECT_TRUE(Text("two").contains(QStringLiteral("size: 100000 bytes")));
    EXPECT_EQ(Value("note").ToString(), QStringLiteral("second"));
    EXPECT_EQ(Bytes("two"), QByteArrayView(one));
    EXPECT_EQ(Bytes("one"), QByteArrayView(two));
}

TEST_P(OdbcRecordsetTest, DecompressesCompressedBinaryValuesOnRead) {
    connection.ExecuteDirect(QStringLiteral("CREATE TABLE kx_blobs (id INTEGER, bin %1)")
                                 .arg(QLatin1String(BinaryType())));
    const QByteArray value = TextPattern(300000);
    // The stream is rewound after writing, so the compression reads the value from its first byte.
    TKxMemoryStream source;
    source.Write(value.constData(), static_cast<std::uint32_t>(value.size()));
    source.Seek(0, TKxSeekOrigin::Begin);
    TKxMemoryStream stored;
    // The return value is the number of bytes written to stored. The next assertion checks it
    // against the buffer.
    const std::int64_t storedSize = KxWriteCompressedBlob(source, stored, ctMaximum);
    const QByteArray compressed(static_cast<const char*>(stored.Memory().Data()),
                                static_cast<qsizetype>(stored.Memory().Size()));
    ASSERT_EQ(compressed.size(), storedSize);
    // TextPattern repeats nearly the same line, so it compresses to less than a quarter of its
    // size.
    ASSERT_LT(compressed.size(), value.size() / 4);
    const TKxCompressedBlobHeader header = KxCompressedBlobHeader();
    const QByteArray headerOnly(reinterpret_cast<const char*>(header.data()),
                                static_cast<qsizetype>(header.size()));

    // Three rows: the compressed value, the same bytes stored plainly, and the header alone.
    ASSERT_EQ(ExecuteWithParameter("INSERT INTO kx_blobs VALUES (1, ?)", SQL_C_BINARY, compressed),
              QString());
    ASSERT_EQ(ExecuteWithParameter("INSERT INTO kx_blobs VALUES (2, ?)", SQL_C_BINARY, value),
              QString());
    ASSERT_EQ(ExecuteWithParameter("INSERT INTO kx_blobs VALUES (3, ?)", SQL_C_BINARY, headerOnly),
              QString());
    Open("SELECT id, bin FROM kx_blobs ORDER BY id");

    // The ratio is round((1 - stored / size) * 100). For example, 30000 stored bytes of 300010
    // give 90.
    const int ratio = static_cast<int>(std::lround(
        (1.0 - static_cast<double>(storedSize) / static_cast<double>(value.size())) * 100.0));
    EXPECT_GT(ratio, 75);
    EXPECT_EQ(Text("bin"), QStringLiteral("<binary data, size: %1 bytes, stored size: %2 bytes, "
                                          "compression ratio: %3%>")
                               .arg(value.size())
                               .arg(storedSize)
                               .arg(ratio));
    // Bytes answers the decompressed value, not the stored bytes.
    EXPECT_EQ(Bytes("bin"), QByteArrayView(value));

    recordset.MoveToNext();
    // The same bytes stored plainly: read as they are, nothing saved.
    EXPECT_EQ(Text("bin"), QStringLiteral("<binary data, size: %1 bytes, stored size: %1 bytes, "
                                          "compression ratio: 0%>")
                               .arg(value.size()));
    EXPECT_EQ(Bytes("bin"), QByteArrayView(value));

    recordset.MoveToNext();
    // Exactly the header is the empty value, compressed; it is not NULL.
    EXPECT_FALSE(Value("bin").IsNull());
    EXPECT_EQ(Bytes("bin").size(), 0);

    // Back to the compressed value after the others: it is read again from the driver.
    recordset.MoveToFirst();
    EXPECT_EQ(Bytes("bin"), QByteArrayView(value));
}

// ---- cursor

TEST_P(OdbcRecordsetTest, ForwardOnlyCursorIgnoresBackwardMovesUntilTheEnd) {
    Exec("CREATE TABLE kx_rows (id INTEGER)");
    Exec("INSERT INTO kx_rows VALUES (1), (2), (3)");
    // The cursor type must be set before Open to take effect.
    recordset.SetCursorType(ctUnidirectional);
    Open("SELECT id FROM kx_rows ORDER BY id");
    EXPECT_FALSE(recordset.Scrollable());
    recordset.MoveToNext();
    ASSERT_EQ(recordset.Position(), 2);
    // None of these moves goes forward by exactly one row, and on a forward-only cursor all of
    // them leave the row as it is. SetPosition(3) included.
    recordset.MoveToPrevious();
    recordset.MoveToFirst();
    recordset.MoveToLast();
    recordset.SetPosition(1);
    recordset.SetPosition(3);
    EXPECT_EQ(recordset.Position(), 2);
    EXPECT_EQ(Value("id").ToInt64(), 2);
    EXPECT_FALSE(recordset.IsEOF());
    recordset.MoveToNext();
    EXPECT_EQ(Value("id").ToInt64(), 3);
    EXPECT_FALSE(recordset.IsEOF()) << "the last row was fetched, the end is not known yet";
    recordset.MoveToNext();
    EXPECT_TRUE(recordset.IsEOF());
    // The end is SQL_NO_DATA, without error text.
    EXPECT_EQ(recordset.LastFetchResult(), SQL_NO_DATA);
    EXPECT_EQ(recordset.FetchErrorText(), QString());
    EXPECT_TRUE(Value("id").IsNull()) << "past the end there is no row to show";
    EXPECT_EQ(Text("id"), QString());
    // Once the end is reached, further moves change nothing.
    const std::int64_t atEnd = recordset.Position();
    recordset.MoveToNext();
    EXPECT_EQ(recordset.Position(), atEnd) << "no fetch after the end";
}

TEST_P(OdbcRecordsetTest, EmptyResultIsAtItsEndWithoutError) {
    Exec("CREATE TABLE kx_rows (id INTEGER, name VARCHAR(10))");
    // Each pass closes first. In the first pass the recordset was never opened.
    for (const TKxCursorType type : {ctUnidirectional, ctKeyset}) {
        SCOPED_TRACE(type == ctKeyset ? "scrollable" : "forward-only");
        recordset.SetActive(false);
        recordset.SetCursorType(type);
        Open("SELECT id, name FROM kx_rows");
        // An empty result still reports Position 1, and is at both its beginning and its end.
        EXPECT_EQ(recordset.Position(), 1);
        EXPECT_EQ(recordset.LastFetchResult(), SQL_NO_DATA);
        EXPECT_TRUE(recordset.IsEOF());
        EXPECT_TRUE(recordset.IsBOF());
        // Only an upper bound is checked: a count of zero or below is accepted for an empty
        // result.
        EXPECT_LE(recordset.RecordCount(), 0);
        EXPECT_EQ(Text("name"), QString());
        recordset.MoveToNext();
        recordset.MoveToLast();
        recordset.SetPosition(3);
        EXPECT_EQ(recordset.Position(), 1);
        EXPECT_EQ(recordset.FetchErrorText(), QString()) << "the end of the data is no error";
    }
}

TEST_P(OdbcRecordsetTest, SetPositionStaysWithinTheRows) {
    Exec("CREATE TABLE kx_rows (id INTEGER)");
    Exec("INSERT INTO kx_rows VALUES (1), (2), (3), (4), (5)");
    Open("SELECT id FROM kx_rows ORDER BY id");
    ASSERT_TRUE(recordset.Scrollable());
    ASSERT_EQ(recordset.RecordCount(), 5);
    recordset.SetPosition(3);
    EXPECT_EQ(Value("id").ToInt64(), 3);
    // Position 0 is clamped to the first row.
    recordset.SetPosition(0);
    EXPECT_EQ(recordset.Position(), 1);
    EXPECT_EQ(Value("id").ToInt64(), 1);
    // 5 + 5 = 10 is clamped to the last row, 5.
    recordset.SetPosition(recordset.RecordCount() + 5);
    EXPECT_EQ(recordset.Position(), 5);
    EXPECT_EQ(Value("id").ToInt64(), 5);
    EXPECT_TRUE(recordset.IsEOF());
    recordset.MoveToPrevious();
    EXPECT_EQ(Value("id").ToInt64(), 4);

    // The last row straight after opening.
    recordset.SetActive(false);
    Open("SELECT id FROM kx_rows ORDER BY id");
    // MoveToLast works straight after opening, without visiting the rows between.
    recordset.MoveToLast();
    EXPECT_EQ(recordset.Position(), 5);
    EXPECT_EQ(Value("id").ToInt64(), 5);
    EXPECT_TRUE(recordset.IsEOF());
    recordset.MoveToFirst();
    EXPECT_EQ(Value("id").ToInt64(), 1);
    EXPECT_TRUE(recordset.IsBOF());
}

TEST_P(OdbcRecordsetTest, ColumnThatCannotBecomeAFieldIsLeftOutAndTheOthersWork) {
    Exec("CREATE TABLE kx_rows (id INTEGER, name VARCHAR(10))");
    Exec("INSERT INTO kx_rows VALUES (1, 'one')");
    // Neither driver reports a column type the program has no kind for (psqlODBC hands an
    // interval over as text), so the failure comes from the field creation event: it is
    // raised for one column like an unknown type would be.
    recordset.OnCreateField = [](TKxOdbcRecordsetBase*, const QString& name, TKxFieldCreateData&) {
        // Only the column named span raises. The others are created as usual.
        if (name == QStringLiteral("span"))
            KxRaise(QStringLiteral("Unknown ODBC Field Data Type: 110"), QStringLiteral("Test"));
    };
    // Outside PostgreSQL, span is a plain text column, so the failure comes from the event alone.
    Open(Postgres() ? "SELECT id, interval '1 day' AS span, name FROM kx_rows"
                    : "SELECT id, 'x' AS span, name FROM kx_rows");
    ASSERT_EQ(recordset.Fields().size(), 2u);
    EXPECT_EQ(recordset.FieldByName(QStringLiteral("span")), nullptr);
    // ODBCFieldCount counts the result's columns, including the one that has no field.
    EXPECT_EQ(recordset.ODBCFieldCount(), 3);
    EXPECT_EQ(Value("id").ToInt64(), 1);
    EXPECT_EQ(Value("name").ToString(), QStringLiteral("one"));
    // Column 3 keeps its number even though column 2 has no field, and asking for number 2 raises.
    EXPECT_EQ(recordset.FieldValue(KxVariant(3)).ToString(), QStringLiteral("one"))
        << "fields keep their column numbers";
    EXPECT_THROW(recordset.FieldValue(KxVariant(2)), EKxException);
    recordset.MoveToNext();
    EXPECT_TRUE(recordset.IsEOF());

    if (Postgres()) {
        recordset.SetActive(false);
        // Without the event, PostgreSQL's interval becomes a text field.
        recordset.OnCreateField = nullptr;
        Open("SELECT id, interval '1 day 02:00' AS span FROM kx_rows");
        ASSERT_EQ(recordset.Fields().size(), 2u) << "the interval arrives as text";
        EXPECT_EQ(Value("span").ToString(), QStringLiteral("1 day 02:00:00"));
    }
}

TEST_P(OdbcRecordsetTest, FindsFieldsByNameAndNumberAndGuardsItsUse) {
    Exec("CREATE TABLE kx_rows (id INTEGER, name VARCHAR(10))");
    Exec("INSERT INTO kx_rows VALUES (7, 'seven')");

    // The recordset is never activated, so FieldValue raises the message checked below.
    TKxOdbcRecordset closed;
    closed.SetName(QStringLiteral("Closed"));
    closed.SetODBCConnection(&connection);
    EXPECT_EQ(Raised([&] { closed.FieldValue(KxVariant(QStringLiteral("id"))); }).GetMessage(),
              QStringLiteral("The FieldValue Property can only be used when the Object is Active"));

    // Activating with an UPDATE raises before the statement runs, and the recordset stays
    // inactive.
    const EKxException notSelect = Raised([&] { Open("UPDATE kx_rows SET id = 8"); });
    EXPECT_EQ(notSelect.GetMessage(),
              QStringLiteral("Only SQL SELECT Statements can be executed with this Component."));
    EXPECT_FALSE(recordset.GetActive());
    recordset.SetActive(false);
    Open("SELECT id FROM kx_rows");
    EXPECT_EQ(Value("id").ToInt64(), 7) << "the UPDATE did not run";
    recordset.SetActive(false);

    // Quoted aliases keep their case and their non-ASCII letters.
    Open("SELECT id AS \"MixedCase\", name AS \"Größe\" FROM kx_rows");
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("mixedcase"))).ToInt64(), 7);
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("MIXEDCASE"))).ToInt64(), 7);
    EXPECT_EQ(recordset.FieldValue(KxVariant(1)).ToInt64(), 7);
    EXPECT_EQ(recordset.FieldValue(KxVariant(2)).ToString(), QStringLiteral("seven"));
    // gRößE matches Größe because G/g and E/e differ only as A to Z letters, while ö and ß are the
    // same characters.
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("gRößE"))).ToString(),
              QStringLiteral("seven"));
    // Only A to Z compare without case: Ö is not ö.
    EXPECT_EQ(recordset.FieldByName(QStringLiteral("GRÖßE")), nullptr);
    EXPECT_THROW(recordset.FieldValue(KxVariant(QStringLiteral("GRÖßE"))), EKxException);
    EXPECT_THROW(recordset.FieldValue(KxVariant(QStringLiteral("missing"))), EKxException);
    // Number 3 is past the two fields of this result.
    EXPECT_THROW(recordset.FieldValue(KxVariant(3)), EKxException);
}

TEST_P(OdbcRecordsetTest, FieldNamesMatchWithoutCaseForEveryLetterFromAToZOnly) {
    Exec("CREATE TABLE kx_rows (id INTEGER, name VARCHAR(10))");
    Exec("INSERT INTO kx_rows VALUES (7, 'seven')");
    // The aliases put characters next to the letter ranges: @ and [ border A to Z, and ` and {
    // border a to z.
    Open("SELECT id AS \"zone\", name AS \"abcdefghijklmnopqrstuvwxyz\", id AS \"ZULU\", "
         "id AS \"a@[b\", name AS \"a`{b\" FROM kx_rows");
    EXPECT_EQ(Value("ZONE").ToInt64(), 7);
    EXPECT_EQ(Value("zONe").ToInt64(), 7);
    EXPECT_EQ(Value("ABCDEFGHIJKLMNOPQRSTUVWXYZ").ToString(), QStringLiteral("seven"));
    EXPECT_EQ(Value("aBcDeFgHiJkLmNoPqRsTuVwXyZ").ToString(), QStringLiteral("seven"));
    EXPECT_EQ(Value("zulu").ToInt64(), 7);
    // @ and [ are compared exactly, and only a and b fold. Folding by bit 0x20 everywhere would
    // turn @ (0x40) into ` (0x60) and [ (0x5B) into { (0x7B), which the checks below reject.
    EXPECT_EQ(Value("A@[B").ToInt64(), 7);
    EXPECT_EQ(Value("A`{B").ToString(), QStringLiteral("seven"));
    // The characters next to the letters are no letters: ` is not @, { is not [.
    EXPECT_EQ(recordset.FieldByName(QStringLiteral("a`[b")), nullptr);
    EXPECT_EQ(recordset.FieldByName(QStringLiteral("a@{b")), nullptr);
    // zonf differs from zone in a letter, not in case.
    EXPECT_EQ(recordset.FieldByName(QStringLiteral("zonf")), nullptr);
}

// ---- failed fetches

// The third row fails while it is computed, after two good rows were fetched.
TEST_P(OdbcRecordsetTest, FailedFetchIsAnErrorNotTheEndOfTheRows) {
    // A forward-only cursor fetches each row from the driver as it moves, so the third row's
    // failure happens on that move.
    recordset.SetCursorType(ctUnidirectional);
    if (Postgres()) {
        // With declare/fetch the server computes rows as they are fetched, two at a time:
        // the third row's division by zero fails the second fetch from the server.
        connection.SetConnectionString(connectString +
                                       QStringLiteral("UseDeclareFetch=1;Fetch=2;"));
        // 1/(3-g) divides by zero at g = 3, while rows 1 and 2 compute.
        Open("SELECT g, 1/(3-g) AS q FROM generate_series(1,5) g");
    } else if (MariaDb()) {
        GTEST_SKIP() << "MariaDB's driver reads the rows of a result when it executes, even "
                        "without its cache: a row that fails fails the execution";
    } else {
        // With the step interface SQLite3's driver computes a row at each fetch (otherwise
        // it computes the whole result when it executes).
        connection.SetConnectionString(connectString + QStringLiteral("StepAPI=1;"));
        Exec("CREATE TABLE kx_rows (g INTEGER)");
        Exec("INSERT INTO kx_rows VALUES (1), (2), (3), (4), (5)");
        // -9223372036854775807 - 1 is the smallest 64-bit integer. Its absolute value does not fit
        // in 64 bits, so abs fails with an overflow at row 3. The bound is written as a
        // subtraction because 9223372036854775808 is itself too large to be an integer literal.
        Open("SELECT g, CASE WHEN g = 3 THEN abs(-9223372036854775807 - 1) ELSE g END AS q "
             "FROM kx_rows");
    }
    EXPECT_EQ(Value("g").ToInt64(), 1);
    recordset.MoveToNext();
    EXPECT_EQ(Value("g").ToInt64(), 2);
    EXPECT_FALSE(recordset.IsEOF());
    recordset.MoveToNext();
    // The failed fetch reports SQL_ERROR, not SQL_NO_DATA, and keeps the driver's text.
    EXPECT_EQ(recordset.LastFetchResult(), SQL_ERROR);
    EXPECT_FALSE(recordset.FetchErrorText().isEmpty());
    EXPECT_TRUE(recordset.FetchErrorText().contains(Postgres() ? QStringLiteral("division by zero")
                                                               : QStringLiteral("overflow")))
        << recordset.FetchErrorText().toStdString();
    // IsEOF is also true after the error, so loops over the rows stop. LastFetchResult and
    // FetchErrorText tell the two ends apart.
    EXPECT_TRUE(recordset.IsEOF());
    // A forward-only result has no count to show the error against: its values show nothing.
    EXPECT_EQ(Text("g"), QString());
    EXPECT_TRUE(Value("g").IsNull());
}

// On a scrollable cursor the failed row shows the error in place of its values.
TEST_P(OdbcRecordsetTest, FailedFetchOfAScrollableCursorShowsTheErrorInItsFields) {
    if (!Postgres())
        GTEST_SKIP() << "SQLite3's scrollable cursor computes every row when it executes";
    // Declare/fetch makes the server fail the third row only when it is fetched.
    connection.SetConnectionString(connectString + QStringLiteral("UseDeclareFetch=1;Fetch=2;"));
    Open("SELECT g, 1/(3-g) AS q FROM generate_series(1,5) g");
    ASSERT_TRUE(recordset.Scrollable());
    EXPECT_EQ(recordset.RecordCount(), 5) << "counted with SELECT Count(*)";
    recordset.MoveToNext();
    EXPECT_EQ(Value("g").ToInt64(), 2);
    // The move from row 2 to row 3 is the fetch that fails.
    recordset.MoveToNext();
    EXPECT_EQ(recordset.LastFetchResult(), SQL_ERROR);
    ASSERT_FALSE(recordset.FetchErrorText().isEmpty());
    // Every field of the failed row shows the return code's text and the error between angle
    // brackets.
    EXPECT_EQ(
        Text("g"),
        QStringLiteral("<%1: %2>").arg(ReturnCodeText(SQL_ERROR), recordset.FetchErrorText()));
}

// Without this instantiation none of the TEST_P bodies above would run.
KX_INSTANTIATE_DRIVER_TESTS(OdbcRecordsetTest);

} // namespace
