// What a command-line run reports when something outside the statements goes wrong: an output
// that takes no more (a full disk, /dev/full, a closed or abandoned pipe), an --output that
// names what the run reads, a signal, a script that arrives through a pipe. The real program
// is run with QProcess, as a shell or a cron job runs it.
#include "support/file_bytes.h"
#include "support/file_fault_scopes.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class BatchOutcomeTest : public testing::Test {
protected:
    void SetUp() override {
        connection = kx::test::SqliteConnectionString(dir);
        database = dir.filePath(QStringLiteral("test.db"));
        settings = dir.filePath(QStringLiteral("cli.PRS"));
        ASSERT_EQ(Run({QStringLiteral("--run"), QStringLiteral("-")},
                      "create table t (id integer);\ninsert into t values (1);\n")
                      .exitCode,
                  0);
    }

    QStringList Arguments(const QStringList& arguments) const {
        return QStringList{QStringLiteral("--settings"), settings, QStringLiteral("--connect"),
                           connection} +
               arguments;
    }

    // The program with `arguments`; `prepare` may redirect its channels before it starts.
    TRun Run(const QStringList& arguments, const QByteArray& input = {},
             const std::function<void(QProcess&)>& prepare = {}) {
        QProcess process;
        if (prepare)
            prepare(process);
        process.start(QStringLiteral(KX_PROGRAM), Arguments(arguments));
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000)) << "the run hung";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The program inside bash, for what only a shell sets up (a closed descriptor, a pipe
    // into head); "$KX" is the program with the settings and connection given.
    TRun Shell(const QString& command) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KX"), QStringLiteral(KX_PROGRAM));
        environment.insert(QStringLiteral("KX_SETTINGS"), settings);
        environment.insert(QStringLiteral("KX_CONNECT"), connection);
        environment.insert(QStringLiteral("DIR"), dir.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("kx() { \"$KX\" --settings \"$KX_SETTINGS\" --connect "
                                      "\"$KX_CONNECT\" \"$@\"; }; ") +
                           command});
        EXPECT_TRUE(process.waitForFinished(60000)) << "the run hung";
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The count of rows in t with an id from `from` on.
    int Rows(int from = 1) {
        const TRun run =
            Run({QStringLiteral("--run"), QStringLiteral("-"), QStringLiteral("--format"),
                 QStringLiteral("tsv"), QStringLiteral("--quiet")},
                QStringLiteral("select count(*) as n from t where id >= %1;").arg(from).toUtf8());
        return run.out.section(QLatin1Char('\n'), 1, 1).toInt();
    }

    QString WriteScript(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        kx::test::WriteBytes(path, text);
        return path;
    }

    QTemporaryDir dir;
    QString connection;
    QString database;
    QString settings;
};

// Rows enough to fill the text stream's buffer many times over.
const QByteArray kManyRows = "with recursive c(x) as (select 1 union all select x + 1 from c "
                             "limit 200000) select x, 'some text to fill the line' as pad "
                             "from c;\n";

// ---- writes that fail

TEST_F(BatchOutcomeTest, AFullStandardOutputFailsTheRunInEveryFormatWithTheReason) {
    for (const char* format : {"table", "tsv", "csv", "json"}) {
        // A short result fails at the last flush, a long one in the middle of its rows; the
        // insert after it must not run.
        for (const QByteArray& select : {QByteArray("select 42 as answer;\n"), kManyRows}) {
            SCOPED_TRACE(std::string(format) + " " + select.left(20).toStdString());
            const TRun run = Run({QStringLiteral("--run"), QStringLiteral("-"),
                                  QStringLiteral("--format"), QString::fromLatin1(format)},
                                 select + "insert into t values (99);\n", [](QProcess& process) {
                                     process.setStandardOutputFile(QStringLiteral("/dev/full"));
                                 });
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.contains(
                QStringLiteral("Could not write to standard output: No space left on device")))
                << run.err.toStdString();
            EXPECT_EQ(Rows(99), 0) << "the run went on after its output failed";
        }
    }
    // --quiet still says it: the message is no log line.
    const TRun quiet = Run({QStringLiteral("--run"), QStringLiteral("-"), QStringLiteral("--quiet"),
                            QStringLiteral("--output"), QStringLiteral("/dev/full")},
                           "select 1 as one;\n");
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_TRUE(quiet.err.contains(
        QStringLiteral("Could not write to \"/dev/full\": No space left on device")))
        << quiet.err.toStdString();
}

