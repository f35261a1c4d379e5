#include "app/application_settings.h"
#include "app/batch_runner.h"
#include "quoted_text_scripts.h"
#include "support/driver_test.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace kx;

// Writes the script file and runs it; the printed output lands in `output`.
int RunBatch(const TKxBatchOptions& options, TKxPersistentData& store, const QByteArray& script,
             QString& output) {
    QFile file(options.scriptFile);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    output.clear();
    QTextStream out(&output);
    return KxRunScriptBatch(options, store, out);
}

class BatchRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        KxConfigureApplicationStore(store, QDir(dir.path()).filePath(QStringLiteral("b.PRS")));
        options.connectionString = test::SqliteConnectionString(dir);
        options.scriptFile = QDir(dir.path()).filePath(QStringLiteral("script.sql"));
        options.maxRows = 2;
    }
    int Run(const QByteArray& script) { return RunBatch(options, store, script, output); }

    QTemporaryDir dir;
    TKxPersistentData store;
    TKxBatchOptions options;
    QString output;
};

TEST_F(BatchRunnerTest, RunsTheWholeScriptAndPrintsResultSets) {
    EXPECT_EQ(Run("create table t (id integer, name varchar(20));\r\n"
                  "insert into t values (1, 'Grüße');\r\ninsert into t values (2, NULL);\r\n"
                  "insert into t values (3, 'x');\r\n-- a comment; not a statement\r\n"
                  "select id, name from t order by id;\r\n"),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("insert into t values (1, 'Grüße')")));
    EXPECT_TRUE(output.contains(QStringLiteral("Records affected: 1")));
    EXPECT_TRUE(output.contains(QStringLiteral("id | name\n")));
    EXPECT_TRUE(output.contains(QStringLiteral("1  | Grüße\n")));
    EXPECT_TRUE(output.contains(QStringLiteral("2  | NULL\n")));
    EXPECT_FALSE(output.contains(QStringLiteral("3  | x"))) << "only the first rows are shown";
    EXPECT_TRUE(output.contains(QStringLiteral("(3 row(s))")));
    EXPECT_TRUE(output.contains(QStringLiteral("Total execution time")));
}

TEST_F(BatchRunnerTest, AFailingStatementEndsTheRunWithItsMessage) {
    EXPECT_EQ(Run("create table t (id integer);\r\ninsert into missing values (1);\r\n"
                  "insert into t values (2);\r\n"),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("missing"))) << output.toStdString();
    EXPECT_TRUE(
        output.contains(QStringLiteral("The run ended at: insert into missing values (1);")));
    EXPECT_FALSE(output.contains(QStringLiteral("insert into t values (2)")));
}

TEST_F(BatchRunnerTest, StrayBytesAreTheirLatin1CharactersAndTheUtf8AroundThemStaysUtf8) {
    // "é" in UTF-8 and "ü" as one Latin-1 byte in one value, one more Latin-1 byte in the last
    // comment: the database gets the UTF-8 of each character, as the window would send it.
    EXPECT_EQ(Run("create table t (name varchar(20));\r\ninsert into t values ('\xC3\xA9\xFC');\r\n"
                  "select hex(name) as h, length(name) as n from t;\r\n-- caf\xE9\r\n"),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("C3A9C3BC | 2\n"))) << output.toStdString();
    // Said once, before anything ran.
    const QString warning = QStringLiteral("Warning: The file \"%1\" is not clean UTF-8: it was "
                                           "read as UTF-8 except for 2 bytes outside any UTF-8 "
                                           "character, each read as its Latin-1 character.\n")
                                .arg(options.scriptFile);
    EXPECT_TRUE(output.startsWith(warning)) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("Warning")), 1);

    // Without any UTF-8 character the script is Latin-1, and said to be.
    EXPECT_EQ(Run("select hex('\xFC') as h;"), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("C3BC\n"))) << output.toStdString();
    EXPECT_TRUE(output.startsWith(
        QStringLiteral("Warning: The file \"%1\" is not UTF-8: it was read as Latin-1, one "
                       "character per byte (1 byte beyond ASCII).\n")
            .arg(options.scriptFile)))
        << output.toStdString();

    // A quiet run says it too: it is no log line but a warning about what ran.
    options.quiet = true;
    EXPECT_EQ(Run("select 1;\n-- caf\xE9"), 0);
    EXPECT_TRUE(output.startsWith(QStringLiteral("Warning: "))) << output.toStdString();
    options.quiet = false;
    EXPECT_EQ(Run("select 'caf\xC3\xA9';"), 0);
    EXPECT_FALSE(output.contains(QStringLiteral("Warning"))) << output.toStdString();
}

TEST_F(BatchRunnerTest, MissingScriptsAndDriversAreReportedNotRun) {
    options.scriptFile = QDir(dir.path()).filePath(QStringLiteral("none.sql"));
    QTextStream out(&output);
    EXPECT_EQ(KxRunScriptBatch(options, store, out), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("doesn't exist")));
    options.connectionString = QStringLiteral("Driver=No Such Driver;");
    EXPECT_EQ(Run("select 1;"), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("No Such Driver")));
}

