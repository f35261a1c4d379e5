/*
 * Tests the data grid's title bar by sending synthetic mouse events to it. Title clicks cycle the
 * ORDER BY written into the recordset's SQL. Dragging a separator resizes a column, and a double
 * click on it fits the column. Dragging a title swaps columns, and holding a drag beyond the edge
 * scrolls the titles. TitleMouse turns a column index into title-bar points from the column widths
 * and the horizontal scroll value. It delivers each press, move and release to the child widget
 * found under the press.
 */
#include "data_grid_fixture.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

using namespace kx;
using test::DataGridTest;

// Mouse work on the title bar, in grid coordinates.
class TitleMouse {
public:
    // The grid is held by reference, so it must outlive this helper.
    explicit TitleMouse(TKxIDataGrid& grid) : m_grid(grid) {}
    // The x of a column's left edge plus `dx`, in grid coordinates; y in the title bar.
    QPoint At(int column, int dx) const {
        // Starts at the viewport's left edge, shifted back by the horizontal scroll. For example,
        // with viewport x 20, scroll 100 and column 0 at 150 pixels, column 1 begins at 20 - 100 +
        // 150 = 70.
        int x = m_grid.viewport()->x() - m_grid.horizontalScrollBar()->value();
        for (int c = 0; c < column; ++c)
            x += m_grid.ColumnWidth(c);
        // Half the viewport's top offset is the vertical middle of the strip above the viewport,
        // where the titles are.
        return {x + dx, m_grid.viewport()->y() / 2};
    }
    QPoint RightEdge(int column, int dx = -2) const {
        // The default dx of -2 lands two pixels inside the column's right edge, on its separator.
        return At(column, m_grid.ColumnWidth(column) + dx);
    }
    void Send(QEvent::Type type, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              Qt::MouseButtons buttons = Qt::LeftButton) {
        // The target is fixed by the first event of a gesture and kept until the release. Moves
        // that leave that widget, as in a drag past the edge, still reach it, much as a mouse grab
        // would.
        if (m_target == nullptr)
            m_target = m_grid.childAt(point);
        // A failing ASSERT here returns only from Send, not from the test; the test fails anyway.
        ASSERT_NE(m_target, nullptr);
        const QPoint local = m_target->mapFrom(&m_grid, point);
        // The event's button is always the left one, while `buttons` carries the held state.
        // Callers pass NoButton for a release.
        QMouseEvent event(type, local, m_target->mapToGlobal(local), Qt::LeftButton, buttons,
                          modifiers);
        QApplication::sendEvent(m_target, &event);
        // Cleared so the next gesture picks its own target.
        if (type == QEvent::MouseButtonRelease)
            m_target = nullptr;
    }
    void Click(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Ten pixels inside the left edge keeps the click off the previous column's separator.
        Send(QEvent::MouseButtonPress, At(column, 10), modifiers);
        Send(QEvent::MouseButtonRelease, At(column, 10), modifiers, Qt::NoButton);
    }
    void Drag(QPoint from, QPoint to) {
        Send(QEvent::MouseButtonPress, from);
        // Eight moves walk the line in equal parts. From x 0 to 80 they land at 10, 20, ..., 80;
        // multiplying before dividing keeps the integer steps exact.
        const int steps = 8;
        for (int step = 1; step <= steps; ++step)
            Send(QEvent::MouseMove, from + (to - from) * step / steps);
        Send(QEvent::MouseButtonRelease, to, Qt::NoModifier, Qt::NoButton);
    }

private:
    TKxIDataGrid& m_grid;
    QWidget* m_target = nullptr;
};

