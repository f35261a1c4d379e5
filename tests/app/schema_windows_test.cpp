/*
 * Tests the schema page and the data-edit pages opened from it in the main window, once for each
 * driver through KX_INSTANTIATE_DRIVER_TESTS. SetUp connects the window and creates two one-row
 * tables, one named "Mixed Case" and one whose name holds a ";". The helpers find the active page
 * of the first page window of a kind, find a table node by caption, and run Edit Data while a
 * handler answers the recordset properties dialog. Test cases cover opening and reusing the schema
 * page, committing edits, the memo editor, schema-qualified tables, restoring pages after a
 * restart, dragging a column name, closing while the tree loads and docking. A plain test checks
 * KxTableSelectStatement's quoting.
 */
#include "app/data_edit_page.h"
#include "app/main_window.h"
#include "app/page_windows.h"
#include "app/schema_page.h"
#include "datactrls/data_grid.h"
#include "datactrls/data_memo.h"
#include "dbcore/connection_string.h"
#include "dbcore/sql_property.h"
#include "dialogs/recordset_properties_dialog.h"
#include "editor/syntax_editor.h"
#include "foundation/storage_helpers.h"
#include "main_window_fixture.h"
#include "odbc/odbc_connect_properties.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_recordset.h"
#include "support/modal_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace kx;
using kx::test::MainWindowTest;

class SchemaWindowsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // When the base set-up has skipped the test, no tables are created.
        if (IsSkipped())
            return;
        ASSERT_TRUE(window->UseConnectionString(connectString));
        // The names go through Quoted, so the space and the ";" stay inside one identifier in each
        // statement.
        const QString mixed = Quoted(QStringLiteral("Mixed Case"));
        const QString semiColon = Quoted(QStringLiteral("semi;colon"));
        for (const QString& sql :
             {QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v VARCHAR(10))").arg(mixed),
              QStringLiteral("INSERT INTO %1 VALUES (1, 'one')").arg(mixed),
              QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY)").arg(semiColon),
              QStringLiteral("INSERT INTO %1 VALUES (7)").arg(semiColon)})
            Exec(sql);
    }
    // Runs the statement directly on the main window's current connection.
    void Exec(const QString& sql) { window->CurrentConnection()->ExecuteDirect(sql); }
    void Exec(const char* sql) { Exec(QString::fromUtf8(sql)); }
    // The page window of that kind that FirstOfKind returns, or null when there is none.
    TKxPageDockForm* WindowOf(TKxPageKind kind) { return window->PageWindows().FirstOfKind(kind); }
    // Null both when no schema window exists and when its active page is some other type.
    TKxODBCSchemaTreeFrame* SchemaPage() {
        TKxPageDockForm* form = WindowOf(TKxPageKind::Schema);
        return form != nullptr ? dynamic_cast<TKxODBCSchemaTreeFrame*>(form->ActivePage())
                               : nullptr;
    }
    TKxIDataEditFrame* DataPage() {
        TKxPageDockForm* form = WindowOf(TKxPageKind::DataEdit);
        return form != nullptr ? dynamic_cast<TKxIDataEditFrame*>(form->ActivePage()) : nullptr;
    }
    // Walks every item in the tree, nested ones included, and returns the first data-object node
    // with that exact caption, or null.
    TKxSchemaTreeNode* TableNode(const QString& name) {
        TKxISchemaTree& tree = SchemaPage()->Tree();
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            auto* node = dynamic_cast<TKxSchemaTreeNode*>(*it);
            if (node != nullptr && node->IsDataObject() && node->Caption() == name)
                return node;
        }
        return nullptr;
    }
    // Edit Data on the table `name`; the default-properties dialog, when it comes, is
    // confirmed with "Skip this dialog" ticked.
    bool EditData(const QString& name, int* dialogs) {
        TKxSchemaTreeNode* node = TableNode(name);
        if (node == nullptr)
            return false;
        SchemaPage()->Tree().setCurrentItem(node);
        // The handler is registered before EditData, because the modal dialog would otherwise
        // block the call. Each time it shows, *dialogs is counted.
        test::WhenModalDialogShows<TKxRecordsetPropertyDlg>(
            [](TKxRecordsetPropertyDlg& dialog) {
                dialog.findChild<QCheckBox*>(QStringLiteral("CheckBoxSkipDialog"))
                    ->setChecked(true);
                dialog.accept();
            },
            dialogs, false);
        const bool opened = SchemaPage()->EditData();
        // Lets the work that opening posted run before callers inspect the new page.
        QCoreApplication::processEvents();
        return opened;
    }
};

