/*
 * Tests how the grid reads and shows a recordset, once for each driver. It reads lazily, fetching
 * only the rows on screen and restoring the recordset's position, and it copes with forward-only
 * results and unknown counts. Other tests here cover navigation by keys, scroll bar and wheel,
 * clicks and the sort mark, a record being inserted, column handlers, editing and storing text and
 * decimals, and stored column layouts. `RowFetches` counts the rows read, and `CellText` returns
 * what the grid would show, so the tests can measure reading without watching the driver.
 */
#include "data_grid_fixture.h"
#include "dbcore/sql_property.h"
#include "foundation/persistent_data.h"
#include "foundation/storage_helpers.h"
#include "platform/system_colors.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using namespace kx;
using test::DataGridTest;

// Row 1, the current record, is read live from the recordset; the other rows come from the grid's
// cache, which painting fills.
TEST_P(DataGridTest, PaintsTheRowsOnScreenWithoutReadingTheRest) {
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    ASSERT_EQ(grid.ColumnCount(), 2);
    EXPECT_EQ(grid.ColumnFieldName(1), QStringLiteral("name"));
    EXPECT_EQ(grid.CountText(), QStringLiteral("1000"));
    const QImage image = Paint();
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(grid.CellText(1, 0), QStringLiteral("1")) << "the current row, live";
    EXPECT_EQ(grid.CellText(2, 1), QStringLiteral("row 2")) << "read into the cache";
    EXPECT_EQ(grid.CellText(3, 0), QStringLiteral("3"));
    // For example, 15 visible rows allow at most 17 reads out of the 1000 records.
    EXPECT_LE(grid.RowFetches(), VisibleRows() + 2) << "only the rows on screen are read";
    EXPECT_EQ(recordset.Position(), 1) << "painting puts the recordset back";
    // A second paint reads nothing again.
    const std::int64_t fetches = grid.RowFetches();
    Paint();
    EXPECT_EQ(grid.RowFetches(), fetches);
    // Row 2 is at an even position: painted in the even-row colour.
    const int y = grid.viewport()->y() + grid.Rows().RowHeight() + grid.Rows().RowHeight() / 2;
    const int x = grid.viewport()->x() + 48;
    // Both sides go through `rgb()`, so only the colour is compared, not how the colour value is
    // stored.
    EXPECT_EQ(image.pixelColor(x, y).rgb(),
              KxToQColor(TGridDataAreaProperties::DefaultEvenRowColor(), grid.palette()).rgb());
}

TEST_P(DataGridTest, ControlEndShowsTheLastRecordAndScrollingReadsOnlyNewRows) {
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    Paint();
    // Ctrl+End moves the recordset to its last record, and the grid's current row follows it to
    // 1000.
    Press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(recordset.Position(), 1000);
    EXPECT_EQ(grid.Rows().CurrentRow(), 1000);
    const std::int64_t before = grid.RowFetches();
    Paint();
    EXPECT_EQ(grid.CellText(1000, 1), QStringLiteral("row 1000"));
    EXPECT_EQ(grid.CellText(999, 0), QStringLiteral("999"));
    // Painting at the end reads only the rows now on screen, not the 999 between the first and the
    // last.
    EXPECT_LE(grid.RowFetches() - before, VisibleRows() + 2);
    // One row up by the scroll bar: only the row that comes into view is read.
    const std::int64_t settled = grid.RowFetches();
    // The scroll bar counts pixels, so moving it by one row height scrolls one row up.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->value() - grid.Rows().RowHeight());
    Paint();
    EXPECT_LE(grid.RowFetches() - settled, 2);
    Press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(recordset.Position(), 1);
    Paint();
    EXPECT_EQ(grid.CellText(2, 0), QStringLiteral("2"));
}

TEST_P(DataGridTest, AForwardOnlyResultShowsItsCurrentRecordOnly) {
    // With a forward-only cursor the grid keeps one row, always showing the current record.
    // PageDown moves forward, and since ids equal positions under ORDER BY id, row 1 then shows
    // the position's number.
    recordset.SetCursorType(ctUnidirectional);
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    EXPECT_EQ(grid.Rows().RowCount(), 1);
    Paint();
    EXPECT_EQ(grid.CellText(1, 0), QStringLiteral("1"));
    Press(Qt::Key_PageDown);
    Paint();
    EXPECT_GT(recordset.Position(), 1);
    EXPECT_EQ(grid.CellText(1, 0), QString::number(recordset.Position()));
}

