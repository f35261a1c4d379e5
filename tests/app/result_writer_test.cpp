/*
 * Tests the result writers that KxCreateResultWriter makes for the TSV, CSV, JSON and table
 * formats. The Write helpers drive a writer through Begin, one Row per row and End for each result
 * set, then Finish once, all into a QString. kRows holds the driver's texts (NULLs, empty text,
 * control characters, non-ASCII, odd number and boolean spellings), and kWritten holds the same
 * values as every format gives them back. CSV output is read back by Python's csv module when
 * python3 is on the path, and JSON output is parsed with QJsonDocument. Table tests check
 * alignment in terminal cells, cutting of long values and row limits, and a last test checks that
 * large streams do not grow resident memory.
 */
#include "app/result_writer.h"
#include "foundation/exceptions.h"
#include "support/resident_memory.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace kx;
using TValues = std::vector<std::optional<QString>>;
using K = TKxValueKind;
using test::ResidentBytes;

// One column of each value kind. Rows in kRows and kWritten follow this order, and the JSON test
// relies on indexes 1 to 3 being name, data and at.
const std::vector<TKxResultColumn> kColumns = {{QStringLiteral("id"), K::Number},
                                               {QStringLiteral("name"), K::Text},
                                               {QStringLiteral("data"), K::Binary},
                                               {QStringLiteral("at"), K::DateTime},
                                               {QStringLiteral("ok"), K::Boolean}};

// A present value built from a UTF-16 literal, so non-ASCII and control characters reach the
// writer exactly as written.
std::optional<QString> V(const char16_t* text) {
    return QString::fromUtf16(text);
}
// The empty optional is how a row gives SQL NULL to the writer.
const std::optional<QString> kNull;

// Rows as the driver gives them, with every kind of text the formats must survive.
const std::vector<TValues> kRows = {
    {V(u"1"), V(u"plain"), V(u"DEADbeef"), V(u"2024-05-01 13:45:00"), V(u"1")},
    {V(u"-2.50"), V(u""), V(u""), V(u"2024-05-01 13:45:00.125"), V(u"0")},
    {V(u"3"), kNull, kNull, kNull, kNull},
    {V(u"4"), V(u"a,b \"q\" back\\slash\ttab\nLF\r\nCRLF"), V(u"00FF"), V(u"2024-05-01"),
     V(u"TRUE")},
    {V(u"1e3"), V(u"漢字テキスト"), V(u"AB"), V(u"13:45:00"), V(u"yes")},
    {V(u"NaN"), V(u"x\u0001y\u2028z"), kNull, kNull, V(u"false")},
};

// The same values as every format writes them: binary in lower case, date-times with "T".
const std::vector<TValues> kWritten = {
    {V(u"1"), V(u"plain"), V(u"deadbeef"), V(u"2024-05-01T13:45:00"), V(u"1")},
    {V(u"-2.50"), V(u""), V(u""), V(u"2024-05-01T13:45:00.125"), V(u"0")},
    {V(u"3"), kNull, kNull, kNull, kNull},
    {V(u"4"), V(u"a,b \"q\" back\\slash\ttab\nLF\r\nCRLF"), V(u"00ff"), V(u"2024-05-01"),
     V(u"TRUE")},
    {V(u"1e3"), V(u"漢字テキスト"), V(u"ab"), V(u"13:45:00"), V(u"yes")},
    {V(u"NaN"), V(u"x\u0001y\u2028z"), kNull, kNull, V(u"false")},
};

// Writes results[r] under columns[r], so columns needs at least as many entries as results. Each
// result set gets its own Begin/End pair and Finish comes once after the last. maxRows goes to the
// factory, and -1 is how these tests ask for every row.
QString Write(TKxResultFormat format, qint64 maxRows,
              const std::vector<std::vector<TKxResultColumn>>& columns,
              const std::vector<std::vector<TValues>>& results) {
    QString text;
    QTextStream out(&text);
    std::unique_ptr<TKxResultWriter> writer = KxCreateResultWriter(format, out, maxRows);
    for (size_t r = 0; r < results.size(); ++r) {
        writer->Begin(columns[r]);
        for (const TValues& row : results[r])
            writer->Row(row);
        // The count given to End is what the table format prints as "(n row(s))", whether or not
        // every row was passed to Row.
        writer->End(qint64(results[r].size()));
    }
    writer->Finish();
    return text;
}

