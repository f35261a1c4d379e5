#include "data_grid_fixture.h"
#include "datactrls/cell_values.h"
#include "datactrls/data_memo.h"
#include "foundation/basic_interfaces.h"

#include <QAction>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace kx;

// Editing cell values through the grid: NULL against empty text, values the field refuses,
// long texts, and what reaches the database each time.
class DataGridEditingTest : public test::DataGridTest {
protected:
    void SetUp() override {
        DataGridTest::SetUp();
        if (IsSkipped())
            return;
        connection.ExecuteDirect(
            QStringLiteral("CREATE TABLE kx_v (id INTEGER PRIMARY KEY, name VARCHAR(20), "
                           "qty INTEGER, notes TEXT, bin %1)")
                .arg(Postgres() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
        connection.ExecuteDirect(
            QStringLiteral("INSERT INTO kx_v VALUES (1, NULL, NULL, NULL, NULL)"));
        connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_v VALUES (2, '', 5, '', NULL)"));
        connection.ExecuteDirect(
            QStringLiteral("INSERT INTO kx_v VALUES (3, 'x', 7, 'one line', NULL)"));
        connection.ExecuteDirect(
            QStringLiteral("INSERT INTO kx_v VALUES (4, NULL, NULL, NULL, NULL)"));
    }
    void TearDown() override {
        // The marker is the program's: tests that change it put it back.
        KxSetNullMarkerText(KxDefaultNullMarkerText());
        DataGridTest::TearDown();
    }
    void OpenValues() {
        Open(QStringLiteral("SELECT id, name, qty, notes, bin FROM kx_v ORDER BY id"));
        // Every column on screen.
        grid.resize(600, 300);
        for (int column = 0; column < grid.ColumnCount(); ++column)
            grid.SetColumnWidth(column, 100);
    }

    // How the database holds a column of a row, read by a query of its own: "null", "empty"
    // or the value as text.
    QString Stored(const QString& column, int id) {
        TKxOdbcRecordset reader;
        reader.SetODBCConnection(&connection);
        reader.SQL().SetAsString(
            QStringLiteral("SELECT CASE WHEN %1 IS NULL THEN 'null' WHEN %2 = '' THEN 'empty' "
                           "ELSE CAST(%1 AS VARCHAR(40)) END AS k FROM kx_v WHERE id = %3")
                .arg(column, column == QLatin1String("qty")
                                 ? QStringLiteral("CAST(qty AS VARCHAR(20))")
                                 : column)
                .arg(id));
        reader.SetActive(true);
        return reader.FieldValue(KxVariant(QStringLiteral("k"))).ToString();
    }
    void Apply() { ASSERT_TRUE(recordset.ExecuteOperation(roApplyChanges, nullptr)); }
    void Type(QWidget* target, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &key);
        }
    }
    void PressIn(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    }
    // The inside of a cell as painted, without its grid lines.
    QImage CellImage(const QImage& painted, std::int64_t row, int column) {
        int left = grid.viewport()->x();
        for (int c = 0; c < column; ++c)
            left += grid.ColumnWidth(c);
        const int top = grid.viewport()->y() + static_cast<int>(grid.Rows().YOfRow(row));
        return painted.copy(left + 1, top + 1, grid.ColumnWidth(column) - 3,
                            grid.Rows().RowHeight() - 3);
    }
    // The pixels of a cell that are not its background (its top left corner).
    static int Ink(const QImage& cell) {
        const QRgb background = cell.pixel(0, 0);
        int ink = 0;
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x)
                ink += cell.pixel(x, y) != background ? 1 : 0;
        }
        return ink;
    }
    // The darkest pixel of a cell: the colour its text was drawn with.
    static QColor Darkest(const QImage& cell) {
        QColor darkest = Qt::white;
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                const QColor c = cell.pixelColor(x, y);
                if (c.lightness() < darkest.lightness())
                    darkest = c;
            }
        }
        return darkest;
    }
};

// ---- NULL is shown, and written, as NULL