TEST_P(SchemaWindowsTest, ShowDBSchemaOpensOnePagePerConnection) {
    EXPECT_TRUE(window->Actions().ShowDBSchema->isEnabled());
    window->Actions().ShowDBSchema->trigger();
    ASSERT_NE(SchemaPage(), nullptr);
    // The control panel is hidden here. The last test shows it for the schema of another
    // connection.
    EXPECT_FALSE(SchemaPage()->ControlPanelVisible());
    EXPECT_EQ(SchemaPage()->Caption(),
              ExtractDataSourceName(window->CurrentConnection()->ConnectionString()));
    EXPECT_NE(TableNode(QStringLiteral("Mixed Case")), nullptr);
    EXPECT_TRUE(WindowOf(TKxPageKind::Schema)
                    ->windowTitle()
                    .startsWith(QStringLiteral("Schema Window 0 - [")));
    EXPECT_TRUE(WindowOf(TKxPageKind::Schema)->MenuItem()->isChecked());

    // A second trigger adds neither a window nor a page.
    window->Actions().ShowDBSchema->trigger();
    EXPECT_EQ(window->PageWindows().List().size(), 1u);
    EXPECT_EQ(WindowOf(TKxPageKind::Schema)->PageCount(), 1) << "the open page is reused";

    // Unchecking "Tables" reads the tree again without it.
    SchemaPage()->ToggleRootList(slTables);
    TKxISchemaTree& tree = SchemaPage()->Tree();
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        EXPECT_FALSE(tree.topLevelItem(i)->text(0).startsWith(QStringLiteral("Tables")));
    EXPECT_GT(tree.topLevelItemCount(), 0);
}

TEST_P(SchemaWindowsTest, EditDataOpensTheTableAskedForAndCommitsAtOnce) {
    // The edit below must be committed by the page itself, because the main connection will not
    // commit it.
    window->ToggleAutoCommit(); // the main connection works with manual commit
    window->Actions().ShowDBSchema->trigger();
    int dialogs = 0;
    ASSERT_TRUE(EditData(QStringLiteral("Mixed Case"), &dialogs));
    // The first Edit Data asks for the default properties once.
    EXPECT_EQ(dialogs, 1) << "the default properties are asked for";
    TKxIDataEditFrame* page = DataPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Recordset().Active());
    EXPECT_TRUE(page->Caption().endsWith(QStringLiteral(".Mixed Case")))
        << page->Caption().toStdString();
    // The v value inserted in SetUp.
    EXPECT_EQ(page->Grid().CellText(1, 1), QStringLiteral("one"));

    // An edit applied in the page is committed although the main connection would wait.
    page->Recordset().SetFieldValue(KxVariant(QStringLiteral("v")),
                                    KxVariant(QStringLiteral("uno")));
    page->Recordset().ExecuteOperation(roApplyChanges, nullptr);
    // A separate connection sees only committed data, so "uno" here proves the page committed.
    TKxOdbcConnection other;
    other.SetODBCEnvironment(&environment);
    other.SetConnectionString(connectString);
    auto check = KxMake<TKxOdbcRecordset>(nullptr, TKxLifetime::SelfOwned);
    check->SetODBCConnection(&other);
    check->SQL().SetAsString(
        QStringLiteral("SELECT v FROM %1 WHERE id = 1").arg(Quoted(QStringLiteral("Mixed Case"))));
    check->SetActive(true);
    EXPECT_EQ(check->FieldValue(KxVariant(QStringLiteral("v"))).ToString(), QStringLiteral("uno"));
    check->SetActive(false);
    // Closed and detached before the local connection goes out of scope.
    check->SetODBCConnection(nullptr);

    // Skipped from now on; a name with ";" opens as a name, never as two statements.
    ASSERT_TRUE(EditData(QStringLiteral("semi;colon"), &dialogs));
    EXPECT_EQ(dialogs, 1) << "no second question";
    // The second table opens as a second page in the same data window.
    EXPECT_EQ(WindowOf(TKxPageKind::DataEdit)->PageCount(), 2);
    ASSERT_TRUE(DataPage()->Recordset().Active());
    EXPECT_EQ(DataPage()->Grid().CellText(1, 0), QStringLiteral("7"));
}