TEST_P(DataGridTest, TitleClicksCycleTheSortOrderAndLongTextsNeverSort) {
    const QString unitPrice = Quoted(QStringLiteral("Unit Price"));
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE kx_t (id INTEGER PRIMARY KEY, %1 INTEGER, notes TEXT)")
            .arg(unitPrice));
    for (int id = 1; id <= 3; ++id)
        connection.ExecuteDirect(
            QStringLiteral("INSERT INTO kx_t VALUES (%1, %2, 'note %1')").arg(id).arg(10 - id));
    Open(QStringLiteral("SELECT id, %1, notes FROM kx_t").arg(unitPrice));
    Paint();
    TitleMouse mouse(grid);
    // The text after "ORDER BY" in the recordset's SQL, or empty when the query has no ORDER BY.
    const auto orderBy = [&] {
        return recordset.SQL().GetAsString().section(QStringLiteral("ORDER BY"), 1).trimmed();
    };

    // A name that is not a plain identifier is written quoted, and sorting runs the query.
    mouse.Click(1);
    EXPECT_EQ(orderBy(), unitPrice + QStringLiteral(" ASC"));
    // Each row's price is 10 - id, so id 3 holds the lowest value, 7.
    EXPECT_EQ(grid.CellText(1, 0), QStringLiteral("3")) << "the cheapest first";
    mouse.Click(1);
    EXPECT_EQ(orderBy(), unitPrice + QStringLiteral(" DESC"));
    EXPECT_EQ(grid.CellText(1, 0), QStringLiteral("1"));
    mouse.Click(1);
    EXPECT_EQ(orderBy(), QString()) << "the third click removes the order";
    // Shift runs the other way round.
    mouse.Click(0, Qt::ShiftModifier);
    EXPECT_EQ(orderBy(), QStringLiteral("id DESC"));
    mouse.Click(0, Qt::ShiftModifier);
    EXPECT_EQ(orderBy(), QStringLiteral("id ASC"));
    mouse.Click(0, Qt::ShiftModifier);
    EXPECT_EQ(orderBy(), QString());
    // A long text column never sorts.
    mouse.Click(2);
    EXPECT_EQ(orderBy(), QString());
}

TEST_P(DataGridTest, ATitleWhoseNameHoldsTheQuoteSortsByThatColumn) {
    // A name holding the database's own identifier quote.
    const QString quoted = Quoted(MariaDb() ? QStringLiteral("a`b") : QStringLiteral("a\"b"));
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE kx_q (id INTEGER PRIMARY KEY, %1 INTEGER)").arg(quoted));
    for (int id = 1; id <= 3; ++id)
        connection.ExecuteDirect(
            QStringLiteral("INSERT INTO kx_q VALUES (%1, %2)").arg(id).arg(10 - id));
    Open(QStringLiteral("SELECT id, %1 FROM kx_q").arg(quoted));
    Paint();
    TitleMouse mouse(grid);
    const auto orderBy = [&] {
        return recordset.SQL().GetAsString().section(QStringLiteral("ORDER BY"), 1).trimmed();
    };
    mouse.Click(1);
    // The quoted form of the name, with its embedded quote, must appear unchanged in the ORDER BY.
    EXPECT_EQ(orderBy(), quoted + QStringLiteral(" ASC"));
    EXPECT_TRUE(recordset.GetActive()) << "the server took the ORDER BY";
    Paint();
    EXPECT_EQ(grid.CellText(1, 1), QStringLiteral("7"));
    EXPECT_EQ(grid.CellText(3, 1), QStringLiteral("9"));
    mouse.Click(1);
    EXPECT_EQ(orderBy(), quoted + QStringLiteral(" DESC"));
    Paint();
    EXPECT_EQ(grid.CellText(1, 1), QStringLiteral("9"));
    EXPECT_EQ(grid.CellText(1, 0), QStringLiteral("1"));
    mouse.Click(1);
    EXPECT_EQ(orderBy(), QString());
}

