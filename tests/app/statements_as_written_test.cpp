// What runs is what the script says, through the window (a script file loaded and run with
// Execute Remaining Statements) and through the batch runner (the same file with --run) alike,
// on both drivers: line breaks inside literals, the bodies of functions and triggers, the last
// statement without a separator, statements that are not sent at all, the values of :name
// markers (asked for, bound, never NULL by default) and the statement timeout.

#include "app/application_settings.h"
#include "app/batch_runner.h"
#include "app/execution_log.h"
#include "app/parameters_dialog.h"
#include "app/script_document.h"
#include "dialogs/report_window.h"
#include "foundation/storage_helpers.h"
#include "main_window_fixture.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_recordset.h"
#include "quoted_text_scripts.h"
#include "support/modal_dialog.h"
#include "support/scripted_message_box.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

using namespace kx;

enum class TPath { Window, Batch };

class StatementsAsWrittenTest : public test::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (IsSkipped())
            return;
        // A failing statement must never hide the ones after it: "continue" is the setting
        // under which a body cut at its inner ";" did its damage.
        KxOpenKey(&store, QStringLiteral("\\GeneralSettings"), true);
        store.WriteString(QStringLiteral("ErrorAction"), QStringLiteral("0"));
    }

    // Runs the script file made of `bytes` by `path` against `connection`; answers the
    // batch runner's exit code (0 for the window, whose failures are in its report).
    int Run(TPath path, const QByteArray& bytes, const QString& connection) {
        const QString file = File(path == TPath::Window ? "window.sql" : "batch.sql");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        if (path == TPath::Batch) {
            TKxBatchOptions options = batchOptions;
            options.scriptFile = file;
            options.connectionString = connection;
            options.format = TKxResultFormat::Csv;
            output.clear();
            QTextStream stream(&output);
            return KxRunScriptBatch(options, store, stream);
        }
        EXPECT_TRUE(window->LoadScript(file));
        EXPECT_TRUE(window->UseConnectionString(connection));
        if (beforeWindowRun)
            beforeWindowRun();
        // As the window is a second after loading: counted, first statement current.
        window->Statements().FindCurrentStatement();
        window->Statements().StartCount();
        window->Statements().WaitForCount();
        QCoreApplication::processEvents();
        window->RefreshActions();
        EXPECT_TRUE(window->Actions().ExecuteScript->isEnabled());
        window->Actions().ExecuteScript->trigger();
        window->ResultSet().SetActive(false);
        if (window->CurrentConnection() != nullptr)
            window->CurrentConnection()->SetActive(false);
        return 0;
    }

    QString Value(const QString& sql) { return test::FirstValue(connectString, sql); }
    // count(*) || '/' || max(id), in the database's words.
    QString CountSlashMax() const {
        return Concat(
            {QStringLiteral("count(*)"), QStringLiteral("'/'"), QStringLiteral("max(id)")});
    }
    // The bytes of a text column as the server holds them, in upper-case hex.
    QString Hex(const QString& table, const QString& where) {
        const QString column = Postgres()
                                   ? QStringLiteral("upper(encode(convert_to(v, 'UTF8'), 'hex'))")
                                   : QStringLiteral("hex(v)");
        return Value(QStringLiteral("select %1 from %2 where %3").arg(column, table, where));
    }

    QString output;
    TKxBatchOptions batchOptions;          // what a batch run takes besides file and connection
    std::function<void()> beforeWindowRun; // after the window's connection is made current
};

// Answers the window's Parameters question with `values` (text, "#number" or "NULL", in
// the order of the markers), or cancels it when `values` is empty.
void AnswerParameters(const QStringList& values) {
    test::WhenModalDialogAppears<TKxParametersDialog>([values](TKxParametersDialog& dialog) {
        for (int i = 0; i < values.size(); ++i) {
            QString value = values[i];
            int kind = static_cast<int>(TKxParameterKind::Text);
            if (value == QLatin1String("NULL")) {
                kind = static_cast<int>(TKxParameterKind::Null);
            } else if (value.startsWith(QLatin1Char('#'))) {
                kind = static_cast<int>(TKxParameterKind::Number);
                value.remove(0, 1);
            }
            dialog.KindBox(i)->setCurrentIndex(kind);
            dialog.ValueEdit(i)->setText(value);
        }
        if (values.isEmpty())
            dialog.reject();
        else
            dialog.accept();
    });
}