// The common case: one result set of kColumns and no row limit, by default over kRows.
QString Write(TKxResultFormat format, const std::vector<TValues>& rows = kRows) {
    return Write(format, -1, {kColumns}, {rows});
}

TEST(ResultWriterTest, FormatNamesAreReadInAnyCase) {
    // Starts at Table so that the last check can tell whether any failed parse overwrote the
    // value.
    TKxResultFormat format = TKxResultFormat::Table;
    EXPECT_TRUE(KxParseResultFormat(QStringLiteral("TSV"), format));
    EXPECT_EQ(format, TKxResultFormat::Tsv);
    EXPECT_TRUE(KxParseResultFormat(QStringLiteral("Json"), format));
    EXPECT_EQ(format, TKxResultFormat::Json);
    EXPECT_TRUE(KxParseResultFormat(QStringLiteral("csv"), format));
    EXPECT_EQ(format, TKxResultFormat::Csv);
    EXPECT_TRUE(KxParseResultFormat(QStringLiteral("table"), format));
    EXPECT_EQ(format, TKxResultFormat::Table);
    // The last successful parse left Table. These names are rejected: empty, unknown, a leading
    // space, a prefix of a valid name and a longer name. Each must return false without touching
    // format.
    for (const char* bad : {"", "xml", " csv", "tabl", "jsonl"})
        EXPECT_FALSE(KxParseResultFormat(QString::fromLatin1(bad), format)) << bad;
    EXPECT_EQ(format, TKxResultFormat::Table) << "a failed parse leaves the format alone";
}

TEST(ResultWriterTest, DisplayWidthCountsTerminalCells) {
    EXPECT_EQ(KxDisplayWidth(QStringLiteral("abc")), 3);
    // Each CJK ideograph takes two cells, so two of them give 4.
    EXPECT_EQ(KxDisplayWidth(QStringLiteral("漢字")), 4);
    EXPECT_EQ(KxDisplayWidth(QStringLiteral("ＡＢ")), 4) << "fullwidth forms";
    EXPECT_EQ(KxDisplayWidth(QStringLiteral("ｶﾀｶﾅ")), 4) << "halfwidth katakana";
    EXPECT_EQ(KxDisplayWidth(QStringLiteral("한국")), 4);
    // Three conjoining Hangul code points form one syllable, which takes two cells in all.
    EXPECT_EQ(KxDisplayWidth(QString::fromUtf16(u"\u1112\u1161\u11AB")), 2)
        << "a Hangul syllable of conjoining letters";
    // Two base letters plus t give 3, and the two combining marks add nothing.
    EXPECT_EQ(KxDisplayWidth(QString::fromUtf16(u"e\u0301te\u20DD")), 3) << "combining marks";
    EXPECT_EQ(KxDisplayWidth(QString::fromUtf16(u"a\u200Bb\uFEFFc\u200D")), 3) << "zero width";
    // Each character is a surrogate pair outside the BMP, yet it counts as one wide character of
    // two cells, not as two code units.
    EXPECT_EQ(KxDisplayWidth(QString::fromUtf16(u"😀𠀀")), 4) << "wide outside the BMP";
    EXPECT_EQ(KxDisplayWidth(QStringLiteral("Grüße")), 5);
}