TEST_P(DataGridEditingTest, NullIsPaintedAsADimmedMarkerAndAnEmptyTextAsNothing) {
    OpenValues();
    grid.SetFocusedColumn(0);
    const QImage painted = Paint();
    // Row 1 is the current row (painted from the live record), row 4 comes from the cache.
    for (const std::int64_t nullRow : {1, 4}) {
        for (const int column : {1, 2, 3, 4}) {
            const QImage cell = CellImage(painted, nullRow, column);
            EXPECT_GT(Ink(cell), 10) << "NULL in row " << nullRow << " column " << column;
            EXPECT_TRUE(grid.CellIsNull(nullRow, column));
            const QColor ink = Darkest(cell);
            const QColor dimmed = KxNullMarkerColor(grid.palette());
            EXPECT_LT(std::abs(ink.lightness() - dimmed.lightness()), 24)
                << "the marker is drawn in the disabled text colour, not as a value: row "
                << nullRow << " column " << column;
        }
    }
    for (const int column : {1, 3}) {
        EXPECT_EQ(Ink(CellImage(painted, 2, column)), 0) << "an empty text shows nothing";
        EXPECT_FALSE(grid.CellIsNull(2, column));
    }
    const QColor value = Darkest(CellImage(painted, 3, 1));
    EXPECT_GT(KxNullMarkerColor(grid.palette()).lightness() - value.lightness(), 40)
        << "a value is drawn darker than the marker";

    // The marker's text is the user's; every grid shows the new one at once.
    const QImage before = CellImage(painted, 4, 1);
    KxSetNullMarkerText(QStringLiteral("(nothing here)"));
    EXPECT_EQ(KxNullMarkerText(), QStringLiteral("(nothing here)"));
    const QImage after = CellImage(Paint(), 4, 1);
    EXPECT_NE(before, after);
    EXPECT_GT(Ink(after), Ink(before)) << "the longer marker covers more of the cell";
    EXPECT_EQ(Ink(CellImage(Paint(), 2, 1)), 0);
    // A blank marker would make NULL look empty again.
    KxSetNullMarkerText(QStringLiteral("  "));
    EXPECT_EQ(KxNullMarkerText(), QStringLiteral("NULL"));
}

TEST_P(DataGridEditingTest, ClearingATextCellStoresAnEmptyText) {
    OpenValues();
    Paint();
    recordset.SetPosition(3);
    for (const int column : {1, 2, 3}) {
        grid.SetFocusedColumn(column);
        grid.setFocus();
        Press(Qt::Key_F2);
        ASSERT_TRUE(grid.EditorVisible()) << column;
        PressIn(grid.Editor(), Qt::Key_Delete); // the whole text is selected
        PressIn(grid.Editor(), Qt::Key_Return);
        EXPECT_FALSE(grid.EditorVisible());
    }
    Apply();
    EXPECT_EQ(Stored(QStringLiteral("name"), 3), QStringLiteral("empty"));
    EXPECT_EQ(Stored(QStringLiteral("notes"), 3), QStringLiteral("empty"));
    EXPECT_EQ(Stored(QStringLiteral("qty"), 3), QStringLiteral("null"))
        << "a number cleared has no value";
    Paint();
    EXPECT_FALSE(grid.CellIsNull(3, 1));
    EXPECT_TRUE(grid.CellIsNull(3, 2));

    // An editor opened on NULL and closed unchanged keeps it NULL; it shows the marker as
    // its placeholder, never as its text.
    recordset.SetPosition(1);
    grid.SetFocusedColumn(1);
    grid.OpenEditor();
    ASSERT_TRUE(grid.EditorVisible());
    EXPECT_EQ(grid.Editor()->text(), QString());
    EXPECT_EQ(grid.Editor()->placeholderText(), QStringLiteral("NULL"));
    PressIn(grid.Editor(), Qt::Key_Return);
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);
    EXPECT_EQ(Stored(QStringLiteral("name"), 1), QStringLiteral("null"));
}

