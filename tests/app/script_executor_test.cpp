/*
 * Runs SQL scripts through TKxScriptExecutor on each test driver and checks what reaches the
 * database, the execution log and the result views. The fixture builds one chain per test: a
 * syntax-coloured editor model feeds TKxScriptStatements, which the executor walks statement by
 * statement over one shared ODBC connection. Every log line is captured with its colour. Row
 * counts of table t are read on a separate connection, so they show only what other sessions can
 * see. Message boxes are scripted so that error prompts answer themselves, and the parameterised
 * tests are instantiated for the test drivers near the end.
 */
#include "app/application_settings.h"
#include "app/execution_log.h"
#include "app/script_comments.h"
#include "app/script_executor.h"
#include "app/script_statements.h"
#include "dbcore/sql_property.h"
#include "editor/sql_syntax_setup.h"
#include "editor/syntax_coloring.h"
#include "foundation/storage_helpers.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_direct_statement.h"
#include "odbc/odbc_recordset.h"
#include "odbc/odbc_result_text.h"
#include "odbc/odbc_statement.h"
#include "quoted_text_scripts.h"
#include "support/driver_test.h"
#include "support/scripted_message_box.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace kx;
using test::TTestResultSet;

// A data source that quotes identifiers with something other than double quotes.
class TBracketQuotingExecutor : public TKxScriptExecutor {
public:
    using TKxScriptExecutor::TKxScriptExecutor;

protected:
    // Returning true makes the executor read double-quoted text as a string literal; the end of
    // DoubleQuotesFollowTheDataSourcesIdentifierQuote shows such text logged and run with single
    // quotes.
    bool DoubleQuotesDelimitStrings() override { return true; }
};

// Fixture shared by the driver-parameterised tests below; each test gets a fresh table t, settings
// store, log capture and executor.
class ScriptExecutorTest : public test::DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // A skipped driver has no database to prepare, so the rest of the setup is left out.
        if (IsSkipped())
            return;
        // The script is split as the window splits it: by the SQL colouring.
        KxLoadSqlSyntaxSetup(editor.SyntaxColoring());
        // Spans are attached only after the setup is loaded, so statement boundaries follow
        // coloured tokens, and a separator inside quotes or comments splits nothing.
        KxAttachSyntaxSpans(statements, editor.SyntaxColoring());
        // Settings go to a file under dir, so values a test writes, such as ErrorAction or
        // LogAttributes, start afresh for each test.
        KxConfigureApplicationStore(store, QDir(dir.path()).filePath(QStringLiteral("t.PRS")));
        connection.SetName(QStringLiteral("Connection1"));
        connection.SetODBCEnvironment(&environment);
        connection.SetConnectionString(connectString);
        // Table t is created through the shared connection, which is then closed, so every test
        // starts with it inactive and each run must reopen it on demand.
        connection.ExecuteDirect(QStringLiteral("CREATE TABLE t (id INTEGER, name VARCHAR(20))"));
        connection.SetActive(false);
        // Each line is kept with its colour so that EntriesOf can pick statements, errors or
        // results apart.
        log.OnAddText = [this](const QString& text, TColor color) {
            entries.append({text, color});
        };
        executor.SetConnection(&connection);
        // The executor pumps events through this hook during a run, and a test can set onPump to
        // act at each pump.
        executor.ProcessEvents = [this] {
            if (onPump)
                onPump();
        };
    }

    void Load(const QString& script) {
        editor.SetAllText(script);
        // Resetting moves the current statement to the start of the new text, so
        // ExecuteRemainingStatements runs the whole script and ExecuteCurrentStatement runs its
        // first statement.
        statements.ResetCurrentStatement();
    }

    // Counts rows of t on a fresh connection of its own, so uncommitted work of the shared
    // connection stays invisible where the driver isolates sessions. The condition is pasted in as
    // is, e.g. Count("id >= 5") queries SELECT count(*) FROM t WHERE id >= 5.
    long long Count(const char* where = "1 = 1") {
        TKxOdbcConnection reader;
        reader.SetODBCEnvironment(&environment);
        reader.SetConnectionString(connectString);
        TTestResultSet query;
        query.SetODBCConnection(&reader);
        query.SQL().SetAsString(
            QStringLiteral("SELECT count(*) FROM t WHERE %1").arg(QString::fromLatin1(where)));
        query.SetActive(true);
        return query.FirstValue().toLongLong();
    }

    // Returns the trimmed texts of the captured lines in the given colour, in the order they were
    // logged.
    QStringList EntriesOf(TColor color) const {
        QStringList texts;
        for (const auto& [text, c] : entries)
            if (c == color)
                texts.append(KxTrimLogText(text));
        return texts;
    }

    // Members are built in declaration order, and later ones take earlier ones by reference: log
    // needs store, statements needs editor, and executor needs statements, store and log.
    TKxPersistentData store;
    TKxExecutionLog log{store};
    QList<std::pair<QString, TColor>> entries;
    TKxOdbcEnvironment environment;
    TKxOdbcConnection connection;
    TSyntaxTextModel editor;
    TKxScriptStatements statements{editor};
    TKxScriptExecutor executor{statements, store, log};
    std::function<void()> onPump;
};

