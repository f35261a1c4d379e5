/*
 * Tests the settings window of the main window against a real connection, through the
 * MainWindowTest fixture with its `window`, `store` and `connectString`. Each test opens the
 * dialog by the window's actions, finds controls by object name, changes them as a user would, and
 * checks three things: the value reaches the store, the live window picks it up, and a window made
 * afterwards with NewWindow shows it again. General settings are written at once; the colour
 * settings are checked in the store after Close. Some tests replace process-wide hooks (the
 * message-box presenter, the NULL marker text) and put them back before they end.
 */
#include "app/application_settings.h"
#include "app/main_window.h"
#include "app/script_statements.h"
#include "app/settings_dialog.h"
#include "datactrls/cell_values.h"
#include "datactrls/data_grid.h"
#include "datactrls/grid_properties.h"
#include "dbcore/sql_property.h"
#include "dialogs/color_picker.h"
#include "dialogs/connection_properties_frame.h"
#include "dialogs/recordset_properties_dialog.h"
#include "dialogs/recordset_properties_frame.h"
#include "dialogs/report_window.h"
#include "editor/syntax_coloring.h"
#include "editor/syntax_editor.h"
#include "foundation/message_box.h"
#include "foundation/storage_helpers.h"
#include "main_window_fixture.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_recordset.h"
#include "odbc/odbc_recordset_properties.h"
#include "support/modal_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace kx;
using kx::test::MainWindowTest;

constexpr TColor kYellow = 0x00FFFF;

// Fixture helpers that reach the settings dialog and its controls by object name, so a renamed
// control shows up as a test failure naming it.
class SettingsDialogTest : public MainWindowTest {
protected:
    // The dialog exists only after its first use. Triggering the show/hide action creates it and
    // shows it, so calling Dialog() also leaves it visible.
    TSettingsDlg& Dialog() {
        if (window->SettingsDialog() == nullptr)
            window->Actions().ShowHideSettings->trigger();
        return *window->SettingsDialog();
    }
    // Records a failure that names the missing control, but still returns null, so callers that go
    // on will crash on the null pointer.
    template <class W> W* Control(const char* name) {
        W* control = Dialog().findChild<W*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The log-attributes list holds one item per la* flag in flag order, so the flag value itself
    // is the row index.
    QListWidgetItem* LogItem(int flag) {
        return Control<QListWidget>("ListBoxLogAttributes")->item(flag);
    }
    // Chooses a listed colour as the keyboard does: typing its name into the closed box.
    void TypeColor(const char* pickerName, const char* colorName) {
        auto* picker = Control<TKxColorPicker>(pickerName);
        picker->setFocus();
        // A key press with key code 0 and only text: the picker matches the typed characters
        // against its colour names, so a prefix such as "Yel" is enough to choose Yellow.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(colorName));
        QApplication::sendEvent(picker, &press);
    }
    QString ReportText() const { return window->Report().TextBox()->toPlainText(); }
};

TEST_P(SettingsDialogTest, OpensOnThePageAskedForAndMirrorsItsVisibilityInTheAction) {
    QAction* showHide = window->Actions().ShowHideSettings;
    EXPECT_TRUE(showHide->isEnabled());
    EXPECT_FALSE(showHide->isChecked());
    EXPECT_EQ(window->SettingsDialog(), nullptr) << "created on first use";

    // The first trigger of any action that shows the dialog also creates it, and the dialog opens
    // on the page that action asks for.
    window->Actions().ShowSQLProperties->trigger();
    TSettingsDlg* dialog = window->SettingsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Settings"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->CurrentPage(), TSettingsDlg::PageRSProperties);
    EXPECT_TRUE(showHide->isChecked());
    // Open on another page, Connection properties still turns it to "Current Connection".
    window->Actions().ConnectionProperties->trigger();
    EXPECT_EQ(dialog->CurrentPage(), TSettingsDlg::PageConnectionProperties);
    // Show/Hide keeps the page; Close hides without destroying.
    showHide->trigger();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(showHide->isChecked());
    showHide->trigger();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->CurrentPage(), TSettingsDlg::PageConnectionProperties);
    Control<QPushButton>("BtnClose")->click();
    EXPECT_FALSE(dialog->isVisible());
    // The same pointer as before shows that Close only hid the dialog.
    EXPECT_EQ(window->SettingsDialog(), dialog);
    EXPECT_FALSE(showHide->isChecked());
    EXPECT_GE(dialog->minimumWidth(), 315);
    EXPECT_GE(dialog->minimumHeight(), 570);
}