TEST_P(DataGridTest, SeparatorsResizeAndFitColumnsAndTitlesMoveThem) {
    Open(QStringLiteral("SELECT id, name FROM kx_g ORDER BY id"));
    Paint();
    TitleMouse mouse(grid);
    const int width = grid.ColumnWidth(0);
    // The drag runs from two pixels inside the edge to 28 pixels past it, so the column grows by
    // 30.
    mouse.Drag(mouse.RightEdge(0), mouse.RightEdge(0, 28));
    EXPECT_EQ(grid.ColumnWidth(0), width + 30);
    // Never narrower than the separator.
    mouse.Drag(mouse.RightEdge(0), mouse.At(0, -200));
    EXPECT_EQ(grid.ColumnWidth(0), grid.TitleBarProperties().SeparatorWidth());

    // A double click on the separator fits the widest text on screen, the line and 6 pixels.
    grid.SetColumnWidth(1, 300);
    Paint();
    int widest = 0;
    const QFontMetrics metrics(grid.viewport()->font());
    // The row under the viewport's bottom pixel, so a partly shown last row is measured too.
    const std::int64_t last = grid.Rows().RowAtY(grid.viewport()->height() - 1);
    for (std::int64_t row = grid.Rows().FirstVisibleRow(); row <= last; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(grid.CellText(row, 1)));
    mouse.Send(QEvent::MouseButtonDblClick, mouse.RightEdge(1));
    // The release ends the gesture so that Send's target is cleared for the next drag.
    mouse.Send(QEvent::MouseButtonRelease, mouse.RightEdge(1), Qt::NoModifier, Qt::NoButton);
    EXPECT_EQ(grid.ColumnWidth(1), widest + 1 + 6);

    // Dragging a title past the middle of its neighbour exchanges the two; the focus follows.
    grid.SetColumnWidth(0, 60);
    grid.SetFocusedColumn(0);
    // The drop point is five pixels past the middle of column 1, just enough to swap the two
    // columns.
    mouse.Drag(mouse.At(0, 10), mouse.At(1, grid.ColumnWidth(1) / 2 + 5));
    ASSERT_EQ(grid.ColumnFieldName(0), QStringLiteral("name"));
    EXPECT_EQ(grid.ColumnFieldName(1), QStringLiteral("id"));
    EXPECT_EQ(grid.FocusedColumn(), 1);
    EXPECT_EQ(recordset.SQL().GetAsString().section(QStringLiteral("ORDER BY"), 1).trimmed(),
              QStringLiteral("id"))
        << "a drag is not a click";
    Paint();
    EXPECT_EQ(grid.CellText(2, 1), QStringLiteral("2"));
}

TEST_P(DataGridTest, DraggingATitlePastTheEdgeScrollsTheTitles) {
    Open(QStringLiteral("SELECT id, name, id AS again FROM kx_g ORDER BY id"));
    // Three 150-pixel columns in a 220-pixel grid leave room to scroll horizontally.
    grid.resize(220, 200);
    grid.SetColumnWidth(0, 150);
    grid.SetColumnWidth(1, 150);
    grid.SetColumnWidth(2, 150);
    Paint();
    TitleMouse mouse(grid);
    ASSERT_EQ(grid.horizontalScrollBar()->value(), 0);
    mouse.Send(QEvent::MouseButtonPress, mouse.At(0, 20));
    mouse.Send(QEvent::MouseMove, mouse.At(0, 40));
    // Held beyond the right edge: the titles scroll by themselves.
    mouse.Send(QEvent::MouseMove, QPoint(grid.viewport()->x() + grid.viewport()->width() + 5,
                                         grid.viewport()->y() / 2));
    QElapsedTimer held;
    held.start();
    // Events are processed for 300 ms, at most 15 ms per call, so the scrolling that runs while
    // the drag is held has time to act.
    while (held.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
    EXPECT_GT(grid.horizontalScrollBar()->value(), 0);
    // Released just inside the grid's right edge, still on the title bar.
    mouse.Send(QEvent::MouseButtonRelease, QPoint(grid.width() - 2, grid.viewport()->y() / 2),
               Qt::NoModifier, Qt::NoButton);
    EXPECT_NE(grid.ColumnFieldName(0), QStringLiteral("id")) << "the dragged column moved on";
    const int scrolled = grid.horizontalScrollBar()->value();
    // More event processing after the release must leave the scroll value where it was.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), scrolled) << "the release stops the scrolling";
}

} // namespace
