// Runs under dbus-run-session: the window publishes its automation object on a private session
// bus and the tests call it with gdbus, as another program would.
#include "app/application_settings.h"
#include "app/automation_service.h"
#include "app/connection_list.h"
#include "app/main_window.h"
#include "app/page_windows.h"
#include "app/script_document.h"
#include "app/script_statements.h"
#include "datactrls/data_grid.h"
#include "editor/syntax_editor.h"
#include "foundation/persistent_data.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_environment.h"
#include "odbc/odbc_recordset.h"
#include "support/automation_call.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace kx;

// The outcome of one gdbus call as Finish collects it: exitCode is gdbus's exit code, or -2 when
// it was still running after the wait. output holds stdout and stderr merged, so a D-Bus error
// name can be searched for in it.
struct TCallResult {
    int exitCode = -1;
    QString output; // the reply, or the error name and message
};

// Each test gets a fresh temporary directory that holds the settings store and an SQLite database,
// plus a window whose automation object is published on the session bus. The tests then act as an
// outside client through gdbus.
class AutomationTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The store's file lives in the temporary directory, which is removed with the fixture.
        KxConfigureApplicationStore(store, dir.filePath(QStringLiteral("t.PRS")));
        database = dir.filePath(QStringLiteral("auto.db"));
        connectString = QStringLiteral("Driver=SQLite3;Database=%1;").arg(database);
        // A separate connection creates table t with two rows, then is deactivated, so the window
        // starts without this setup connection in use.
        TKxOdbcConnection setup;
        setup.SetODBCEnvironment(&environment);
        setup.SetConnectionString(connectString);
        setup.ExecuteDirect(QStringLiteral("CREATE TABLE t (id INTEGER, name VARCHAR(10))"));
        setup.ExecuteDirect(QStringLiteral("INSERT INTO t VALUES (1, 'one')"));
        setup.ExecuteDirect(QStringLiteral("INSERT INTO t VALUES (2, 'two')"));
        setup.SetActive(false);
        // A saved current statement stands for the user's unnamed script.
        // TheUsersUnnamedScriptSurvivesAnAutomationSession checks that the store holds it again
        // after automation.
        store.WriteValue(sidCurrentSQLStatement, KxVariant(QStringLiteral("-- the user's own")));
        NewWindow(true);
    }
    void TearDown() override {
        // The service was built from a reference to the window, so it is released first and never
        // refers to a destroyed window.
        service.reset();
        window.reset();
    }
    // Replaces both objects in the same order as TearDown. started=false skips FirstActivation and
    // leaves a window that has not finished starting, which the busy test relies on. Without a
    // session bus, Publish fails and every test stops here.
    void NewWindow(bool started) {
        service.reset();
        window.reset();
        window = std::make_unique<TMainWindow>(store, environment);
        service = std::make_unique<TKxAutomationService>(*window);
        ASSERT_TRUE(service->Publish()) << "no session bus: run under dbus-run-session";
        if (started)
            window->FirstActivation(false);
    }
    // The editor's text with its line breaks as they were typed here.
    QString EditorText() const {
        // The editor may hold CRLF line ends. Comparing after the replace lets tests use plain
        // "\n" strings.
        return QString(window->Editor().Text())
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    // Sends a close event straight to the window and reports whether the window accepted it, that
    // is, whether it agreed to close.
    bool Close() {
        QCloseEvent event;
        QCoreApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }
    // Starts `gdbus call` with the request; the window keeps handling events meanwhile.
    std::unique_ptr<QProcess> StartCall(const QString& connection, const QString& sql, int flags) {
        auto process = std::make_unique<QProcess>();
        // Merged channels put gdbus's error text in the same stream as its reply, which is what
        // TCallResult::output is searched for.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral("gdbus"),
                       test::AutomationCallArguments(connection, sql, flags));
        // Only the start is awaited. The call is answered by this very process, so waiting for
        // gdbus to finish here would block the event loop that serves it.
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }
    static TCallResult Finish(QProcess& process) {
        QElapsedTimer clock;
        clock.start();
        // Alternates 20 ms of event processing, so the window can receive and answer the call,
        // with a 5 ms wait on gdbus, for at most 20 s in all.
        while (process.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process.waitForFinished(5);
        }
        TCallResult result;
        // A process still running at the limit is reported as -2, kept apart from any real exit
        // code.
        result.exitCode = process.state() == QProcess::NotRunning ? process.exitCode() : -2;
        result.output = QString::fromUtf8(process.readAll());
        return result;
    }
    // StartCall followed at once by Finish, for tests that need nothing else to happen while the
    // call is in flight.
    TCallResult Call(const QString& connection, const QString& sql, int flags) {
        auto process = StartCall(connection, sql, flags);
        return Finish(*process);
    }

    // Declared before the window and service, so it is destroyed after them: members are destroyed
    // in reverse order.
    QTemporaryDir dir;
    TKxPersistentData store;
    TKxOdbcEnvironment environment;
    QString database;
    QString connectString;
    std::unique_ptr<TMainWindow> window;
    std::unique_ptr<TKxAutomationService> service;
};