TEST(ResultWriterTest, TsvEscapesAsCopyTextDoes) {
    // TSV separates fields with tabs and ends lines with LF. NULL is written as \N, and backslash,
    // tab, LF and CR inside a value become \\, \t, \n and \r. Empty text stays empty, and U+0001
    // and U+2028 pass unchanged.
    EXPECT_EQ(Write(TKxResultFormat::Tsv),
              QString::fromUtf16(u"id\tname\tdata\tat\tok\n"
                                 u"1\tplain\tdeadbeef\t2024-05-01T13:45:00\t1\n"
                                 u"-2.50\t\t\t2024-05-01T13:45:00.125\t0\n"
                                 u"3\t\\N\t\\N\t\\N\t\\N\n"
                                 u"4\ta,b \"q\" back\\\\slash\\ttab\\nLF\\r\\nCRLF\t00ff\t"
                                 u"2024-05-01\tTRUE\n"
                                 u"1e3\t漢字テキスト\tab\t13:45:00\tyes\n"
                                 u"NaN\tx\u0001y\u2028z\t\\N\t\\N\tfalse\n"));
    // Names are escaped like values, and each result set brings its own line of names.
    const std::vector<TKxResultColumn> odd = {{QStringLiteral("a\tb"), K::Text},
                                              {QStringLiteral("c\\"), K::Text}};
    // The first result set has one row whose text is literally \N, and it comes out as \\N so it
    // cannot be read as NULL. The second result set has no rows but still writes its line of
    // names.
    EXPECT_EQ(Write(TKxResultFormat::Tsv, -1, {odd, odd}, {{{V(u"\\N"), kNull}}, {}}),
              QStringLiteral("a\\tb\tc\\\\\n\\\\N\t\\N\na\\tb\tc\\\\\n"));
}

TEST(ResultWriterTest, CsvQuotesWhatNeedsItAndTellsEmptyFromNull) {
    // CSV ends lines with CRLF and writes empty text as "" while NULL is nothing at all. Fields
    // holding a comma, quote or line break are quoted with inner quotes doubled, and backslashes
    // are left alone.
    const QString csv = Write(TKxResultFormat::Csv);
    EXPECT_EQ(csv, QString::fromUtf16(u"id,name,data,at,ok\r\n"
                                      u"1,plain,deadbeef,2024-05-01T13:45:00,1\r\n"
                                      u"-2.50,\"\",\"\",2024-05-01T13:45:00.125,0\r\n"
                                      u"3,,,,\r\n"
                                      u"4,\"a,b \"\"q\"\" back\\slash\ttab\nLF\r\nCRLF\",00ff,"
                                      u"2024-05-01,TRUE\r\n"
                                      u"1e3,漢字テキスト,ab,13:45:00,yes\r\n"
                                      u"NaN,x\u0001y\u2028z,,,false\r\n"));

    // A standard reader gives back the fields (NULL and empty text both read as "").
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The round trip needs an outside reader. Without python3 only the exact-text check above
    // runs.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is needed to read the CSV back";
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("rows.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv.toUtf8());
    file.close();
    QProcess reader;
    // strict=True makes the csv module fail on malformed quoting instead of guessing. The records
    // go to standard output as a JSON array of string arrays.
    reader.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import csv, json, sys\n"
                                         "with open(sys.argv[1], newline='', encoding='utf-8') "
                                         "as f:\n"
                                         "    json.dump(list(csv.reader(f, strict=True)), "
                                         "sys.stdout)\n"),
                          file.fileName()});
    // Waits at most 30 seconds for the script.
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QJsonArray records = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    // One record for the names plus one per row. An unquoted embedded line break would add records
    // here.
    ASSERT_EQ(records.size(), qsizetype(kWritten.size() + 1));
    for (size_t c = 0; c < kColumns.size(); ++c)
        EXPECT_EQ(records[0].toArray()[c].toString(), kColumns[c].name);
    for (size_t r = 0; r < kWritten.size(); ++r) {
        const QJsonArray fields = records[qsizetype(r + 1)].toArray();
        ASSERT_EQ(fields.size(), qsizetype(kColumns.size())) << r;
        for (size_t c = 0; c < kColumns.size(); ++c)
            EXPECT_EQ(fields[c].toString(), kWritten[r][c].value_or(QString())) << r << "," << c;
    }
}

