// What the window runs is what it shows: the current statement as the text is the moment an
// action is taken, and the script as it was when the run began.

#include "app/application_settings.h"
#include "app/main_actions.h"
#include "app/main_window.h"
#include "app/script_executor.h"
#include "app/script_statements.h"
#include "datactrls/data_grid.h"
#include "editor/syntax_editor.h"
#include "foundation/exceptions.h"
#include "foundation/message_box.h"
#include "foundation/persistent_data.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_environment.h"
#include "odbc/odbc_recordset.h"
#include "platform/clipboard_text.h"
#include "support/file_bytes.h"
#include "support/scripted_message_box.h"
#include "support/test_databases.h"
#include "test_result_set.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace kx;

// The window on an SQLite database with a table t (v INTEGER), driven by keys.
class CurrentStatementWindowTest : public testing::Test {
protected:
    void SetUp() override {
        KxConfigureApplicationStore(store, QDir(dir.path()).filePath(QStringLiteral("t.PRS")));
        window = std::make_unique<TMainWindow>(store, environment);
        ASSERT_TRUE(window->UseConnectionString(test::SqliteConnectionString(dir)));
        ASSERT_EQ(test::ExecuteRaw(test::SqliteConnectionString(dir),
                                   QStringLiteral("CREATE TABLE t (v INTEGER)")),
                  QString());
    }
    TSyntaxEditor& Editor() const { return window->Editor(); }
    // A script in the editor with its first statement current, the edit settled.
    void SetScript(const QString& text) {
        Editor().SetAllText(text);
        window->Statements().ResetCurrentStatement();
        window->Statements().FindCurrentStatement();
        window->Statements().SettleEdit();
        window->RefreshActions();
    }
    // Selects `length` characters from where `text` first stands and types over them.
    void TypeOver(const QString& text, int length, const QString& typed) {
        const int at = Editor().Text().indexOf(text);
        ASSERT_GE(at, 0) << text.toStdString();
        Editor().Selection().Select(at + 1, length);
        Type(typed);
    }
    void Type(const QString& typed) {
        for (const QChar c : typed) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(&Editor(), Qt::Key_Return);
            else
                QTest::keyClicks(&Editor(), QString(c));
        }
    }
    void Trigger(QAction* action) { action->trigger(); }
    // The values in t, in the order they were inserted.
    QStringList Values() {
        TKxOdbcConnection reader;
        reader.SetODBCEnvironment(&environment);
        reader.SetConnectionString(test::SqliteConnectionString(dir));
        test::TTestResultSet query;
        query.SetODBCConnection(&reader);
        query.SQL().SetAsString(QStringLiteral("SELECT group_concat(v, ',') FROM t"));
        query.SetActive(true);
        const QString values = query.FirstValue();
        return values.isEmpty() ? QStringList() : values.split(QLatin1Char(','));
    }
    QString Current() const { return window->Statements().GetCurrentStatementText(); }

    QTemporaryDir dir;
    TKxPersistentData store;
    TKxOdbcEnvironment environment;
    std::unique_ptr<TMainWindow> window;
};

