/*
 * Handles the grid's input: the selection of record positions and copying it, mouse clicks and the
 * wheel, the in-place cell editor, and the keys. A click, a focused-column change and a navigation
 * key from the editor all call CommitEditor first, so a text the field refuses blocks the action
 * and stays in the editor with its error. Record moves go to the recordset through its position
 * and cursor interfaces rather than changing the grid's rows directly. Selected positions live in
 * m_selection, which is also handed out as the "SelectedPositions" property for
 * BuildContentsString.
 */
#include "datactrls/cell_values.h"
#include "datactrls/data_grid.h"
#include "datactrls/data_memo.h"
#include "datactrls/grid_parts.h"
#include "dbcore/record_interfaces.h"
#include "dbcore/record_routines.h"
#include "foundation/activation_interfaces.h"
#include "foundation/application_exception_handler.h"
#include "foundation/operations.h"
#include "platform/clipboard_text.h"
#include "platform/event_guard.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

namespace kx {

// ---- selection and copying

KxHResult TKxGridSelection::GetPropertyIntf(const QString& name, const KxInterfaceId& iid,
                                            KxIntf<IKxUnknown>& object) {
    // The out object is reset first, so no failed lookup leaves an earlier interface in it.
    object.reset();
    if (name.isEmpty())
        return hr::E_InvalidArg;
    // Only this one property exists; the name is matched case-insensitively, and any other name
    // answers DISP_E_UnknownName.
    if (name.compare(QLatin1String("SelectedPositions"), Qt::CaseInsensitive) != 0)
        return hr::DISP_E_UnknownName;
    // The selection hands out itself, seen as IKxGetCount, so the requested interface must be one
    // that view supports.
    if (!iid.IsSupportedBy(static_cast<IKxGetCount*>(this)))
        return hr::E_NoInterface;
    object = KxIntf<IKxUnknown>(static_cast<IKxGetCount*>(this));
    return hr::S_Ok;
}

TKxIntegerMap& TKxIDataGrid::SelectedPositions() {
    return *m_selection;
}

IKxUnknown* TKxIDataGrid::SelectionSource() {
    // The cast exposes GetPropertyIntf, through which callers reach the "SelectedPositions"
    // property.
    return static_cast<IKxGetPropertyIntf*>(m_selection.get());
}

void TKxIDataGrid::ClearSelection() {
    m_selection->Clear();
}

// Takes record positions, turns them into rows, clips them to the visible rows and repaints one
// horizontal band. Example, with rows equal to positions: positions 5 to 7 give top 5 and bottom
// 8, so rows 5 to 8 are repainted, from YOfRow(5) to YOfRow(9).
void TKxIDataGrid::RepaintPositions(int first, int last) {
    if (m_columns.empty())
        return;
    const std::int64_t top = m_rows.RowOfPosition(first);
    const std::int64_t bottom = m_rows.RowOfPosition(last) + 1; // a row being inserted above
    const std::int64_t firstVisible = m_rows.FirstVisibleRow();
    // The last visible row is the one under the bottom pixel; the max keeps a zero-height viewport
    // at y 0.
    const std::int64_t lastVisible = m_rows.RowAtY(std::max(viewport()->height() - 1, 0));
    // A band wholly above or below the visible rows needs no repaint.
    if (bottom < firstVisible || top > lastVisible)
        return;
    const int y1 = static_cast<int>(m_rows.YOfRow(std::max(top, firstVisible)));
    const int y2 = static_cast<int>(m_rows.YOfRow(std::min(bottom, lastVisible) + 1));
    viewport()->update(QRect(0, y1, viewport()->width(), y2 - y1));
}

void TKxIDataGrid::SelectRowsTo(std::int64_t fromRow) {
    if (!m_dataArea.MultiSelect() || m_rows.ForwardOnly() || m_rows.RowCount() == 0)
        return;
    const std::int64_t from = m_rows.PositionOfRow(fromRow);
    const std::int64_t to = CurrentPosition();
    // The selection map holds ints, so positions below 1 or beyond the int range are never
    // selected.
    if (from < 1 || to < 1 || from > INT_MAX || to > INT_MAX)
        return;
    // The range runs from the anchor's position to the current one, in either order.
    m_selection->AddRange(static_cast<int>(from), static_cast<int>(to));
}

// The columns' field names, in the grid's column order, make the header line. Without columns or
// with an inactive recordset the answer is empty.
QString TKxIDataGrid::ContentsAsText() {
    QStringList names;
    for (const auto& column : m_columns)
        names.append(column->FieldName());
    QString text;
    if (!names.isEmpty() && KxGetIntfActive(Recordset(), false))
        BuildContentsString(Recordset(), names, SelectionSource(), text, QStringLiteral("\t"),
                            QStringLiteral("\r\n"), true);
    return text;
}

void TKxIDataGrid::CopyToClipboard() {
    KxSetClipboardText(ContentsAsText());
}

// ---- mouse

bool TKxIDataGrid::ToggleCheckBoxAt(const QPoint& point) {
    const int index = ColumnAt(point.x());
    if (index < 0 || m_dataArea.ReadOnly())
        return false;
    const TKxGridColumn& column = *m_columns[static_cast<std::size_t>(index)];
    // The current row's cell, in viewport coordinates: the column's content x less the horizontal
    // scroll.
    const QRect cell(column.Left() - horizontalScrollBar()->value(),
                     static_cast<int>(m_rows.YOfRow(m_rows.CurrentRow())), column.Width(),
                     m_rows.RowHeight());
    // The click must land inside the check box of a check-box column whose field is updatable.
    if (!column.IsCheckBox() || !CheckBoxRect(cell, column.Alignment()).contains(point) ||
        !m_source->IsFieldUpdatable(column.FieldName()))
        return false;
    const auto fields = KxQuery<IKxGetItemByName>(Recordset());
    // The current state is read from the cell's text and the opposite is written as the text
    // "True" or "False".
    const bool checked = TextIsTrue(CellText(m_rows.CurrentRow(), index));
    KxCheckGetItemByName<IKxSetAsString>(fields.get(), column.FieldName(),
                                         QStringLiteral("ToggleCheckBox"))
        ->SetAsString(checked ? QStringLiteral("False") : QStringLiteral("True"));
    viewport()->update();
    return true;
}

// The editor is committed before anything else, so a click can never move away from a refused
// text. Then the focused column follows the click, and the row decides between selecting, toggling
// a check box and moving the record.
void TKxIDataGrid::OnViewportMousePress(const QPoint& point, Qt::KeyboardModifiers modifiers) {
    if (!CommitEditor())
        return; // the refused text stays where it was typed
    setFocus(Qt::MouseFocusReason);
    // Columns are hit-tested in content coordinates, so the horizontal scroll is added back.
    const int x = point.x() + horizontalScrollBar()->value();
    for (std::size_t index = 0; index < m_columns.size(); ++index) {
        if (x >= m_columns[index]->Left() &&
            x < m_columns[index]->Left() + m_columns[index]->Width())
            SetFocusedColumn(static_cast<int>(index));
    }
    const std::int64_t row = m_rows.RowAtY(point.y());
    // With a forward-only cursor, or on a row beyond RowCount, the click only changes the focused
    // column.
    if (m_rows.ForwardOnly() || row > m_rows.RowCount())
        return;
    const std::int64_t clicked = m_rows.PositionOfRow(row);
    // The pending insert row, and positions beyond the int range, never take part in
    // multi-selection.
    if (m_dataArea.MultiSelect() && row != m_rows.PendingInsertRow() && clicked <= INT_MAX) {
        // Ctrl keeps the current row and toggles the clicked one; Shift adds the rows between.
        if ((modifiers & Qt::ControlModifier) != 0) {
            const std::int64_t current = CurrentPosition();
            // The current record joins the selection first, so Ctrl-clicks build on it; this
            // happens only while no insert row is pending.
            if (current >= 1 && current <= INT_MAX && m_rows.PendingInsertRow() <= 0)
                m_selection->Add(static_cast<int>(current));
            // Ctrl-click toggles the clicked record without moving the current one.
            m_selection->Toggle(static_cast<int>(clicked));
            return;
        }
        if ((modifiers & Qt::ShiftModifier) != 0) {
            SelectRowsTo(row);
            return;
        }
    }
    // A plain click drops the selection. On the current row it can only toggle a check box;
    // otherwise the recordset is moved to the clicked position.
    ClearSelection();
    if (row == m_rows.CurrentRow()) {
        ToggleCheckBoxAt(point);
        return;
    }
    const auto position = KxQuery<IKxGetSetPosition>(Recordset());
    if (position)
        position->SetPosition(m_rows.PositionOfRow(row));
}

// A vertical delta of zero (a horizontal wheel) goes to the base class. Otherwise the offset moves
// by the delta in pixels: offset 300 with a forward notch of 120 becomes 180.
void TKxIDataGrid::wheelEvent(QWheelEvent* event) {
    // The wheel moves by its delta in pixels (120 a notch); a forward turn scrolls up.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    m_rows.SetScrollOffset(m_rows.ScrollOffset() - delta);
    // The scroll bar follows the new offset, and the cache window follows it too, so rows coming
    // into view are cached before they are painted.
    SyncVerticalScrollBar();
    MoveCacheWindow();
    viewport()->update();
    m_indicator->update();
    event->accept();
}

void TKxIDataGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(); // the current cell shows the focus
}

void TKxIDataGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- the cell editor

void TKxIDataGrid::SetFocusedColumn(int column) {
    // The column is clamped, so Left on the first column stays at 0 and changes nothing. A refused
    // editor text keeps the focused column where it is.
    if (m_columns.empty())
        return;
    column = std::clamp(column, 0, static_cast<int>(m_columns.size()) - 1);
    if (column == m_focusedColumn || !CommitEditor())
        return;
    m_focusedColumn = column;
    // Scroll the column into view like a row.
    const TKxGridColumn& target = *m_columns[static_cast<std::size_t>(column)];
    QScrollBar* bar = horizontalScrollBar();
    // Example: a column at 400 and 100 wide, with scroll 0 and a viewport 300 wide, ends at 500,
    // past 300, so the bar scrolls to 200.
    if (target.Left() < bar->value())
        bar->setValue(target.Left());
    else if (target.Left() + target.Width() > bar->value() + viewport()->width())
        bar->setValue(target.Left() + target.Width() - viewport()->width());
    viewport()->update();
    // The memo follows the new column before the owner's callback runs.
    FollowFocusedColumnWithMemo();
    if (OnAfterFocusedColumnChange)
        OnAfterFocusedColumnChange(this, column);
}

// The cell is in viewport coordinates and one pixel narrower and shorter than the column and row,
// which leaves the grid lines uncovered. The 64-bit y is clamped into int range: a current row far
// off screen lands just above the viewport.
QRect TKxIDataGrid::CurrentCellRect() const {
    if (m_columns.empty())
        return {};
    const TKxGridColumn& column = *m_columns[static_cast<std::size_t>(m_focusedColumn)];
    const std::int64_t top = m_rows.YOfRow(m_rows.CurrentRow());
    return QRect(column.Left() - horizontalScrollBar()->value(),
                 static_cast<int>(std::clamp<std::int64_t>(top, -m_rows.RowHeight(), INT_MAX / 2)),
                 column.Width() - 1, m_rows.RowHeight() - 1);
}