TEST(ResultWriterTest, JsonGivesBackValuesAndTypes) {
    // JSON writes each result set as one array of objects on a single line, followed by a newline.
    const QString json = Write(TKxResultFormat::Json);
    // The number text goes out as the driver wrote it, so -2.50 keeps its trailing zero.
    EXPECT_TRUE(json.contains(QStringLiteral("{\"id\":-2.50,"))) << "numbers as the driver wrote";
    EXPECT_TRUE(json.contains(QStringLiteral("\\u0001"))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("漢字テキスト"))) << "non-ASCII is not escaped";
    const QStringList lines = json.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].isEmpty()) << "the array ends with a newline";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(lines[0].toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray rows = document.array();
    ASSERT_EQ(rows.size(), qsizetype(kRows.size()));

    // What the id texts become after parsing: "1e3" is a JSON number worth 1000, and "NaN" is no
    // JSON number, so it stays a string.
    const QJsonValue numbers[] = {1.0, -2.5, 3.0, 4.0, 1000.0, QStringLiteral("NaN")};
    // Boolean texts "1", "0", "TRUE" and "false" become true or false and NULL becomes null, while
    // "yes" is not taken as a boolean and stays a string.
    const QJsonValue booleans[] = {true, false, QJsonValue::Null, true, QStringLiteral("yes"),
                                   false};
    for (size_t r = 0; r < kRows.size(); ++r) {
        const QJsonObject row = rows[qsizetype(r)].toObject();
        // QJsonObject::keys() returns keys sorted, so this list is alphabetical, not in column
        // order.
        EXPECT_EQ(row.keys(),
                  (QStringList{QStringLiteral("at"), QStringLiteral("data"), QStringLiteral("id"),
                               QStringLiteral("name"), QStringLiteral("ok")}));
        EXPECT_EQ(row[QStringLiteral("id")], numbers[r]) << r;
        EXPECT_EQ(row[QStringLiteral("ok")], booleans[r]) << r;
        // The text, binary and date-time columns come back as the strings in kWritten, with binary
        // in lower-case hex and "T" in date-times, or as null.
        for (size_t c : {1, 2, 3}) {
            const QJsonValue value = row[kColumns[c].name];
            if (kWritten[r][c])
                EXPECT_EQ(value, QJsonValue(*kWritten[r][c])) << r << "," << c;
            else
                EXPECT_TRUE(value.isNull()) << r << "," << c;
        }
    }
}

// Duplicate column names get a suffix until they are unique. The second "id" becomes "id_2", so
// the existing "id_2" column moves on to "id_2_2", and a row still holds four keys.
TEST(ResultWriterTest, JsonKeepsRepeatedNamesApartAndWritesOneLinePerResult) {
    const std::vector<TKxResultColumn> repeated = {{QStringLiteral("id"), K::Number},
                                                   {QStringLiteral("id"), K::Number},
                                                   {QStringLiteral("id_2"), K::Text},
                                                   {QStringLiteral("n"), K::Number}};
    const std::vector<TKxResultColumn> one = {{QStringLiteral("x"), K::Text}};
    const QString json =
        Write(TKxResultFormat::Json, -1, {repeated, one, one},
              {{{V(u"1"), V(u"2"), V(u"three"), V(u"0.5")}, {V(u"4"), kNull, V(u""), V(u"-0")}},
               {},
               {{V(u"\"\\\n")}}});
    const QStringList lines = json.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << json.toStdString();
    const QJsonArray first = QJsonDocument::fromJson(lines[0].toUtf8()).array();
    ASSERT_EQ(first.size(), 2);
    const QJsonObject row = first[0].toObject();
    EXPECT_EQ(row.size(), 4);
    EXPECT_EQ(row[QStringLiteral("id")], 1.0);
    EXPECT_EQ(row[QStringLiteral("id_2")], 2.0);
    EXPECT_EQ(row[QStringLiteral("id_2_2")], QStringLiteral("three"));
    // In the second row the NULL under the renamed column is null, while the empty text stays "".
    EXPECT_EQ(first[1].toObject()[QStringLiteral("id_2")], QJsonValue::Null);
    EXPECT_EQ(first[1].toObject()[QStringLiteral("id_2_2")], QStringLiteral(""));
    // A result set with no rows still writes its own line, "[]".
    EXPECT_EQ(lines[1], QStringLiteral("[]"));
    // A quote, a backslash and a line feed survive JSON escaping and keep the result on one line.
    EXPECT_EQ(QJsonDocument::fromJson(lines[2].toUtf8()).array()[0].toObject()[u"x"],
              QStringLiteral("\"\\\n"));

    // Number texts JSON does not accept stay strings rather than breaking the document.
    const std::vector<TKxResultColumn> number = {{QStringLiteral("n"), K::Number}};
    // None of these texts matches JSON's number grammar: a trailing dot, a leading dot, a plus
    // sign, a leading zero, an exponent without digits, Infinity, a decimal comma, empty text.
    // Each must be written as a JSON string, or the document would not parse.
    for (const char16_t* text : {u"1.", u".5", u"+1", u"01", u"1e", u"Infinity", u"1,5", u""}) {
        const QString written = Write(TKxResultFormat::Json, -1, {number}, {{{V(text)}}});
        EXPECT_EQ(QJsonDocument::fromJson(written.toUtf8()).array()[0].toObject()[u"n"],
                  QJsonValue(QString::fromUtf16(text)))
            << written.toStdString();
    }
}

