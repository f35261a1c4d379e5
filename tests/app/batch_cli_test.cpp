// The program as a command-line tool: the real binary run with QProcess, as a cron job or a CI
// pipeline runs it.
#include "support/test_databases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// An argument, from a literal or a string.
struct TArg {
    // Implicit from both types, so one initializer list can mix literals with QString values such
    // as paths and connection strings.
    TArg(const char* text) : text(QString::fromUtf8(text)) {}
    TArg(const QString& text) : text(text) {}
    QString text;
};

// Exit code, standard output and standard error of one run of the program.
struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class BatchCliTest : public testing::Test {
protected:
    void SetUp() override {
        // The helper gives an SQLite database inside the temporary directory.
        connection = kx::test::SqliteConnectionString(dir);
        settings = dir.filePath(QStringLiteral("cli.PRS"));
        // The table is created by the program itself from standard input. Its rows hold text with
        // a comma and quotes, a row of NULLs, an empty string, a decimal with a trailing zero and
        // blobs, which the format tests rely on.
        ASSERT_EQ(Run({"--run", "-", "--connect", connection},
                      "create table t (id integer, name varchar(20), price numeric(8,2), "
                      "made date, data blob);\n"
                      "insert into t values (1, 'a,b \"q\"', 1.50, '2024-05-01', x'00ff');\n"
                      "insert into t values (2, NULL, NULL, NULL, NULL);\n"
                      "insert into t values (3, '', 3, '2024-12-31', x'41');\n")
                      .exitCode,
                  0);
    }
    TRun Run(std::initializer_list<TArg> arguments, const QByteArray& input = {}) {
        QProcess process;
        // Every run starts with --settings and the temporary file, so the program uses that file
        // for its settings.
        QStringList list{QStringLiteral("--settings"), settings};
        for (const TArg& argument : arguments)
            list << argument.text;
        process.start(QStringLiteral(KX_PROGRAM), list);
        EXPECT_TRUE(process.waitForStarted(10000));
        // Writing the input and then closing the channel gives "-" a script that ends. With the
        // channel left open, the program keeps waiting for more input, as
        // CtrlCWhileWaitingForStandardInputEndsTheRun shows.
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    // The same query for every format, ordered by id, so row order can be compared.
    TRun Select(const char* format) {
        return Run({"--run", "-", "--connect", connection, "--format", QString::fromLatin1(format)},
                   "select id, name, price, made, data from t order by id;\n");
    }

    QTemporaryDir dir;
    QString connection;
    QString settings;
};

TEST_F(BatchCliTest, StandardInputReadsStrayBytesAsLatin1AndSaysSoOnStandardError) {
    // "é" in UTF-8, then "ü" as one Latin-1 byte (the 15th byte of the input).
    const TRun run = Run({"--run", "-", "--connect", connection, "--format", "tsv"},
                         "select hex('\xC3\xA9\xFC') as h;\nselect hex('\xE9') as h;\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("h\nC3A9C3BC\nh\nC3A9\n")) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith(
        QStringLiteral("Warning: The script on standard input is not clean UTF-8: byte 15 and "
                       "every further byte that is not part of a UTF-8 character are read as "
                       "Latin-1 characters.\n")))
        << run.err.toStdString();
    // Two statements hold stray bytes, yet the warning appears only once.
    EXPECT_EQ(run.err.count(QStringLiteral("Warning")), 1) << "said once";
}