void TKxIDataGrid::PlaceEditor() {
    // Only an open editor is moved, for example after scrolling or resizing.
    if (m_editor->isVisible())
        m_editor->setGeometry(CurrentCellRect());
}

bool TKxIDataGrid::EditorVisible() const {
    // isHidden is used so the editor counts as open while it was not explicitly hidden, even when
    // the grid itself is not shown.
    return !m_editor->isHidden();
}

bool TKxIDataGrid::CurrentCellWritable() const {
    // No columns, no rows or a read-only data area means nothing can be written.
    if (m_columns.empty() || m_rows.RowCount() == 0 || m_dataArea.ReadOnly())
        return false;
    const TKxGridColumn& column = *m_columns[static_cast<std::size_t>(m_focusedColumn)];
    // The field must be writable and the recordset able to edit (not opened read-only).
    return KxQuery<IKxGetItemByName>(Recordset()) &&
           m_source->IsFieldUpdatable(column.FieldName()) && KxCanEdit(Recordset());
}

// Only memo-kind columns qualify, and only when their text holds a CR or an LF.
bool TKxIDataGrid::CurrentValueNeedsMemo() {
    const TKxGridColumn& column = *m_columns[static_cast<std::size_t>(m_focusedColumn)];
    if (!KxIsMemoKind(column.Kind()))
        return false;
    const QString text = CellText(m_rows.CurrentRow(), m_focusedColumn);
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Does nothing when the editor is already open or the cell is not writable, and columns that are
// not line-editable never get the editor.
void TKxIDataGrid::OpenEditor() {
    if (EditorVisible() || !CurrentCellWritable())
        return;
    const TKxGridColumn& column = *m_columns[static_cast<std::size_t>(m_focusedColumn)];
    if (!column.LineEditable())
        return;
    // When the memo is not shown, nothing opens at all.
    if (CurrentValueNeedsMemo()) {
        // One line would lose the line breaks: the memo beside the grid edits the value.
        if (m_memo && m_memo->isVisible())
            m_memo->setFocus(Qt::OtherFocusReason);
        return;
    }
    const std::int64_t row = m_rows.CurrentRow();
    m_editor->setText(CellText(row, m_focusedColumn));
    // An empty text from a NULL field shows the NULL marker as placeholder, so NULL and an empty
    // text look different.
    m_editor->setPlaceholderText(CellIsNull(row, m_focusedColumn) ? KxNullMarkerText() : QString());
    m_editorError.clear();
    m_editor->setToolTip(QString());
    m_editor->setGeometry(CurrentCellRect());
    m_editor->show();
    m_editor->setFocus();
    // Selecting all means the first key typed replaces the old value.
    m_editor->selectAll();
}

void TKxIDataGrid::WriteEditorText(const QString& text) {
    if (!EditorVisible() || m_columns.empty())
        return;
    const QString fieldName = m_columns[static_cast<std::size_t>(m_focusedColumn)]->FieldName();
    // The field is looked up by the focused column's name on every write.
    const KxIntf<IKxUnknown> field = KxCheckGetItemByName<IKxUnknown>(
        KxQuery<IKxGetItemByName>(Recordset()).get(), fieldName, QStringLiteral("CellEditor"));
    KxWriteFieldText(field.get(), text, QStringLiteral("CellEditor"));
    // After the write, the placeholder shows whether the field now holds NULL.
    m_editor->setPlaceholderText(KxFieldHoldsNull(field.get()) ? KxNullMarkerText() : QString());
}

// Only std::exception is caught; on success an error left over from an earlier refusal is cleared
// together with its tooltip.
bool TKxIDataGrid::TryWriteEditorText(const QString& text) {
    try {
        WriteEditorText(text);
    } catch (const std::exception& error) {
        m_editorError = KxExceptionMessage(error);
        // The record is being edited even though the field has not taken the text yet: a
        // move by anyone then first asks for the text again, and its refusal stops the move.
        m_source->Edit();
        return false;
    }
    if (!m_editorError.isEmpty()) {
        m_editorError.clear();
        m_editor->setToolTip(QString());
        QToolTip::hideText();
    }
    return true;
}

void TKxIDataGrid::ShowEditorError(const QString& message) {
    m_editorError = message;
    m_editor->setToolTip(message);
    const QRect cell = CurrentCellRect();
    // The tooltip appears at the cell's bottom-left corner, mapped to the screen.
    QToolTip::showText(viewport()->mapToGlobal(cell.bottomLeft()), message, m_editor);
}

// Used before the record is applied: an unchanged text is not written, and a refused text is shown
// and then written again so the refusal propagates to the caller.
void TKxIDataGrid::CommitEditorForApply() {
    if (!EditorVisible())
        return;
    // Raising here (a value the field refuses) stops the apply and keeps the editor.
    const QString text = m_editor->text();
    if (text == CellText(m_rows.CurrentRow(), m_focusedColumn))
        return;
    if (!TryWriteEditorText(text)) {
        ShowEditorError(m_editorError);
        WriteEditorText(text); // raises the refusal for whoever applies
    }
}

// Answers true when no editor is open. False means the editor stays open with the error shown.
bool TKxIDataGrid::CommitEditor() {
    if (!EditorVisible())
        return true;
    const QString text = m_editor->text();
    // Unchanged text is not written: the record stays in browse state, and a value shown
    // rounded (a float, a timestamp) is not written back over the stored one.
    if (text != CellText(m_rows.CurrentRow(), m_focusedColumn) && !TryWriteEditorText(text)) {
        ShowEditorError(m_editorError);
        return false;
    }
    m_editor->hide();
    // The focus goes back to the grid, so later keys reach keyPressEvent and not the hidden
    // editor.
    setFocus();
    viewport()->update();
    return true;
}

// roCancelChanges drops every change to the record, not only this cell's text.
void TKxIDataGrid::CancelEditor() {
    m_editor->hide();
    m_editorError.clear();
    QToolTip::hideText();
    setFocus();
    if (const auto operations = KxQuery<IKxExecuteOperation>(Recordset()))
        operations->ExecuteOperation(roCancelChanges, nullptr);
    viewport()->update();
}

// Works with or without the editor. An open editor closes and its typed text is dropped, because
// the value is now decided.
void TKxIDataGrid::SetCurrentCellNull() {
    if (!CurrentCellWritable())
        return;
    const QString fieldName = m_columns[static_cast<std::size_t>(m_focusedColumn)]->FieldName();
    const KxIntf<IKxUnknown> field =
        KxCheckGetItemByName<IKxUnknown>(KxQuery<IKxGetItemByName>(Recordset()).get(), fieldName,
                                         QStringLiteral("SetCurrentCellNull"));
    KxWriteFieldNull(field.get(), QStringLiteral("SetCurrentCellNull"));
    if (EditorVisible()) {
        m_editorError.clear();
        m_editor->setToolTip(QString());
        m_editor->hide();
        setFocus();
    }
    viewport()->update();
}

// The memo is bound to this grid's recordset with no field name; FollowFocusedColumnWithMemo then
// gives it the focused column's field.
void TKxIDataGrid::SetMemo(TKxIDataMemo* memo) {
    m_memo = memo;
    if (memo != nullptr)
        memo->Bind(Recordset(), QString());
    FollowFocusedColumnWithMemo();
}

// Shows the memo only for a memo-kind focused column and hides it with no columns or with other
// columns.
void TKxIDataGrid::FollowFocusedColumnWithMemo() {
    if (!m_memo)
        return;
    const int column = FocusedColumn();
    const bool longText =
        column >= 0 && KxIsMemoKind(m_columns[static_cast<std::size_t>(column)]->Kind());
    m_memo->SetFieldName(longText ? ColumnFieldName(column) : QString());
    m_memo->setVisible(longText);
}

bool TKxIDataGrid::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the editor are handled here; unhandled keys go on to the line edit
    // itself.
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        KxGuardCall([&] {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                CommitEditor();
                handled = true;
                break;
            // Escape closes the editor and also drops the record's changes, like Escape in the
            // grid.
            case Qt::Key_Escape:
                CancelEditor();
                handled = true;
                break;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Tab:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // Leaving the cell writes it; the grid then moves, unless the field refused
                // the text: it stays in the editor, and so does the cursor.
                if (CommitEditor())
                    keyPressEvent(const_cast<QKeyEvent*>(key));
                handled = true;
                break;
            case Qt::Key_0:
                if ((key->modifiers() & Qt::ControlModifier) != 0) {
                    SetCurrentCellNull();
                    handled = true;
                }
                break;
            default:
                break;
            }
        });
        // False lets the line edit receive the key, for example for typing or Home and End inside
        // the text.
        return handled;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---- keys