// The terminal cells of the characters these tests use, counted independently of the
// writer: CJK, Hangul, fullwidth forms and emoji take two, combining accents none.
int TestCells(const QString& text) {
    int cells = 0;
    for (char32_t c : text.toUcs4()) {
        // Combining diacritical marks take no cell and are skipped.
        if (c >= 0x300 && c <= 0x36F)
            continue;
        // The ranges cover the groups the comment above names. toUcs4 has already joined surrogate
        // pairs, so the ranges above 0xFFFF match whole characters.
        const bool wide = (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                          (c >= 0xFF01 && c <= 0xFF60) || (c >= 0x1F300 && c <= 0x1F64F) ||
                          (c >= 0x20000 && c <= 0x3FFFD);
        cells += wide ? 2 : 1;
    }
    return cells;
}

// The display columns at which a table line's separators (" | " or "-+-") start.
std::vector<int> SeparatorColumns(const QString& line) {
    // The rule line under the header uses "-+-" and every other line uses " | ". Each separator is
    // three characters long.
    std::vector<int> columns;
    const QString separator =
        line.contains(QStringLiteral("-+-")) ? QStringLiteral("-+-") : QStringLiteral(" | ");
    // Each position is measured in cells of the text before it, so wide characters count twice.
    // For example, "id | name" gives {2}, and "漢字 | x" also gives {4}.
    for (qsizetype at = line.indexOf(separator); at >= 0; at = line.indexOf(separator, at + 3))
        columns.push_back(TestCells(line.left(at)));
    return columns;
}

TEST(ResultWriterTest, TableKeepsItsLook) {
    const std::vector<TKxResultColumn> columns = {{QStringLiteral("id"), K::Number},
                                                  {QStringLiteral("name"), K::Text}};
    // The id column is 2 wide, from "id" and "22", and the name column is 5 wide, from "a b c".
    // The rule is dashes of those widths joined by "-+-". NULL shows as "NULL", tab and CRLF each
    // become one space, and the last cell gets no trailing padding. With a limit of 20 and only 3
    // rows, no "not shown" line follows the count.
    EXPECT_EQ(Write(TKxResultFormat::Table, 20, {columns},
                    {{{V(u"1"), V(u"漢字")}, {V(u"22"), kNull}, {V(u""), V(u"a\tb\r\nc")}}}),
              QString::fromUtf16(u"id | name\n"
                                 u"---+------\n"
                                 u"1  | 漢字\n"
                                 u"22 | NULL\n"
                                 u"   | a b c\n"
                                 u"(3 row(s))\n\n"));
}

TEST(ResultWriterTest, TableAlignsWideTextAndCutsLongValues) {
    const QString longLatin(60, QLatin1Char('x'));
    QString longCjk;
    for (int i = 0; i < 30; ++i)
        longCjk += QChar(0x4E00 + i);
    // The shared rows, with wide text, long date-times and flattened line breaks.
    const QString table = Write(TKxResultFormat::Table);
    // Row 1 puts 60 Latin letters in name and 30 CJK ideographs in at, so both must be cut.
    const QString cut = Write(TKxResultFormat::Table, -1, {kColumns},
                              {{{V(u"1"), longLatin, V(u"ab"), longCjk, V(u"1")},
                                {V(u"2"), V(u"ｶﾀｶﾅ e\u0301"), kNull, V(u"日本"), V(u"0")}}});
    // Every line's separators must start at the same cells as the rule's, for both outputs.
    for (const QString& output : {table, cut}) {
        QStringList lines; // header, rule and rows, without the count
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            // Stops at the "(n row(s))" line, which has no columns.
            if (line.startsWith(QLatin1Char('(')))
                break;
            lines.append(line);
        }
        ASSERT_GE(lines.size(), 4) << output.toStdString();
        const std::vector<int> expected = SeparatorColumns(lines[1]);
        // Five columns give four separators.
        EXPECT_EQ(expected.size(), kColumns.size() - 1);
        for (const QString& line : lines)
            EXPECT_EQ(SeparatorColumns(line), expected) << output.toStdString();
    }
    EXPECT_TRUE(table.contains(QStringLiteral("| 漢字テキスト ")));
    EXPECT_TRUE(table.contains(QStringLiteral("| 2024-05-01T13:45:00.125 |")));
    EXPECT_TRUE(table.contains(QStringLiteral("| deadbeef ")));
    // Tab, LF and CRLF each turn into a single space in a table cell.
    EXPECT_TRUE(table.contains(QStringLiteral("a,b \"q\" back\\slash tab LF CRLF")));

    const QStringList lines = cut.split(QLatin1Char('\n'));
    const QStringList cells = lines[2].split(QStringLiteral(" | "));
    ASSERT_EQ(cells.size(), 5);
    // A cut value is 39 characters plus "…", 40 cells in all.
    EXPECT_EQ(cells[1].trimmed(), longLatin.left(39) + QStringLiteral("…"));
    // With wide text, 19 ideographs take 38 cells and "…" makes 39. A twentieth ideograph would
    // need cells 39 and 40 and leave no room for "…".
    EXPECT_EQ(cells[3].trimmed(), longCjk.left(19) + QStringLiteral("…"));
    EXPECT_EQ(TestCells(cells[1]), 40);
    EXPECT_EQ(TestCells(cells[3]), 39) << "a wide character does not fit the fortieth cell";
}

