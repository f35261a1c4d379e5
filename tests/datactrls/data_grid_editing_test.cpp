/*
 * Tests the grid's cell editing against a real recordset, once for each driver the fixture
 * provides. Each test creates its own table through the fixture's connection, or uses the
 * fixture's `kx_g`, then calls `Open` and `Paint` so the grid is bound and drawn before any event
 * reaches it. It then sends Qt key and mouse events straight to the grid, its viewport or its
 * editor. Results are checked twice: on the grid, through `CellText` and `EditorVisible`, and in
 * the table, through a second recordset on the same connection that reads what was really stored.
 */
#include "data_grid_fixture.h"
#include "foundation/basic_interfaces.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

using namespace kx;
using test::DataGridTest;

// The `notes` column is TEXT and its value holds a newline, so it is the case the line editor must
// refuse; `name` is VARCHAR(20), the case it must accept.
TEST_P(DataGridTest, TypingStartsEditingALineCellButNeverALongText) {
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE kx_e (id INTEGER PRIMARY KEY, name VARCHAR(20), notes TEXT)"));
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_e VALUES (1, 'one', 'a\nb')"));
    Open(QStringLiteral("SELECT id, name, notes FROM kx_e"));
    // The grid is painted before focus and keys, as in every test here, so it has drawn its rows
    // before events arrive.
    Paint();
    grid.setFocus();
    grid.SetFocusedColumn(1);
    {
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        // `sendEvent` delivers synchronously, so the editor's state can be checked on the very
        // next line.
        QApplication::sendEvent(&grid, &typed);
    }
    ASSERT_TRUE(grid.EditorVisible());
    EXPECT_EQ(grid.Editor()->text(), QStringLiteral("x"))
        << "the typed character replaces the text";
    grid.Editor()->setText(QStringLiteral("uno"));
    // `CommitEditor` writes the editor's text into the record, and `roApplyChanges` stores it;
    // only after the repaint does row 1, column 1 show "uno".
    grid.CommitEditor();
    recordset.ExecuteOperation(roApplyChanges, nullptr);
    Paint();
    EXPECT_EQ(grid.CellText(1, 1), QStringLiteral("uno"));

    // A long text is edited in the memo, never flattened into one line here.
    grid.SetFocusedColumn(2);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QApplication::sendEvent(&grid, &typed);
    EXPECT_FALSE(grid.EditorVisible());
    // Even an explicit `OpenEditor` leaves the editor hidden on the TEXT column, not only a typed
    // key.
    grid.OpenEditor();
    EXPECT_FALSE(grid.EditorVisible());
}

TEST_P(DataGridTest, BooleanColumnsAreCheckBoxesThatAClickFlips) {
    if (MariaDb())
        GTEST_SKIP() << "MariaDB has no boolean column: BOOLEAN is TINYINT(1), a number to its "
                        "driver, and its driver cannot write a BIT(1) through SQLSetPos (it "
                        "sends the byte as a text: \"Truncated incorrect DECIMAL value\")";
    // The connection is closed before its string changes; the option is appended to the driver's
    // connection string from the fixture.
    if (Postgres()) {
        // psqlODBC reports booleans as text unless told otherwise.
        connection.SetActive(false);
        connection.SetConnectionString(connectString + QStringLiteral("BoolsAsChar=0;"));
    }
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE kx_b (id INTEGER PRIMARY KEY, done BOOLEAN)"));
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_b VALUES (1, FALSE)"));
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_b VALUES (2, TRUE)"));
    // Rows 1, 2 and 3 hold FALSE, TRUE and NULL, so the NULL box can be compared with both the
    // unchecked and the checked one.
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_b VALUES (3, NULL)"));
    Open(QStringLiteral("SELECT id, done FROM kx_b ORDER BY id"));
    const QImage image = Paint();
    // Finds a row's check box in the painted image: the cell starts one column-0 width right of
    // the viewport and at `YOfRow(row)` down, a 15-pixel square is centred in it, and only its
    // inner 11x11 part is copied. For example, a 64x20 cell at (x0, y0) gives a square at (x0+24,
    // y0+2) and a copy from (x0+26, y0+4).
    const auto box = [&](const QImage& painted, std::int64_t row) {
        const QRect cell(grid.viewport()->x() + grid.ColumnWidth(0),
                         grid.viewport()->y() + static_cast<int>(grid.Rows().YOfRow(row)),
                         grid.ColumnWidth(1), grid.Rows().RowHeight());
        const int x = cell.left() + (cell.width() - 15) / 2;
        const int y = cell.top() + (cell.height() - 15) / 2;
        return painted.copy(x + 2, y + 2, 11, 11);
    };
    EXPECT_NE(box(image, 1), box(image, 2)) << "checked and unchecked look different";
    EXPECT_EQ(box(image, 1), box(image, 3)) << "NULL draws unchecked";
    // The centre pixel is compared on its own as well, so a difference confined to the middle of
    // the box cannot pass unnoticed.
    EXPECT_EQ(box(image, 1).pixelColor(5, 5), box(image, 3).pixelColor(5, 5));

    // A click in the current row's box flips the value.
    const QPoint center(grid.ColumnWidth(0) + grid.ColumnWidth(1) / 2,
                        static_cast<int>(grid.Rows().YOfRow(1)) + grid.Rows().RowHeight() / 2);
    // The point is in viewport coordinates, because the event goes to the viewport: the middle of
    // row 1's box, the row that is current after `Open`.
    QMouseEvent press(QEvent::MouseButtonPress, center, grid.viewport()->mapToGlobal(center),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &press);
    // The click alone puts the record into edit. Applying then stores the flipped value, which
    // reads back as true because row 1 held FALSE.
    EXPECT_EQ(recordset.GetRecordsetState(), rsEdit);
    recordset.ExecuteOperation(roApplyChanges, nullptr);
    Paint();
    EXPECT_TRUE(TKxIDataGrid::TextIsTrue(grid.CellText(1, 1))) << grid.CellText(1, 1).toStdString();
}