TEST_F(BatchCliTest, MachineFormatsCarryEveryValueAndKeepTheLogApart) {
    const TRun tsv = Select("tsv");
    ASSERT_EQ(tsv.exitCode, 0) << tsv.err.toStdString();
    // In tsv a NULL is \N and an empty string an empty field, so the two stay apart. 1.50 is
    // written as 1.5 and a blob as lowercase hex.
    EXPECT_EQ(tsv.out, QStringLiteral("id\tname\tprice\tmade\tdata\n"
                                      "1\ta,b \"q\"\t1.5\t2024-05-01\t00ff\n"
                                      "2\t\\N\t\\N\t\\N\t\\N\n"
                                      "3\t\t3\t2024-12-31\t41\n"))
        << tsv.out.toStdString();
    // With tsv the log goes to stderr, so stdout holds data only.
    EXPECT_TRUE(tsv.err.contains(QStringLiteral("Total execution time")))
        << "the log goes to stderr";

    const TRun csv = Select("csv");
    // CSV ends lines with CRLF, quotes a field that has a comma or a quote, and doubles its
    // quotes. A NULL is an empty unquoted field and an empty string is "", which keeps them apart.
    EXPECT_EQ(csv.out, QStringLiteral("id,name,price,made,data\r\n"
                                      "1,\"a,b \"\"q\"\"\",1.5,2024-05-01,00ff\r\n"
                                      "2,,,,\r\n"
                                      "3,\"\",3,2024-12-31,41\r\n"))
        << csv.out.toStdString();

    const TRun json = Select("json");
    ASSERT_EQ(json.exitCode, 0);
    QJsonParseError error;
    // Parsing the whole output checks that it is valid JSON: one array with an object per row.
    const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    const QJsonArray rows = document.array();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("a,b \"q\""));
    // JSON keeps the same difference: null for the NULL row, "" for the empty string.
    EXPECT_TRUE(rows[1].toObject()[QStringLiteral("name")].isNull());
    EXPECT_EQ(rows[2].toObject()[QStringLiteral("name")].toString(), QString());

    // --quiet: results only; --output: results in the file, the log on stderr.
    const QString file = dir.filePath(QStringLiteral("out.tsv"));
    // --quiet drops the log and --output sends the results to the file, so both standard streams
    // stay empty.
    const TRun quiet =
        Run({"--run", "-", "--connect", connection, "--format", "tsv", "--quiet", "--output", file},
            "select id from t where id = 3;\n");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.out.isEmpty());
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("id\n3\n"));
}

// isql passes a text's bytes through; so do tsv and csv. JSON, which must be UTF-8, names them.
TEST_F(BatchCliTest, TextThatIsNoUtf8PassesAsItsBytesAndJsonNamesThem) {
    // The cast stores the blob's four bytes as text. The last, e9, is not a UTF-8 character on its
    // own.
    ASSERT_EQ(Run({"--run", "-", "--connect", connection},
                  "insert into t (id, name) values (4, cast(x'636166e9' as text));\n")
                  .exitCode,
              0);
    // Each format writes to the same file with --quiet, so the file holds only results and is
    // compared byte for byte.
    const auto written = [&](const char* format) {
        const QString file = dir.filePath(QStringLiteral("bytes.out"));
        EXPECT_EQ(Run({"--run", "-", "--connect", connection, "--format", format, "--quiet",
                       "--output", file},
                      "select name from t where id = 4;\n")
                      .exitCode,
                  0);
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    };
    EXPECT_EQ(written("tsv"), QByteArray("name\ncaf\xe9\n"));
    EXPECT_EQ(written("csv"), QByteArray("name\r\ncaf\xe9\r\n"));
    // JSON cannot carry the raw byte, so the value becomes an object whose "$bytes" member holds
    // the hex of all four bytes.
    EXPECT_EQ(written("json"), QByteArray("[{\"name\":{\"$bytes\":\"636166e9\"}}]\n"));
}

TEST_F(BatchCliTest, TheTableShowsAScreenfulAndMaxRowsLimits) {
    // Worked numbers: 3 rows with --max-rows 1 show one row, report the total of 3 and say 3 - 1 =
    // 2 rows were not shown.
    const TRun table = Run({"--run", "-", "--connect", connection, "--max-rows", "1"},
                           "select id from t order by id;\n");
    ASSERT_EQ(table.exitCode, 0);
    EXPECT_TRUE(table.out.contains(QStringLiteral("(3 row(s))"))) << table.out.toStdString();
    // In table format the log shares stdout with the table.
    EXPECT_TRUE(table.out.contains(QStringLiteral("Total execution time"))) << "log with the table";
    EXPECT_TRUE(table.out.contains(QStringLiteral("2 row(s) not shown")));
    // The row with id 3 is not printed as a line of its own.
    EXPECT_FALSE(table.out.contains(QStringLiteral("\n3\n")));
}