TEST_P(ScriptExecutorTest, AFailingStatementAsksAndNoEndsTheRun) {
    Load(QStringLiteral("insert into t values (1, 'a');\r\ninsert into missing values (2);\r\n"
                        "insert into t values (3, 'c');"));
    {
        // The single scripted Yes answers the prompt raised by the failed second statement, so the
        // first and third inserts land, giving 2 rows.
        test::ScriptedMessageBox box({id::Yes});
        executor.ExecuteRemainingStatements();
        ASSERT_EQ(box.Seen().size(), 1u);
        EXPECT_TRUE(box.Seen()[0].text.endsWith(
            QStringLiteral("\r\rContinue executing the remaining SQL statements ?")));
    }
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(EntriesOf(kxLogErrorColor).size(), 1) << "the error is logged in red";
    EXPECT_TRUE(connection.Active()) << "the session lasts after the run, also in auto-commit";

    Load(QStringLiteral("insert into t values (4, 'd');\r\ninsert into missing values (5);\r\n"
                        "insert into t values (6, 'f');"));
    // Second run: No ends it with EKxException after row 4 is inserted, so the count goes from 2
    // to 3 and row 6 never runs.
    test::ScriptedMessageBox box({id::No});
    EXPECT_THROW(executor.ExecuteRemainingStatements(), EKxException);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(statements.GetCurrentStatementText(),
              QStringLiteral("insert into missing values (5);"))
        << "the failed statement stays current";
    // Executing() is false again after the exception, so a new run can start.
    EXPECT_FALSE(executor.Executing());
}

TEST_P(ScriptExecutorTest, ContinueOperationReachesTheLastStatement) {
    KxOpenKey(&store, QStringLiteral("\\GeneralSettings"), true);
    // No box is scripted here, yet with this stored ErrorAction the run goes past both failures:
    // two red entries, and the third insert still leaves 1 row.
    store.WriteString(QStringLiteral("ErrorAction"), QStringLiteral("0"));
    Load(QStringLiteral("insert into missing values (1);\r\ninsert into nothere values (2);\r\n"
                        "insert into t values (3, 'c');"));
    executor.ExecuteRemainingStatements();
    EXPECT_EQ(EntriesOf(kxLogErrorColor).size(), 2);
    EXPECT_EQ(Count(), 1);
}