TEST(ResultWriterTest, TableKeepsOnlyTheRowsItShows) {
    const std::vector<TKxResultColumn> columns = {{QStringLiteral("n"), K::Number},
                                                  {QStringLiteral("t"), K::Text}};
    std::vector<TValues> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back({QString::number(i), i == 4 ? QString(30, QLatin1Char('w')) : QString()});
    // With a limit of 2 only rows 1 and 2 are shown. The count line gives all 5, and 5 - 2 = 3 are
    // reported as not shown. Column t stays 1 wide from its name, and empty text leaves "1 |" with
    // nothing after the separator.
    const QString table = Write(TKxResultFormat::Table, 2, {columns}, {rows});
    EXPECT_EQ(table, QStringLiteral("n | t\n--+--\n1 |\n2 |\n(5 row(s))\n3 row(s) not shown\n\n"))
        << "the rows after the limit neither show nor widen a column";

    // The runner may stop reading values after the limit and only tell the count.
    QString text;
    QTextStream out(&text);
    // A limit of 1, but End reports 1000 rows after a single Row call. The count comes from End,
    // so 1000 - 1 = 999 rows are reported as not shown.
    auto writer = KxCreateResultWriter(TKxResultFormat::Table, out, 1);
    writer->Begin(columns);
    writer->Row({V(u"7"), kNull});
    writer->End(1000);
    writer->Finish();
    EXPECT_TRUE(text.endsWith(QStringLiteral("7 | NULL\n(1000 row(s))\n999 row(s) not shown\n\n")))
        << text.toStdString();

    // Every row asked for: the first rows size the columns, later rows widen them.
    rows.clear();
    // 1500 rows with no limit. Only row 1200 has a longer text, and from row 1000 on the numbers
    // have four digits.
    for (int i = 0; i < 1500; ++i)
        rows.push_back({QString::number(i), QString(i == 1200 ? 10 : 3, QLatin1Char('z'))});
    // split leaves the count line, the blank line after it and an empty piece after the final
    // newline, hence 2 + 1500 + 3.
    const QStringList all = Write(TKxResultFormat::Table, -1, {columns}, {rows}).split(u'\n');
    ASSERT_EQ(all.size(), 2 + 1500 + 3);
    // Column n is 3 wide, so the rows that sized it all came before row 1000, whose number is four
    // digits long.
    EXPECT_EQ(all[0], QStringLiteral("n   | t"));
    EXPECT_EQ(all[2 + 5], QStringLiteral("5   | zzz"));
    // Row 1200 does not fit and is written wider instead of being cut or held back.
    EXPECT_EQ(all[2 + 1200], QStringLiteral("1200 | zzzzzzzzzz"));
    EXPECT_EQ(all[2 + 1499], QStringLiteral("1499 | zzz"));
    EXPECT_EQ(all[2 + 1500], QStringLiteral("(1500 row(s))"));
}