TEST_P(SettingsDialogTest, GeneralSettingsAreStoredAtOnceAndTheLogFollowsMidScript) {
    Dialog();
    auto* errorAction = Control<QComboBox>("ComboBoxErrorAction");
    ASSERT_EQ(errorAction->count(), 3);
    EXPECT_EQ(errorAction->currentText(), QStringLiteral("Ask User"));
    // The combo box writes to the store on each change, with no OK step: index 2 can be read back
    // at once.
    errorAction->setCurrentIndex(2);
    EXPECT_EQ(KxReadErrorAction(store), 2);
    // The setting chosen here must make the run ask at each error; the presenter below counts two
    // questions.
    errorAction->setCurrentIndex(1);
    EXPECT_EQ(LogItem(laErrorMessages)->text(), QStringLiteral("Error Messages"));
    EXPECT_EQ(LogItem(laSelectStatements)->checkState(), Qt::Checked) << "every kind by default";
    EXPECT_EQ(LogItem(laOtherStatements)->text(), QStringLiteral("Other Statements"));
    EXPECT_EQ(LogItem(laOtherStatements)->checkState(), Qt::Checked);
    EXPECT_EQ(LogItem(laErrorMessages)->checkState(), Qt::Checked);

    // A script of two failing statements; at the question after the first error the user
    // switches Error Messages off in the open settings window and goes on: the second error
    // is not written, the run continues to the end.
    ASSERT_TRUE(window->UseConnectionString(connectString));
    SetScript(QStringLiteral("SELECT * FROM missing_table_one;\nSELECT * FROM missing_table_two;\n"
                             "SELECT 1 AS done;\n"));
    window->Report().TextBox()->clear();
    int questions = 0;
    // The previous presenter is kept so it can be restored after the run. Answering Yes each time
    // lets the script go on. Unchecking on the first question changes the setting while the script
    // is still running, so the second error tests whether the log reads its flags per statement.
    const KxMessageBoxPresenter previous =
        KxSetMessageBoxPresenter([&](const QString&, const QString&, unsigned) {
            if (++questions == 1)
                LogItem(laErrorMessages)->setCheckState(Qt::Unchecked);
            return int(id::Yes);
        });
    window->Actions().ExecuteScript->trigger();
    KxSetMessageBoxPresenter(previous);
    EXPECT_EQ(questions, 2);
    // Only the Error Messages bit is cleared from the default mask; every other log kind stays as
    // it was.
    EXPECT_EQ(KxReadLogAttributes(store), kxDefaultLogAttributes & ~(1 << laErrorMessages));
    // The statements are logged either way; only the first one's error is.
    const auto errorFor = [&](const QString& table) {
        // The three forms cover how different database drivers word a missing table, since the
        // same test runs against each driver.
        return ReportText().contains(QStringLiteral("no such table: ") + table) ||
               ReportText().contains(QStringLiteral("\"%1\" does not exist").arg(table)) ||
               ReportText().contains(QStringLiteral(".%1' doesn't exist").arg(table));
    };
    EXPECT_TRUE(errorFor(QStringLiteral("missing_table_one"))) << ReportText().toStdString();
    EXPECT_FALSE(errorFor(QStringLiteral("missing_table_two"))) << ReportText().toStdString();
    // An active result set means the final SELECT 1 ran despite both errors.
    EXPECT_TRUE(window->ResultSet().Active()) << "the run went on to the last statement";
    // Set to 0, a value different from both earlier choices, so that the reload below proves it
    // reads the store.
    errorAction->setCurrentIndex(0);

    // A new dialog (next start) shows what was stored.
    NewWindow();
    Dialog();
    EXPECT_EQ(Control<QComboBox>("ComboBoxErrorAction")->currentIndex(), 0);
    EXPECT_EQ(LogItem(laErrorMessages)->checkState(), Qt::Unchecked);
    EXPECT_EQ(LogItem(laExecutionTimes)->checkState(), Qt::Checked);
}