// Whatever its first word, a statement is logged (the log attributes decide, every kind by
// default) and the rows it returns reach whoever shows them; an ODBC escape such as «{call p}»
// is a comment, so nothing runs for it.
TEST_P(ScriptExecutorTest, EveryStatementIsLoggedAndItsRowsAreShownWhateverItsFirstWord) {
    QStringList rows;
    // Collects column 1 of every fetched row as text, writing NULL for a null value.
    executor.OnResultRows = [&](TKxOdbcDirectStatement& statement, const QString&) {
        TKxOdbcResultText result(statement.OdbcHandle(), &statement,
                                 statement.ODBCConnection()->DriverTraits());
        while (result.Fetch())
            rows << result.Text(1, 0).value_or(QStringLiteral("NULL"));
        return true;
    };
    // MariaDB's driver reads no result of a VALUES statement and leaves its rows unread on
    // the connection ("Commands out of sync" for every statement after it): it is left out.
    const QString values = MariaDb() ? QString() : QStringLiteral("VALUES (7);\n");
    // Trace: the WITH gives 42, {call p} runs nothing, VALUES gives 7 where the driver reports
    // columns, RETURNING gives 5, and the final SELECT, which has no separator, gives r.
    Load(QStringLiteral("WITH x AS (SELECT 41 AS a) SELECT a + 1 FROM x;\n{call p};\n") + values +
         QStringLiteral("INSERT INTO t VALUES (5, 'r') RETURNING id;\nselect name from t"));
    executor.ExecuteRemainingStatements();
    // The SQLite3 driver answers VALUES and RETURNING without result columns (isql shows
    // nothing for them either): what a statement returns is the driver's answer.
    const QStringList expected =
        Postgres()  ? QStringList{QStringLiteral("42"), QStringLiteral("7"), QStringLiteral("5"),
                                 QStringLiteral("r")}
        : MariaDb() ? QStringList{QStringLiteral("42"), QStringLiteral("5"), QStringLiteral("r")}
                    : QStringList{QStringLiteral("42"), QStringLiteral("r")};
    EXPECT_EQ(rows, expected)
        << "without a result set of its own, a SELECT runs directly like the others";
    EXPECT_EQ(Count(), 1) << "the INSERT … RETURNING ran once";
    // Logged texts carry no trailing separator, and the escape leaves no entry, so VALUES, when
    // present, comes second.
    QStringList logged{QStringLiteral("WITH x AS (SELECT 41 AS a) SELECT a + 1 FROM x"),
                       QStringLiteral("INSERT INTO t VALUES (5, 'r') RETURNING id"),
                       QStringLiteral("select name from t")};
    if (!MariaDb())
        logged.insert(1, QStringLiteral("VALUES (7)"));
    EXPECT_EQ(EntriesOf(kxLogStatementColor), logged);
    EXPECT_TRUE(EntriesOf(kxLogErrorColor).isEmpty()) << "«{call p}» is a comment: nothing ran";

    // The attributes still decide: without other statements, WITH and VALUES leave no trace.
    KxOpenKey(&store, QStringLiteral("\\GeneralSettings"), true);
    // Clearing the laOtherStatements bit from the defaults stops logging of that kind of
    // statement, here WITH or VALUES, while delete from t is still logged.
    store.WriteString(QStringLiteral("LogAttributes"),
                      QString::number(kxDefaultLogAttributes & ~(1 << laOtherStatements)));
    entries.clear();
    Load((MariaDb() ? QStringLiteral("WITH x AS (SELECT 1 AS a) SELECT a FROM x;")
                    : QStringLiteral("VALUES (1);")) +
         QStringLiteral("\ndelete from t;"));
    executor.ExecuteRemainingStatements();
    EXPECT_EQ(EntriesOf(kxLogStatementColor), QStringList{QStringLiteral("delete from t")});

    // Rows nobody can take are an error, never dropped in silence.
    executor.OnResultRows = nullptr;
    // With no OnResultRows handler and no result set, a statement that returns rows throws
    // EKxException.
    Load(QStringLiteral("WITH x AS (SELECT 1 AS a) SELECT a FROM x"));
    EXPECT_THROW(executor.ExecuteCurrentStatement(), EKxException);
}