// The same scripts as the script executor's, on both drivers, with the same rows.
class BatchRunnerDriverTest : public test::DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        if (IsSkipped())
            return;
        KxConfigureApplicationStore(store, QDir(dir.path()).filePath(QStringLiteral("b.PRS")));
        options.connectionString = connectString;
        options.scriptFile = QDir(dir.path()).filePath(QStringLiteral("script.sql"));
    }
    int Run(const QString& script) { return RunBatch(options, store, script.toUtf8(), output); }

    TKxPersistentData store;
    TKxBatchOptions options;
    QString output;
};

TEST_P(BatchRunnerDriverTest, SeparatorsInQuotedTextSplitNothing) {
    EXPECT_EQ(Run(test::MultiRowInsertScript(Quoted(QStringLiteral("semi;colon")))), 0)
        << output.toStdString();
    test::ExpectEveryArtistLoaded(connectString, Quoted(QStringLiteral("semi;colon")));

    EXPECT_TRUE(
        test::ExecuteRaw(connectString, QStringLiteral("create table t (id integer)")).isEmpty());
    EXPECT_EQ(Run(test::InjectionScript()), 0) << output.toStdString();
    test::ExpectValueStoredAndTableKept(connectString);
}

TEST_P(BatchRunnerDriverTest, ValuesArePrintedAsFarAsACellShowsAndAFailingFetchIsAnError) {
    // 300 two-byte characters: the cell reads only its start, and never a cut character.
    const QString longText(300, QChar(0x00E9));
    EXPECT_EQ(Run(QStringLiteral("create table t (id integer, note varchar(1000));\n"
                                 "insert into t values (1, '%1');\n"
                                 "insert into t values (2, '');\n"
                                 "select id, note from t order by id;\n")
                      .arg(longText)),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("1  | ") + QString(39, QChar(0x00E9)) +
                                QStringLiteral("…\n")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(output.contains(QStringLiteral("(2 row(s))")));
    if (!Postgres())
        return;
    // The division fails on the third row, after two rows arrived: the run ends with the
    // driver's message instead of printing a shorter result as if it were complete.
    options.connectionString += QStringLiteral("UseDeclareFetch=1;Fetch=1;");
    EXPECT_EQ(Run(QStringLiteral("select 1/(3-g) as q from generate_series(1,5) g;\n")), 1)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("division by zero"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("row(s))")));
}

TEST_P(BatchRunnerDriverTest, DecimalsArePrintedWithEveryDigitAsNumbers) {
    options.format = TKxResultFormat::Json;
    EXPECT_EQ(Run(QStringLiteral("create table d (id integer, amount numeric(38,10), "
                                 "price decimal(10,2));\n"
                                 "insert into d values (1, 1234567890123456789012345678.0123456789,"
                                 " 12345.67);\n"
                                 "select amount, price from d;\n")),
              0)
        << output.toStdString();
    // PostgreSQL and MariaDB keep all 38 digits; SQLite stores a REAL and its driver writes
    // 15 of them. Either way the value goes out as a number, not as a quoted text.
    EXPECT_TRUE(output.contains(QStringLiteral("\"price\":12345.67"))) << output.toStdString();
    if (!Sqlite())
        EXPECT_TRUE(
            output.contains(QStringLiteral("\"amount\":1234567890123456789012345678.0123456789")))
            << output.toStdString();
    else
        EXPECT_TRUE(output.contains(QStringLiteral("\"amount\":1.23456789012346e+27")))
            << output.toStdString();
}

TEST_P(BatchRunnerDriverTest, ParameterValuesStayOutOfDollarQuotesAndAssignments) {
    if (MariaDb()) {
        // MariaDB has no dollar quotes, but ":=" is its assignment: only the marker after it
        // takes the value, the text in quotes stays as written.
        options.parameters = {{QStringLiteral("x"), KxVariant(QStringLiteral("2"))}};
        options.format = TKxResultFormat::Csv;
        EXPECT_EQ(Run(QStringLiteral("select @v:=:x + 1 as i, ':x:=1' as u, @v * 10 as w;\n")), 0)
            << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("i,u,w\r\n3,:x:=1,30\r\n")))
            << output.toStdString();
        return;
    }
    if (Sqlite())
        GTEST_SKIP() << "SQLite has no dollar quotes; the parameter tests cover the same text";
    // -p x=2: the marker outside the quotes gets the value; the text inside them and the
    // named argument's ":=" reach the server as written (a ":=" failed the run before, as a
    // marker without a name).
    options.parameters = {{QStringLiteral("x"), KxVariant(QStringLiteral("2"))}};
    EXPECT_EQ(Run(QStringLiteral("select $$a :x b$$ as t, $q$:x:=1$q$ as u,\n"
                                 "  make_interval(days := :x) as i;\n")),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("a :x b"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral(":x:=1"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("2 days"))) << output.toStdString();
}

KX_INSTANTIATE_DRIVER_TESTS(BatchRunnerDriverTest);

} // namespace
