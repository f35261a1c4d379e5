#include "app/application_settings.h"
#include "app/connection_list.h"
#include "app/main_window.h"
#include "app/script_document.h"
#include "app/script_executor.h"
#include "app/script_statements.h"
#include "datactrls/data_grid.h"
#include "datactrls/data_memo.h"
#include "dbcore/sql_property.h"
#include "dialogs/connection_dialog.h"
#include "editor/syntax_editor.h"
#include "foundation/persistent_data.h"
#include "main_window_fixture.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_environment.h"
#include "odbc/odbc_recordset.h"
#include "support/driver_test.h"
#include "support/file_bytes.h"
#include "support/file_fault_scopes.h"
#include "support/modal_dialog.h"
#include "support/raised.h"
#include "support/scripted_message_box.h"
#include "support/test_databases.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace kx;
using kx::test::MainWindowTest;

using test::ReadBytes;
using test::WriteBytes;

TEST_P(MainWindowTest, RunsTheScriptIntoTheGridAndShowsTheConnectionInTheTitle) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kx - Querolt - [No DB Connection]"));
    EXPECT_FALSE(window->Actions().CloseConnection->isEnabled()) << "no current connection";
    EXPECT_FALSE(window->Actions().ExecuteStatement->isEnabled());

    ASSERT_TRUE(window->UseConnectionString(connectString));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Kx - Querolt - [")));
    EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("No DB Connection")));
    // The same data source again: no second entry.
    ASSERT_TRUE(window->UseConnectionString(connectString));
    EXPECT_EQ(window->Connections().Count(), 1);

    SetScript(QStringLiteral("CREATE TABLE w (id INTEGER, name VARCHAR(10));\n"
                             "INSERT INTO w VALUES (1, 'one');\n"
                             "INSERT INTO w VALUES (2, 'two');\n"
                             "SELECT id, name FROM w ORDER BY id;\n"));
    EXPECT_EQ(window->StatusText(0), QStringLiteral("Statements: 4"));
    EXPECT_TRUE(window->Actions().ExecuteScript->isEnabled());
    window->Actions().ExecuteScript->trigger();
    ASSERT_TRUE(window->ResultSet().Active());
    EXPECT_EQ(window->Grid().ColumnCount(), 2);
    EXPECT_EQ(window->Grid().CountText(), QStringLiteral("2"));
    EXPECT_EQ(window->Grid().CellText(1, 1), QStringLiteral("one"));
    EXPECT_TRUE(window->Actions().CloseRSStatement->isEnabled());
    EXPECT_TRUE(window->StatusText(2).startsWith(QStringLiteral("SQL execution time: ")));

    // Closing the only connection leaves none current.
    window->Actions().CloseConnection->trigger();
    EXPECT_EQ(window->Connections().Count(), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kx - Querolt - [No DB Connection]"));
    EXPECT_FALSE(window->ResultSet().Active());
    EXPECT_FALSE(window->Actions().CloseConnection->isEnabled());
}

TEST_P(MainWindowTest, TheMemoShowsTheWholeLongTextOfTheFocusedCell) {
    ASSERT_TRUE(window->UseConnectionString(connectString));
    SetScript(QStringLiteral("CREATE TABLE m (id INTEGER PRIMARY KEY, notes TEXT);\n"
                             "INSERT INTO m VALUES (1, 'first line\nsecond line');\n"
                             "SELECT id, notes FROM m;\n"));
    window->Actions().ExecuteScript->trigger();
    ASSERT_TRUE(window->ResultSet().Active());
    EXPECT_FALSE(window->Memo().isVisibleTo(window.get())) << "an integer column has no memo";
    window->Grid().SetFocusedColumn(1);
    ASSERT_TRUE(window->Memo().isVisibleTo(window.get()));
    window->Memo().EnsureLoaded();
    EXPECT_EQ(window->Memo().toPlainText(), QStringLiteral("first line\nsecond line"));
    window->Grid().SetFocusedColumn(0);
    EXPECT_FALSE(window->Memo().isVisibleTo(window.get()));
}