QByteArray HexOf(const QByteArray& bytes) {
    return bytes.toHex().toUpper();
}

// A literal that spans lines is data: its bytes reach the server as the file holds them. The
// window keeps a file's own convention (the editor holds CR LF inside), so a file with one
// kind of break is sent as written; the batch runner reads the file itself, so even a lone CR
// in an LF file arrives as it is.
TEST_P(StatementsAsWrittenTest, LineBreaksInLiteralsReachTheServerAsTheFileHoldsThem) {
    ASSERT_EQ(test::ExecuteRaw(connectString,
                               QStringLiteral("create table lb (k varchar(20), v varchar(40))")),
              QString());
    struct TCase {
        const char* key;
        QByteArray breaks; // the file's breaks, and the one inside the second literal
        QByteArray inner;
    };
    const TCase cases[] = {
        {"lf", "\n", "\n"}, {"crlf", "\r\n", "\r\n"}, {"cr", "\r", "\r"}, {"mixed", "\n", "\r"}};
    QStringList connections{connectString};
    // Text through the Unicode build of psqlODBC too: the driver manager converts there.
    if (Postgres())
        connections << QString(connectString)
                           .replace(QStringLiteral("PostgreSQL ANSI"),
                                    QStringLiteral("PostgreSQL Unicode"));
    for (const TPath path : {TPath::Window, TPath::Batch}) {
        for (const QString& connection : connections) {
            for (const TCase& c : cases) {
                const QString key = QStringLiteral("%1-%2-%3")
                                        .arg(path == TPath::Window ? 'w' : 'b')
                                        .arg(connections.indexOf(connection))
                                        .arg(QLatin1String(c.key));
                const QByteArray script =
                    "-- one kind of break" + c.breaks + "insert into lb values ('" + key.toUtf8() +
                    "', 'x" + c.breaks + "y" + c.inner + "z');" + c.breaks + "select 1;" + c.breaks;
                SCOPED_TRACE(key.toStdString());
                EXPECT_EQ(Run(path, script, connection), 0) << output.toStdString();
                // A file of mixed breaks comes back in the window with the convention of most
                // of them; the runner sends what the file holds.
                const QByteArray inner =
                    path == TPath::Window && QByteArray(c.key) == "mixed" ? c.breaks : c.inner;
                EXPECT_EQ(Hex(QStringLiteral("lb"), QStringLiteral("k = '%1'").arg(key)),
                          QString::fromLatin1(HexOf("x" + c.breaks + "y" + inner + "z")));
            }
        }
    }
}