TEST_P(SettingsDialogTest, TheDirectiveCommentRecoloursAtOnceAndChangesTheStatements) {
    SetScript(QStringLiteral("# define X;\nSELECT 1;\n"));
    // With "#" not treated as a comment, "# define X;" counts as a statement of its own, so there
    // are two.
    EXPECT_EQ(window->Statements().StatementCount(), 2);
    const TSyntaxColoring& coloring = window->Editor().SyntaxColoring();
    // Offset 3 lies inside the "# define" line.
    EXPECT_EQ(coloring.StyleKindAt(3), TSyntaxStyleKind::Other);

    auto* directive = Control<QCheckBox>("CheckBoxDirectiveComment");
    EXPECT_EQ(directive->text().remove(QLatin1Char('&')),
              QStringLiteral("Treat  #  character as line comment"));
    directive->setChecked(true);
    EXPECT_TRUE(KxReadDirectiveComment(store)) << "stored at once";
    EXPECT_EQ(coloring.StyleKindAt(3), TSyntaxStyleKind::Comment) << "recoloured at once";
    // The statement count runs apart from the caller. WaitForCount waits for it to finish, and the
    // result only reaches StatementCount once processEvents delivers the queued report.
    window->Statements().StartCount();
    window->Statements().WaitForCount();
    QCoreApplication::processEvents(); // the count reports back through the event loop
    // The whole first line is now a comment, so its ';' no longer ends a statement.
    EXPECT_EQ(window->Statements().StatementCount(), 1) << "the ';' in the comment ends nothing";

    directive->setChecked(false);
    EXPECT_FALSE(KxReadDirectiveComment(store));
    EXPECT_EQ(coloring.StyleKindAt(3), TSyntaxStyleKind::Other);
}

TEST_P(SettingsDialogTest, TheParameterQuestionCanBeTurnedOff) {
    auto* ask = Control<QCheckBox>("CheckBoxAskForParameters");
    EXPECT_TRUE(ask->isChecked()) << "asked by default";
    ask->setChecked(false);
    EXPECT_FALSE(KxReadAskForParameterValues(store)) << "stored at once";
    ask->setChecked(true);
    EXPECT_TRUE(KxReadAskForParameterValues(store));
}

TEST_P(SettingsDialogTest, ColoursApplyToEveryGridAndTheCurrentStatementAndAreStoredAtClose) {
    // Created before the colour changes, so it shows that existing grids are updated, not only the
    // main one.
    TKxIDataGrid laterGrid; // a data window's grid: a top-level widget of its own
    TypeColor("ColorPickerEvenRowColor", "Yel");
    // Choosing a colour changes the class-wide default, which is how grids made later get it.
    EXPECT_EQ(TGridDataAreaProperties::DefaultEvenRowColor(), kYellow);
    EXPECT_EQ(window->Grid().DataAreaProperties().EvenRowcolor(), kYellow);
    EXPECT_EQ(laterGrid.DataAreaProperties().EvenRowcolor(), kYellow);
    TKxIDataGrid newGrid;
    EXPECT_EQ(newGrid.DataAreaProperties().EvenRowcolor(), kYellow) << "new grids take it too";

    TypeColor("ColorPickerCurrStmtBkgnd", "Silver");
    EXPECT_EQ(window->CurrentStatementColor(), clSilver);
    EXPECT_EQ(window->Statements().HighlightColor(), clSilver);

    ASSERT_TRUE(Close());
    // The colours are read back only after Close, which is when they are written.
    EXPECT_EQ(store.ReadValue(sidDataGridEvenRowColor).ToInt(), kYellow);
    EXPECT_EQ(store.ReadValue(sidCurrentStmtBkgndColor).ToInt(), clSilver);
    NewWindow();
    EXPECT_EQ(window->Grid().DataAreaProperties().EvenRowcolor(), kYellow);
    Dialog();
    EXPECT_EQ(Control<TKxColorPicker>("ColorPickerEvenRowColor")->Selected(), kYellow);
    EXPECT_EQ(Control<TKxColorPicker>("ColorPickerEvenRowColor")->currentText(),
              QStringLiteral("Yellow"));
    // The default (a colour of no name) is shown as a custom one.
    TGridDataAreaProperties::SetDefaultEvenRowColor(0xFFF0E6);
    // Reloads the page's controls from the current defaults without making a new dialog.
    Dialog().LoadGeneralPage();
    // TColor keeps red in its low byte, so 0xFFF0E6 shows as #E6F0FF; a colour without a name is
    // listed under its hex form.
    EXPECT_TRUE(Control<TKxColorPicker>("ColorPickerEvenRowColor")
                    ->currentText()
                    .endsWith(QStringLiteral("#E6F0FF")));
}