TEST_P(MainWindowTest, AnOpenTransactionIsAskedAboutAndStartingOneOpensTheConnection) {
    ASSERT_TRUE(window->UseConnectionString(connectString));
    window->Actions().Autocommit->trigger();
    ASSERT_FALSE(window->Actions().Autocommit->isChecked());
    TKxOdbcConnection* connection = window->CurrentConnection();
    ASSERT_FALSE(connection->Active());
    // The connection opens on demand for Start Transaction.
    ASSERT_TRUE(window->Actions().StartTransaction->isEnabled());
    window->Actions().StartTransaction->trigger();
    EXPECT_TRUE(connection->Active());
    EXPECT_EQ(connection->TransactionCount(), 1);
    EXPECT_TRUE(window->Actions().CommitTransaction->isEnabled());

    // Cancel keeps the window open and the transaction running.
    EXPECT_TRUE(Answering(id::Cancel, [&] {
                    EXPECT_FALSE(Close());
                }).contains(QStringLiteral("has an open transaction")));
    EXPECT_EQ(connection->TransactionCount(), 1);
    // No rolls back and closes.
    test::ScriptedMessageBox box({id::No});
    EXPECT_TRUE(Close());
    EXPECT_EQ(connection->TransactionCount(), 0);
}

TEST_P(MainWindowTest, ScriptFilesLoadSaveAndComeBackByteForByte) {
    // Not UTF-8: Latin-1 bytes come back unchanged through Load and Save.
    const QString latin = File("latin.sql");
    static const char latinText[] = "SELECT 'caf\xe9' AS x;\r\n-- \xe4\xf6\xfc\r\n";
    const QByteArray bytes(latinText, sizeof latinText - 1);
    WriteBytes(latin, bytes);
    {
        test::ScriptedMessageBox box({id::Ok});
        ASSERT_TRUE(window->LoadScript(latin));
        ASSERT_EQ(box.Seen().size(), 1u);
        EXPECT_EQ(box.Seen()[0].text,
                  QStringLiteral("The file \"%1\" is not UTF-8: it was read as Latin-1, one "
                                 "character per byte (4 bytes beyond ASCII).\r\rSaving writes it "
                                 "back in Latin-1.")
                      .arg(QFileInfo(latin).absoluteFilePath()));
        EXPECT_EQ(box.Seen()[0].caption, QStringLiteral("Warning"));
    }
    EXPECT_EQ(window->Document().FileName(), QFileInfo(latin).absoluteFilePath());
    EXPECT_EQ(window->StatusText(1), QStringLiteral("Modified: No"));
    EXPECT_EQ(window->StatusText(3), QStringLiteral("Latin-1, CRLF"));
    const QString copy = File("copy.sql");
    window->Document().SaveAs(copy);
    EXPECT_EQ(ReadBytes(copy), bytes);

    // An edit marks it modified; Save writes it and clears the mark.
    window->Editor().SetAllText(window->Editor().Text() + QStringLiteral("SELECT 2;"));
    EXPECT_EQ(window->StatusText(1), QStringLiteral("Modified: Yes"));
    EXPECT_TRUE(window->Actions().SaveScriptFile->isEnabled());
    window->Actions().SaveScriptFile->trigger();
    EXPECT_EQ(window->StatusText(1), QStringLiteral("Modified: No"));
    EXPECT_TRUE(ReadBytes(copy).endsWith("SELECT 2;"));

    // A read-only file makes the editor read-only.
    const QString locked = File("locked.sql");
    WriteBytes(locked, "SELECT 1;");
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    ASSERT_TRUE(window->LoadScript(locked));
    EXPECT_EQ(window->StatusText(1), QStringLiteral("Readonly"));
    EXPECT_TRUE(window->Editor().ReadOnly());

    // The recent files hold each file once, newest first, without the loaded one.
    const QStringList recent = window->Document().RecentFiles();
    EXPECT_FALSE(recent.contains(window->Document().FileName()));
    EXPECT_TRUE(recent.contains(QFileInfo(latin).absoluteFilePath()));

    // Names that differ by case are two files; an "&" in a name is shown as written.
    const QString upper = File("R&D.sql");
    const QString lower = File("r&d.sql");
    WriteBytes(upper, "SELECT 'upper';");
    WriteBytes(lower, "SELECT 'lower';");
    ASSERT_TRUE(window->LoadScript(upper));
    ASSERT_TRUE(window->LoadScript(lower));
    EXPECT_TRUE(window->Document().RecentFiles().contains(upper));
    QStringList items;
    for (const QAction* item : window->Actions().RecentScriptFiles->actions())
        items << item->text();
    EXPECT_TRUE(items.contains(QString(upper).replace(QStringLiteral("&"), QStringLiteral("&&"))))
        << items.join(QStringLiteral(", ")).toStdString();
}