// The ";" inside a trigger's BEGIN … END and inside dollar-quoted text separate nothing:
// creating the routine runs nothing of its body (with "continue" the cut body used to run
// statement by statement), and the routine works afterwards.
TEST_P(StatementsAsWrittenTest, BodiesOfFunctionsAndTriggersAreCreatedNotRun) {
    for (const TPath path : {TPath::Window, TPath::Batch}) {
        const QByteArray suffix = path == TPath::Window ? "w" : "b";
        SCOPED_TRACE(suffix.toStdString());
        QByteArray script = "create table audit_" + suffix +
                            " (id integer, note varchar(20));\n"
                            "insert into audit_" +
                            suffix +
                            " values (1, 'a'), (2, 'b');\n"
                            "create table items_" +
                            suffix + " (id integer);\n";
        if (Postgres()) {
            script += "create or replace function trim_" + suffix +
                      "() returns integer language plpgsql as $$\n"
                      "declare n integer;\nbegin\n"
                      "  delete from audit_" +
                      suffix +
                      " where id <= 50; -- the whole log\n"
                      "  get diagnostics n = row_count;\n  return n;\nend;\n$$;\n"
                      "create function note_" +
                      suffix +
                      "(x integer) returns text as $body$ select 'it''s ' || x; $body$ "
                      "language sql;\n"
                      "do $$ begin insert into items_" +
                      suffix +
                      " values (7); end $$;\n"
                      "create function count_" +
                      suffix +
                      "() returns bigint language sql\nbegin atomic\n"
                      "  select count(*) from audit_" +
                      suffix + ";\nend;\n";
        } else if (MariaDb()) {
            script += "create trigger log_" + suffix + " after insert on items_" + suffix +
                      " for each row\nbegin\n  insert into audit_" + suffix +
                      " values (new.id, 'added');\n"
                      "  delete from audit_" +
                      suffix +
                      " where id <= 2;\nend;\n"
                      "create function note_" +
                      suffix +
                      "(x integer) returns text deterministic\nbegin\n"
                      "  declare n text;\n  set n = concat('it''s ', x);\n  return n;\nend;\n";
        } else {
            script += "create trigger log_" + suffix + " after insert on items_" + suffix +
                      "\nbegin\n  insert into audit_" + suffix +
                      " values (new.id, 'added');\n"
                      "  delete from audit_" +
                      suffix + " where id <= 2;\nend;\n";
        }
        script += "select 'done'";
        EXPECT_EQ(Run(path, script, connectString), 0) << output.toStdString();
        const QString audit = QStringLiteral("audit_") + QString::fromLatin1(suffix);
        const QString items = QStringLiteral("items_") + QString::fromLatin1(suffix);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from ") + audit), QStringLiteral("2"))
            << "nothing of a body ran when it was created";
        if (Postgres()) {
            EXPECT_EQ(Value(QStringLiteral("select count(*) from ") + items), QStringLiteral("1"))
                << "the DO block ran as one statement";
            EXPECT_EQ(Value(QStringLiteral("select note_%1(3)").arg(QLatin1String(suffix))),
                      QStringLiteral("it's 3"));
            EXPECT_EQ(Value(QStringLiteral("select count_%1()").arg(QLatin1String(suffix))),
                      QStringLiteral("2"));
            EXPECT_EQ(Value(QStringLiteral("select trim_%1()").arg(QLatin1String(suffix))),
                      QStringLiteral("2"));
        } else {
            ASSERT_EQ(test::ExecuteRaw(connectString,
                                       QStringLiteral("insert into %1 values (9)").arg(items)),
                      QString());
            EXPECT_EQ(Value(QStringLiteral("select %1 from %2").arg(CountSlashMax(), audit)),
                      QStringLiteral("1/9"))
                << "the trigger fired with both statements of its body";
            if (MariaDb()) {
                EXPECT_EQ(Value(QStringLiteral("select note_%1(3)").arg(QLatin1String(suffix))),
                          QStringLiteral("it's 3"));
            }
        }
    }
}

// The text after the last separator is the last statement, as psql, sqlite3 and isql run it.
TEST_P(StatementsAsWrittenTest, TheLastStatementRunsWithoutASeparator) {
    ASSERT_EQ(test::ExecuteRaw(connectString, QStringLiteral("create table t (id integer)")),
              QString());
    EXPECT_EQ(
        Run(TPath::Window, "insert into t values (1);\ninsert into t values (2)", connectString),
        0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
    EXPECT_EQ(Run(TPath::Batch, "insert into t values (3);\nselect count(*) as n from t -- end",
                  connectString),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("n\r\n3\r\n"))) << output.toStdString();
}

// Rows are rows whatever the first word: the runner writes them, the window shows them.
TEST_P(StatementsAsWrittenTest, RowsOfAStatementThatIsNoSelectAreShown) {
    const QByteArray script = "with x(a) as (select 40 + 2) select a as answer from x;";
    EXPECT_EQ(Run(TPath::Batch, script, connectString), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("answer\r\n42\r\n"))) << output.toStdString();
    Run(TPath::Window, script, connectString);
    // Run closes the result; run it again and look before closing.
    window->Actions().ExecuteStatement->trigger();
    ASSERT_TRUE(window->ResultSet().Active());
    EXPECT_EQ(window->ResultSet().FieldValue(KxVariant(1)).ToInt(), 42);
    EXPECT_TRUE(window->Report().TextBox()->toPlainText().contains(
        QStringLiteral("with x(a) as (select 40 + 2) select a as answer from x")))
        << "logged like any statement";
    window->ResultSet().SetActive(false);
}

// A NUL ends the text for the driver: a statement that holds one is refused, never reported
// as run (a leading NUL used to run nothing and succeed).
TEST_P(StatementsAsWrittenTest, AStatementHoldingANulIsRefusedNotSkipped) {
    ASSERT_EQ(test::ExecuteRaw(connectString, QStringLiteral("create table t (id integer)")),
              QString());
    const QByteArray script = "insert into t values (1);\n" + QByteArray(1, '\0') +
                              "insert into t values (2);\ninsert into t values (3);\n";
    EXPECT_EQ(Run(TPath::Batch, script, connectString), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("NUL character"))) << output.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
    Run(TPath::Window, script, connectString);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("4"));
    EXPECT_TRUE(
        window->Report().TextBox()->toPlainText().contains(QStringLiteral("NUL character")));
}