TEST_P(SettingsDialogTest, TheNullTextIsStoredAtOnceAndEveryGridPaintsIt) {
    ASSERT_TRUE(window->UseConnectionString(connectString));
    window->Editor().SetAllText(QStringLiteral("CREATE TABLE kx_n (v VARCHAR(9));\n"
                                               "INSERT INTO kx_n VALUES (NULL);\n"
                                               "SELECT v FROM kx_n;\n"));
    // Resetting and then finding the current statement makes ExecuteScript start at the CREATE,
    // the first statement.
    window->Statements().ResetCurrentStatement();
    window->Statements().FindCurrentStatement();
    window->Actions().ExecuteScript->trigger();
    ASSERT_TRUE(window->ResultSet().Active());
    TKxIDataGrid& grid = window->Grid();
    grid.resize(300, 200);
    grid.SetFocusedColumn(0);
    // Crops the first data cell, 2 px in from each border, so only the painted value is compared,
    // not the grid lines.
    const auto cell = [&] {
        return grid.grab().toImage().copy(grid.viewport()->x() + 2, grid.viewport()->y() + 2,
                                          grid.ColumnWidth(0) - 4, grid.Rows().RowHeight() - 4);
    };
    // Away from the focus highlight: the grid paints the cell as any other.
    grid.clearFocus();
    const QImage marked = cell();

    auto* edit = Control<QLineEdit>("EditNullText");
    EXPECT_EQ(edit->text(), QStringLiteral("NULL"));
    edit->selectAll();
    // Typing over the full selection replaces "NULL"; the edit stores each change at once, with no
    // confirm step.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("<none>"));
    QApplication::sendEvent(edit, &typed);
    EXPECT_EQ(store.ReadValue(sidDataGridNullText).ToString(), QStringLiteral("<none>"))
        << "stored at once";
    EXPECT_EQ(KxNullMarkerText(), QStringLiteral("<none>"));
    // The grid repaints with the new marker without being reloaded.
    EXPECT_NE(cell(), marked) << "the grid shows the new marker at once";

    // The next start shows the stored marker.
    KxSetNullMarkerText(QStringLiteral("NULL"));
    ASSERT_TRUE(Close());
    NewWindow();
    EXPECT_EQ(KxNullMarkerText(), QStringLiteral("<none>"));
    EXPECT_EQ(Control<QLineEdit>("EditNullText")->text(), QStringLiteral("<none>"));
    // A blank marker would make NULL look like an empty text: the default takes its place.
    store.WriteValue(sidDataGridNullText, KxVariant(QStringLiteral(" ")));
    EXPECT_EQ(KxReadDataGridNullText(store), QStringLiteral("NULL"));
    // Restores the process-wide marker so later tests start from the default.
    KxSetNullMarkerText(KxDefaultNullMarkerText());
}

TEST_P(SettingsDialogTest, TheStatementPageIsDisabledWhileTheResultIsOpen) {
    ASSERT_TRUE(window->UseConnectionString(connectString));
    window->Actions().ShowSQLProperties->trigger();
    TRecordsetPropertyFrame& frame = Dialog().RecordsetFrame();
    // The statement page edits the window's own result set, not a copy.
    EXPECT_EQ(frame.Recordset(), &window->ResultSet());
    auto* cursorType = Control<QComboBox>("ComboBoxCursorType");
    EXPECT_TRUE(cursorType->isEnabled());
    // The cursor type is written straight into the result set as soon as the index changes.
    cursorType->setCurrentIndex(ctStatic);
    EXPECT_EQ(window->ResultSet().CursorType(), ctStatic) << "written into the result set";

    SetScript(QStringLiteral("SELECT 1 AS one;"));
    window->Actions().ExecuteStatement->trigger();
    ASSERT_TRUE(window->ResultSet().Active());
    // While the result is open its properties cannot change, so the page's controls are disabled.
    EXPECT_FALSE(cursorType->isEnabled());
    EXPECT_FALSE(Control<QListWidget>("ListBoxAttributes")->isEnabled());
    window->Actions().CloseRSStatement->trigger();
    EXPECT_TRUE(cursorType->isEnabled());

    // Kept by the window across a restart, like the SQL.
    ASSERT_TRUE(Close());
    NewWindow();
    window->FirstActivation(true);
    EXPECT_EQ(window->ResultSet().CursorType(), ctStatic);
}