TEST_P(SchemaWindowsTest, ADataWindowEditsLongTextsInTheMemoBesideItsGrid) {
    Exec("CREATE TABLE kx_notes (id INTEGER PRIMARY KEY, notes TEXT)");
    Exec("INSERT INTO kx_notes VALUES (1, 'first\nsecond')");
    Exec("INSERT INTO kx_notes VALUES (2, NULL)");
    window->Actions().ShowDBSchema->trigger();
    int dialogs = 0;
    ASSERT_TRUE(EditData(QStringLiteral("kx_notes"), &dialogs));
    TKxIDataEditFrame* page = DataPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Recordset().Active());
    TKxIDataMemo& memo = page->Memo();
    // The memo is hidden while the focused column is the integer id.
    EXPECT_FALSE(memo.isVisibleTo(page)) << "an integer column has no memo";
    // Column 1 is notes, a text column, so the memo appears.
    page->Grid().SetFocusedColumn(1);
    ASSERT_TRUE(memo.isVisibleTo(page));
    memo.EnsureLoaded();
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("first\nsecond"));
    // Typed in the memo, applied from the page, stored with its line breaks.
    memo.moveCursor(QTextCursor::End);
    // A key press carrying the text "!", sent at the end of the loaded text.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("!"));
    QApplication::sendEvent(&memo, &typed);
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->Recordset().ExecuteOperation(roApplyChanges, nullptr));
    auto check = KxMake<TKxOdbcRecordset>(nullptr, TKxLifetime::SelfOwned);
    check->SetODBCConnection(window->CurrentConnection());
    check->SQL().SetAsString(QStringLiteral("SELECT notes FROM kx_notes WHERE id = 1"));
    check->SetActive(true);
    EXPECT_EQ(check->FieldValue(KxVariant(QStringLiteral("notes"))).ToString(),
              QStringLiteral("first\nsecond!"));
    check->SetActive(false);
    check->SetODBCConnection(nullptr);
    // NULL is shown as such; Set to NULL is offered in the page's menu and the main grid's.
    page->Recordset().SetPosition(2);
    memo.EnsureLoaded();
    EXPECT_TRUE(memo.ShowsNull());
    // The grid's Set to NULL action must be in both context menus.
    EXPECT_TRUE(page->ContextMenu().actions().contains(page->Grid().SetNullAction()));
    EXPECT_TRUE(
        window->Actions().GridContextMenu->actions().contains(window->Grid().SetNullAction()));
}

