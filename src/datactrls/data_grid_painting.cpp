/*
 * Paints the grid's data area one row at a time. The current row is read live from the recordset,
 * and the other rows come from per-column display buffers addressed by cache slot. Values still
 * missing are fetched while painting when row fetch is on. PaintDataArea wraps such fetching with
 * notifications disabled and the recordset state saved and restored. viewportEvent sends paint and
 * mouse presses here and, on any paint exception, fills the clip and reports the failure once. It
 * then sets m_fetchFailed, which stops all later fetching in PaintDataArea and PaintRow.
 */
#include "datactrls/cell_values.h"
#include "datactrls/data_grid.h"
#include "datactrls/grid_column.h"
#include "dbcore/display_value_buffer.h"
#include "dbcore/record_interfaces.h"
#include "dbcore/statement_interfaces.h"
#include "foundation/application_exception_handler.h"
#include "foundation/operations.h"
#include "foundation/questions.h"
#include "foundation/scope_objects.h"
#include "platform/event_guard.h"
#include "platform/system_colors.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <algorithm>
#include <climits>

namespace kx {

// ---- painting

QColor TKxIDataGrid::RowBackground(std::int64_t row) const {
    // Parity comes from the row's position, not its id. Positions 0, 2, 4 take the even-row colour
    // when it is enabled, and positions 1, 3 take the base colour.
    const std::int64_t position = m_rows.PositionOfRow(row);
    const QColor base = KxToQColor(m_dataAreaColor, palette());
    if (position % 2 != 0 || !m_dataArea.UseEvenRowcolor())
        return base;
    // The configured colour is for light themes; on a dark base it would glare and hide the
    // light text, so the palette's own alternate colour takes its place.
    return palette().color(QPalette::Base).lightness() >= 128
               ? KxToQColor(m_dataArea.EvenRowcolor(), palette())
               : palette().color(QPalette::AlternateBase);
}

bool TKxIDataGrid::TextIsTrue(const QString& text) {
    const QString value = text.trimmed();
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
           (!value.isEmpty() && value != QLatin1String("0") && value.toDouble() != 0.0);
}

QRect TKxIDataGrid::CheckBoxRect(const QRect& cell, Qt::Alignment alignment) {
    // 15 × 15 pixels, placed by the column's alignment, centred vertically.
    constexpr int kBox = 15;
    // For a cell 21 pixels high the box starts 3 pixels below the top. A cell shorter than 15
    // pixels gives a negative offset, so the box overhangs it.
    const int y = cell.top() + (cell.height() - kBox) / 2;
    int x = cell.left() + 2;
    if (alignment & Qt::AlignHCenter)
        x = cell.left() + (cell.width() - kBox) / 2;
    else if (alignment & Qt::AlignRight)
        x = cell.right() - 2 - kBox;
    return QRect(x, y, kBox, kBox);
}

void TKxIDataGrid::PaintCheckBox(QPainter& painter, const QRect& cell, Qt::Alignment alignment,
                                 const QString& text) {
    QStyleOptionButton option;
    // initFrom takes the widget's state, palette and direction, and the check state is then added
    // on top.
    option.initFrom(this);
    option.rect = CheckBoxRect(cell, alignment);
    // Empty or NULL draws unchecked.
    option.state |= TextIsTrue(text) ? QStyle::State_On : QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
}

bool TKxIDataGrid::RowSelected(std::int64_t row) const {
    // The current row counts as selected only in row-select mode. The pending insert row never
    // belongs to the multi-selection.
    if (row == m_rows.CurrentRow() && m_dataArea.RowSelect())
        return true;
    if (!m_dataArea.MultiSelect() || row == m_rows.PendingInsertRow())
        return false;
    const std::int64_t position = m_rows.PositionOfRow(row);
    // The selection is keyed by int position, so a row whose position exceeds INT_MAX is never
    // selected.
    return position <= INT_MAX && m_selection->Contains(static_cast<int>(position));
}

// Skips the current row, which is read live, and rows without a cache slot. Returns true as soon
// as any column's buffer for a visible row still reports NeedsData.
bool TKxIDataGrid::NeedsFetch(std::int64_t firstRow, std::int64_t lastRow) const {
    const std::int64_t current = m_rows.CurrentRow();
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        if (row == current || !m_cacheWindow.HasSlot(row))
            continue;
        const int slot = m_cacheWindow.SlotOfRow(row);
        for (const auto& column : m_columns) {
            if (column->Cell(slot).AskBoolean(qid::NeedsData) == baTrue)
                return true;
        }
    }
    return false;
}