TEST_P(DataGridEditingTest, CtrlZeroAndSetToNullWriteNullIntoAnyKindOfCell) {
    recordset.SetBlobCompressionType(ctNone);
    connection.ExecuteDirect(
        QStringLiteral("UPDATE kx_v SET name = 'x', qty = 3, notes = 'long', bin = %1 WHERE id = 3")
            .arg(Postgres() ? QStringLiteral("'\\x0102'::bytea") : QStringLiteral("X'0102'")));
    OpenValues();
    Paint();
    recordset.SetPosition(3);
    grid.setFocus();
    // In the editor: the value is decided, the editor closes.
    grid.SetFocusedColumn(1);
    grid.OpenEditor();
    ASSERT_TRUE(grid.EditorVisible());
    PressIn(grid.Editor(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(grid.EditorVisible());
    EXPECT_EQ(recordset.GetRecordsetState(), rsEdit);
    // On the grid.
    grid.SetFocusedColumn(2);
    Press(Qt::Key_0, Qt::ControlModifier);
    // From the context menu, on a long text and on a binary value: the right click makes the
    // cell under it current.
    for (const int column : {3, 4}) {
        grid.SetFocusedColumn(0);
        const QPoint point(100 * column + 50,
                           static_cast<int>(grid.Rows().YOfRow(3)) + grid.Rows().RowHeight() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, point, grid.viewport()->mapToGlobal(point),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &press);
        EXPECT_EQ(grid.FocusedColumn(), column);
        EXPECT_EQ(recordset.Position(), 3);
        grid.setContextMenuPolicy(Qt::CustomContextMenu);
        Q_EMIT grid.customContextMenuRequested(point);
        ASSERT_TRUE(grid.SetNullAction()->isEnabled());
        grid.SetNullAction()->trigger();
    }
    Paint();
    for (const int column : {1, 2, 3, 4})
        EXPECT_TRUE(grid.CellIsNull(3, column)) << column;
    Apply();
    for (const char* column : {"name", "qty", "notes", "bin"})
        EXPECT_EQ(Stored(QString::fromLatin1(column), 3), QStringLiteral("null")) << column;
    if (Sqlite()) {
        TKxOdbcRecordset reader;
        reader.SetODBCConnection(&connection);
        reader.SQL().SetAsString(QStringLiteral(
            "SELECT typeof(notes) || ',' || typeof(bin) AS t FROM kx_v WHERE id = 3"));
        reader.SetActive(true);
        EXPECT_EQ(reader.FieldValue(KxVariant(QStringLiteral("t"))).ToString(),
                  QStringLiteral("null,null"));
    }
    // A read-only result offers nothing to write.
    recordset.SetActive(false);
    recordset.SetUpdateStrategy(usReadOnly);
    OpenValues();
    Paint();
    grid.SetFocusedColumn(1);
    grid.setContextMenuPolicy(Qt::CustomContextMenu);
    Q_EMIT grid.customContextMenuRequested(QPoint(150, 10));
    EXPECT_FALSE(grid.SetNullAction()->isEnabled());
    Press(Qt::Key_0, Qt::ControlModifier);
    grid.OpenEditor();
    EXPECT_FALSE(grid.EditorVisible());
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);
    recordset.SetActive(false);
    recordset.SetUpdateStrategy(usMinimalLock);
    OpenValues();
    Paint();

    // A plain 0 is typed into the cell as usual.
    grid.SetFocusedColumn(2);
    QKeyEvent zero(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
    QApplication::sendEvent(&grid, &zero);
    ASSERT_TRUE(grid.EditorVisible());
    EXPECT_EQ(grid.Editor()->text(), QStringLiteral("0"));
}

TEST_P(DataGridEditingTest, TheMemoShowsNullAsAPlaceholderAndClearingItStoresAnEmptyText) {
    OpenValues();
    TKxIDataMemo memo;
    memo.resize(200, 100);
    memo.Bind(static_cast<IKxGetItemByName*>(&recordset), QStringLiteral("notes"));
    memo.show();
    memo.EnsureLoaded();
    EXPECT_TRUE(memo.ShowsNull());
    EXPECT_EQ(memo.toPlainText(), QString()) << "the marker is no text that could be saved";
    EXPECT_EQ(memo.placeholderText(), QStringLiteral("NULL"));
    const int nullInk = Ink(memo.viewport()->grab().toImage());
    EXPECT_GT(nullInk, 10);

    recordset.SetPosition(2);
    memo.EnsureLoaded();
    EXPECT_FALSE(memo.ShowsNull());
    EXPECT_EQ(memo.placeholderText(), QString());
    EXPECT_EQ(Ink(memo.viewport()->grab().toImage()), 0) << "an empty text shows nothing";

    recordset.SetPosition(3);
    memo.EnsureLoaded();
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("one line"));
    memo.setFocus();
    memo.selectAll();
    PressIn(&memo, Qt::Key_Delete);
    QCoreApplication::processEvents(); // the posted write
    EXPECT_FALSE(memo.ShowsNull());
    Apply();
    EXPECT_EQ(Stored(QStringLiteral("notes"), 3), QStringLiteral("empty"));

    // Set to NULL in the grid: the memo shows the marker again.
    grid.SetFocusedColumn(3);
    grid.SetCurrentCellNull();
    memo.EnsureLoaded();
    EXPECT_TRUE(memo.ShowsNull());
    Apply();
    EXPECT_EQ(Stored(QStringLiteral("notes"), 3), QStringLiteral("null"));
}

// ---- a value the field refuses stays where it was typed

TEST_P(DataGridEditingTest, ARefusedValueKeepsTheEditorOpenOnItsCellUntilEscapeDropsIt) {
    OpenValues();
    Paint();
    recordset.SetPosition(2);
    grid.SetFocusedColumn(2);
    grid.setFocus();
    Press(Qt::Key_F2);
    ASSERT_TRUE(grid.EditorVisible());
    Type(grid.Editor(), QStringLiteral("12abc"));
    EXPECT_TRUE(grid.Editor()->toolTip().isEmpty()) << "nothing is said while the text is typed";
    // Every way of leaving the cell keeps the text, the cell and the record.
    for (const int key :
         {Qt::Key_Down, Qt::Key_Up, Qt::Key_Tab, Qt::Key_PageDown, Qt::Key_Return}) {
        PressIn(grid.Editor(), key);
        EXPECT_TRUE(grid.EditorVisible()) << key;
        EXPECT_EQ(grid.Editor()->text(), QStringLiteral("12abc")) << key;
        EXPECT_EQ(recordset.Position(), 2) << key;
        EXPECT_EQ(grid.FocusedColumn(), 2) << key;
    }
    EXPECT_FALSE(grid.EditorError().isEmpty());
    EXPECT_EQ(grid.Editor()->toolTip(), grid.EditorError()) << "the error is shown at the cell";
    Click(4);
    grid.SetFocusedColumn(1);
    EXPECT_EQ(recordset.Position(), 2);
    EXPECT_EQ(grid.FocusedColumn(), 2);
    // A move by anyone else (the navigator) is stopped by the same refusal.
    bool raised = false;
    try {
        recordset.MoveToNext();
    } catch (const EKxException&) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(recordset.Position(), 2);
    EXPECT_TRUE(grid.EditorVisible());
    EXPECT_EQ(grid.Editor()->text(), QStringLiteral("12abc"));

    // Escape drops it: the stored value is shown again.
    PressIn(grid.Editor(), Qt::Key_Escape);
    EXPECT_FALSE(grid.EditorVisible());
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);
    EXPECT_EQ(grid.CellText(2, 2), QStringLiteral("5"));
    EXPECT_EQ(Stored(QStringLiteral("qty"), 2), QStringLiteral("5"));

    // A text refused from the first key on (the field never took any of it) is kept too,
    // and once corrected it is stored when the cursor leaves.
    Press(Qt::Key_F2);
    Type(grid.Editor(), QStringLiteral("x"));
    PressIn(grid.Editor(), Qt::Key_Down);
    EXPECT_TRUE(grid.EditorVisible());
    EXPECT_EQ(recordset.Position(), 2);
    grid.Editor()->selectAll();
    Type(grid.Editor(), QStringLiteral("42"));
    EXPECT_TRUE(grid.EditorError().isEmpty());
    PressIn(grid.Editor(), Qt::Key_Down);
    EXPECT_FALSE(grid.EditorVisible());
    EXPECT_EQ(recordset.Position(), 3);
    EXPECT_EQ(Stored(QStringLiteral("qty"), 2), QStringLiteral("42"));
}