TEST_P(MainWindowTest, AFailedLoadLeavesTheUnnamedScriptAndAMissingFileIsNamed) {
    SetScript(QStringLiteral("SELECT 'my unnamed work';"));
    window->Document().StoreUnnamedScript();
    const QString good = File("good.sql");
    WriteBytes(good, "SELECT 1;");
    ASSERT_TRUE(window->LoadScript(good));

    // A path that exists but cannot be read as a file.
    const QString folder = File("folder.sql");
    QDir().mkpath(folder);
    EXPECT_THROW(window->LoadScript(folder), EKxException);
    EXPECT_EQ(window->Document().FileName(), QString());
    EXPECT_EQ(window->Editor().Text(), QStringLiteral("SELECT 'my unnamed work';"));
    EXPECT_FALSE(window->Document().Modified());

    try {
        window->LoadScript(File("missing.sql"));
        ADD_FAILURE() << "a missing file loaded";
    } catch (const EKxException& e) {
        EXPECT_EQ(e.GetMessage(),
                  QStringLiteral("File \"%1\" doesn't exist").arg(File("missing.sql")));
    }
    // Closing stores the unnamed script unchanged.
    EXPECT_TRUE(Close());
    EXPECT_EQ(store.ReadValue(sidCurrentSQLStatement).ToString(),
              QStringLiteral("SELECT 'my unnamed work';"));
}

TEST_P(MainWindowTest, AFailedSaveIsShownAndLeavesTheFileTheScriptAndItsNameAsTheyWere) {
    const QString folder = File("scripts");
    ASSERT_TRUE(QDir().mkpath(folder));
    test::OpenToOthers(dir.path());
    test::OpenToOthers(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("work.sql"));
    WriteBytes(file, "SELECT 'saved';\r\n");
    ASSERT_TRUE(window->LoadScript(file));
    const QString edited = QStringLiteral("SELECT 'edited \u00e4\u00f6\u00fc';\r\n").repeated(500);
    window->Editor().SetAllText(edited);
    const auto expectUnchanged = [&] {
        EXPECT_EQ(window->Document().FileName(), QFileInfo(file).absoluteFilePath());
        EXPECT_TRUE(window->Document().Modified());
        EXPECT_TRUE(window->Actions().SaveScriptFile->isEnabled()) << "Save can be tried again";
        EXPECT_EQ(window->Editor().Text(), edited);
        EXPECT_EQ(ReadBytes(file), QByteArray("SELECT 'saved';\r\n"));
        EXPECT_EQ(test::FolderEntries(folder), QStringList{QStringLiteral("work.sql")});
    };

    // Save from the menu: the failure is shown as an error naming the file and the reason.
    {
        test::ScriptedMessageBox box({id::Ok});
        {
            test::FileSizeLimitScope limit(4096);
            window->Actions().SaveScriptFile->trigger();
        }
        ASSERT_EQ(box.Seen().size(), 1u);
        EXPECT_EQ(box.Seen()[0].text,
                  QStringLiteral("Cannot write the file \"%1\": File too large").arg(file));
        EXPECT_EQ(box.Seen()[0].caption, QStringLiteral("Error"));
    }
    expectUnchanged();

    // Save As to a folder that takes no new files: the script stays the file it was, and the
    // recent files do not gain one that was never written.
    const QString elsewhere = QDir(folder).filePath(QStringLiteral("copy.sql"));
    {
        test::WriteProtectionScope protection(folder);
        const EKxException e = test::Raised([&] { window->Document().SaveAs(elsewhere); });
        EXPECT_EQ(e.GetMessage(),
                  QStringLiteral("Cannot write the file \"%1\": Permission denied").arg(elsewhere));
    }
    expectUnchanged();
    EXPECT_FALSE(window->Document().RecentFiles().contains(elsewhere));

    window->Actions().SaveScriptFile->trigger();
    EXPECT_FALSE(window->Document().Modified());
    EXPECT_EQ(ReadBytes(file), edited.toUtf8()) << "saved once the fault is gone";
}