// A statement that returns rows though it is no SELECT shows them in the grid's recordset from
// its one execution: the recordset takes the executed result over, read-only, and never runs
// the statement again.
TEST_P(ScriptExecutorTest, RowsOfAStatementThatIsNoSelectAreAdoptedAndNeverRunAgain) {
    TKxOdbcRecordset grid;
    grid.SetODBCConnection(&connection);
    executor.SetResultSet(&grid);
    executor.SetScrollableResults(true);
    // The handler moves the ODBC handle from the statement into the grid and returns false; from
    // then on the grid holds the executed result.
    executor.OnResultRows = [&](TKxOdbcDirectStatement& statement, const QString& text) {
        grid.AdoptExecutedResult(statement.TakeHandle(), text);
        return false;
    };
    // When the adopted result closes, the grid passes on how many further results it did not show,
    // and the log writes that as a result line.
    grid.OnAdoptedResultClosed = [&](int further) { log.LogFurtherResultsNotShown(further); };
    Load(QStringLiteral("WITH v(id, name) AS (VALUES (1, 'a'), (2, 'b'), (3, 'c'))\n"
                        "SELECT id, name FROM v;\ninsert into t values (4, 'd');"));
    executor.ExecuteCurrentStatement();
    ASSERT_TRUE(grid.Active());
    EXPECT_TRUE(grid.AdoptedResult());
    EXPECT_EQ(grid.Fields().size(), 2u);
    // Whether the adopted cursor scrolls depends on the driver; either way the third row holds c.
    if (grid.Scrollable()) {
        grid.MoveToLast();
        EXPECT_EQ(grid.FieldValue(KxVariant(QStringLiteral("name"))).ToString(),
                  QStringLiteral("c"));
        grid.MoveToFirst();
        EXPECT_EQ(grid.FieldValue(KxVariant(1)).ToInt(), 1) << "the rows can be browsed back";
    } else {
        // psqlODBC keeps scrollable cursors for SELECT: other results go forward only.
        grid.MoveToNext();
        grid.MoveToNext();
        EXPECT_EQ(grid.FieldValue(KxVariant(QStringLiteral("name"))).ToString(),
                  QStringLiteral("c"));
    }
    // An adopted result can be neither run again nor edited, since its statement must not execute
    // a second time.
    EXPECT_FALSE(grid.CanExecuteOperation(roReExecuteStatement, nullptr));
    EXPECT_FALSE(grid.CanExecuteOperation(roEdit, nullptr));

    // The next statement, no SELECT and without rows, leaves the result where it is.
    statements.NextStatement();
    // This insert returns no rows, so the adopted result stays active, t gains row 4, and the open
    // result keeps the connection active.
    executor.ExecuteCurrentStatement();
    EXPECT_TRUE(grid.Active());
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(connection.Active()) << "an open result set keeps the connection";

    if (Postgres()) {
        // psqlODBC runs a text of several statements as one: the window shows the first
        // result and says how many it did not show once that one closes.
        entries.clear();
        // Four statements go as one text: the grid shows the first result, 1, and closing it logs
        // the two other SELECT results as not shown, while the UPDATE returns none.
        executor.ExecuteSqlStatement(QStringLiteral("WITH x AS (SELECT 1 AS a) SELECT a FROM x; "
                                                    "SELECT 2; UPDATE t SET id = id; SELECT 3"),
                                     false);
        ASSERT_TRUE(grid.AdoptedResult());
        EXPECT_EQ(grid.FieldValue(KxVariant(1)).ToInt(), 1);
        grid.SetActive(false);
        EXPECT_TRUE(EntriesOf(kxLogResultColor)
                        .contains(QStringLiteral("2 further result set(s) not shown")))
            << EntriesOf(kxLogResultColor).join(QLatin1Char('|')).toStdString();

        // Rows 5 and 6 are inserted and id 5 comes first; closing the grid must not rerun the
        // insert, so the count of id >= 5 stays 2.
        Load(QStringLiteral("INSERT INTO t VALUES (5, 'e'), (6, 'f') RETURNING id, name"));
        executor.ExecuteCurrentStatement();
        ASSERT_TRUE(grid.AdoptedResult());
        EXPECT_EQ(grid.FieldValue(KxVariant(1)).ToInt(), 5);
        grid.SetActive(false);
        EXPECT_EQ(Count("id >= 5"), 2) << "inserted once, and not again when closed";
    }

    // A SELECT replaces it through the recordset's own execution.
    Load(QStringLiteral("select name from t where id = 4"));
    // A plain SELECT is run by the recordset itself, so the grid is no longer adopted and may
    // re-execute; row 4 from the earlier insert gives d.
    executor.ExecuteCurrentStatement();
    EXPECT_FALSE(grid.AdoptedResult());
    EXPECT_EQ(grid.FieldValue(KxVariant(1)).ToString(), QStringLiteral("d"));
    EXPECT_TRUE(grid.CanExecuteOperation(roReExecuteStatement, nullptr));
    grid.SetActive(false);
}

TEST_P(ScriptExecutorTest, StopTakesEffectBetweenStatements) {
    Load(QStringLiteral("insert into t values (1, 'a');\r\ninsert into t values (2, 'b');\r\n"
                        "insert into t values (3, 'c');\r\ninsert into t values (4, 'd');\r\n"
                        "insert into t values (5, 'e');"));
    // Stop is called from the log hook when the third insert is logged; the run finishes that
    // statement and halts with the fourth current, leaving 3 rows and a closing total-time line.
    log.OnAddText = [this](const QString& text, TColor color) {
        entries.append({text, color});
        if (text.contains(QStringLiteral("(3, 'c')")))
            executor.Stop(); // pressed while the third statement runs
    };
    executor.ExecuteRemainingStatements();
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(statements.GetCurrentStatementText(),
              QStringLiteral("insert into t values (4, 'd');"));
    ASSERT_FALSE(EntriesOf(kxLogResultColor).isEmpty());
    EXPECT_TRUE(
        EntriesOf(kxLogResultColor).last().startsWith(QStringLiteral("Total execution time")));
}

