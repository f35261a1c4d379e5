/*
 * Provides the per-driver fixture for the grid tests: on top of the connected driver test it
 * creates `kx_g` with rows 1 to 1000, holding `i` and "row i", and gives a recordset named
 * Recordset1 on that connection plus a 400x300 grid. A test calls `Open` with its query first,
 * which activates the recordset and binds the grid to it. `Paint`, `Press` and `Click` then draw
 * offscreen and drive that bound grid.
 */
#pragma once

#include "datactrls/data_grid.h"
#include "dbcore/sql_property.h"
#include "odbc/odbc_recordset.h"
#include "support/connected_driver_test.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kx::test {

// The grid over a real recordset, painted offscreen.
class DataGridTest : public ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        // With no driver the base test is skipped and the connection is not usable, so no table is
        // created.
        if (IsSkipped())
            return;
        connection.ExecuteDirect(
            QStringLiteral("CREATE TABLE kx_g (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        // Fills ids 1 to 1000 with names such as "row 7", the texts the tests expect from
        // `CellText`.
        connection.ExecuteDirect(InsertSeries(
            QStringLiteral("kx_g"), 1, 1000,
            QStringLiteral("i, ") + Concat(QStringLiteral("'row '"), QStringLiteral("i"))));
        recordset.SetName(QStringLiteral("Recordset1"));
        recordset.SetODBCConnection(&connection);
        grid.resize(400, 300);
    }
    void Open(const QString& sql) {
        recordset.SQL().SetAsString(sql);
        recordset.SetActive(true);
        // The grid is bound only after the recordset is active, so it sees the query's columns.
        grid.SetRecordset(static_cast<IKxGetItemByName*>(&recordset));
    }
    QImage Paint() { return grid.grab().toImage(); }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&grid, &event);
    }
    // Counts the rows that fit, plus one for a partly shown row: for example, a 280-pixel viewport
    // with 20-pixel rows gives 15.
    int VisibleRows() const { return grid.viewport()->height() / grid.Rows().RowHeight() + 1; }

    TKxOdbcRecordset recordset;
    TKxIDataGrid grid;

    // A left click in the data area at the middle of `row` (1-based, as shown now).
    void Click(std::int64_t row, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int x = 30) {
        // The point is in viewport coordinates, half a row below the top of `row`, because the
        // event is sent to the viewport.
        const QPoint point(x,
                           static_cast<int>(grid.Rows().YOfRow(row)) + grid.Rows().RowHeight() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, point, grid.viewport()->mapToGlobal(point),
                          Qt::LeftButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(grid.viewport(), &press);
    }
};

} // namespace kx::test