// Gives `file` a modification time a few seconds ahead, as another program writing it later
// would: a change within the same instant is no change to the time.
bool TouchLater(const QString& file) {
    QFile touched(file);
    return touched.open(QIODevice::ReadWrite) &&
           touched.setFileTime(QDateTime::currentDateTime().addSecs(5),
                               QFileDevice::FileModificationTime);
}

TEST_P(MainWindowTest, AFileChangedOutsideIsReloadedOnRequestDroppingEdits) {
    const QString file = File("outside.sql");
    WriteBytes(file, "SELECT 1;");
    ASSERT_TRUE(window->LoadScript(file));
    window->Editor().SetAllText(QStringLiteral("SELECT 'unsaved';"));
    ASSERT_TRUE(window->Document().Modified());
    WriteBytes(file, "SELECT 'from outside';");
    ASSERT_TRUE(TouchLater(file));
    test::ScriptedMessageBox box({id::Yes});
    window->Document().CheckOutsideChange();
    ASSERT_EQ(box.Seen().size(), 1u) << "only the reload question, not the save question";
    EXPECT_EQ(window->Editor().Text(), QStringLiteral("SELECT 'from outside';"));
    EXPECT_FALSE(window->Document().Modified());
    // Asked once per change.
    window->Document().CheckOutsideChange();
    EXPECT_EQ(box.Seen().size(), 1u);
}

// Save asks when another program changed the file since it was loaded or saved, also when
// the window stayed active and its activation check never ran (Save used to write over the
// change unasked): Cancel keeps both, No loads the file, Yes writes over it.
TEST_P(MainWindowTest, SaveAsksBeforeWritingOverAnOutsideChange) {
    const QString file = File("save-outside.sql");
    WriteBytes(file, "SELECT 1;");
    ASSERT_TRUE(window->LoadScript(file));
    window->Editor().SetAllText(QStringLiteral("SELECT 'mine';"));
    WriteBytes(file, "SELECT 'theirs';");
    {
        test::ScriptedMessageBox box({id::Cancel});
        window->Actions().SaveScriptFile->trigger();
        ASSERT_EQ(box.Seen().size(), 1u);
        EXPECT_TRUE(box.Seen()[0].text.contains(QStringLiteral("another program")));
        EXPECT_EQ(ReadBytes(file), QByteArray("SELECT 'theirs';"));
        EXPECT_TRUE(window->Document().Modified());
    }
    // The same size written later is a change too; No loads it.
    WriteBytes(file, "SELECT 'THEIRS';");
    ASSERT_TRUE(TouchLater(file));
    {
        test::ScriptedMessageBox box({id::No});
        window->Actions().SaveScriptFile->trigger();
        ASSERT_EQ(box.Seen().size(), 1u);
        EXPECT_EQ(window->Editor().Text(), QStringLiteral("SELECT 'THEIRS';"));
        EXPECT_FALSE(window->Document().Modified());
    }
    window->Editor().SetAllText(QStringLiteral("SELECT 'mine';"));
    WriteBytes(file, "SELECT 'once more';");
    {
        test::ScriptedMessageBox box({id::Yes});
        window->Actions().SaveScriptFile->trigger();
        ASSERT_EQ(box.Seen().size(), 1u);
        EXPECT_EQ(ReadBytes(file), QByteArray("SELECT 'mine';"));
        EXPECT_FALSE(window->Document().Modified());
    }
    // Nothing changed outside: nothing is asked.
    window->Editor().SetAllText(QStringLiteral("SELECT 'mine, later';"));
    {
        test::ScriptedMessageBox box;
        window->Actions().SaveScriptFile->trigger();
        EXPECT_TRUE(box.Seen().empty());
        EXPECT_EQ(ReadBytes(file), QByteArray("SELECT 'mine, later';"));
    }
}