TEST_F(AutomationTest, ACallConnectsPlacesTheSqlAndFillsTheGrid) {
    const TCallResult result = Call(connectString, QStringLiteral("SELECT id, name FROM t;"),
                                    TMainWindow::EXECUTE_STATEMENT);
    // On failure, the output shows the D-Bus error name and message.
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    ASSERT_NE(window->CurrentConnection(), nullptr);
    EXPECT_EQ(window->Editor().Text(), QStringLiteral("SELECT id, name FROM t;"));
    ASSERT_TRUE(window->ResultSet().Active());
    EXPECT_EQ(window->ResultSet().RecordCount(), 2);
    EXPECT_EQ(window->Grid().CellText(1, 1), QStringLiteral("one"));
    // The placed SQL is not treated as a user's file or edit: no file name and no modification
    // flag.
    EXPECT_TRUE(window->Document().FileName().isEmpty());
    EXPECT_FALSE(window->Document().Modified());

    // The same data source again: one listed connection; both flags run the statement twice
    // (once alone, once as the first of the remaining ones) — the insert shows it.
    const TCallResult twice =
        Call(connectString, QStringLiteral("INSERT INTO t VALUES (3, 'three');"),
             TMainWindow::EXECUTE_STATEMENT | TMainWindow::EXECUTE_ALL);
    ASSERT_EQ(twice.exitCode, 0) << twice.output.toStdString();
    // Connecting again with the same string reuses the listed connection instead of adding a
    // second.
    EXPECT_EQ(window->Connections().Count(), 1);
    // An empty connection string runs the statement on the current connection.
    ASSERT_EQ(Call(QString(), QStringLiteral("SELECT count(*) AS n FROM t WHERE id = 3;"),
                   TMainWindow::EXECUTE_STATEMENT)
                  .exitCode,
              0);
    // The count is 2, not 1: the insert of id 3 ran once for each of the two flags.
    EXPECT_EQ(window->Grid().CellText(1, 0), QStringLiteral("2"));

    // The schema window, with the editor left as it is.
    const QString before = window->Editor().Text();
    // SHOW_SCHEMA with no SQL opens a schema page and leaves the editor as it was.
    ASSERT_EQ(Call(connectString, QString(), TMainWindow::SHOW_SCHEMA).exitCode, 0);
    EXPECT_NE(window->PageWindows().FirstOfKind(TKxPageKind::Schema), nullptr);
    EXPECT_EQ(window->Editor().Text(), before);
}

TEST_F(AutomationTest, TheDemoDatabaseAnswersThroughGdbus) {
    const QString demo = dir.filePath(QStringLiteral("demo.db"));
    QProcess build;
    // The demo database is built by the project's own script, under the source directory given by
    // KX_SOURCE_DIR.
    build.start(QStringLiteral(KX_SOURCE_DIR "/examples/build-demo-db.sh"), {demo});
    ASSERT_TRUE(build.waitForFinished(60000) && build.exitCode() == 0);
    const TCallResult result =
        Call(QStringLiteral("Driver=SQLite3;Database=%1;").arg(demo),
             QStringLiteral("select name from customers order by customer_id;"),
             TMainWindow::EXECUTE_STATEMENT);
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    ASSERT_TRUE(window->ResultSet().Active());
    // 500 is the number of customer rows the test expects the demo script to create.
    EXPECT_EQ(window->ResultSet().RecordCount(), 500);
    EXPECT_FALSE(window->Grid().CellText(1, 0).isEmpty());
    // The title names the database file of the current connection.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kx - Querolt - [demo.db]"));
}