TEST_F(BatchCliTest, ParametersErrorActionsAndExitCodes) {
    const TRun parameter =
        Run({"--run", "-", "--connect", connection, "--format", "tsv", "-p", "wanted=3"},
            "select id from t where id = :wanted;\n");
    // "-p wanted=3" supplies the :wanted marker, so only row 3 comes back.
    EXPECT_EQ(parameter.exitCode, 0) << parameter.err.toStdString();
    EXPECT_EQ(parameter.out, QStringLiteral("id\n3\n"));
    const TRun unresolved = Run({"--run", "-", "--connect", connection, "-p", "other=1"},
                                "select id from t where id = :wanted;\n");
    // Exit code 1 marks a failed statement.
    EXPECT_EQ(unresolved.exitCode, 1) << "a marker without a value fails the statement";

    // Continue past a failure: the rest runs, the exit code still says something failed.
    const TRun goOn = Run({"--run", "-", "--connect", connection, "--error-action", "continue"},
                          "insert into missing values (1);\ninsert into t (id) values (9);\n");
    EXPECT_EQ(goOn.exitCode, 1);
    const TRun check = Run({"--run", "-", "--connect", connection, "--format", "tsv", "--quiet"},
                           "select count(*) as n from t where id = 9;\n");
    EXPECT_EQ(check.out, QStringLiteral("n\n1\n"));
    // With stop, the run ends at the first failure, so id 10 is never inserted. The exit code is 1
    // as with continue.
    const TRun stop = Run({"--run", "-", "--connect", connection, "--error-action", "stop"},
                          "insert into missing values (1);\ninsert into t (id) values (10);\n");
    EXPECT_EQ(stop.exitCode, 1);
    EXPECT_EQ(Run({"--run", "-", "--connect", connection, "--format", "tsv", "--quiet"},
                  "select count(*) as n from t where id = 10;\n")
                  .out,
              QStringLiteral("n\n0\n"));

    // Usage, script and connection errors: 2 with a message.
    const TRun usage = Run({"--run"});
    // Exit code 2 covers usage errors, a script file that does not exist and a driver that cannot
    // connect. 1 above marks failed statements.
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("--help")));
    EXPECT_EQ(Run({"--frobnicate"}).exitCode, 2) << "an unknown option never opens a window";
    EXPECT_EQ(
        Run({"--run", dir.filePath(QStringLiteral("none.sql")), "--connect", connection}).exitCode,
        2);
    EXPECT_EQ(Run({"--run", "-", "--connect", "Driver=NoSuchDriver;"}, "select 1;\n").exitCode, 2);
    const TRun help = Run({"--help"});
    // --help succeeds and prints its text on stdout.
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--format")));
}

// As psql, sqlite3 and isql read it: the text after the last ";" is the last statement, and
// a statement returns rows whatever its first word.
TEST_F(BatchCliTest, StandardInputRunsItsLastStatementAndRowsOfAnyKind) {
    // The second statement has no ";" and is followed by a comment line, yet it runs. A WITH query
    // returns rows as a SELECT does.
    const TRun run = Run({"--run", "-", "--connect", connection, "--format", "tsv", "--quiet"},
                         "select 1 as one;\nwith x(v) as (select 2) select v from x\n-- end");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("one\n1\nv\n2\n"));
    const TRun logged = Run({"--run", "-", "--connect", connection}, "pragma user_version");
    EXPECT_EQ(logged.exitCode, 0);
    EXPECT_TRUE(logged.out.contains(QStringLiteral("pragma user_version\n")))
        << "a statement of no kind of its own is logged" << logged.out.toStdString();
    EXPECT_TRUE(logged.out.contains(QStringLiteral("user_version"))) << logged.out.toStdString();
}

TEST_F(BatchCliTest, CtrlCStopsTheRunWithExitCode130) {
    // 3000 inserts keep the run busy long enough to be interrupted after 400 ms.
    QByteArray script;
    for (int i = 0; i < 3000; ++i)
        script += "insert into t (id) values (" + QByteArray::number(100 + i) + ");\n";
    QProcess process;
    process.start(QStringLiteral(KX_PROGRAM),
                  {QStringLiteral("--settings"), settings, QStringLiteral("--run"),
                   QStringLiteral("-"), QStringLiteral("--connect"), connection,
                   QStringLiteral("--quiet")});
    ASSERT_TRUE(process.waitForStarted(10000));
    process.write(script);
    process.closeWriteChannel();
    QThread::msleep(400);
    // If the run has already ended, the signal would test nothing, so the test skips.
    if (process.state() != QProcess::Running)
        GTEST_SKIP() << "the run ended before it could be interrupted";
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    // A normal exit with 130 means the program handled the signal and exited with the shell's 128
    // + SIGINT code, instead of being killed by it.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
}