// As psql, sqlite3 and isql run it: the text after the last separator is the last statement.
TEST_P(ScriptExecutorTest, TheLastStatementRunsWithoutASeparator) {
    // The third statement ends in a line comment without a separator, yet it runs: 3 statements,
    // and it stays current with its comment, its CRLF shown as a single newline.
    Load(QStringLiteral("insert into t values (1, 'a');\r\ninsert into t values (2, 'b');\r\n"
                        "insert into t values (3, 'c')  -- the end\r\n"));
    executor.ExecuteRemainingStatements();
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(executor.StatementsRun(), 3);
    EXPECT_EQ(statements.GetCurrentStatementText(),
              QStringLiteral("insert into t values (3, 'c')  -- the end\n"));
    // Run again while the last statement is current, only it repeats, so the count goes from 3 to
    // 4.
    executor.ExecuteRemainingStatements();
    EXPECT_EQ(Count(), 4) << "on the last statement only that one runs";
}

TEST_P(ScriptExecutorTest, EmptyStatementsSkipNothing) {
    // Doubled separators, comment-only statements and empty ones are stepped over; the three
    // inserts each run once.
    Load(QStringLiteral(
        "insert into t values (1, 'a');;\r\n/* only a note */;\r\n-- and one more\r\n;"
        "insert into t values (2, 'b');\r\n;\r\ninsert into t values (3, 'c');"));
    executor.ExecuteRemainingStatements();
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Count("id = 2"), 1);
}

TEST_P(ScriptExecutorTest, SeparatorsInQuotedTextSplitNothing) {
    test::ScriptedMessageBox box; // any error would ask, and fail the test
    // The quoted value holds a separator, but splitting by colouring keeps each statement whole,
    // so every row loads with the value intact.
    Load(test::MultiRowInsertScript(Quoted(QStringLiteral("semi;colon"))));
    executor.ExecuteRemainingStatements();
    EXPECT_TRUE(EntriesOf(kxLogErrorColor).isEmpty())
        << EntriesOf(kxLogErrorColor).join(QLatin1Char('|')).toStdString();
    test::ExpectEveryArtistLoaded(connectString, Quoted(QStringLiteral("semi;colon")));

    // The second script's check requires the quoted value to be stored and the table to be kept.
    Load(test::InjectionScript());
    executor.ExecuteRemainingStatements();
    EXPECT_TRUE(EntriesOf(kxLogErrorColor).isEmpty());
    test::ExpectValueStoredAndTableKept(connectString);
    EXPECT_TRUE(box.Seen().empty());
}

// Empty statements before the last one change nothing: it runs.
TEST_P(ScriptExecutorTest, TheLastStatementRunsAfterEmptyOnes) {
    // Three separator forms before an unterminated last insert; t is emptied before each, so both
    // rows are counted fresh.
    for (const char* script :
         {"insert into t values (1, 'a');;insert into t values (2, 'b')",
          "insert into t values (1, 'a');\r\n/* x */;\r\ninsert into t values (2, 'b')",
          "insert into t values (1, 'a');\r\ninsert into t values (2, 'b')"}) {
        SCOPED_TRACE(script);
        connection.ExecuteDirect(QStringLiteral("delete from t"));
        // Closed again so that each script starts on an inactive connection.
        connection.SetActive(false);
        Load(QString::fromUtf8(script));
        executor.ExecuteRemainingStatements();
        EXPECT_EQ(Count(), 2);
        EXPECT_EQ(Count("id = 2"), 1);
    }
}