TEST_P(SchemaWindowsTest, ASchemaQualifiedTableOpensItsOwnRows) {
    if (Sqlite())
        GTEST_SKIP() << "SQLite3 has no schemas";
    if (MariaDb())
        GTEST_SKIP() << "MariaDB's schemas are its databases, and the tree keeps to the "
                        "session's own: a table of another one is not in it";
    for (const char* sql : {"CREATE SCHEMA s2", "CREATE TABLE public.t (n INTEGER)",
                            "INSERT INTO public.t VALUES (1)", "CREATE TABLE s2.t (n INTEGER)",
                            "INSERT INTO s2.t VALUES (2)"})
        Exec(sql);
    window->Actions().ShowDBSchema->trigger();
    TKxISchemaTree& tree = SchemaPage()->Tree();
    TKxSchemaTreeNode* s2 = nullptr;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        auto* node = dynamic_cast<TKxSchemaTreeNode*>(*it);
        // Both schemas have a table named t, so the node is also matched on its Schema.
        if (node != nullptr && node->IsDataObject() && node->Caption() == QLatin1String("t") &&
            node->Schema == QLatin1String("s2"))
            s2 = node;
    }
    ASSERT_NE(s2, nullptr);
    tree.setCurrentItem(s2);
    int dialogs = 0;
    // Accepted without ticking "Skip this dialog".
    test::WhenModalDialogShows<TKxRecordsetPropertyDlg>(
        [](TKxRecordsetPropertyDlg& dialog) { dialog.accept(); }, &dialogs, false);
    ASSERT_TRUE(SchemaPage()->EditData());
    ASSERT_NE(DataPage(), nullptr);
    // The grid shows s2.t's 2, not public.t's 1.
    EXPECT_EQ(DataPage()->Grid().CellText(1, 0), QStringLiteral("2"));
}

TEST_P(SchemaWindowsTest, SchemaAndDataWindowsComeBackAfterARestart) {
    window->Actions().ShowDBSchema->trigger();
    int dialogs = 0;
    ASSERT_TRUE(EditData(QStringLiteral("Mixed Case"), &dialogs));
    const QString schemaCaption = SchemaPage()->Caption();
    const QString dataCaption = DataPage()->Caption();
    // Close stores the open pages, and the new window below brings them back on its first
    // activation.
    ASSERT_TRUE(Close());

    NewWindow();
    window->FirstActivation(true);
    QCoreApplication::processEvents();
    ASSERT_NE(SchemaPage(), nullptr);
    EXPECT_EQ(SchemaPage()->Caption(), schemaCaption);
    EXPECT_NE(TableNode(QStringLiteral("Mixed Case")), nullptr) << "the tree is read again";
    ASSERT_NE(DataPage(), nullptr);
    EXPECT_EQ(DataPage()->Caption(), dataCaption);
    ASSERT_TRUE(DataPage()->Recordset().Active());
    EXPECT_EQ(DataPage()->Grid().CellText(1, 1), QStringLiteral("one"));

    // Closing the schema page forgets its stored schema data; a page without a caption
    // never deletes anybody else's.
    KxOpenKey(&store, QStringLiteral("\\Schemata\\other"), true);
    store.WriteString(QStringLiteral("Kept"), QStringLiteral("1"));
    // With no caption, forgetting its schema data must not reach the entry of any other schema.
    SchemaPage()->SetCaption(QString());
    SchemaPage()->ClosePageAndForgetSchema();
    QCoreApplication::processEvents();
    EXPECT_TRUE(KxOpenKey(&store, QStringLiteral("\\Schemata\\other"), false));
}

TEST_P(SchemaWindowsTest, ADraggedColumnDropsItsNameIntoTheScript) {
    window->Actions().ShowDBSchema->trigger();
    TKxSchemaTreeNode* table = TableNode(QStringLiteral("Mixed Case"));
    ASSERT_NE(table, nullptr);
    // The column node of v, which sits under the table's first child, per the comment on this
    // line.
    QTreeWidgetItem* column = table->child(0)->child(1); // v  <…>  Size: …
    std::unique_ptr<QMimeData> mime(SchemaPage()->Tree().mimeData({column}));
    // The caret goes between the two spaces, at position 7.
    SetScript(QStringLiteral("SELECT  FROM t;"));
    window->Editor().SetSelStart(7);
    window->Editor().SetSelLength(0);
    QWidget* viewport = window->Editor().viewport();
    const QPoint at = window->Editor().CaretRect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Only the name is inserted, with a space on each side, as " v " going into the gap shows. The
    // node's size detail is left out.
    EXPECT_EQ(window->Editor().Text(), QStringLiteral("SELECT  v  FROM t;"))
        << "the column's name, not its detail line";
    // Text from anywhere else is the editor's own business.
    QMimeData plain;
    plain.setText(QStringLiteral("x"));
    // Plain text from elsewhere is only offered to the editor, and no drop is sent, so the script
    // stays the same.
    QDragEnterEvent other(at, Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &other);
    EXPECT_EQ(window->Editor().Text(), QStringLiteral("SELECT  v  FROM t;"));
}