void TKxIDataGrid::ScrollByRowsMoved(std::int64_t rowBefore, std::int64_t offsetBefore) {
    // Paging scrolls the rows by as many as the cursor moved, so the current row keeps its
    // place on screen and PageUp after PageDown shows the same rows again. At the ends the
    // rows stop where the last one is at the bottom.
    const std::int64_t height = m_rows.RowHeight();
    // The highest offset at which the last row sits at the bottom. Example: 100 rows of 20 pixels
    // in a 400-pixel viewport give 1600.
    const std::int64_t lowest =
        std::max<std::int64_t>(0, m_rows.RowCount() * height - viewport()->height());
    // Example: PageDown from row 10 to row 30 with offset 100 wants 100 + 20 × 20 = 500.
    const std::int64_t wanted = offsetBefore + (m_rows.CurrentRow() - rowBefore) * height;
    m_rows.SetScrollOffset(std::clamp<std::int64_t>(wanted, 0, lowest));
    // The clamped offset is then passed through OffsetShowingRow for the current row.
    m_rows.SetScrollOffset(m_rows.OffsetShowingRow(m_rows.CurrentRow(), viewport()->height()));
    SyncVerticalScrollBar();
    MoveCacheWindow();
    viewport()->update();
    m_indicator->update();
}

bool TKxIDataGrid::TypeIntoCell(QKeyEvent* event) {
    // Typing into a cell starts editing it with what was typed.
    if (event->text().isEmpty() || !event->text().at(0).isPrint())
        return false;
    OpenEditor();
    if (!EditorVisible())
        return false;
    // What was typed replaces the cell's whole text.
    m_editor->setText(event->text());
    // What was typed is the cell's new text: written as if typed into the editor.
    TryWriteEditorText(m_editor->text());
    event->accept();
    return true;
}