TEST_P(MainWindowTest, TheNextStartRestoresConnectionScriptAndOpenResult) {
    ASSERT_TRUE(window->UseConnectionString(connectString));
    const QString file = File("restore.sql");
    WriteBytes(file, "SELECT 7 AS seven;");
    ASSERT_TRUE(window->LoadScript(file));
    window->Statements().MakeCurrentAt(1);
    window->Actions().ExecuteStatement->trigger();
    ASSERT_TRUE(window->ResultSet().Active());
    ASSERT_TRUE(Close());

    NewWindow();
    window->FirstActivation();
    ASSERT_NE(window->CurrentConnection(), nullptr);
    EXPECT_EQ(window->CurrentConnection()->ConnectionString(), connectString);
    EXPECT_EQ(window->Document().FileName(), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(window->Editor().Text(), QStringLiteral("SELECT 7 AS seven;"));
    ASSERT_TRUE(window->ResultSet().Active()) << "the open result is opened again";
    EXPECT_EQ(window->Grid().CellText(1, 0), QStringLiteral("7"));
    // Timed from the reopening, not from the epoch.
    EXPECT_TRUE(window->StatusText(2).startsWith(QStringLiteral("SQL execution time: 00:00:")))
        << window->StatusText(2).toStdString();
}

void WhenConnectionDialogShows(std::function<void(TKxConnectionDlg&)> step) {
    test::WhenModalDialogShows<TKxConnectionDlg>(std::move(step));
}

TEST_P(MainWindowTest, NewConnectionComesFromTheDialogAndAListedOneIsReused) {
    const auto typeConnectionString = [this](TKxConnectionDlg& dialog) {
        auto* box = dialog.findChild<QComboBox*>(QStringLiteral("ComboBoxDSN"));
        ASSERT_NE(box, nullptr);
        box->setEditText(connectString);
        dialog.Button(sbOk)->click();
    };
    // Cancel: nothing listed and nothing said.
    {
        test::ScriptedMessageBox box;
        WhenConnectionDialogShows([](TKxConnectionDlg& dialog) { dialog.reject(); });
        window->Actions().NewDBConnection->trigger();
        EXPECT_EQ(window->Connections().Count(), 0);
        EXPECT_TRUE(box.Seen().empty());
    }
    WhenConnectionDialogShows(typeConnectionString);
    window->Actions().NewDBConnection->trigger();
    ASSERT_EQ(window->Connections().Count(), 1);
    ASSERT_NE(window->CurrentConnection(), nullptr);
    EXPECT_EQ(window->CurrentConnection()->ConnectionString(), connectString);
    EXPECT_FALSE(window->CurrentConnection()->Active()) << "connections open on demand";
    // The same data source again: the listed one, without a message.
    test::ScriptedMessageBox box;
    WhenConnectionDialogShows(typeConnectionString);
    window->Actions().NewDBConnection->trigger();
    EXPECT_EQ(window->Connections().Count(), 1);
    EXPECT_TRUE(box.Seen().empty());
}

KX_INSTANTIATE_DRIVER_TESTS(MainWindowTest);

TEST(MainWindowConnectionsTest, AScriptRunsOnTheSelectedOfTwoDatabasesWithOneFileName) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("a"));
    QDir(dir.path()).mkpath(QStringLiteral("b"));
    const auto databaseIn = [&](const char* folder) {
        return QStringLiteral("Driver=SQLite3;Database=%1;")
            .arg(QDir(dir.path()).filePath(QLatin1String(folder) + QStringLiteral("/x.db")));
    };
    TKxPersistentData store;
    KxConfigureApplicationStore(store, QDir(dir.path()).filePath(QStringLiteral("t.PRS")));
    TKxOdbcEnvironment environment;
    TMainWindow window(store, environment);
    ASSERT_TRUE(window.UseConnectionString(databaseIn("a")));
    ASSERT_TRUE(window.UseConnectionString(databaseIn("b")));
    ASSERT_EQ(window.Connections().Count(), 2);
    ASSERT_TRUE(window.SetCurrentConnection(0));
    window.Editor().SetAllText(QStringLiteral("CREATE TABLE only_in_a (id INTEGER);"));
    window.Statements().ResetCurrentStatement();
    window.Statements().FindCurrentStatement();
    window.RefreshActions();
    window.Actions().ExecuteStatement->trigger();

    const auto hasTable = [&](const char* folder) {
        TKxOdbcConnection check;
        check.SetODBCEnvironment(&environment);
        check.SetConnectionString(databaseIn(folder));
        try {
            check.ExecuteDirect(QStringLiteral("INSERT INTO only_in_a VALUES (1)"));
            return true;
        } catch (const EKxException& e) {
            return false;
        }
    };
    EXPECT_TRUE(hasTable("a"));
    EXPECT_FALSE(hasTable("b"));
    // The next start takes the one that was current, not the first of that file name.
    ASSERT_TRUE(window.SetCurrentConnection(1));
    window.StoreSettings();
    TMainWindow next(store, environment);
    next.FirstActivation();
    ASSERT_NE(next.CurrentConnection(), nullptr);
    EXPECT_EQ(next.CurrentConnection()->ConnectionString().toStdString(),
              databaseIn("b").toStdString());
}