TEST_P(SchemaWindowsTest, ClosingTheWindowWhileTheTreeLoadsWaitsForTheLoadToStop) {
    window->Actions().ShowDBSchema->trigger();
    QPointer<TKxPageDockForm> form = WindowOf(TKxPageKind::Schema);
    QPointer<TKxODBCSchemaTreeFrame> page = SchemaPage();
    ASSERT_NE(page, nullptr);
    bool closed = false;
    // Runs as rows load. On the first call it closes the window and starts a second refresh while
    // the first load is still running.
    page->Tree().OnRowLoaded = [&] {
        if (!closed) {
            closed = true;
            form->close(); // and a second refresh on top of it
            page->RefreshSchema();
            EXPECT_FALSE(page.isNull()) << "nothing freed while loading";
        }
    };
    page->RefreshSchema();
    EXPECT_TRUE(closed);
    // The page goes, then the window that no longer holds one.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(window->PageWindows().List().empty());
}

TEST_P(SchemaWindowsTest, ANewSchemaPageDocksIntoTheWindowActivatedLast) {
    window->Actions().ShowDBSchema->trigger();
    TKxPageDockForm* first = WindowOf(TKxPageKind::Schema);
    // The new window becomes the one FirstOfKind returns.
    TKxPageDockForm* second = window->PageWindows().NewWindow(TKxPageKind::Schema);
    EXPECT_EQ(WindowOf(TKxPageKind::Schema), second);
    // Windows are numbered by activation order, and the newest is 0.
    EXPECT_EQ(second->Name(), QStringLiteral("Schema Window 0"));
    EXPECT_EQ(first->Name(), QStringLiteral("Schema Window 1"));
    window->PageWindows().Activated(first);
    // Activating the first window renumbers both.
    EXPECT_EQ(first->Name(), QStringLiteral("Schema Window 0")) << "names follow the order";
    const auto other = KxMake<TKxOdbcConnectProperties>();
    // A second SQLite database, that is, a connection other than the main one.
    other->ConnectionString =
        QStringLiteral("Driver=SQLite3;Database=") + File("other.db") + QLatin1Char(';');
    // The schema page docks into the window activated last, the first one, so second gets no page.
    window->PageWindows().OpenSchema(*other, true);
    EXPECT_EQ(first->PageCount(), 2);
    EXPECT_EQ(second->PageCount(), 0);
    EXPECT_TRUE(SchemaPage()->ControlPanelVisible());
}

KX_INSTANTIATE_DRIVER_TESTS(SchemaWindowsTest);

// Each part is wrapped in the quote string with inner quotes doubled, and an empty schema part is
// left out. The last case shows that a quote string of " " leaves the name unquoted.
TEST(TableSelectStatementTest, QuotesEveryPartAndDoublesQuotesInside) {
    EXPECT_EQ(
        KxTableSelectStatement({QStringLiteral("s2"), QStringLiteral("t")}, QStringLiteral("\"")),
        QStringLiteral("SELECT * FROM \"s2\".\"t\""));
    EXPECT_EQ(KxTableSelectStatement({QString(), QStringLiteral("a\"b;c")}, QStringLiteral("\"")),
              QStringLiteral("SELECT * FROM \"a\"\"b;c\""));
    EXPECT_EQ(KxTableSelectStatement({QStringLiteral("t")}, QStringLiteral(" ")),
              QStringLiteral("SELECT * FROM t"));
}

} // namespace