// ---- long texts

TEST_P(DataGridEditingTest, ALongTextWithoutLineBreaksIsEditedInTheCellEditor) {
    connection.ExecuteDirect(QStringLiteral("UPDATE kx_v SET notes = 'a\nb' WHERE id = 4"));
    connection.ExecuteDirect(QStringLiteral("UPDATE kx_v SET notes = 'a b' WHERE id = 2"));
    OpenValues();
    // In the cell, a line break shows as a blank: the row keeps one line of text.
    const QImage painted = Paint();
    EXPECT_EQ(CellImage(painted, 4, 3), CellImage(painted, 2, 3));
    TKxIDataMemo memo;
    memo.resize(200, 100);
    grid.SetMemo(&memo);
    Paint();
    recordset.SetPosition(3);
    grid.setFocus();
    grid.SetFocusedColumn(3);
    EXPECT_TRUE(memo.isVisible()) << "the memo follows a long-text column";
    EXPECT_EQ(memo.FieldName(), QStringLiteral("notes"));
    Press(Qt::Key_F2);
    ASSERT_TRUE(grid.EditorVisible()) << "F2 is not discarded";
    EXPECT_EQ(grid.Editor()->text(), QStringLiteral("one line"));
    PressIn(grid.Editor(), Qt::Key_Escape);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
    QApplication::sendEvent(&grid, &typed);
    ASSERT_TRUE(grid.EditorVisible()) << "typing is not discarded";
    Type(grid.Editor(), QStringLiteral("ew text"));
    PressIn(grid.Editor(), Qt::Key_Return);
    Apply();
    EXPECT_EQ(Stored(QStringLiteral("notes"), 3), QStringLiteral("new text"));

    // A text longer than a line edit keeps by default is opened whole, and written back only
    // when changed.
    const QString longText = QString(40000, QLatin1Char('w')) + QStringLiteral("end");
    KxCheckGetItemByName<IKxSetAsString>(static_cast<IKxGetItemByName*>(&recordset),
                                         QStringLiteral("notes"))
        ->SetAsString(longText);
    Apply();
    Press(Qt::Key_F2);
    ASSERT_TRUE(grid.EditorVisible());
    EXPECT_EQ(grid.Editor()->text(), longText);
    PressIn(grid.Editor(), Qt::Key_End);
    Type(grid.Editor(), QStringLiteral("!"));
    PressIn(grid.Editor(), Qt::Key_Return);
    Apply();
    TKxOdbcRecordset reader;
    reader.SetODBCConnection(&connection);
    reader.SQL().SetAsString(QStringLiteral("SELECT notes FROM kx_v WHERE id = 3"));
    reader.SetActive(true);
    EXPECT_EQ(reader.FieldValue(KxVariant(QStringLiteral("notes"))).ToString(),
              longText + QStringLiteral("!"));

    // A value with line breaks is never flattened into one line: it goes to the memo.
    recordset.SetPosition(4);
    memo.EnsureLoaded();
    Press(Qt::Key_F2);
    EXPECT_FALSE(grid.EditorVisible());
    EXPECT_EQ(memo.window()->focusWidget(), &memo);
    grid.setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QApplication::sendEvent(&grid, &key);
    EXPECT_FALSE(grid.EditorVisible());
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("a\nb"));
    // Another kind of column hides the memo.
    grid.SetFocusedColumn(1);
    EXPECT_FALSE(memo.isVisible());
    grid.SetMemo(nullptr);
}