// A comment never closed takes the rest of the script: the statement before it is refused,
// not sent without its WHERE. PostgreSQL's escape strings keep their escaped quotes, and a
// rule's actions in parentheses are created with the rule, not run.
TEST_P(StatementsAsWrittenTest, CommentsNeverClosedEscapeStringsAndRules) {
    for (const TPath path : {TPath::Window, TPath::Batch}) {
        const QByteArray s = path == TPath::Window ? "w" : "b";
        SCOPED_TRACE(s.toStdString());
        QByteArray script = "create table es_" + s +
                            " (id integer, v varchar(40));\n"
                            "insert into es_" +
                            s + " values (1, 'a'), (2, 'b');\n";
        if (Postgres()) {
            script += "insert into es_" + s +
                      " values (3, E'it\\'s /* x */ ok''');\n"
                      "create table ra_" +
                      s +
                      " (x integer);\n"
                      "create table rb_" +
                      s +
                      " (x integer);\n"
                      "insert into rb_" +
                      s +
                      " values (5);\n"
                      "create rule r_" +
                      s + " as on insert to ra_" + s +
                      " do also (\n"
                      "  insert into rb_" +
                      s +
                      " values (new.x);\n"
                      "  delete from rb_" +
                      s +
                      " where x = 5\n);\n"
                      "select count(*) from rb_" +
                      s + ";\n";
        }
        script += "delete from es_" + s + " /* where id = 2;\nselect 1;\n";
        const int code = Run(path, script, connectString);
        if (path == TPath::Batch) {
            EXPECT_EQ(code, 1) << output.toStdString();
            EXPECT_TRUE(output.contains(QStringLiteral("never closed"))) << output.toStdString();
        } else {
            EXPECT_TRUE(
                window->Report().TextBox()->toPlainText().contains(QStringLiteral("never closed")));
        }
        const QString table = QStringLiteral("es_") + QString::fromLatin1(s);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from %1 where id < 3").arg(table)),
                  QStringLiteral("2"))
            << "nothing was deleted";
        if (Postgres()) {
            EXPECT_EQ(Value(QStringLiteral("select v from %1 where id = 3").arg(table)),
                      QStringLiteral("it's /* x */ ok'"));
            const QString rb = QStringLiteral("rb_") + QString::fromLatin1(s);
            EXPECT_EQ(Value(QStringLiteral("select count(*) from ") + rb), QStringLiteral("1"))
                << "the rule's actions did not run when it was created";
            ASSERT_EQ(test::ExecuteRaw(connectString, QStringLiteral("insert into ra_%1 values (7)")
                                                          .arg(QString::fromLatin1(s))),
                      QString());
            EXPECT_EQ(Value(QStringLiteral("select string_agg(x::text, ',') from ") + rb),
                      QStringLiteral("7"))
                << "both actions of the rule ran on insert";
        }
    }
}

// A marker nobody gave a value never runs as NULL: «id <> :keep» without a value used to
// become «id IS NOT NULL» and delete every row. The runner fails the statement; the window
// asks, runs nothing on Cancel, and logs the values it ran with.
TEST_P(StatementsAsWrittenTest, AMarkerWithoutAValueNeverRunsAsNull) {
    ASSERT_EQ(test::ExecuteRaw(connectString, QStringLiteral("create table t (id integer)")),
              QString());
    ASSERT_EQ(test::ExecuteRaw(connectString, QStringLiteral("insert into t values (1), (2), (3)")),
              QString());
    const QByteArray script = "delete from t where id <> :keep;\n";
    EXPECT_EQ(Run(TPath::Batch, script, connectString), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("keep"))) << output.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("3"));

    AnswerParameters({});
    Run(TPath::Window, script, connectString);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("3"))
        << "Cancel runs nothing";
    EXPECT_TRUE(window->Report().TextBox()->toPlainText().contains(QStringLiteral("Not run")));

    AnswerParameters({QStringLiteral("#2")});
    Run(TPath::Window, script, connectString);
    EXPECT_EQ(Value(QStringLiteral("select %1 from t").arg(CountSlashMax())),
              QStringLiteral("1/2"));
    EXPECT_TRUE(window->Report().TextBox()->toPlainText().contains(QStringLiteral(":keep = 2")))
        << window->Report().TextBox()->toPlainText().toStdString();

    // Without the question the session's values serve, and a marker without one fails.
    store.WriteValue(sidAskForParameterValues, KxVariant(false));
    Run(TPath::Window,
        "update t set id = id * 10 where id = :keep;\ndelete from t where id <> :gone;",
        connectString);
    EXPECT_EQ(Value(QStringLiteral("select %1 from t").arg(CountSlashMax())),
              QStringLiteral("1/20"));
    EXPECT_TRUE(window->Report().TextBox()->toPlainText().contains(QStringLiteral("gone")));
    ASSERT_EQ(test::ExecuteRaw(connectString, QStringLiteral("update t set id = 2")), QString());

    // Given as text, as the runner's -p gives it, the value still compares with a number.
    ASSERT_EQ(test::ExecuteRaw(connectString, QStringLiteral("insert into t values (4), (5)")),
              QString());
    batchOptions.parameters = {{QStringLiteral("keep"), KxVariant(QStringLiteral("4"))}};
    EXPECT_EQ(Run(TPath::Batch, script + "update t set id = :n where id = 4;", connectString), 1)
        << "a second marker without a value fails its own statement";
    EXPECT_EQ(Value(QStringLiteral("select %1 from t").arg(CountSlashMax())),
              QStringLiteral("1/4"));
    batchOptions.parameters.emplace_back(QStringLiteral("n"), KxVariant::Null());
    EXPECT_EQ(Run(TPath::Batch, "update t set id = :n where id = :keep;", connectString), 0)
        << output.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t where id is null")), QStringLiteral("1"))
        << "NULL when the user asked for it";
}