// at() rejects a column index out of range. The current row is read through the recordset by field
// name, giving empty text if the recordset offers no by-name access.
QString TKxIDataGrid::CellText(std::int64_t row, int column) {
    TKxGridColumn& target = *m_columns.at(static_cast<std::size_t>(column));
    if (row == m_rows.CurrentRow()) {
        const auto fields = KxQuery<IKxGetItemByName>(Recordset());
        if (!fields)
            return {};
        return KxCheckGetItemByName<IKxGetDisplayText>(fields.get(), target.FieldName(),
                                                       QStringLiteral("CellText"))
            ->GetDisplayText();
    }
    // A cached row never fetches here: no slot, or a buffer still waiting for data, gives empty
    // text.
    if (!m_cacheWindow.HasSlot(row))
        return {};
    TKxDisplayValueBuffer& cell = target.Cell(m_cacheWindow.SlotOfRow(row));
    if (cell.AskBoolean(qid::NeedsData) == baTrue)
        return {};
    return cell.GetDisplayText();
}

// Checking the text first means only an empty cell can count as NULL.
bool TKxIDataGrid::CellIsNull(std::int64_t row, int column) {
    TKxGridColumn& target = *m_columns.at(static_cast<std::size_t>(column));
    // A row that could not be read shows why in its text; it is not a NULL value.
    if (!CellText(row, column).isEmpty())
        return false;
    if (row == m_rows.CurrentRow()) {
        const auto fields = KxQuery<IKxGetItemByName>(Recordset());
        return fields &&
               KxFieldHoldsNull(KxCheckGetItemByName<IKxUnknown>(fields.get(), target.FieldName(),
                                                                 QStringLiteral("CellIsNull"))
                                    .get());
    }
    if (!m_cacheWindow.HasSlot(row))
        return false;
    TKxDisplayValueBuffer& cell = target.Cell(m_cacheWindow.SlotOfRow(row));
    return cell.AskBoolean(qid::NeedsData) != baTrue && cell.DisplaysNull();
}