// Ctrl+E and F6 right after typing, before the edit settles.
TEST_F(CurrentStatementWindowTest, ActionsRightAfterTypingActOnTheTextAsTyped) {
    test::ScriptedMessageBox noErrors; // an error shown fails the test
    const TMainActions& actions = window->Actions();
    SetScript(QStringLiteral("INSERT INTO t VALUES (1);"));
    Trigger(actions.ExecuteStatement);
    ASSERT_EQ(Values(), QStringList{QStringLiteral("1")});

    // A statement typed after the current one: Next is offered at once and reaches it.
    Editor().SetSelStart(Editor().TextLength());
    Type(QStringLiteral("\nINSERT INTO t VALUES (2);"));
    ASSERT_TRUE(window->Statements().EditPending()) << "the edit has not settled yet";
    EXPECT_TRUE(actions.NextStatement->isEnabled());
    Trigger(actions.NextStatement);
    Trigger(actions.ExecuteStatement);
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}))
        << "the new statement ran, not the previous INSERT again";

    // Everything deleted: nothing can run, at once.
    Editor().Selection().Select(1, Editor().TextLength());
    QTest::keyClick(&Editor(), Qt::Key_Delete);
    EXPECT_FALSE(actions.ExecuteStatement->isEnabled());
    EXPECT_FALSE(actions.ExecuteScript->isEnabled());
    // A statement typed into the empty script can run at once, alone or as a script.
    Type(QStringLiteral("INSERT INTO t VALUES (5)"));
    EXPECT_TRUE(actions.ExecuteStatement->isEnabled());
    EXPECT_TRUE(actions.ExecuteScript->isEnabled());
    Trigger(actions.ExecuteScript);
    EXPECT_EQ(Values(),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}));

    // A ";" typed inside the current statement ends it there: Ctrl+E runs that part only.
    SetScript(QStringLiteral("INSERT INTO t VALUES (8)\nINSERT INTO t VALUES (9)"));
    Editor().SetSelStart(Editor().Text().indexOf(QStringLiteral("(8)")) + 3);
    Type(QStringLiteral(";"));
    Trigger(actions.ExecuteStatement);
    EXPECT_EQ(Values().last(), QStringLiteral("8"));
    EXPECT_EQ(Current(), QStringLiteral("INSERT INTO t VALUES (8);"));
}

// From the Script menu the statement at the caret, from the editor's context menu the one
// under the point where the menu opened.
TEST_F(CurrentStatementWindowTest, MakeThisTheCurrentStatementTakesTheCaretOrTheMenusPoint) {
    window->resize(900, 700);
    window->show();
    QCoreApplication::processEvents();
    SetScript(QStringLiteral("SELECT 1 AS a;\nSELECT 2 AS a;\nSELECT 3 AS a;\n"));
    QMenu* contextMenu = window->Actions().EditorContextMenu;
    QAction* here = window->Actions().MakeCurrentStatementHere;
    ASSERT_TRUE(contextMenu->actions().contains(here));
    EXPECT_FALSE(contextMenu->actions().contains(window->Actions().MakeCurrentStatement));

    // The menu opened over the third statement while the caret stands in the second.
    const TRowCol third = Editor().PosToRowCol(Editor().Text().indexOf(QLatin1Char('3')) + 1);
    const QPoint point = Editor().CellOrigin(third.Row, third.Col) + QPoint(1, 1);
    Editor().SetSelStart(Editor().Text().indexOf(QLatin1Char('2')));
    Q_EMIT Editor().customContextMenuRequested(point);
    ASSERT_TRUE(contextMenu->isVisible());
    here->trigger();
    contextMenu->hide();
    EXPECT_EQ(Current(), QStringLiteral("SELECT 3 AS a;"));

    // The Script menu's item: the caret, wherever the context menu last opened.
    Trigger(window->Actions().MakeCurrentStatement);
    EXPECT_EQ(Current(), QStringLiteral("SELECT 2 AS a;"));
    Editor().SetSelStart(0);
    Trigger(window->Actions().MakeCurrentStatement);
    EXPECT_EQ(Current(), QStringLiteral("SELECT 1 AS a;"));
}