TEST_F(BatchOutcomeTest, AFullDiskLeavesTheOldOutputAndNoPartialFile) {
    const QString output = dir.filePath(QStringLiteral("out.csv"));
    kx::test::WriteBytes(output, "yesterday's report\n");
    const QStringList before = kx::test::FolderEntries(dir.path());
    TRun run;
    {
        // The run inherits the limit: its writes past 64 KiB fail as on a full disk.
        kx::test::FileSizeLimitScope limit(64 * 1024);
        run = Run({QStringLiteral("--run"), QStringLiteral("-"), QStringLiteral("--format"),
                   QStringLiteral("csv"), QStringLiteral("--output"), output},
                  kManyRows);
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("Could not write to \"%1\": File too large").arg(output)))
        << run.err.toStdString();
    EXPECT_EQ(kx::test::ReadBytes(output), QByteArray("yesterday's report\n"));
    EXPECT_EQ(kx::test::FolderEntries(dir.path()), before)
        << "the partial output of a failed write was left behind";
}

TEST_F(BatchOutcomeTest, AClosedStandardOutputIsAFailureAndWritesNothingElsewhere) {
    const QByteArray databaseBefore = kx::test::ReadBytes(database);
    for (const char* format : {"table", "tsv"}) {
        SCOPED_TRACE(format);
        const TRun run = Shell(QStringLiteral("echo 'select id from t;' | kx --run - --format %1 "
                                              ">&-")
                                   .arg(QLatin1String(format)));
        EXPECT_EQ(run.exitCode, 1);
        // Bad file descriptor: nothing the program opened (the database, an event
        // descriptor) took the closed one's number and received the results.
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("Could not write to standard output: Bad file descriptor")))
            << run.err.toStdString();
    }
    EXPECT_EQ(kx::test::ReadBytes(database), databaseBefore);
}

TEST_F(BatchOutcomeTest, AReaderThatGoesAwayEndsTheRunQuietlyWithTheStatusOfAClosedPipe) {
    const QString script = WriteScript(QStringLiteral("long.sql"),
                                       kManyRows + QByteArray("select 2;\n").repeated(2000) +
                                           "insert into t values (77);\n");
    for (const char* format : {"table", "tsv", "json"}) {
        SCOPED_TRACE(format);
        const TRun run = Shell(QStringLiteral("kx --run \"%1\" --format %2 | head -1 >/dev/null; "
                                              "echo \"${PIPESTATUS[0]}\"")
                                   .arg(script, QLatin1String(format)));
        EXPECT_EQ(run.out.trimmed(), QStringLiteral("141"));
        EXPECT_FALSE(run.err.contains(QStringLiteral("Could not write"))) << run.err.toStdString();
        EXPECT_EQ(Rows(77), 0) << "the run went on after its reader left";
    }
}

// ---- --output never destroys an input