// With live set, cells go through CellText and CellIsNull. Otherwise each column's buffer at the
// row's slot is used, and may be fetched first.
void TKxIDataGrid::PaintRow(QPainter& painter, std::int64_t row, bool live) {
    const int rowHeight = m_rows.RowHeight();
    const int top = static_cast<int>(m_rows.YOfRow(row));
    const int offset = horizontalScrollBar()->value();
    const bool current = row == m_rows.CurrentRow();
    const bool focused = hasFocus() || m_editor->hasFocus();
    const bool selected = RowSelected(row);
    const TGridLineProperties& horizontal = m_dataArea.HorizontalLines();
    const TGridLineProperties& vertical = m_dataArea.VerticalLines();
    // -1 marks a row without a cache slot, whose cells paint with empty text and never as NULL.
    const int slot = !live && m_cacheWindow.HasSlot(row) ? m_cacheWindow.SlotOfRow(row) : -1;
    bool fetched = false;
    for (std::size_t index = 0; index < m_columns.size(); ++index) {
        TKxGridColumn& column = *m_columns[index];
        // Column positions are in content coordinates, so the horizontal scroll value shifts them
        // into the viewport.
        const QRect cell(column.Left() - offset, top, column.Width(), rowHeight);
        QString text;
        bool null = false;
        if (live) {
            text = CellText(row, static_cast<int>(index));
            null = CellIsNull(row, static_cast<int>(index));
        } else if (slot >= 0) {
            TKxDisplayValueBuffer& cached = column.Cell(slot);
            if (cached.AskBoolean(qid::NeedsData) == baTrue && !m_fetchFailed &&
                m_dataArea.RowFetch()) {
                cached.ExecuteOperation(opFetchData, nullptr);
                fetched = true;
            }
            // Checked again after the fetch. A buffer still waiting for data leaves the cell blank
            // rather than NULL.
            if (cached.AskBoolean(qid::NeedsData) != baTrue) {
                text = cached.GetDisplayText();
                null = text.isEmpty() && cached.DisplaysNull();
            }
        }
        // A selected row highlights every cell; on the current row only the focused column is
        // highlighted.
        const bool highlighted =
            selected || (current && static_cast<int>(index) == m_focusedColumn);
        QColor background = RowBackground(row);
        // The handler sees only cells that are not highlighted, gets the row's position rather
        // than its id, and may replace the background.
        if (OnSelectDataCellBkgndColor && !highlighted)
            OnSelectDataCellBkgndColor(this, column.FieldName(), m_rows.PositionOfRow(row),
                                       background);
        QColor foreground = palette().color(QPalette::Text);
        if (highlighted) {
            // Focus in the cell editor counts as grid focus, so editing does not switch the
            // highlight to the inactive colour.
            background = focused ? palette().color(QPalette::Highlight)
                                 : palette().color(QPalette::Disabled, QPalette::Highlight);
            foreground = palette().color(QPalette::HighlightedText);
        } else if (background.lightness() >= 128 &&
                   palette().color(QPalette::Base).lightness() < 128) {
            // A light background (the fixed even-row colour, a handler's colour) on a dark
            // theme: its text is dark, so it stays readable.
            foreground = Qt::black;
        }
        painter.fillRect(cell, background);
        // Each cell draws its own bottom and right lines, so neighbouring cells never draw the
        // same line twice.
        if (horizontal.DrawLines) {
            painter.setPen(KxToQColor(horizontal.LinePen, palette()));
            painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
        }
        if (vertical.DrawLines) {
            painter.setPen(KxToQColor(vertical.LinePen, palette()));
            painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        }
        painter.setPen(foreground);
        // A check box column draws no text. A NULL or empty value fails TextIsTrue and shows
        // unchecked.
        if (column.IsCheckBox()) {
            PaintCheckBox(painter, cell, column.Alignment(), text);
            continue;
        }
        if (null) {
            // NULL is not an empty text: the marker, dimmed. On a highlighted or a fixed
            // light cell the palette's disabled text may not stand out, so it is mixed from
            // the cell's own colours there.
            QColor dimmed = KxNullMarkerColor(palette());
            // For black text on a white cell the mix gives (127, 127, 127), halfway between the
            // two.
            if (highlighted || foreground != palette().color(QPalette::Text))
                dimmed = QColor((foreground.red() + background.red()) / 2,
                                (foreground.green() + background.green()) / 2,
                                (foreground.blue() + background.blue()) / 2);
            painter.setPen(dimmed);
            text = KxNullMarkerText();
        }
        // A cell is one line: line breaks of any convention show as blanks (the memo shows
        // the value as it is).
        QString shown = text;
        if (shown.contains(QLatin1Char('\n')) || shown.contains(QLatin1Char('\r'))) {
            // "\r\n" is replaced first so a Windows line break becomes one blank, not two.
            shown.replace(QLatin1String("\r\n"), QStringLiteral(" "));
            shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
            shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
        }
        // The text rectangle is inset 2 pixels left and 3 right. The eliding width of width minus
        // 5 matches that, so an 80-pixel cell elides at 75.
        painter.drawText(
            cell.adjusted(2, 1, -3, -2), int(column.Alignment() | Qt::AlignVCenter),
            painter.fontMetrics().elidedText(shown, Qt::ElideRight, std::max(cell.width() - 5, 0)));
    }
    // Counts rows, not buffers: a row with several fetched columns adds one.
    if (fetched)
        ++m_rowFetches;
}