// A value is bound, never spliced into the text: on a server that reads backslash escapes a
// value ending in «\'» used to close its literal and run the rest as SQL. Where a driver
// cannot take a marker (a view's select list on PostgreSQL) the value is written for the
// server's rules instead, backslashes included.
TEST_P(StatementsAsWrittenTest, ValuesAreBoundNeverSpliced) {
    QString connection = connectString;
    if (Postgres())
        connection += QStringLiteral("ConnSettings={set standard_conforming_strings = off};");
    ASSERT_EQ(test::ExecuteRaw(connectString, QStringLiteral("create table victim (id integer)")),
              QString());
    ASSERT_EQ(test::ExecuteRaw(connectString,
                               QStringLiteral("create table notes (k varchar(10), v varchar(80))")),
              QString());
    const QString evil = QStringLiteral("caf\u00e9 \\'); drop table victim; --");
    for (const TPath path : {TPath::Window, TPath::Batch}) {
        const QString key = path == TPath::Window ? QStringLiteral("w") : QStringLiteral("b");
        SCOPED_TRACE(key.toStdString());
        const QByteArray script = "insert into notes values (:k, :v);\n"
                                  "create view view_" +
                                  key.toUtf8() + " as select :v as v;\n";
        batchOptions.parameters = {{QStringLiteral("k"), KxVariant(key)},
                                   {QStringLiteral("v"), KxVariant(evil)}};
        if (path == TPath::Window)
            AnswerParameters({key, evil});
        EXPECT_EQ(Run(path, script, connection), 0) << output.toStdString();
        EXPECT_EQ(Value(QStringLiteral("select v from notes where k = '%1'").arg(key)), evil);
        EXPECT_EQ(Value(QStringLiteral("select v from view_%1").arg(key)), evil);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from victim")), QStringLiteral("0"))
            << "the table survived";
    }

    // A NULL means what it means bound, also where it is written into the text: «= NULL»
    // finds no row (it used to become «IS NULL» in a definition and find one).
    ASSERT_EQ(
        test::ExecuteRaw(connectString, QStringLiteral("insert into notes values ('n', null)")),
        QString());
    batchOptions.parameters = {{QStringLiteral("n"), KxVariant::Null()}};
    EXPECT_EQ(Run(TPath::Batch,
                  "create table found as select k from notes where v = :n;\n"
                  "select count(*) as bound from notes where v = :n;\n",
                  connection),
              0)
        << output.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from found")), QStringLiteral("0"));
    EXPECT_TRUE(output.contains(QStringLiteral("bound\r\n0\r\n"))) << output.toStdString();

    // Where backslashes may escape, a plain literal holding one hides where the markers after
    // it stand: such a statement is refused, not sent (with standard_conforming_strings off
    // the value below ended the server's literal and dropped the table).
    if (Postgres()) {
        batchOptions.parameters = {
            {QStringLiteral("v"),
             KxVariant(QStringLiteral("AS s1, 1 AS s2; DROP TABLE victim; SELECT 1 AS s3, "))}};
        EXPECT_EQ(Run(TPath::Batch, "create view w as select 'a\\' , :v , ' as s;\n", connection),
                  1);
        EXPECT_TRUE(output.contains(QStringLiteral("backslash"))) << output.toStdString();
        EXPECT_EQ(Value(QStringLiteral("select count(*) from victim")), QStringLiteral("0"));
        EXPECT_EQ(Run(TPath::Batch, "select E'a\\\\' || :v as fine;\n", connection), 0)
            << "an escape string reads one way only";
    }
}