bool TKxIDataGrid::focusNextPrevChild(bool next) {
    // With columns, answering false keeps Tab from leaving the grid, so keyPressEvent gets it and
    // moves to the next column.
    if (!m_columns.empty())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// Nothing happens without a position interface or with an inactive recordset. Moves go to the
// recordset, and Shift extends the selection from the row the cursor left.
void TKxIDataGrid::keyPressEvent(QKeyEvent* event) {
    KxGuardCall([&] {
        IKxUnknown* recordset = Recordset();
        const auto position = KxQuery<IKxGetSetPosition>(recordset);
        const auto cursor = KxQuery<IKxScrollableCursor>(recordset);
        if (!position || !KxGetIntfActive(recordset, false))
            return;
        // A page is as many rows as the data area shows.
        const std::int64_t page =
            std::max<std::int64_t>(1, viewport()->height() / m_rows.RowHeight());
        const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
        const bool alt = (event->modifiers() & Qt::AltModifier) != 0;
        const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
        const std::int64_t before = m_rows.CurrentRow();
        const std::int64_t offsetBefore = m_rows.ScrollOffset();
        bool moves = true;
        // Any key clears the selection except with Shift, the modifier keys alone, and Ctrl+C or
        // Alt+C, so copying keeps what is selected.
        if (!shift && event->key() != Qt::Key_Control && event->key() != Qt::Key_Alt &&
            event->key() != Qt::Key_Shift && !(event->key() == Qt::Key_C && (alt || control)))
            ClearSelection();
        switch (event->key()) {
        case Qt::Key_C:
            // A plain C goes to the base class and is not typed into the cell.
            if (!alt && !control) {
                QAbstractScrollArea::keyPressEvent(event);
                return;
            }
            CopyToClipboard();
            moves = false;
            break;
        case Qt::Key_Left:
            SetFocusedColumn(m_focusedColumn - 1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Tab:
            SetFocusedColumn(m_focusedColumn + 1);
            break;
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenEditor();
            moves = false;
            break;
        case Qt::Key_0:
            // A plain 0 is typed into the cell like other keys; Alt+0 goes to the base class.
            if (!control) {
                if (alt || !TypeIntoCell(event))
                    QAbstractScrollArea::keyPressEvent(event);
                return;
            }
            SetCurrentCellNull();
            moves = false;
            break;
        // Without the editor, Escape still drops the record's changes.
        case Qt::Key_Escape:
            if (const auto operations = KxQuery<IKxExecuteOperation>(recordset))
                operations->ExecuteOperation(roCancelChanges, nullptr);
            moves = false;
            break;
        case Qt::Key_Down:
            if (cursor)
                cursor->MoveToNext();
            break;
        case Qt::Key_Up:
            if (cursor && !m_rows.ForwardOnly())
                cursor->MoveToPrevious();
            break;
        case Qt::Key_PageDown:
            if (m_rows.ForwardOnly()) {
                // A forward-only cursor only goes on, one record at a time.
                for (std::int64_t step = 0; step < page && cursor && !cursor->IsEOF(); ++step)
                    cursor->MoveToNext();
            } else {
                position->SetPosition(position->GetPosition() + page);
            }
            break;
        case Qt::Key_PageUp:
            if (!m_rows.ForwardOnly())
                position->SetPosition(std::max<std::int64_t>(1, position->GetPosition() - page));
            break;
        case Qt::Key_Home:
            // Alt moves between columns and Ctrl between records; a plain Home or End does
            // nothing.
            if (alt)
                SetFocusedColumn(0); // the first column
            else if (control && cursor && !m_rows.ForwardOnly())
                cursor->MoveToFirst();
            break;
        case Qt::Key_End:
            if (alt)
                SetFocusedColumn(ColumnCount() - 1); // the last column
            else if (control && cursor && !m_rows.ForwardOnly())
                cursor->MoveToLast();
            break;
        default:
            // Other keys with Ctrl or Alt, or keys that cannot be typed into the cell, go to the
            // base class.
            if (control || alt || !TypeIntoCell(event))
                QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        // Paging on a scrollable cursor scrolls the rows by as many as the cursor moved.
        if ((event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) &&
            !m_rows.ForwardOnly())
            ScrollByRowsMoved(before, offsetBefore);
        // Shift with a movement selects the rows passed over (the move cleared the rest).
        if (moves && shift)
            SelectRowsTo(before);
        event->accept();
    });
}

} // namespace kx