void TKxIDataGrid::PaintDataArea(QPainter& painter, const QRect& clip) {
    const QColor base = KxToQColor(m_dataAreaColor, palette());
    const std::int64_t rowCount = m_rows.RowCount();
    // With no columns or no rows the whole clip is simply background.
    if (m_columns.empty() || rowCount == 0) {
        painter.fillRect(clip, base);
        return;
    }
    const std::int64_t firstRow = m_rows.RowAtY(clip.top());
    // The row under the clip's bottom edge is clamped to RowCount(), so no row beyond the data is
    // painted.
    const std::int64_t lastRow = std::min(rowCount, m_rows.RowAtY(clip.bottom()));
    const std::int64_t current = m_rows.CurrentRow();
    IKxUnknown* recordset = Recordset();
    // The fetch setup is used only when some visible non-current row actually needs data.
    const bool fetch = !m_fetchFailed && m_dataArea.RowFetch() && NeedsFetch(firstRow, lastRow);

    // The current row is painted first, while the recordset still sits on it, because the fetches
    // below move the position it is read from.
    if (current >= firstRow && current <= lastRow)
        PaintRow(painter, current, true);
    if (fetch) {
        // One bracket per paint: notifications off, the position saved and put back.
        const KxIntf<TKxNotificationDisabler> quiet(new TKxNotificationDisabler(recordset, 0, 0));
        const auto store = KxQuery<IKxRecordsetStateStore>(recordset);
        const KxIntf<IKxUnknown> holder = store ? store->CreateStateHolder() : nullptr;
        // A row being typed is kept in the holder, not applied by the moves that follow.
        if (const auto operations = KxQuery<IKxExecuteOperation>(recordset))
            operations->ExecuteOperation(roCancelChanges, nullptr);
        // The saved state is restored on both the normal and the failing path. The exception is
        // rethrown for viewportEvent to report.
        try {
            for (std::int64_t row = firstRow; row <= lastRow; ++row) {
                if (row != current)
                    PaintRow(painter, row, false);
            }
        } catch (...) {
            // quiet was declared before holder, so notifications are still disabled while the
            // state is put back.
            if (store && holder)
                store->RestoreState(holder.get());
            throw;
        }
        if (store && holder)
            store->RestoreState(holder.get());
    } else {
        // NeedsFetch found nothing to fetch, so these rows paint from the cache and the recordset
        // is never moved.
        for (std::int64_t row = firstRow; row <= lastRow; ++row) {
            if (row != current)
                PaintRow(painter, row, false);
        }
    }
    // Below the last row and right of the last column: background.
    const int bottom =
        static_cast<int>(std::min<std::int64_t>(m_rows.YOfRow(lastRow + 1), INT_MAX));
    if (bottom <= clip.bottom())
        painter.fillRect(QRect(clip.left(), bottom, clip.width(), clip.bottom() - bottom + 1),
                         base);
    // Right edge of the last column in viewport coordinates.
    const int right = ContentWidth() - horizontalScrollBar()->value();
    if (right <= clip.right())
        painter.fillRect(QRect(right, clip.top(), clip.right() - right + 1, clip.height()), base);
}

bool TKxIDataGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->position().toPoint();
        // A right click makes the cell under it current, so the context menu acts on it; a
        // selected row keeps the selection the menu may be meant for.
        const std::int64_t row = m_rows.RowAtY(point.y());
        // The row is checked against RowCount() before asking about selection, so a click below
        // the data is not looked up.
        const bool selected = row <= m_rows.RowCount() && RowSelected(row);
        // Middle and other buttons do nothing, and a right click on a selected row leaves current
        // cell and selection as they are.
        if (mouse->button() == Qt::LeftButton || (mouse->button() == Qt::RightButton && !selected))
            KxGuardCall([&] { OnViewportMousePress(point, mouse->modifiers()); });
        // Every mouse press is consumed here, whether or not it was acted on.
        return true;
    }
    if (event->type() != QEvent::Paint)
        return QAbstractScrollArea::viewportEvent(event);
    QPainter painter(viewport());
    const QRect clip = static_cast<QPaintEvent*>(event)->rect();
    try {
        PaintDataArea(painter, clip);
    } catch (...) {
        // A fetch that fails while painting (the server went away) is reported once; the
        // grid then paints what it has and stays usable.
        painter.fillRect(clip, KxToQColor(m_dataAreaColor, palette()));
        // m_fetchFailed is only ever set here. Once set, later paints stop fetching and later
        // failures are not reported again.
        if (!m_fetchFailed) {
            m_fetchFailed = true;
            KxHandleCurrentException();
        }
    }
    return true;
}

} // namespace kx