// ---- the editor changes nothing it was not told to

TEST_P(DataGridEditingTest, OpeningTheEditorAndClosingItUnchangedLeavesTheRecordInBrowseState) {
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE kx_r (id INTEGER PRIMARY KEY, f %1, t TIMESTAMP)")
            .arg(Postgres() ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL")));
    connection.ExecuteDirect(QStringLiteral(
        "INSERT INTO kx_r VALUES (1, 1234.56789012345678, '2024-05-06 07:08:09.123456')"));
    connection.ExecuteDirect(
        QStringLiteral("INSERT INTO kx_r VALUES (2, 0.1, '2024-05-07 07:08:09.987654')"));
    const auto stored = [&] {
        TKxOdbcRecordset reader;
        reader.SetODBCConnection(&connection);
        reader.SQL().SetAsString(
            QStringLiteral("SELECT %1 AS v FROM kx_r ORDER BY id")
                .arg(Concat({QStringLiteral("CAST(f AS VARCHAR(40))"), QStringLiteral("' '"),
                             QStringLiteral("CAST(t AS VARCHAR(40))")})));
        reader.SetActive(true);
        QString values;
        for (; !reader.IsEOF(); reader.MoveToNext())
            values += reader.FieldValue(KxVariant(QStringLiteral("v"))).ToString() + u';';
        return values;
    };
    const QString before = stored();
    Open(QStringLiteral("SELECT id, f, t FROM kx_r ORDER BY id"));
    Paint();
    grid.setFocus();
    const std::vector<std::function<void()>> closings = {
        [&] { PressIn(grid.Editor(), Qt::Key_Return); },
        [&] { PressIn(grid.Editor(), Qt::Key_Escape); },
        [&] { PressIn(grid.Editor(), Qt::Key_Tab); },
        [&] { PressIn(grid.Editor(), Qt::Key_Down); },
        [&] { PressIn(grid.Editor(), Qt::Key_Up); },
        [&] { Click(2); },
        [&] { grid.SetFocusedColumn(0); },
        [&] { recordset.MoveToNext(); },
    };
    for (int column : {1, 2}) {
        for (std::size_t way = 0; way < closings.size(); ++way) {
            if (recordset.Position() != 1)
                recordset.SetPosition(1);
            grid.SetFocusedColumn(column);
            grid.OpenEditor();
            ASSERT_TRUE(grid.EditorVisible()) << column << " " << way;
            EXPECT_FALSE(grid.Editor()->text().isEmpty());
            closings[way]();
            EXPECT_FALSE(grid.EditorVisible()) << column << " " << way;
            EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse) << column << " " << way;
        }
    }
    EXPECT_EQ(stored(), before);
}