TEST_F(AutomationTest, FailuresAndCancelledQuestionsReachTheCaller) {
    ASSERT_EQ(
        Call(connectString, QStringLiteral("SELECT id FROM t;"), TMainWindow::EXECUTE_STATEMENT)
            .exitCode,
        0);
    // An unreachable data source: an error, and nothing changes here.
    const TCallResult unreachable =
        Call(QStringLiteral("Driver=NoSuchDriverHere;"), QStringLiteral("SELECT 1;"), 1);
    // The first call left an open connection and result. The failing one must not disturb them.
    EXPECT_NE(unreachable.exitCode, 0);
    EXPECT_TRUE(unreachable.output.contains(QLatin1String(kxAutomationErrorFailed)))
        << unreachable.output.toStdString();
    // Still only the connection from the first call: the unreachable one is not listed.
    EXPECT_EQ(window->Connections().Count(), 1);
    EXPECT_TRUE(window->ResultSet().Active()) << "the current result stays open";

    // A statement that fails is a failure, not a success.
    const TCallResult failing = Call(QString(), QStringLiteral("SELECT * FROM no_such_table;"),
                                     TMainWindow::EXECUTE_STATEMENT);
    EXPECT_TRUE(failing.output.contains(QLatin1String(kxAutomationErrorFailed)))
        << failing.output.toStdString();

    // A modified script file: the question about saving is answered Cancel (the cautious
    // answer the test presenter gives): the caller hears it was cancelled.
    const QString file = dir.filePath(QStringLiteral("mine.sql"));
    // A real file is loaded and then edited, so the document is both named and modified. That
    // makes the window ask about saving before it would replace the text.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("SELECT 1;\n");
    out.close();
    ASSERT_TRUE(window->LoadScript(file));
    window->Editor().SetAllText(QStringLiteral("SELECT 2;\n"));
    ASSERT_TRUE(window->Document().Modified());
    const TCallResult cancelled = Call(QString(), QStringLiteral("SELECT 3;"), 0);
    EXPECT_TRUE(cancelled.output.contains(QLatin1String(kxAutomationErrorCancelled)))
        << cancelled.output.toStdString();
    // The cancelled request leaves the user's unsaved edit in the editor.
    EXPECT_EQ(EditorText(), QStringLiteral("SELECT 2;\n"));
}

TEST_F(AutomationTest, ARequestWhileAScriptRunsOrBeforeTheWindowIsReadyIsBusy) {
    // A script of many small statements runs from the window; a request arrives meanwhile.
    window->UseConnectionString(connectString);
    // 600 inserts make the run long enough that the gdbus request, started just before it, is
    // handled while the script is still running.
    QString script;
    for (int i = 0; i < 600; ++i)
        script += QStringLiteral("INSERT INTO t VALUES (%1, 'x');\n").arg(i + 10);
    window->Editor().SetAllText(script);
    // Statement counting is started and awaited, and pending events are handled, before the
    // request is sent, so that work does not overlap it.
    window->Statements().ResetCurrentStatement();
    window->Statements().FindCurrentStatement();
    window->Statements().StartCount();
    window->Statements().WaitForCount();
    QCoreApplication::processEvents();
    // Started before the trigger, so the request is already on the bus when the script begins.
    auto call =
        StartCall(connectString, QStringLiteral("DELETE FROM t;"), TMainWindow::EXECUTE_STATEMENT);
    QElapsedTimer clock;
    clock.start();
    // The trigger runs the whole script before returning; runTime measures that run.
    window->Actions().ExecuteScript->trigger();
    const qint64 runTime = clock.elapsed();
    const TCallResult busy = Finish(*call);
    // Under 300 ms the request may have arrived after the run ended and succeeded, so the test
    // skips instead of failing.
    if (runTime < 300)
        GTEST_SKIP() << "the script ran too fast (" << runTime << " ms) to meet the request";
    EXPECT_TRUE(busy.output.contains(QLatin1String(kxAutomationErrorBusy)))
        << busy.output.toStdString();
    EXPECT_EQ(EditorText(), script) << "the running script's text was not touched";

    // A window that has not finished starting takes no request either.
    NewWindow(false);
    const TCallResult early = Call(connectString, QStringLiteral("SELECT 1;"), 1);
    EXPECT_TRUE(early.output.contains(QLatin1String(kxAutomationErrorBusy)))
        << early.output.toStdString();
}