TEST_P(DataGridTest, AnUnknownCountShowsNoRowsAndAQuestionMark) {
    // With no count strategy the total is unknown: the count reads "?", there are no rows, and
    // painting reads nothing.
    recordset.SetRecordCountStrategies(0);
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    EXPECT_EQ(grid.CountText(), QStringLiteral("?"));
    EXPECT_EQ(grid.Rows().RowCount(), 0);
    Paint();
    EXPECT_EQ(grid.RowFetches(), 0);
    // Closing removes the columns and clears the count text, unlike the "?" shown while the count
    // is unknown.
    recordset.SetActive(false);
    EXPECT_EQ(grid.ColumnCount(), 0) << "closing removes the columns";
    EXPECT_EQ(grid.CountText(), QString());
}

TEST_P(DataGridTest, AClickMakesARowCurrentAndTheSortedColumnShowsItsMark) {
    // Sorted descending, positions 1 to 5 hold ids 1000, 999, 998, 997 and 996, which is why row 5
    // shows "996".
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id DESC"));
    Paint();
    // Four row heights plus 5 pixels lands inside the fifth row, in viewport coordinates, because
    // the event goes to the viewport.
    const QPoint row5(30, 4 * grid.Rows().RowHeight() + 5);
    QMouseEvent press(QEvent::MouseButtonPress, row5, grid.viewport()->mapToGlobal(row5),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &press);
    EXPECT_EQ(recordset.Position(), 5);
    EXPECT_EQ(grid.CellText(5, 0), QStringLiteral("996"));

    // The title of the sorted column carries a mark at its right end; the other none.
    const QImage image = Paint();
    // Counts the title-bar pixels drawn in the button text colour within a strip 9 pixels wide,
    // from 11 to 3 pixels left of the column's right edge. The strip runs vertically from y 2 to 2
    // pixels above the top of the data area.
    const auto markPixels = [&](int column) {
        int left = grid.viewport()->x();
        for (int c = 0; c < column; ++c)
            left += grid.ColumnWidth(c);
        const int right = left + grid.ColumnWidth(column);
        const QColor text = grid.palette().color(QPalette::ButtonText);
        int count = 0;
        for (int x = right - 11; x < right - 2; ++x) {
            for (int y = 2; y < grid.viewport()->y() - 2; ++y)
                count += image.pixelColor(x, y) == text ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(markPixels(0), 5) << "id is sorted";
    EXPECT_EQ(markPixels(1), 0) << "name is not";
}

TEST_P(DataGridTest, ARecordBeingInsertedHasARowOfItsOwnAndPaintingNeverAppliesIt) {
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    // The insert starts at position 3, so the new record becomes row 3, and the count rises from
    // 1000 to 1001.
    recordset.SetPosition(3);
    Paint();
    ASSERT_TRUE(recordset.ExecuteOperation(roInsert, nullptr));
    EXPECT_EQ(grid.Rows().RowCount(), 1001);
    EXPECT_EQ(grid.Rows().CurrentRow(), 3);
    recordset.FieldByName(QStringLiteral("id"))->SetValue(KxVariant(5000));
    // Painting reads the rows around the new one: it keeps the typed row, unapplied.
    Paint();
    EXPECT_EQ(grid.CellText(3, 0), QStringLiteral("5000")) << "the new record, live";
    EXPECT_EQ(grid.CellText(4, 0), QStringLiteral("3")) << "the rows below moved down";
    EXPECT_EQ(grid.CellText(2, 1), QStringLiteral("row 2"));
    EXPECT_EQ(recordset.GetRecordsetState(), rsInsert);
    EXPECT_EQ(recordset.FieldByName(QStringLiteral("id"))->GetValue().ToInt64(), 5000);
    ASSERT_TRUE(recordset.ExecuteOperation(roCancelChanges, nullptr));
    EXPECT_EQ(grid.Rows().RowCount(), 1000);
    Paint();
    EXPECT_EQ(grid.CellText(4, 0), QStringLiteral("4")) << "and back up after a cancel";
    // A fresh count of 1000 shows that painting and cancelling never applied the insert.
    TKxOdbcRecordset check;
    check.SetODBCConnection(&connection);
    check.SQL().SetAsString(QStringLiteral("SELECT count(*) FROM kx_g"));
    check.SetActive(true);
    EXPECT_EQ(check.Fields().front()->GetValue().ToInt64(), 1000) << "nothing was stored";
}

TEST_P(DataGridTest, TheWheelScrollsPixelsAndTheIndicatorColumnSetsTheRowHeight) {
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    Paint();
    const QPointF inside(30, 30);
    // An angle delta of -120 is one notch downwards. At a 20-pixel row height, 120 pixels is six
    // rows, so row 7 is at the top.
    QWheelEvent down(inside, grid.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(grid.Rows().ScrollOffset(), 120) << "one notch, 120 pixels";
    EXPECT_EQ(grid.Rows().FirstVisibleRow(), 7);
    Paint();
    EXPECT_EQ(grid.CellText(7, 0), QStringLiteral("7"));

    // The indicator column is a child widget left of the viewport; it is found in grid
    // coordinates, and the drags below use its own coordinates.
    QWidget* indicator = grid.childAt(QPoint(5, grid.viewport()->y() + 10));
    ASSERT_NE(indicator, nullptr);
    // Each drag presses at y 10 and moves to `to`, so every drag is measured from the same start.
    // The -1000 and 2000 drags hit the clamp at 10 and 150, the same bounds that `SetRowHeight`
    // keeps.
    const auto drag = [&](int from, int to) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, from), QPointF(5, from),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(indicator, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, to), QPointF(5, to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(indicator, &move);
    };
    drag(10, 60);
    EXPECT_EQ(grid.Rows().RowHeight(), 30) << "50 pixels of drag, 10 pixels of row";
    drag(10, -1000);
    EXPECT_EQ(grid.Rows().RowHeight(), 10);
    drag(10, 2000);
    EXPECT_EQ(grid.Rows().RowHeight(), 150);
}

TEST_P(DataGridTest, AColumnHandlerDropsOrWidensColumns) {
    // The handler runs for each field as its column is created: clearing `createColumn` drops
    // `id`, and `width` sets the width of the others.
    grid.OnCreateColumn = [](TKxIDataGrid*, TKxIDataGrid::TColumnCreateData& data) {
        if (data.fieldName == QStringLiteral("id"))
            data.createColumn = false;
        else
            data.width = 222;
    };
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    ASSERT_EQ(grid.ColumnCount(), 1);
    EXPECT_EQ(grid.ColumnFieldName(0), QStringLiteral("name"));
    EXPECT_EQ(grid.ColumnWidth(0), 222);
}

TEST_P(DataGridTest, TheCellEditorWritesTheFieldAndLeavingTheRowStoresIt) {
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    Paint();
    // Right moves the focus to column 1; F2 then opens the editor with the field's text, "row 1".
    Press(Qt::Key_Right);
    EXPECT_EQ(grid.FocusedColumn(), 1);
    Press(Qt::Key_F2);
    ASSERT_TRUE(grid.EditorVisible());
    EXPECT_EQ(grid.Editor()->text(), QStringLiteral("row 1"));
    grid.Editor()->setText(QStringLiteral("first row"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return writes the text into the record, which stays in edit and is not stored yet.
    QApplication::sendEvent(grid.Editor(), &enter);
    EXPECT_FALSE(grid.EditorVisible());
    EXPECT_EQ(recordset.GetRecordsetState(), rsEdit);
    EXPECT_EQ(grid.CellText(1, 1), QStringLiteral("first row"));
    // Moving on stores the row (auto-save).
    Press(Qt::Key_Down);
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);
    EXPECT_EQ(recordset.Position(), 2);
    // A separate recordset confirms that the text reached the table, not just the grid.
    TKxOdbcRecordset check;
    check.SetODBCConnection(&connection);
    check.SQL().SetAsString(QStringLiteral("SELECT name FROM kx_g WHERE id = 1"));
    check.SetActive(true);
    EXPECT_EQ(check.Fields().front()->GetDisplayText(), QStringLiteral("first row"));

    // Escape drops what was typed and the record's changes.
    Press(Qt::Key_F2);
    grid.Editor()->setText(QStringLiteral("dropped"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape closes the editor and cancels the record's changes, so the recordset is back in
    // browse and row 2 still shows "row 2".
    QApplication::sendEvent(grid.Editor(), &escape);
    EXPECT_FALSE(grid.EditorVisible());
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);
    Paint();
    EXPECT_EQ(grid.CellText(2, 1), QStringLiteral("row 2"));
}

TEST_P(DataGridTest, ADecimalShowsAndIsEditedWithEveryDigit) {
    // NUMERIC(38,10) holds 28 digits before the point and 10 after, the exact shape of `stored`.
    // `typed` differs from it in sign and in the last digit, so a rounded or truncated value would
    // not match.
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE kx_n (id INTEGER PRIMARY KEY, amount NUMERIC(38,10))"));
    // SQLite keeps a REAL: 15 digits are what it can hold.
    const QString stored = !Sqlite() ? QStringLiteral("1234567890123456789012345678.0123456789")
                                     : QStringLiteral("12345678.0123456");
    const QString typed = !Sqlite() ? QStringLiteral("-1234567890123456789012345678.0123456788")
                                    : QStringLiteral("-12345678.0123457");
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_n VALUES (1, %1)").arg(stored));
    Open(QStringLiteral("SELECT id, amount FROM kx_n"));
    // At 300 pixels the whole number fits in the column.
    grid.SetColumnWidth(1, 300);
    Paint();
    EXPECT_EQ(grid.CellText(1, 1), stored);
    Press(Qt::Key_Right);
    Press(Qt::Key_F2);
    ASSERT_TRUE(grid.EditorVisible());
    EXPECT_EQ(grid.Editor()->text(), stored);
    grid.Editor()->setText(typed);
    EXPECT_EQ(grid.Editor()->text(), typed) << "the editor takes every digit";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(grid.Editor(), &enter);
    // After the apply, the grid and a fresh reader must both show `typed` digit for digit.
    ASSERT_TRUE(recordset.ExecuteOperation(roApplyChanges, nullptr));
    Paint();
    EXPECT_EQ(grid.CellText(1, 1), typed);
    TKxOdbcRecordset check;
    check.SetODBCConnection(&connection);
    check.SQL().SetAsString(QStringLiteral("SELECT amount FROM kx_n WHERE id = 1"));
    check.SetActive(true);
    EXPECT_EQ(check.Fields().front()->GetDisplayText(), typed);
}

TEST_P(DataGridTest, ColumnsTakeTheStoredLayout) {
    // The layout keys follow the object names: the path "\\MainForm\\Grid\\name" is built from the
    // owner's name, the grid's name and the field name.
    QWidget owner;
    owner.setObjectName(QStringLiteral("MainForm"));
    grid.setParent(&owner);
    // The grid belongs to the fixture: it leaves the owner before the owner goes, whatever
    // the test does.
    struct Unparent {
        // Locals are destroyed in reverse order, so `unparent` runs before `owner`. It detaches
        // the grid before `owner`'s destructor deletes its children, and the grid is a member of
        // the fixture.
        QWidget& widget;
        ~Unparent() { widget.setParent(nullptr); }
    } unparent{grid};
    grid.setObjectName(QStringLiteral("Grid"));
    TKxPersistentData store;
    // The store's file is placed in the test's directory, `dir`.
    store.SetFileName(QDir(dir.path()).filePath(QStringLiteral("layout.PRS")));
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    ASSERT_EQ(grid.ColumnFieldName(0), QStringLiteral("id"));
    grid.StoreLayout(&store);
    // Change the stored layout: name first and 150 pixels wide.
    KxOpenKey(&store, QStringLiteral("\\MainForm\\Grid\\name"), true);
    store.WriteInteger(QStringLiteral("DisplayWidth"), 150);
    // The test expects -1 to place `name` ahead of `id`.
    store.WriteInteger(QStringLiteral("DisplayPosition"), -1);
    // The layout shows once the recordset reopens and the columns are built again.
    grid.LoadLayout(&store);
    recordset.SetActive(false);
    recordset.SetActive(true);
    ASSERT_EQ(grid.ColumnCount(), 2);
    EXPECT_EQ(grid.ColumnFieldName(0), QStringLiteral("name"));
    EXPECT_EQ(grid.ColumnWidth(0), 150);
    EXPECT_EQ(grid.ColumnFieldName(1), QStringLiteral("id"));
}

// Instantiates `DataGridTest` for each driver. This also covers the selection and editing tests,
// which use the same fixture.
KX_INSTANTIATE_DRIVER_TESTS(DataGridTest);

} // namespace