TEST(ResultWriterTest, TsvCsvAndJsonHonourAGivenLimit) {
    // With a limit of 2, only the first two rows are written. The second row's date-time appears,
    // and the CJK text of the fifth row does not.
    for (TKxResultFormat format :
         {TKxResultFormat::Tsv, TKxResultFormat::Csv, TKxResultFormat::Json}) {
        const QString all = Write(format, -1, {kColumns}, {kRows});
        const QString two = Write(format, 2, {kColumns}, {kRows});
        EXPECT_TRUE(two.contains(QStringLiteral("2024-05-01T13:45:00.125")));
        EXPECT_FALSE(two.contains(QStringLiteral("漢字")));
        EXPECT_TRUE(all.contains(QStringLiteral("漢字")));
    }
}

// Text that is not UTF-8 passes tsv and csv as its bytes; JSON, which must be UTF-8, names
// the bytes; the table shows each stray byte as U+FFFD.
TEST(ResultWriterTest, BytesThatAreNoUtf8PassThroughOrAreNamedInJson) {
    const std::vector<TKxResultColumn> columns = {{QStringLiteral("t"), K::Text},
                                                  {QStringLiteral("b"), K::Binary}};
    // Text holding a byte that is not valid UTF-8, plus a tab that TSV must still escape.
    const std::string latin = "caf\xe9\tend";
    // The length is given explicitly so that the leading NUL byte stays in the value.
    const std::string blob("\x00\xff", 2);
    // What a writer of `format` gives for `rows`, as bytes.
    const auto write = [](TKxResultFormat format, const std::vector<TKxResultColumn>& header,
                          const std::vector<std::vector<TKxRawValue>>& rows) {
        // A QBuffer keeps the output as bytes, so stray bytes can be compared exactly instead of
        // being decoded.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QTextStream out(&buffer);
        auto writer = KxCreateResultWriter(format, out, -1);
        writer->Begin(header);
        for (const auto& row : rows)
            writer->Row(row);
        writer->End(static_cast<qint64>(rows.size()));
        writer->Finish();
        return buffer.data().toStdString();
    };
    // Rows given as raw values from string_view, with nullopt as NULL.
    const auto written = [&](TKxResultFormat format) {
        return write(format, columns,
                     {{std::string_view(latin), std::string_view(blob)},
                      {std::string_view("ok"), std::nullopt}});
    };
    // TSV passes the bytes through, escapes the tab and writes binary as lower-case hex.
    EXPECT_EQ(written(TKxResultFormat::Tsv), "t\tb\ncaf\xe9\\tend\t00ff\nok\t\\N\n");
    // CSV passes the same bytes through, and its NULL is an empty field.
    EXPECT_EQ(written(TKxResultFormat::Csv), "t,b\r\ncaf\xe9\tend,00ff\r\nok,\r\n");
    const std::string json = written(TKxResultFormat::Json);
    // JSON writes text that is not UTF-8 as an object whose "$bytes" member is the lower-case hex
    // of every byte, so the document itself stays UTF-8.
    EXPECT_EQ(json, "[{\"t\":{\"$bytes\":\"636166e909656e64\"},\"b\":\"00ff\"},"
                    "{\"t\":\"ok\",\"b\":null}]\n");
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(json)).isNull());
    // The table decodes the text, so the stray byte shows as the replacement character.
    EXPECT_NE(QString::fromStdString(written(TKxResultFormat::Table))
                  .indexOf(QStringLiteral("caf\uFFFD")),
              -1);

    // Valid UTF-8 of every length stays as it is; broken forms of it do not.
    const std::vector<TKxResultColumn> text = {{QStringLiteral("t"), K::Text}};
    // Each valid sequence must appear unchanged inside the JSON string.
    for (const char* valid : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xed\x9f\xbf"}) {
        const std::string value(valid);
        EXPECT_EQ(write(TKxResultFormat::Json, text, {{std::string_view(value)}}),
                  "[{\"t\":\"" + value + "\"}]\n");
    }
    // Each of these is not valid UTF-8, so each must fall back to the "$bytes" form.
    for (const char* broken :
         {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\x80"}) {
        const std::string json = write(TKxResultFormat::Json, text, {{std::string_view(broken)}});
        EXPECT_NE(json.find("$bytes"), std::string::npos) << json;
    }
}