// ---- keys

TEST_P(DataGridEditingTest, PageUpAndPageDownMoveExactlyOnePage) {
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    Paint();
    grid.setFocus();
    // A page is the rows the data area shows whole.
    const std::int64_t page = grid.viewport()->height() / grid.Rows().RowHeight();
    ASSERT_GT(page, 3);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(recordset.Position(), 1 + page);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(recordset.Position(), 1 + 2 * page);
    Press(Qt::Key_Down);
    Press(Qt::Key_PageUp);
    EXPECT_EQ(recordset.Position(), 2 + page);
    Press(Qt::Key_PageUp);
    Press(Qt::Key_PageUp);
    EXPECT_EQ(recordset.Position(), 1) << "no further than the first row";
    // The current row keeps its place on screen when the rows scroll by a page.
    recordset.SetPosition(500);
    Paint();
    const std::int64_t top = grid.Rows().FirstVisibleRow();
    Press(Qt::Key_PageDown);
    Paint();
    EXPECT_EQ(recordset.Position(), 500 + page);
    EXPECT_EQ(grid.Rows().FirstVisibleRow(), top + page);
    Press(Qt::Key_PageUp);
    Paint();
    EXPECT_EQ(recordset.Position(), 500);
    EXPECT_EQ(grid.Rows().FirstVisibleRow(), top);
    // At the end, the last row.
    recordset.SetPosition(1000 - page / 2);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(recordset.Position(), 1000);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(recordset.Position(), 1000);
}

KX_INSTANTIATE_DRIVER_TESTS(DataGridEditingTest);

} // namespace