// Ctrl+C while the run waits for more of its script on standard input ends it at once: the
// input ends, nothing more runs, and the exit code says it was interrupted (it spun forever
// before, retrying a read that stdio failed without asking the system again).
TEST_F(BatchCliTest, CtrlCWhileWaitingForStandardInputEndsTheRun) {
    QProcess process;
    process.start(QStringLiteral(KX_PROGRAM),
                  {QStringLiteral("--settings"), settings, QStringLiteral("--run"),
                   QStringLiteral("-"), QStringLiteral("--connect"), connection});
    ASSERT_TRUE(process.waitForStarted(10000));
    // The second statement has no end, so the program keeps waiting on standard input. The write
    // channel is deliberately left open.
    process.write("insert into t (id) values (8);\ninsert into t (id) values (9");
    ASSERT_TRUE(process.waitForBytesWritten(10000));
    // Long enough to run the first statement and wait for the end of the second.
    QThread::msleep(2500);
    ASSERT_EQ(process.state(), QProcess::Running) << "still waiting for its input";
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    // The input never ends on its own, so finishing within 5 s shows the signal ended the wait.
    EXPECT_LT(clock.elapsed(), 5000) << "ended by the signal, not by the end of the input";
    EXPECT_EQ(process.exitCode(), 130);
    // Standard input is read in large pieces, so the run had not begun: nothing ran.
    EXPECT_EQ(Run({"--run", "-", "--connect", connection, "--format", "tsv", "--quiet"},
                  "select count(*) from t where id >= 8;\n")
                  .out,
              QStringLiteral("count(*)\n0\n"))
        << "neither the statement read nor the one cut off by Ctrl+C ran";
}

// A script from a pipe (<(…) or a named one) is read once, as standard input is.
TEST_F(BatchCliTest, AScriptFromAPipeIsReadOnce) {
    QProcess process;
    // bash's process substitution hands the program a path to a pipe, which can be read only once.
    // $0, $1 and $2 carry the program, the settings file and the connection.
    process.start(QStringLiteral("bash"),
                  {QStringLiteral("-c"),
                   QStringLiteral("\"$0\" --settings \"$1\" --run <(printf \"select 40 + 2 as "
                                  "n;\\nselect hex('\\xe9') as h\") --connect \"$2\" --format "
                                  "tsv --quiet"),
                   QStringLiteral(KX_PROGRAM), settings, connection});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              QStringLiteral("n\n42\nh\nC3A9\n"));
    // Worked position: "select 40 + 2 as n;" is 19 bytes, the newline makes 20, and "select hex('"
    // brings it to 32, so the lone e9 is byte 33.
    EXPECT_TRUE(process.readAllStandardError().contains("byte 33")) << "its stray byte is named";
}

TEST_F(BatchCliTest, CtrlCCancelsTheStatementThatIsRunning) {
    // Runs for minutes unless SQLite's interrupt ends it.
    const QByteArray script = "select count(*) from (with recursive c(x) as (select 1 union all "
                              "select x + 1 from c limit 2000000000) select x from c);\n"
                              "insert into t (id) values (7);\n";
    QProcess process;
    process.start(QStringLiteral(KX_PROGRAM),
                  {QStringLiteral("--settings"), settings, QStringLiteral("--run"),
                   QStringLiteral("-"), QStringLiteral("--connect"), connection});
    ASSERT_TRUE(process.waitForStarted(10000));
    process.write(script);
    // Written now: without an event loop QProcess would hold the script back while we sleep.
    ASSERT_TRUE(process.waitForBytesWritten(10000));
    process.closeWriteChannel();
    // Long enough for the program to start and reach the statement, under the sanitizers too.
    QThread::msleep(2500);
    ASSERT_EQ(process.state(), QProcess::Running);
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    // Ending within 3 s means the long query was interrupted rather than run to its end.
    EXPECT_LT(clock.elapsed(), 3000) << "the statement was cancelled, not waited for";
    EXPECT_EQ(process.exitCode(), 130);
    // The message may go to either stream, so both are searched.
    const QString log =
        QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
    EXPECT_TRUE(log.contains(QStringLiteral("interrupted"))) << log.toStdString();
    EXPECT_EQ(Run({"--run", "-", "--connect", connection, "--format", "tsv", "--quiet"},
                  "select count(*) from t where id = 7;\n")
                  .out,
              QStringLiteral("count(*)\n0\n"))
        << "the run ended with the cancelled statement";
}

} // namespace