// "abc" cannot go into an INTEGER column. Either the commit or the apply may throw `EKxException`,
// or the driver may take the text, so the test does not require an exception. It requires only
// that the cell shows what the table holds.
TEST_P(DataGridTest, TextAnIntegerCellCannotTakeIsNotLeftOnScreenAsIfStored) {
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE kx_q (id INTEGER PRIMARY KEY, qty INTEGER)"));
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_q VALUES (1, 5)"));
    Open(QStringLiteral("SELECT id, qty FROM kx_q"));
    Paint();
    grid.SetFocusedColumn(1);
    grid.OpenEditor();
    ASSERT_TRUE(grid.EditorVisible());
    grid.Editor()->setText(QStringLiteral("abc"));
    bool raised = false;
    try {
        grid.CommitEditor();
        recordset.ExecuteOperation(roApplyChanges, nullptr);
    } catch (const EKxException&) {
        raised = true;
    }
    // Whatever failed, a record still in edit is cancelled, so the repaint shows the stored row
    // and not a pending value.
    if (recordset.GetRecordsetState() != rsBrowse)
        recordset.ExecuteOperation(roCancelChanges, nullptr);
    Paint();
    // Whatever the driver did with it, the cell shows what is stored.
    TKxOdbcRecordset reader;
    // A second recordset on the same connection reads the table directly, independent of the
    // grid's recordset.
    reader.SetODBCConnection(&connection);
    reader.SQL().SetAsString(QStringLiteral("SELECT qty FROM kx_q"));
    reader.SetActive(true);
    const QString stored = KxCheckGetItemByName<IKxGetDisplayText>(
                               static_cast<IKxGetItemByName*>(&reader), QStringLiteral("qty"))
                               ->GetDisplayText();
    EXPECT_EQ(grid.CellText(1, 1), stored) << "raised: " << raised;
    EXPECT_EQ(stored, QStringLiteral("5")) << "nothing was stored";

    // Alt+End and Alt+Home go to the last and the first column.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::AltModifier);
    QApplication::sendEvent(&grid, &end);
    EXPECT_EQ(grid.FocusedColumn(), 1);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::AltModifier);
    QApplication::sendEvent(&grid, &home);
    EXPECT_EQ(grid.FocusedColumn(), 0);
}

// The fixture's `kx_g` holds rows 1 to 1000, named "row 1" and so on.
TEST_P(DataGridTest, TextInTheCellEditorIsWrittenBeforeTheRecordChanges) {
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    Paint();
    grid.SetFocusedColumn(1);
    grid.OpenEditor();
    ASSERT_TRUE(grid.EditorVisible());
    // The editor's text is selected first, so the keys replace it. Each character is then sent as
    // a key event with key code 0 and the character as its text, to the editor itself. Unlike
    // `setText`, this goes through the editor's own key handling, which the test expects to start
    // the edit.
    const auto typeIntoEditor = [&](const QString& text) {
        grid.Editor()->selectAll();
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(grid.Editor(), &key);
        }
    };
    typeIntoEditor(QStringLiteral("typed"));
    EXPECT_EQ(recordset.GetRecordsetState(), rsEdit) << "typing starts the edit";
    // A move by anyone else (the navigator takes no focus, so the editor keeps it) first
    // writes the text into the record it was typed for; leaving the record stores it.
    recordset.MoveToNext();
    // The move closed the editor and reached record 2; the reader below checks that record 1 now
    // holds "typed".
    EXPECT_FALSE(grid.EditorVisible());
    EXPECT_EQ(recordset.Position(), 2);
    TKxOdbcRecordset reader;
    reader.SetODBCConnection(&connection);
    reader.SQL().SetAsString(QStringLiteral("SELECT name FROM kx_g WHERE id = 1"));
    reader.SetActive(true);
    EXPECT_EQ(reader.FieldValue(KxVariant(QStringLiteral("name"))).ToString(),
              QStringLiteral("typed"));

    // Cancelling drops the text.
    grid.OpenEditor();
    typeIntoEditor(QStringLiteral("dropped"));
    // Cancelling both closes the editor and returns the recordset to browse, so the typed
    // "dropped" is neither written nor stored.
    recordset.ExecuteOperation(roCancelChanges, nullptr);
    EXPECT_FALSE(grid.EditorVisible());
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);

    // Tab moves to the next column instead of leaving the grid.
    grid.SetFocusedColumn(0);
    // `Press` sends the Tab to the grid itself; from column 0 the focus must land on column 1.
    Press(Qt::Key_Tab);
    EXPECT_EQ(grid.FocusedColumn(), 1);
}

} // namespace