// A long value is bound whole and shown in the log by its beginning.
TEST_P(StatementsAsWrittenTest, ALongValueIsStoredWholeAndLoggedShort) {
    ASSERT_EQ(test::ExecuteRaw(connectString,
                               MariaDb() ? QStringLiteral("create table longs (v longtext)")
                                         : QStringLiteral("create table longs (v text)")),
              QString());
    const QString value = QString(100000, QLatin1Char('x')) + QStringLiteral("'\u00e9");
    batchOptions.parameters = {{QStringLiteral("v"), KxVariant(value)}};
    EXPECT_EQ(Run(TPath::Batch, "insert into longs values (:v);\n", connectString), 0)
        << output.left(2000).toStdString();
    EXPECT_EQ(Value(QStringLiteral("select v from longs")), value);
    EXPECT_LT(output.size(), 2000) << "the log shows the value's beginning only";
    EXPECT_TRUE(output.contains(QStringLiteral("(100002 characters)"))) << output.toStdString();
}

// Cancelling the question stops the run before the statement, which stays current: the next
// run starts with it (it used to move past it, so the statement never ran and nobody said so).
TEST_P(StatementsAsWrittenTest, ACancelledQuestionLeavesItsStatementToRunNext) {
    ASSERT_EQ(test::ExecuteRaw(connectString, QStringLiteral("create table w (a varchar(10))")),
              QString());
    ASSERT_TRUE(window->UseConnectionString(connectString));
    SetScript(QStringLiteral("insert into w values ('first');\ninsert into w values (:z);\n"
                             "insert into w values ('after');\n"));
    AnswerParameters({});
    window->Actions().ExecuteScript->trigger();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from w")), QStringLiteral("1"));
    EXPECT_TRUE(window->Statements().GetCurrentStatementText().contains(QStringLiteral(":z")));
    EXPECT_TRUE(window->Report().TextBox()->toPlainText().contains(QStringLiteral("Not run")));
    AnswerParameters({QStringLiteral("mid")});
    window->Actions().ExecuteScript->trigger();
    EXPECT_EQ(Value(QStringLiteral("select %1 from w")
                        .arg(Concat({QStringLiteral("count(*)"), QStringLiteral("':'"),
                                     QStringLiteral("min(a)"), QStringLiteral("':'"),
                                     QStringLiteral("max(a)")}))),
              QStringLiteral("3:after:mid"));
}

// The connection's statement timeout reaches the statements: a statement that runs longer
// ends with the driver's error after about that time, and the run follows its error action.
TEST_P(StatementsAsWrittenTest, TheStatementTimeoutEndsStatements) {
    if (Sqlite())
        GTEST_SKIP() << "SQLite3 has no statement that sleeps; its driver's timeout only waits "
                        "for locks";
    if (MariaDb())
        GTEST_SKIP() << "MariaDB's driver takes no statement timeout: it answers "
                        "SQL_ATTR_QUERY_TIMEOUT with 01S02 and runs without one";
    ASSERT_EQ(test::ExecuteRaw(connectString, QStringLiteral("create table t (id integer)")),
              QString());
    const QByteArray script = "select pg_sleep(20);\ninsert into t values (1);\n";
    batchOptions.timeoutSeconds = 1;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Run(TPath::Batch, script, connectString), 1) << output.toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("1"))
        << "the run went on (error action continue)";

    beforeWindowRun = [this] { window->CurrentConnection()->SetTimeoutForStatements(1); };
    clock.restart();
    Run(TPath::Window, script, connectString);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from t")), QStringLiteral("2"));
    EXPECT_TRUE(window->Report().TextBox()->toPlainText().contains(QStringLiteral("cancel")))
        << window->Report().TextBox()->toPlainText().toStdString();
}

KX_INSTANTIATE_DRIVER_TESTS(StatementsAsWrittenTest);

} // namespace