TEST_F(BatchOutcomeTest, AnOutputThatIsTheScriptOrTheDatabaseIsRefusedBeforeAnythingRuns) {
    const QByteArray text = "insert into t values (5);\nselect id from t;\n";
    const QString script = WriteScript(QStringLiteral("job.sql"), text);
    ASSERT_EQ(::symlink(qPrintable(script), qPrintable(dir.filePath(QStringLiteral("job.link")))),
              0);
    ASSERT_EQ(::link(qPrintable(script), qPrintable(dir.filePath(QStringLiteral("job.hard")))), 0);
    ASSERT_EQ(::symlink(qPrintable(database), qPrintable(dir.filePath(QStringLiteral("db.link")))),
              0);
    const QByteArray databaseBefore = kx::test::ReadBytes(database);
    ASSERT_FALSE(databaseBefore.isEmpty());
    for (const QString& output :
         {script, dir.filePath(QStringLiteral("job.link")),
          dir.filePath(QStringLiteral("job.hard")), QStringLiteral("%1/./job.sql").arg(dir.path()),
          database, dir.filePath(QStringLiteral("db.link")),
          database + QStringLiteral("-journal")}) {
        SCOPED_TRACE(output.toStdString());
        const TRun run = Run({QStringLiteral("--run"), script, QStringLiteral("--output"), output});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("would destroy it"))) << run.err.toStdString();
        EXPECT_EQ(kx::test::ReadBytes(script), text);
        EXPECT_EQ(kx::test::ReadBytes(database), databaseBefore);
    }
    EXPECT_EQ(Rows(5), 0) << "nothing ran";
}