// The window over a settings file of its own and an SQLite database, for what scripts files
// are made of: their encodings and line breaks.
class MainWindowScriptFileTest : public testing::Test {
protected:
    void SetUp() override {
        KxConfigureApplicationStore(store, File("t.PRS"));
        window = std::make_unique<TMainWindow>(store, environment);
    }
    QString File(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
    // Replaces the row (0-based) as typing over it would, and saves from the menu.
    void EditRowAndSave(int row, const QString& text) {
        window->Editor().Lines().Put(row, text);
        ASSERT_TRUE(window->Document().Modified());
        ASSERT_TRUE(window->Actions().SaveScriptFile->isEnabled());
        window->Actions().SaveScriptFile->trigger();
        ASSERT_FALSE(window->Document().Modified());
    }

    QTemporaryDir dir;
    TKxPersistentData store;
    TKxOdbcEnvironment environment;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(MainWindowScriptFileTest, AFileKeepsItsLineBreaksAndANewScriptHasLF) {
    // An LF file edited on one row: the saved file differs from it on that row only, not on
    // every row as a file written back with the editor's CR LF would.
    QByteArrayList rows;
    for (int i = 1; i <= 40; ++i)
        rows << QStringLiteral("select %1 as n; -- row %1").arg(i).toUtf8();
    const QString lfFile = File("lf.sql");
    WriteBytes(lfFile, rows.join('\n') + '\n');
    ASSERT_TRUE(window->LoadScript(lfFile));
    EXPECT_EQ(window->Document().LineBreak(), TKxLineBreak::LF);
    EXPECT_EQ(window->StatusText(3), QStringLiteral("UTF-8, LF"));
    EXPECT_TRUE(window->Editor().Text().contains(QStringLiteral("\r\n"))) << "CR LF inside";
    EditRowAndSave(19, QStringLiteral("select 'changed' as n;"));
    QByteArrayList expected = rows;
    expected[19] = "select 'changed' as n;";
    EXPECT_EQ(ReadBytes(lfFile), expected.join('\n') + '\n');

    // CR LF and CR files stay what they are.
    for (const TKxLineBreak convention : {TKxLineBreak::CRLF, TKxLineBreak::CR}) {
        const QByteArray breakChars = KxLineBreakChars(convention).toLatin1();
        const QString file = File("other.sql");
        WriteBytes(file, "select 1;" + breakChars + "select 2;" + breakChars + "select 3;");
        ASSERT_TRUE(window->LoadScript(file));
        EXPECT_EQ(window->Document().LineBreak(), convention);
        EXPECT_EQ(window->StatusText(3),
                  QStringLiteral("UTF-8, %1").arg(KxLineBreakName(convention)));
        EditRowAndSave(1, QStringLiteral("select 'two';"));
        EXPECT_EQ(ReadBytes(file),
                  "select 1;" + breakChars + "select 'two';" + breakChars + "select 3;");
    }

    // Closing the CR file leaves a new script: saved, it has LF.
    ASSERT_TRUE(window->Document().Close());
    EXPECT_EQ(window->Document().LineBreak(), TKxLineBreak::LF);
    window->RefreshActions();
    EXPECT_EQ(window->StatusText(3), QStringLiteral("UTF-8, LF"));
    window->Editor().SetAllText(QStringLiteral("select 1;\r\nselect 2;\n\rselect 3;\r"));
    const QString fresh = File("new.sql");
    window->Document().SaveAs(fresh);
    EXPECT_EQ(ReadBytes(fresh), QByteArray("select 1;\nselect 2;\nselect 3;\n"));
    // The unnamed script the settings keep is what the editor holds, as before.
    ASSERT_TRUE(window->Document().Close());
    window->Editor().SetAllText(QStringLiteral("select 'unnamed';\nselect 2;"));
    window->Document().StoreUnnamedScript();
    EXPECT_EQ(store.ReadValue(sidCurrentSQLStatement).ToString(),
              QStringLiteral("select 'unnamed';\r\nselect 2;"));
}

// A file that mixes line breaks is kept in the convention of most of them: the user is told,
// since its statements and its next save then have those breaks throughout.
TEST_F(MainWindowScriptFileTest, AFileThatMixesLineBreaksIsWarnedAbout) {
    const QString file = QFileInfo(File("breaks.sql")).absoluteFilePath();
    WriteBytes(file, "select 'a\r\nb' as x;\nselect 2;\nselect 3;\n");
    {
        test::ScriptedMessageBox box({id::Ok});
        ASSERT_TRUE(window->LoadScript(file));
        ASSERT_EQ(box.Seen().size(), 1u);
        EXPECT_TRUE(box.Seen()[0].text.contains(QStringLiteral("mixes line breaks")));
        EXPECT_TRUE(box.Seen()[0].text.contains(QStringLiteral("with LF breaks")));
    }
    EXPECT_EQ(window->Document().LineBreak(), TKxLineBreak::LF);
    // One kind throughout: nothing to say.
    WriteBytes(file, "select 'a\nb' as x;\nselect 2;\n");
    test::ScriptedMessageBox none;
    ASSERT_TRUE(window->LoadScript(file));
    EXPECT_TRUE(none.Seen().empty());
}

TEST_F(MainWindowScriptFileTest, StrayBytesAreShownAsLatin1WarnedAboutAtEachLoadAndSentAsShown) {
    ASSERT_TRUE(window->UseConnectionString(test::SqliteConnectionString(dir)));
    // "é" in UTF-8, "ü" as one Latin-1 byte.
    const QString file = QFileInfo(File("mixed.sql")).absoluteFilePath();
    WriteBytes(file, "select hex('\xC3\xA9\xFC') as h;\n");
    test::ScriptedMessageBox box({id::Ok, id::Ok});
    ASSERT_TRUE(window->LoadScript(file));
    ASSERT_EQ(box.Seen().size(), 1u);
    EXPECT_EQ(box.Seen()[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(box.Seen()[0].text,
              QStringLiteral("The file \"%1\" is not clean UTF-8: it was read as UTF-8 except for "
                             "1 byte outside any UTF-8 character, each read as its Latin-1 "
                             "character.\r\rSaving writes it as UTF-8, those bytes as the UTF-8 "
                             "of their characters.")
                  .arg(file));
    EXPECT_EQ(window->Editor().Text(), QStringLiteral("select hex('éü') as h;\r\n"));
    EXPECT_EQ(window->StatusText(3), QStringLiteral("UTF-8 + Latin-1 bytes, LF"));

    // The database gets what the editor shows, as a batch run of the file sends it.
    window->Statements().MakeCurrentAt(1);
    window->RefreshActions();
    window->Actions().ExecuteStatement->trigger();
    ASSERT_TRUE(window->ResultSet().Active());
    EXPECT_EQ(window->Grid().CellText(1, 0), QStringLiteral("C3A9C3BC"));

    // Loaded again, it is warned about again: the file may have been replaced meanwhile.
    ASSERT_TRUE(window->LoadScript(file));
    EXPECT_EQ(box.Seen().size(), 2u);
    // Saved, the file is clean UTF-8 and loads without a word.
    window->Document().Save();
    EXPECT_EQ(ReadBytes(file), QByteArray("select hex('\xC3\xA9\xC3\xBC') as h;\n"));
    EXPECT_EQ(window->StatusText(3), QStringLiteral("UTF-8, LF"));
    ASSERT_TRUE(window->LoadScript(file));
    EXPECT_EQ(box.Seen().size(), 2u);
    EXPECT_EQ(window->Editor().Text(), QStringLiteral("select hex('éü') as h;\r\n"));
}

TEST(ConnectionListTest, DatabasesWithTheSameFileNameAreTwoConnections) {
    TKxOdbcEnvironment environment;
    TKxConnectionList list(environment);
    const auto add = [&](const char* text) {
        auto connection = list.Create();
        connection->SetConnectionString(QString::fromLatin1(text));
        return list.Add(std::move(connection));
    };
    EXPECT_EQ(add("Driver=SQLite3;Database=/a/x.db;"), 0);
    EXPECT_EQ(add("Driver=SQLite3;Database=/b/x.db;"), 1);
    EXPECT_EQ(add("Driver=SQLite3;Database=/a/x.db;Timeout=5;"), 0) << "listed already";
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOfDisplayName(QStringLiteral("/b/x.db")), 1);
    // Closing the last entry goes to the first; the only entry has no successor.
    EXPECT_EQ(list.SuccessorOf(1), 0);
    EXPECT_EQ(list.SuccessorOf(0), 1);
    list.Remove(1);
    EXPECT_EQ(list.SuccessorOf(0), -1);
}

// Entries are stored under their place's number: "10" must come back after "9", not after
// "1".
TEST(ConnectionListTest, TwelveStoredConnectionsComeBackInTheirOrder) {
    QTemporaryDir dir;
    TKxPersistentData store;
    KxConfigureApplicationStore(store, QDir(dir.path()).filePath(QStringLiteral("t.PRS")));
    TKxOdbcEnvironment environment;
    QStringList stored;
    {
        TKxConnectionList list(environment);
        for (int index = 0; index < 12; ++index) {
            stored << QStringLiteral("Driver=SQLite3;Database=/data/db%1.db;").arg(index);
            auto connection = list.Create();
            connection->SetConnectionString(stored.back());
            list.Add(std::move(connection));
        }
        list.Store(store);
    }
    TKxConnectionList loaded(environment);
    loaded.Load(store);
    QStringList order;
    for (int index = 0; index < loaded.Count(); ++index)
        order << loaded.At(index)->ConnectionString();
    EXPECT_EQ(order, stored);
}

} // namespace