TEST_P(SettingsDialogTest, TheConnectionPageFollowsTheCurrentConnectionAndRenamesIt) {
    window->Actions().ConnectionProperties->trigger();
    TKxOdbcCnPropFrame& frame = Dialog().ConnectionFrame();
    // No connection is open yet, so the page is bound to nothing.
    EXPECT_EQ(frame.Connection(), nullptr);
    ASSERT_TRUE(window->UseConnectionString(connectString));
    EXPECT_EQ(frame.Connection(), window->CurrentConnection()) << "bound to the new current one";

    // A new data source typed on the page: the title and the menus follow.
    auto* dataSource = Control<QComboBox>("ComboBoxDSN");
    ASSERT_TRUE(dataSource->isEnabled());
    const QString other = QStringLiteral("Driver=SQLite3;Database=/tmp/renamed-by-settings.db;");
    dataSource->setEditText(other);
    // setEditText does not emit editingFinished, and the page acts only on that signal, so the
    // test emits it as leaving the field would.
    Q_EMIT dataSource->lineEdit()->editingFinished();
    EXPECT_EQ(window->CurrentConnection()->ConnectionString(), other);
    // The title shows the file name from the Database= part of the new connection string.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kx - Querolt - [renamed-by-settings.db]"));

    window->Actions().CloseConnection->trigger();
    // Closing the current connection unbinds the page again.
    EXPECT_EQ(frame.Connection(), nullptr);
}

TEST_P(SettingsDialogTest, DefaultEditPropertiesAreStoredOnlyWhenConfirmed) {
    const QString key = QString::fromLatin1(kxDefaultRSPropertiesKey);
    // Each call loads a fresh properties object from the store under the defaults key, so it shows
    // only what was actually written.
    const auto stored = [&] {
        const auto properties = KxMake<TKxOdbcRecordsetProperties>(false);
        KxLoadObject(&store, key, properties.get());
        return properties;
    };
    // Runs `step` once the modal dialog is shown. The step must end the dialog by accept or reject
    // so that the action's trigger returns.
    const auto whenDialogShows = [](std::function<void(TKxRecordsetPropertyDlg&)> step) {
        test::WhenModalDialogShows<TKxRecordsetPropertyDlg>(std::move(step));
    };
    whenDialogShows([](TKxRecordsetPropertyDlg& dialog) {
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("BtnSetAsDefault")), nullptr);
        dialog.findChild<QComboBox*>(QStringLiteral("ComboBoxCursorType"))->setCurrentIndex(0);
        dialog.reject();
    });
    window->Actions().DefaultRSProperties->trigger();
    // The stored cursor type stays ctKeyset, which shows that Cancel wrote nothing.
    EXPECT_EQ(stored()->CursorType, ctKeyset) << "Cancel stores nothing";

    whenDialogShows([](TKxRecordsetPropertyDlg& dialog) {
        dialog.findChild<QComboBox*>(QStringLiteral("ComboBoxCursorType"))->setCurrentIndex(0);
        dialog.findChild<QCheckBox*>(QStringLiteral("CheckBoxSkipDialog"))->setChecked(true);
        dialog.accept();
    });
    window->Actions().DefaultRSProperties->trigger();
    // Index 0 of the cursor-type box stands for ctUnidirectional, and accepting stores it.
    EXPECT_EQ(stored()->CursorType, ctUnidirectional);
    // The skip-dialog check box is stored under its own key, next to the properties.
    EXPECT_TRUE(store.ReadValue(sidSkipRSPropDlg).ToBool());
}

KX_INSTANTIATE_DRIVER_TESTS(SettingsDialogTest);

} // namespace