TEST_P(ScriptExecutorTest, DoubleQuotesFollowTheDataSourcesIdentifierQuote) {
    connection.ExecuteDirect(QStringLiteral("INSERT INTO t VALUES (1, 'real')"));
    TTestResultSet resultSet;
    resultSet.SetODBCConnection(&connection);
    executor.SetResultSet(&resultSet);
    Load(QStringLiteral("select \"name\" from t;"));
    executor.ExecuteCurrentStatement();
    ASSERT_TRUE(resultSet.Active());
    EXPECT_TRUE(connection.Active()) << "an open result set keeps the connection";
    // Where identifiers are quoted with backquotes, "name" is a text and the row gives name;
    // elsewhere it names the column and gives real.
    if (MariaDb()) {
        EXPECT_EQ(resultSet.FirstValue(), QStringLiteral("name"))
            << "identifiers are quoted with ` here, so double quotes delimit a text";
    } else {
        EXPECT_EQ(resultSet.FirstValue(), QStringLiteral("real")) << "the column, not a constant";
    }
    // After a single statement, ExecutionTimeText carries this label.
    EXPECT_TRUE(executor.ExecutionTimeText().startsWith(QStringLiteral("SQL execution time: ")));
    resultSet.SetActive(false);

    // A second executor over the same statements, store and log, differing only in the quote rule.
    TBracketQuotingExecutor other(statements, store, log);
    other.SetConnection(&connection);
    Load(QStringLiteral("update t set id = 2 where name = \"real\";"));
    other.ExecuteCurrentStatement();
    EXPECT_TRUE(EntriesOf(kxLogStatementColor)
                    .contains(QStringLiteral("update t set id = 2 where name = 'real'")))
        << EntriesOf(kxLogStatementColor).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Count("id = 2"), 1);
}

TEST_P(ScriptExecutorTest, ManualCommitKeepsTheWorkForTheUser) {
    // With attributes cleared, a run leaves its work in one open transaction, which
    // TransactionCount reports.
    connection.SetAttributes(0);
    Load(QStringLiteral("insert into t values (1, 'a');\r\ninsert into t values (2, 'b');"));
    executor.ExecuteRemainingStatements();
    EXPECT_TRUE(connection.Active()) << "not closed: that would roll the work back";
    // Both inserts share the one transaction.
    EXPECT_EQ(connection.TransactionCount(), 1);
    if (Postgres()) {
        EXPECT_EQ(Count(), 0) << "not visible to others before Commit";
    }
    connection.CommitTransaction();
    EXPECT_EQ(Count(), 2);

    Load(QStringLiteral("delete from t;"));
    executor.ExecuteCurrentStatement();
    // The single delete opens a new transaction, and rolling it back keeps the 2 rows.
    EXPECT_EQ(connection.TransactionCount(), 1);
    connection.RollbackTransaction();
    EXPECT_EQ(Count(), 2);
}

TEST_P(ScriptExecutorTest, EveryManualCommitRunAfterACloseIsCountedAgain) {
    connection.SetAttributes(0);
    Load(QStringLiteral("insert into t values (1, 'a');"));
    executor.ExecuteCurrentStatement();
    EXPECT_EQ(connection.TransactionCount(), 1);
    connection.CommitTransaction();
    connection.SetActive(false); // Close SQL Query after the Commit
    // Closing the connection drops the count to 0, so the next run that reopens it counts its own
    // transaction again.
    EXPECT_EQ(connection.TransactionCount(), 0);

    // Reopened on demand by the next run, which counts its own transaction again.
    Load(QStringLiteral("insert into t values (2, 'b');\r\ninsert into t values (3, 'c');"));
    executor.ExecuteRemainingStatements();
    EXPECT_TRUE(connection.Active());
    EXPECT_EQ(connection.TransactionCount(), 1) << "Commit and Rollback are offered again";
    if (Postgres()) {
        EXPECT_EQ(Count(), 1) << "the second run waits for its Commit";
    }
    connection.CommitTransaction();
    EXPECT_EQ(Count(), 3);
    connection.SetActive(false);
    EXPECT_EQ(Count(), 3) << "closing after Commit loses nothing";

    // Closed without Commit: rolled back, and the run after it begins afresh.
    Load(QStringLiteral("delete from t;"));
    executor.ExecuteCurrentStatement();
    // Closing without Commit rolls the delete back and keeps 3 rows; the same statement then runs
    // on a reopened connection in a new transaction, and its Commit empties t.
    connection.SetActive(false);
    EXPECT_EQ(Count(), 3);
    executor.ExecuteCurrentStatement();
    EXPECT_EQ(connection.TransactionCount(), 1);
    connection.CommitTransaction();
    EXPECT_EQ(Count(), 0);
}

KX_INSTANTIATE_DRIVER_TESTS(ScriptExecutorTest);

// SqlLineText folds CR, LF, tabs and runs of spaces into single spaces and trims both ends.
TEST(ScriptExecutorTextTest, SqlLineFoldsWhiteSpace) {
    EXPECT_EQ(TKxScriptExecutor::SqlLineText(QStringLiteral("select *\r\n\tfrom  t \r\n")),
              QStringLiteral("select * from t"));
}

} // namespace
