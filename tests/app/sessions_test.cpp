// A connection of the window keeps its session from one run to the next: what one Ctrl+E
// creates or sets is there for the next, until the user ends the session.

#include "app/main_actions.h"
#include "app/main_window.h"
#include "app/script_statements.h"
#include "datactrls/data_grid.h"
#include "dialogs/report_window.h"
#include "editor/syntax_editor.h"
#include "foundation/message_box.h"
#include "main_window_fixture.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_recordset.h"
#include "support/scripted_message_box.h"
#include "support/test_databases.h"
#include "test_result_set.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <deque>
#include <gtest/gtest.h>

namespace {

using namespace kx;

class SessionTest : public test::MainWindowTest {
protected:
    // Runs the script's statements one Ctrl+E each, as the user steps through them with F6,
    // and answers the messages shown: a message nobody expected (an error) fails the test.
    std::vector<test::ScriptedMessageBox::Shown> RunOneByOne(const QString& script,
                                                             std::deque<int> answers = {}) {
        test::ScriptedMessageBox box(std::move(answers));
        SetScript(script);
        for (;;) {
            window->Actions().ExecuteStatement->trigger();
            if (!window->Actions().NextStatement->isEnabled())
                break;
            window->Actions().NextStatement->trigger();
        }
        return box.Seen();
    }
    QStringList FirstRow() const {
        QStringList cells;
        if (window->ResultSet().Active())
            for (int column = 0; column < window->Grid().ColumnCount(); ++column)
                cells << window->Grid().CellText(1, column);
        return cells;
    }
    // The first value of `sql` on a connection of its own.
    QString Read(const QString& sql) {
        TKxOdbcConnection reader;
        reader.SetODBCEnvironment(&environment);
        reader.SetConnectionString(connectString);
        test::TTestResultSet query;
        query.SetODBCConnection(&reader);
        query.SQL().SetAsString(sql);
        query.SetActive(true);
        return query.FirstValue();
    }
};

TEST_P(SessionTest, ATemporaryTableLastsFromOneExecuteToTheNext) {
    ASSERT_TRUE(window->UseConnectionString(connectString));
    RunOneByOne((MariaDb() ? QStringLiteral("CREATE TEMPORARY TABLE")
                           : QStringLiteral("CREATE TEMP TABLE")) +
                QStringLiteral(" scratch (v INTEGER);\n"
                               "INSERT INTO scratch VALUES (7);\nSELECT v FROM scratch;"));
    EXPECT_EQ(FirstRow(), QStringList{QStringLiteral("7")});
    EXPECT_TRUE(window->CurrentConnection()->Active());

    // The session lasts without a result set too.
    window->Actions().CloseRSStatement->trigger();
    EXPECT_TRUE(window->CurrentConnection()->Active());
    RunOneByOne(QStringLiteral("INSERT INTO scratch VALUES (8);\nSELECT count(*) FROM scratch;"));
    EXPECT_EQ(FirstRow(), QStringList{QStringLiteral("2")});

    // Disconnect ends it: the connection stays listed and current, the table is gone.
    ASSERT_TRUE(window->Actions().Disconnect->isEnabled());
    window->Actions().Disconnect->trigger();
    EXPECT_FALSE(window->CurrentConnection()->Active());
    EXPECT_FALSE(window->ResultSet().Active());
    EXPECT_EQ(window->Connections().Count(), 1);
    EXPECT_FALSE(window->Actions().Disconnect->isEnabled());
    const auto gone = RunOneByOne(QStringLiteral("INSERT INTO scratch VALUES (9);"), {id::Ok});
    ASSERT_EQ(gone.size(), 1u) << "the next session has no such table";
    EXPECT_EQ(gone[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(window->CurrentConnection()->Active()) << "opened again on demand";

    // Closing the window in auto-commit asks nothing.
    test::ScriptedMessageBox none;
    EXPECT_TRUE(Close());
    EXPECT_TRUE(none.Seen().empty());
}

// Settings of the session: PostgreSQL's search_path, MariaDB's sql_mode and user variables,
// SQLite's PRAGMA and ATTACH.
TEST_P(SessionTest, WhatASessionIsSetToLastsToTheNextStatement) {
    ASSERT_TRUE(window->UseConnectionString(connectString));
    if (MariaDb()) {
        RunOneByOne(
            QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',PIPES_AS_CONCAT');\n"
                           "SET @kept = 42;\nSELECT @kept, 'a' || 'b';"));
        EXPECT_EQ(FirstRow(), (QStringList{QStringLiteral("42"), QStringLiteral("ab")}))
            << "the variable is kept and || joins texts in this session";
        return;
    }
    if (Postgres()) {
        RunOneByOne(
            QStringLiteral("CREATE SCHEMA kept;\nCREATE TABLE kept.only_here (v INTEGER);\n"
                           "INSERT INTO kept.only_here VALUES (42);\nSET search_path TO kept;\n"
                           "SELECT v, current_setting('search_path') FROM only_here;"));
        EXPECT_EQ(FirstRow(), (QStringList{QStringLiteral("42"), QStringLiteral("kept")}));
        return;
    }
    const QString side = QDir(dir.path()).filePath(QStringLiteral("side.db"));
    RunOneByOne(
        QStringLiteral("ATTACH DATABASE '%1' AS side;\nCREATE TABLE side.kept (v INTEGER);\n"
                       "INSERT INTO side.kept VALUES (42);\nPRAGMA case_sensitive_like = ON;\n"
                       "SELECT v, 'a' LIKE 'A' FROM side.kept;")
            .arg(side));
    EXPECT_EQ(FirstRow(), (QStringList{QStringLiteral("42"), QStringLiteral("0")}))
        << "attached, and LIKE tells case apart";
    EXPECT_EQ(test::ExecuteRaw(QStringLiteral("Driver=SQLite3;Database=%1;").arg(side),
                               QStringLiteral("INSERT INTO kept VALUES (1)")),
              QString())
        << "the table is in the attached file";
}

// An open session with work not committed: switching away, Disconnect and closing the window
// ask about it, and do what the answer says.
TEST_P(SessionTest, WorkInAnOpenSessionIsAskedAboutBeforeTheSessionEnds) {
    ASSERT_TRUE(window->UseConnectionString(connectString));
    RunOneByOne(QStringLiteral("CREATE TABLE kept (v INTEGER);"));
    window->Actions().Autocommit->trigger();
    ASSERT_FALSE(window->Actions().Autocommit->isChecked());
    TKxOdbcConnection* connection = window->CurrentConnection();
    RunOneByOne(QStringLiteral("INSERT INTO kept VALUES (1);"));
    ASSERT_EQ(connection->TransactionCount(), 1);

    // Switching: Cancel stays, Yes commits and switches.
    const QString other = test::SqliteConnectionString(dir, QStringLiteral("other.db"));
    {
        test::ScriptedMessageBox box({id::Cancel});
        EXPECT_FALSE(window->UseConnectionString(other));
        ASSERT_EQ(box.Seen().size(), 1u);
        EXPECT_TRUE(box.Seen()[0].text.contains(QStringLiteral("has an open transaction")));
    }
    EXPECT_EQ(window->CurrentConnection(), connection);
    EXPECT_EQ(connection->TransactionCount(), 1);
    {
        test::ScriptedMessageBox box({id::Yes});
        EXPECT_TRUE(window->UseConnectionString(other));
        EXPECT_EQ(box.Seen().size(), 1u);
    }
    EXPECT_FALSE(connection->Active());
    EXPECT_EQ(Read(QStringLiteral("SELECT count(*) FROM kept")), QStringLiteral("1"));

    // Back, more work, Disconnect: No rolls it back.
    ASSERT_TRUE(window->SetCurrentConnection(window->Connections().IndexOf(connection)));
    RunOneByOne(QStringLiteral("INSERT INTO kept VALUES (2);"));
    {
        test::ScriptedMessageBox box({id::No});
        window->Actions().Disconnect->trigger();
        EXPECT_EQ(box.Seen().size(), 1u);
    }
    EXPECT_FALSE(connection->Active());
    EXPECT_EQ(Read(QStringLiteral("SELECT count(*) FROM kept")), QStringLiteral("1"));

    // Once more, then the window closes: Yes commits.
    RunOneByOne(QStringLiteral("INSERT INTO kept VALUES (3);"));
    {
        test::ScriptedMessageBox box({id::Yes});
        EXPECT_TRUE(Close());
        EXPECT_EQ(box.Seen().size(), 1u);
    }
    window.reset();
    EXPECT_EQ(Read(QStringLiteral("SELECT count(*) FROM kept")), QStringLiteral("2"));
}

// A row changed in the grid with auto-commit off is work of the transaction like a script's
// statement: it waits for Commit or Rollback, is asked about before the session ends, and
// the grid shows what the database holds once the transaction has ended.
TEST_P(SessionTest, AGridEditInManualCommitIsWorkThatWaitsForCommitOrRollback) {
    ASSERT_TRUE(window->UseConnectionString(connectString));
    RunOneByOne(QStringLiteral("CREATE TABLE kept (id INTEGER PRIMARY KEY, v VARCHAR(20));\n"
                               "INSERT INTO kept VALUES (1, 'stored');"));
    EXPECT_EQ(window->StatusText(4), QStringLiteral("Auto-commit"));
    RunOneByOne(QStringLiteral("SELECT id, v FROM kept;"));
    window->Actions().Autocommit->trigger();
    EXPECT_EQ(window->StatusText(4), QStringLiteral("Manual commit"))
        << "nobody works in manual commit without seeing it";
    TKxOdbcConnection* connection = window->CurrentConnection();
    const auto editFirstRow = [&](const QString& text) {
        TKxIDataGrid& grid = window->Grid();
        grid.SetFocusedColumn(1);
        grid.OpenEditor();
        ASSERT_TRUE(grid.EditorVisible());
        grid.Editor()->setText(text);
        grid.CommitEditor();
        window->ResultSet().ExecuteOperation(roApplyChanges, nullptr);
        QCoreApplication::processEvents();
    };
    const auto stored = [&] { return Read(QStringLiteral("SELECT v FROM kept WHERE id = 1")); };
    const auto commitEnabled = [&] {
        return window->Actions().CommitTransaction->isEnabled() &&
               window->Actions().RollbackTransaction->isEnabled();
    };

    // A result read in auto-commit and edited after the switch.
    editFirstRow(QStringLiteral("rolled back"));
    EXPECT_EQ(stored(), QStringLiteral("stored")) << "not visible to another session yet";
    window->Actions().RollbackTransaction->trigger();
    EXPECT_EQ(stored(), QStringLiteral("stored"));

    // The query itself counts as the transaction's work; once committed, nothing waits.
    RunOneByOne(QStringLiteral("SELECT id, v FROM kept;"));
    window->Actions().CommitTransaction->trigger();
    ASSERT_EQ(connection->TransactionCount(), 0);
    ASSERT_FALSE(commitEnabled());

    editFirstRow(QStringLiteral("rolled back"));
    EXPECT_EQ(connection->TransactionCount(), 1);
    EXPECT_TRUE(commitEnabled()) << "the grid's write is counted";
    EXPECT_EQ(window->StatusText(4), QStringLiteral("Manual commit: transaction open"));
    EXPECT_EQ(stored(), QStringLiteral("stored")) << "not visible to another session yet";

    // Rollback from the toolbar: the grid is read again and shows the stored row, which can
    // be edited again.
    window->Actions().RollbackTransaction->trigger();
    EXPECT_FALSE(commitEnabled());
    EXPECT_EQ(FirstRow(), (QStringList{QStringLiteral("1"), QStringLiteral("stored")}));
    EXPECT_EQ(stored(), QStringLiteral("stored"));
    editFirstRow(QStringLiteral("committed"));
    EXPECT_EQ(FirstRow(), (QStringList{QStringLiteral("1"), QStringLiteral("committed")}));
    window->Actions().CommitTransaction->trigger();
    EXPECT_EQ(stored(), QStringLiteral("committed"));

    // Commit takes what the cell editor still holds; Rollback drops it.
    const auto typeUnapplied = [&](const QString& text) {
        window->Grid().SetFocusedColumn(1);
        window->Grid().OpenEditor();
        window->Grid().Editor()->setText(text);
    };
    typeUnapplied(QStringLiteral("typed, rolled back"));
    window->Actions().StartTransaction->trigger();
    window->Actions().RollbackTransaction->trigger();
    EXPECT_FALSE(window->Grid().EditorVisible());
    EXPECT_EQ(FirstRow(), (QStringList{QStringLiteral("1"), QStringLiteral("committed")}));
    typeUnapplied(QStringLiteral("from the editor"));
    window->Actions().StartTransaction->trigger();
    window->Actions().CommitTransaction->trigger();
    EXPECT_EQ(stored(), QStringLiteral("from the editor"));
    EXPECT_EQ(FirstRow(), (QStringList{QStringLiteral("1"), QStringLiteral("from the editor")}));

    // A row typed but not yet applied when the window closes is asked about too.
    window->Grid().SetFocusedColumn(1);
    window->Grid().OpenEditor();
    window->Grid().Editor()->setText(QStringLiteral("typed at the end"));
    EXPECT_TRUE(Answering(id::Yes, [&] {
                    EXPECT_TRUE(Close());
                }).contains(QStringLiteral("has an open transaction")));
    NewWindow();
    EXPECT_EQ(stored(), QStringLiteral("typed at the end"));
    // The connection comes back in manual commit, and the window says so from the start.
    window->FirstActivation(true);
    ASSERT_NE(window->CurrentConnection(), nullptr);
    EXPECT_FALSE(window->Actions().Autocommit->isChecked());
    EXPECT_EQ(window->StatusText(4), QStringLiteral("Manual commit"));
    connection = window->CurrentConnection();
    RunOneByOne(QStringLiteral("SELECT id, v FROM kept;"));
    window->Actions().CommitTransaction->trigger();

    // Closing the window asks: Cancel keeps it open with the work, No rolls back.
    editFirstRow(QStringLiteral("asked, then dropped"));
    EXPECT_TRUE(Answering(id::Cancel, [&] {
                    EXPECT_FALSE(Close());
                }).contains(QStringLiteral("has an open transaction")));
    EXPECT_EQ(connection->TransactionCount(), 1);
    EXPECT_TRUE(Answering(id::No, [&] {
                    EXPECT_TRUE(Close());
                }).contains(QStringLiteral("has an open transaction")));
    NewWindow();
    EXPECT_EQ(stored(), QStringLiteral("typed at the end"));

    // A new window on the same database, a deleted row: Yes on closing commits it.
    ASSERT_TRUE(window->UseConnectionString(connectString));
    window->Actions().Autocommit->trigger();
    RunOneByOne(QStringLiteral("SELECT id, v FROM kept;"));
    window->Actions().CommitTransaction->trigger();
    window->ResultSet().ExecuteOperation(roDelete, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(commitEnabled()) << "a deleted row is counted too";
    EXPECT_EQ(Read(QStringLiteral("SELECT count(*) FROM kept")), QStringLiteral("1"));
    EXPECT_TRUE(Answering(id::Yes, [&] {
                    EXPECT_TRUE(Close());
                }).contains(QStringLiteral("has an open transaction")));
    window.reset();
    EXPECT_EQ(Read(QStringLiteral("SELECT count(*) FROM kept")), QStringLiteral("0"));
}

KX_INSTANTIATE_DRIVER_TESTS(SessionTest);

} // namespace