// Keys and the clipboard change nothing while a run executes; the later statements run the
// text as it was when the run began, and the editor is editable again when it ends.
TEST_F(CurrentStatementWindowTest, TheScriptIsReadOnlyWhileItRuns) {
    test::ScriptedMessageBox noErrors; // an error shown fails the test
    const QString script = QStringLiteral(
        "INSERT INTO t VALUES (1);\nINSERT INTO t VALUES (100);\nINSERT INTO t VALUES (3);");
    SetScript(script);
    const QString asStarted = Editor().Text();
    bool readOnlyMeanwhile = false;
    QString statusMeanwhile;
    // Runs on the event loop the run keeps going between its statements.
    const auto attemptEdits = [&] {
        readOnlyMeanwhile = Editor().ReadOnly();
        statusMeanwhile = window->StatusText(1);
        TypeOver(QStringLiteral("100)"), 3, QStringLiteral("999"));
        KxSetClipboardText(QStringLiteral("DELETE FROM t;\n"));
        Editor().SetSelStart(0);
        QTest::keyClick(&Editor(), Qt::Key_V, Qt::ControlModifier);
        Editor().Selection().Select(1, Editor().TextLength());
        QTest::keyClick(&Editor(), Qt::Key_Delete);
        QTest::keyClick(&Editor(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(window->Actions().ReplaceText->isEnabled());
        EXPECT_THROW(window->LoadScript(QDir(dir.path()).filePath(QStringLiteral("t.PRS"))),
                     EKxException)
            << "a dropped file would replace the script";
    };
    QTimer::singleShot(0, attemptEdits);
    Trigger(window->Actions().ExecuteScript);
    EXPECT_TRUE(readOnlyMeanwhile);
    EXPECT_EQ(statusMeanwhile, QStringLiteral("The script is read-only while it runs"));
    EXPECT_EQ(Editor().Text(), asStarted);
    EXPECT_EQ(Values(),
              (QStringList{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("3")}));
    EXPECT_FALSE(Editor().ReadOnly()) << "editable again after the run";
    EXPECT_TRUE(window->StatusText(1).startsWith(QStringLiteral("Modified: ")))
        << window->StatusText(1).toStdString();
    EXPECT_TRUE(window->Actions().ReplaceText->isEnabled());

    // Execute current Statement too, during a statement that takes a while.
    SetScript(QStringLiteral("INSERT INTO t SELECT count(*) FROM (WITH RECURSIVE c(x) AS "
                             "(SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 1000000) SELECT x "
                             "FROM c);\nINSERT INTO t VALUES (100);"));
    const QString before = Editor().Text();
    readOnlyMeanwhile = false;
    QTimer::singleShot(0, attemptEdits);
    Trigger(window->Actions().ExecuteStatement);
    EXPECT_TRUE(readOnlyMeanwhile) << "no event was handled during the statement";
    EXPECT_EQ(Editor().Text(), before);
    EXPECT_EQ(Values().last(), QStringLiteral("1000000"));
    EXPECT_FALSE(Editor().ReadOnly());

    // The same keys edit the script once no run is under way.
    TypeOver(QStringLiteral("100)"), 3, QStringLiteral("999"));
    EXPECT_TRUE(Editor().Text().contains(QStringLiteral("(999)")));
}

// A run that ends by an error or by Stop leaves the script editable; a script that was
// read-only before stays so.
TEST_F(CurrentStatementWindowTest, TheScriptIsEditableAgainHoweverTheRunEnds) {
    const QString script = QStringLiteral(
        "INSERT INTO t VALUES (1);\nINSERT INTO missing VALUES (2);\nINSERT INTO t VALUES (3);");
    SetScript(script);
    window->Executor().SetErrorActionOverride(eaAbort);
    {
        test::ScriptedMessageBox error({id::Ok});
        Trigger(window->Actions().ExecuteScript);
        ASSERT_EQ(error.Seen().size(), 1u);
        EXPECT_EQ(error.Seen()[0].caption, QStringLiteral("Error"));
    }
    EXPECT_EQ(Values(), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(Editor().ReadOnly()) << "after an error that ended the run";
    {
        test::ScriptedMessageBox error({id::Ok});
        Trigger(window->Actions().ExecuteStatement);
        EXPECT_EQ(error.Seen().size(), 1u);
    }
    EXPECT_FALSE(Editor().ReadOnly()) << "after a statement that failed";

    // Stopped between statements.
    SetScript(script);
    QTimer::singleShot(0, [&] { window->Actions().StopExec->trigger(); });
    Trigger(window->Actions().ExecuteScript);
    EXPECT_FALSE(window->Executor().Executing());
    EXPECT_FALSE(Editor().ReadOnly()) << "after Stop";

    // A read-only file stays read-only after a run.
    const QString file = QDir(dir.path()).filePath(QStringLiteral("locked.sql"));
    test::WriteBytes(file, "INSERT INTO t VALUES (7);");
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    ASSERT_TRUE(window->LoadScript(file));
    ASSERT_TRUE(Editor().ReadOnly());
    window->Statements().SettleEdit();
    Trigger(window->Actions().ExecuteStatement);
    EXPECT_EQ(Values().last(), QStringLiteral("7"));
    EXPECT_TRUE(Editor().ReadOnly());
    EXPECT_EQ(window->StatusText(1), QStringLiteral("Readonly"));
}

} // namespace