TEST_F(AutomationTest, TheUsersUnnamedScriptSurvivesAnAutomationSession) {
    EXPECT_EQ(window->Editor().Text(), QStringLiteral("-- the user's own"));
    ASSERT_EQ(Call(connectString, QStringLiteral("SELECT name FROM t;"), 1).exitCode, 0);
    // After a call, the editor holds the caller's text, marked as such.
    EXPECT_TRUE(window->Document().HoldsCallerText());
    // Closing must not store the caller's SQL as the current statement. The store still holds the
    // user's text written in SetUp.
    ASSERT_TRUE(Close());
    EXPECT_EQ(store.ReadValue(sidCurrentSQLStatement).ToString(),
              QStringLiteral("-- the user's own"));

    // Once the user edits the placed text it is theirs, and kept.
    NewWindow(true);
    ASSERT_EQ(Call(connectString, QStringLiteral("SELECT 1;"), 0).exitCode, 0);
    // Editing the placed text clears the caller mark, so closing stores the edited text.
    window->Editor().SetAllText(QStringLiteral("SELECT 1; -- kept"));
    EXPECT_FALSE(window->Document().HoldsCallerText());
    ASSERT_TRUE(Close());
    EXPECT_EQ(store.ReadValue(sidCurrentSQLStatement).ToString(),
              QStringLiteral("SELECT 1; -- kept"));
}

TEST(AutomationStartTest, SwitchesAreWholeWordsAndRegistrationWritesBothFiles) {
    // Builds an argument list of a program name and one argument.
    const auto mode = [](const char* argument) {
        return KxStartMode({QStringLiteral("kxquerolt"), QString::fromLatin1(argument)});
    };
    // Switches start with "-" or "/", ignore case and must match the whole word. A path ending in
    // "automation", a file named regserver.sql and "-automationx" all start the program normally.
    EXPECT_EQ(mode("-automation"), TKxStartMode::Automation);
    EXPECT_EQ(mode("/Embedding"), TKxStartMode::Automation);
    EXPECT_EQ(mode("-REGSERVER"), TKxStartMode::Register);
    EXPECT_EQ(mode("/unregserver"), TKxStartMode::Unregister);
    EXPECT_EQ(mode("/home/me/automation"), TKxStartMode::Standalone);
    EXPECT_EQ(mode("/tmp/regserver.sql"), TKxStartMode::Standalone);
    EXPECT_EQ(mode("-automationx"), TKxStartMode::Standalone);

    QTemporaryDir home;
    // XDG_DATA_HOME points registration at a temporary directory, so the service and desktop files
    // are written there and removed with it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    KxRegisterAutomationServer(QStringLiteral("/opt/my tools/kxquerolt"));
    QFile service(KxAutomationServiceFile());
    ASSERT_TRUE(KxAutomationServiceFile().startsWith(home.path()));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    const QByteArray text = service.readAll();
    // The service file names the bus name and starts the program with -automation. The path is
    // quoted because it contains a space.
    EXPECT_TRUE(text.contains("Name=org.kxquerolt.KxQuerolt\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Exec=\"/opt/my tools/kxquerolt\" -automation\n"))
        << text.toStdString();
    EXPECT_TRUE(QFile::exists(KxAutomationDesktopFile()));

    // Quotes, backslashes, "$" and "%" reach the program as written: the bus reads the line
    // as a shell would, the desktop entry unescapes its string and its field codes first.
    KxRegisterAutomationServer(QStringLiteral("/opt/a \"b\"\\c$d%e/kxquerolt"));
    // Worked example: in the service file '"' becomes '\"', '\' becomes '\\' and '$' becomes '\$',
    // while '%' stays. The desktop file doubles each of those backslashes again, writes '%' as
    // '%%', and ends the line with %F instead of -automation.
    const auto read = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    EXPECT_TRUE(read(KxAutomationServiceFile())
                    .contains("Exec=\"/opt/a \\\"b\\\"\\\\c\\$d%e/kxquerolt\" -automation\n"))
        << read(KxAutomationServiceFile()).toStdString();
    EXPECT_TRUE(read(KxAutomationDesktopFile())
                    .contains("Exec=\"/opt/a \\\\\"b\\\\\"\\\\\\\\c\\\\$d%%e/kxquerolt\" %F\n"))
        << read(KxAutomationDesktopFile()).toStdString();
    // Unregistering removes both files.
    KxUnregisterAutomationServer();
    EXPECT_FALSE(QFile::exists(KxAutomationServiceFile()));
    EXPECT_FALSE(QFile::exists(KxAutomationDesktopFile()));
    // Restores the environment for later tests.
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