TEST(ResultWriterTest, ARowOfTheWrongSizeIsRefused) {
    // Begin with five columns and then a row of one value must raise, not write.
    QString text;
    QTextStream out(&text);
    auto writer = KxCreateResultWriter(TKxResultFormat::Json, out, -1);
    writer->Begin(kColumns);
    try {
        writer->Row({V(u"1")});
        FAIL() << "a short row was written";
    } catch (const EKxException& e) {
        // The exception names Row as the routine that refused.
        EXPECT_EQ(e.GetRoutineName(), QStringLiteral("Row"));
    }
}

// Counts the bytes written and keeps none of them.
class TCountingSink : public QIODevice {
public:
    // Total bytes handed to the device so far.
    qint64 bytes = 0;

protected:
    // The sink is opened write-only, and a read reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    // Reports every byte as written, so QTextStream never sees a short write.
    qint64 writeData(const char*, qint64 length) override {
        bytes += length;
        return length;
    }
};

TEST(ResultWriterTest, AMillionRowsPassWithoutBeingKept) {
    // ResidentBytes is negative where resident size cannot be read, and then the test cannot
    // measure anything.
    if (ResidentBytes() < 0)
        GTEST_SKIP() << "no /proc/self/statm";
    const std::vector<TKxResultColumn> columns = {{QStringLiteral("n"), K::Number},
                                                  {QStringLiteral("t"), K::Text},
                                                  {QStringLiteral("b"), K::Binary}};
    // TSV is pushed through one million rows, and JSON and table through 200,000 each.
    for (auto [format, rows] :
         {std::pair{TKxResultFormat::Tsv, 1'000'000}, std::pair{TKxResultFormat::Json, 200'000},
          std::pair{TKxResultFormat::Table, 200'000}}) {
        TCountingSink sink;
        ASSERT_TRUE(sink.open(QIODevice::WriteOnly));
        QTextStream out(&sink);
        auto writer = KxCreateResultWriter(format, out, -1);
        writer->Begin(columns);
        // The TSV header line "n\tt\tb\n" is 6 bytes.
        qint64 expected = 6; // "n\tt\tb\n"
        qint64 before = 0;
        for (int i = 0; i < rows; ++i) {
            // The baseline is taken after 20,000 rows, so start-up allocations of the writer and
            // stream are not counted as growth.
            if (i == 20'000)
                before = ResidentBytes();
            const QString number = QString::number(i);
            writer->Row({number, QStringLiteral("row text\t%1").arg(i), QStringLiteral("0A1B")});
            // Each TSV row is the number, a tab, "row text" plus the escaped tab (10 bytes), the
            // number again, a tab, "0a1b" and a newline: 2n + 17 bytes. For row 7 that is 19.
            expected += number.size() * 2 + 17;
        }
        writer->End(rows);
        writer->Finish();
        // Growth is measured after Finish, so anything buffered until then counts.
        const qint64 growth = ResidentBytes() - before;
#if !defined(__SANITIZE_ADDRESS__)
        // (The address sanitizer keeps freed memory in quarantine: resident size says nothing
        // there.)
        EXPECT_LT(growth, 8 << 20) << "format " << int(format);
#else
        (void)growth;
#endif
        // Only TSV has a byte count worked out exactly. The others only have to write at least 20
        // bytes per row, which shows every row got through.
        if (format == TKxResultFormat::Tsv)
            EXPECT_EQ(sink.bytes, expected) << "every row reached the sink";
        else
            EXPECT_GT(sink.bytes, qint64(rows) * 20) << "format " << int(format);
    }
}

} // namespace