TEST_F(BatchOutcomeTest, TheOutputTakesItsNameOnlyAfterARunThatWentWell) {
    const QString output = dir.filePath(QStringLiteral("out.tsv"));
    kx::test::WriteBytes(output, "old\n");
    ASSERT_EQ(::chmod(qPrintable(output), 0640), 0);
    const QString link = dir.filePath(QStringLiteral("latest.tsv"));
    ASSERT_EQ(::symlink(qPrintable(output), qPrintable(link)), 0);
    const QStringList arguments{QStringLiteral("--run"),    QStringLiteral("-"),
                                QStringLiteral("--format"), QStringLiteral("tsv"),
                                QStringLiteral("--output"), link};

    // A run that wrote nothing (its connection failed) leaves nothing beside the file.
    const QString sqlite = connection;
    connection = QStringLiteral("Driver=NoSuchDriverHere;");
    EXPECT_EQ(Run(arguments, "select 6 as n;\n").exitCode, 2);
    connection = sqlite;
    EXPECT_EQ(kx::test::ReadBytes(output), QByteArray("old\n"));
    EXPECT_FALSE(QFile::exists(output + QStringLiteral(".partial")));

    // A statement fails: the old file stays, what was written is beside it.
    const TRun failed = Run(arguments, "select 7 as n;\nselect * from missing;\n");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(kx::test::ReadBytes(output), QByteArray("old\n"));
    EXPECT_EQ(kx::test::ReadBytes(output + QStringLiteral(".partial")), QByteArray("n\n7\n"));
    EXPECT_TRUE(failed.err.contains(output + QStringLiteral(".partial")))
        << failed.err.toStdString();

    // A run that goes well replaces it, through the link, with the file's mode kept, and
    // leaves no temporary file.
    const TRun good = Run(arguments, "select 8 as n;\n");
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_EQ(kx::test::ReadBytes(output), QByteArray("n\n8\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat info {};
    ASSERT_EQ(::stat(qPrintable(output), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    for (const QString& entry : kx::test::FolderEntries(dir.path()))
        EXPECT_FALSE(entry.contains(QStringLiteral(".writing-"))) << entry.toStdString();
}

// ---- signals and streams

TEST_F(BatchOutcomeTest, SigtermAndSighupCancelTheStatementAndSaySoLikeCtrlC) {
    // Runs for minutes unless SQLite's interrupt ends it.
    const QByteArray script = "select count(*) from (with recursive c(x) as (select 1 union all "
                              "select x + 1 from c limit 2000000000) select x from c);\n"
                              "insert into t values (7);\n";
    for (const auto& [signal, name, code] :
         {std::tuple{SIGTERM, "SIGTERM", 143}, std::tuple{SIGHUP, "SIGHUP", 129}}) {
        SCOPED_TRACE(name);
        QProcess process;
        process.start(QStringLiteral(KX_PROGRAM),
                      Arguments({QStringLiteral("--run"), QStringLiteral("-")}));
        ASSERT_TRUE(process.waitForStarted(10000));
        process.write(script);
        ASSERT_TRUE(process.waitForBytesWritten(10000));
        process.closeWriteChannel();
        QThread::msleep(2000);
        ASSERT_EQ(process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(process.exitCode(), code);
        const QString log = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_TRUE(log.contains(QStringLiteral("interrupted"))) << log.toStdString();
        EXPECT_TRUE(
            log.contains(QStringLiteral("The run was stopped by %1").arg(QLatin1String(name))))
            << log.toStdString();
        EXPECT_EQ(Rows(7), 0) << "the statement after the cancelled one ran";
    }
}

// Every insert the database kept has its line in the log, wherever SIGTERM falls (killed
// outright, or cancelled as an insert completed, a run lost or falsified that line).
TEST_F(BatchOutcomeTest, SigtermNeverLosesTheLogLineOfAStatementThatFinished) {
    QByteArray script;
    for (int i = 1000; i < 60000; ++i)
        script += "insert into t values (" + QByteArray::number(i) + ");\n";
    const QString file = WriteScript(QStringLiteral("inserts.sql"), script);
    QString error;
    const auto postgres = kx::test::PostgresTestDatabase::Create(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    if (postgres) {
        ASSERT_EQ(kx::test::ExecuteRaw(postgres->ConnectionString(),
                                       QStringLiteral("create table t (id integer)")),
                  QString());
    }
    int stopped = 0;
    for (const QString& target :
         {connection, postgres ? postgres->ConnectionString() : QString()}) {
        if (target.isEmpty())
            continue;
        connection = target;
        for (int attempt = 0; attempt < 13; ++attempt) {
            SCOPED_TRACE(testing::Message() << connection.left(20).toStdString() << " " << attempt);
            const int before = Rows(1000);
            QProcess process;
            process.start(QStringLiteral(KX_PROGRAM),
                          Arguments({QStringLiteral("--run"), file, QStringLiteral("--format"),
                                     QStringLiteral("tsv")}));
            ASSERT_TRUE(process.waitForStarted(10000));
            QThread::msleep(300 + QRandomGenerator::global()->bounded(700));
            if (process.state() != QProcess::Running)
                continue;
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
            ASSERT_TRUE(process.waitForFinished(30000));
            ++stopped;
            EXPECT_EQ(process.exitCode(), 143);
            const QString log = QString::fromUtf8(process.readAllStandardError());
            const int logged = int(log.count(QStringLiteral("Records affected: 1")));
            EXPECT_EQ(Rows(1000) - before, logged) << log.right(600).toStdString();
        }
    }
    if (stopped == 0)
        GTEST_SKIP() << "every run ended before the signal";
}

// A named pipe is opened and read once, in the pieces its writer sends: a runner that
// opened it a second time (to count its statements, to find its encoding) would wait forever
// for a writer that has gone.
TEST_F(BatchOutcomeTest, AScriptFromANamedPipeIsReadOnceAsItArrives) {
    const QString fifo = dir.filePath(QStringLiteral("script.fifo"));
    ASSERT_EQ(::mkfifo(qPrintable(fifo), 0600), 0);
    QProcess process;
    process.start(QStringLiteral(KX_PROGRAM),
                  Arguments({QStringLiteral("--run"), fifo, QStringLiteral("--format"),
                             QStringLiteral("tsv")}));
    ASSERT_TRUE(process.waitForStarted(10000));
    {
        QFile writer(fifo);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Pieces that end inside a statement and inside a character (é).
        writer.write("select 1 as a;\nselect 'caf\xC3");
        QThread::msleep(300);
        writer.write("\xA9' as b;\ninsert into t values (3");
        QThread::msleep(300);
        writer.write("3);\nselect count(*) as n from t where id = 33");
    }
    ASSERT_TRUE(process.waitForFinished(20000)) << "the pipe was waited for again";
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              QStringLiteral("a\n1\nb\ncaf\u00e9\nn\n1\n"));
    const QString log = QString::fromUtf8(process.readAllStandardError());
    EXPECT_FALSE(log.contains(QStringLiteral("Warning"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("No such file"))) << log.toStdString();
}

} // namespace
