/*
 * Shows a recordset's fields as columns and its records as rows in a scroll area, reaching the
 * recordset only through interfaces it queries. A source object holds the recordset, and a signals
 * adapter turns its events into Qt signals. Their handlers rebuild the columns when the recordset
 * opens or closes, recount rows, and shift, remap or invalidate each column's cached cells as
 * records move, are inserted, cancelled or deleted. Row and scroll state lives in m_rows, while
 * m_cacheWindow maps rows to cache slots that every column remaps together. A line edit over the
 * viewport edits the current cell and writes to the field as text is typed.
 */
#include "datactrls/data_grid.h"

#include "datactrls/cell_values.h"
#include "datactrls/data_memo.h"
#include "datactrls/grid_parts.h"
#include "dbcore/display_value_buffer.h"
#include "dbcore/intf_source_signals.h"
#include "dbcore/record_interfaces.h"
#include "dbcore/sort_order.h"
#include "dbcore/statement_interfaces.h"
#include "foundation/activation_interfaces.h"
#include "foundation/application_exception_handler.h"
#include "foundation/interfaced_object.h"
#include "foundation/operations.h"
#include "foundation/questions.h"
#include "foundation/storage_helpers.h"
#include "platform/event_guard.h"
#include "platform/system_colors.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace kx {
namespace {

// Width of the indicator column while it is shown; IndicatorWidth gives 0 when it is hidden.
constexpr int kIndicatorWidth = 15;

QString Tr(const char* text) {
    return QCoreApplication::translate("KxDataGrid", text);
}

// Collects the names a recordset lists.
class TNameCollector : public TKxInterfacedObject, public virtual IKxNameListTarget {
public:
    // Names are kept in the order the recordset lists them, and that order becomes each column's
    // default position.
    void AddName(IKxUnknown*, int, const QString& name) override { names.append(name); }
    QStringList names;
};

} // namespace

TKxIDataGrid::TKxIDataGrid(QWidget* parent)
    : QAbstractScrollArea(parent), m_dataArea(*this), m_titleBarProperties(*this),
      m_indicatorProperties(*this), m_bottomPanel(*this), m_verticalBar(*this),
      m_selection(new TKxGridSelection(*this)), m_source(new TKxRecordsetIntfSource(this)),
      m_signals(new TKxIntfSourceSignals(m_source.get(), this)), m_titleBar(new TitleBar(*this)),
      m_indicator(new IndicatorColumn(*this)), m_countPanel(new QLabel(this)),
      m_editor(new QLineEdit(viewport())), m_setNullAction(new QAction(Tr("Set to NULL"), this)) {
    // The editor stays hidden until a cell is edited, and has no frame so it fits inside the cell.
    m_editor->hide();
    m_editor->setFrame(false);
    // A line edit keeps 32767 characters by default: a longer text would be cut on opening
    // and the cut text written back.
    m_editor->setMaxLength(std::numeric_limits<int>::max());
    m_editor->installEventFilter(this);
    // An empty editor over a NULL value shows the dimmed marker, as the cell did.
    QPalette editorColors = m_editor->palette();
    // The placeholder role takes the marker colour, so the placeholder text is drawn dimmed, as
    // the marker is.
    editorColors.setColor(QPalette::PlaceholderText, KxNullMarkerColor(editorColors));
    m_editor->setPalette(editorColors);
    m_setNullAction->setObjectName(QStringLiteral("ActionSetNull"));
    // Ctrl+0 sets the current cell to NULL through SetCurrentCellNull.
    m_setNullAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // The grid and its editor: elsewhere Ctrl+0 is not ours.
    m_setNullAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_setNullAction);
    connect(m_setNullAction, &QAction::triggered, this,
            [this] { KxGuardCall([&] { SetCurrentCellNull(); }); });
    // The owner's context menu shows the action as it is for the cell the menu is opened on.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this] { KxGuardCall([&] { m_setNullAction->setEnabled(CurrentCellWritable()); }); });
    // Leaving the editor any other way (a click elsewhere) writes it too: typed text is
    // never dropped silently.
    connect(m_editor, &QLineEdit::editingFinished, this,
            [this] { KxGuardCall([&] { CommitEditor(); }); });
    // Strong focus lets the grid take the keyboard from both tab and click.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_countPanel->setMinimumWidth(60);
    m_countPanel->setIndent(3);
    // The row count sits at the left beside the horizontal scroll bar, and its text is set by
    // Recount.
    addScrollBarWidget(m_countPanel, Qt::AlignLeft);
    viewport()->setAutoFillBackground(false);
    // What is typed in the cell editor goes into the field as it is typed (the record enters
    // edit state at the first change), so whatever moves the record next — a key, the
    // navigator, a script — applies it with the record it belongs to. Text the field cannot
    // take yet (half a number) is written once more when the record is applied, and that
    // failure stops the apply.
    connect(m_editor, &QLineEdit::textEdited, this, [this](const QString& text) {
        // A refusal is reported when the record is applied or the editor is left.
        KxGuardCall([&] { TryWriteEditorText(text); });
    });
    // Unlike the other handlers this one is not wrapped in KxGuardCall: an exception from
    // CommitEditorForApply reaches the code that sent the signal, so a refused editor text can
    // stop the apply.
    connect(m_signals, &TKxIntfSourceSignals::validateFieldValues, this,
            [this] { CommitEditorForApply(); });
    connect(m_signals, &TKxIntfSourceSignals::afterActiveChange, this,
            [this](bool active) { KxGuardCall([&] { OnAfterActiveChange(active); }); });
    connect(m_signals, &TKxIntfSourceSignals::afterPositionChange, this,
            [this] { KxGuardCall([&] { OnAfterPositionChange(); }); });
    connect(m_signals, &TKxIntfSourceSignals::afterOperation, this,
            [this](int operation) { KxGuardCall([&] { OnAfterOperation(operation); }); });
    connect(m_signals, &TKxIntfSourceSignals::afterFieldValueChange, this,
            [this](const QString& name) { KxGuardCall([&] { OnAfterFieldValueChange(name); }); });
    // A new recordset drops the old selection and columns; one that is already open gets its
    // columns built as if it had just opened.
    connect(m_signals, &TKxIntfSourceSignals::sourceChanged, this, [this] {
        KxGuardCall([&] {
            ClearSelection();
            ClearColumns();
            if (KxGetIntfActive(Recordset(), false))
                OnAfterActiveChange(true);
            ReflectState();
        });
    });
    // The grid gets a size and lays out its parts at once, so they have geometry before the first
    // show; the count panel starts empty because no recordset is bound yet.
    resize(100, 100);
    LayOutParts();
    ReflectState();
    Recount();
}

TKxIDataGrid::~TKxIDataGrid() {
    // The cells hold their columns by plain pointer; the columns go first, with their cells.
    m_columns.clear();
    // The adapter goes before the source whose events it took over; the source lets go of
    // the recordset before it goes.
    KxReleaseViewSource(m_signals, *m_source);
}

void TKxIDataGrid::SetRecordset(IKxUnknown* recordset) {
    m_source->SetInterfaceSource(recordset);
}

IKxUnknown* TKxIDataGrid::Recordset() const {
    return m_source->InterfaceSource().get();
}

int TKxIDataGrid::ColumnCount() const {
    return static_cast<int>(m_columns.size());
}

QString TKxIDataGrid::ColumnFieldName(int column) const {
    // at() throws std::out_of_range for a column outside 0 to ColumnCount()-1.
    return m_columns.at(static_cast<std::size_t>(column))->FieldName();
}

// ---- properties and parts

void TKxIDataGrid::ApplyProperties() {
    // Changing the row height changes how many rows fit, so the caches and the scroll bar are
    // refitted.
    if (m_rows.RowHeight() != m_dataArea.RowHeight()) {
        // The first visible row stays at the top; the caches follow the new slot count.
        m_rows.SetRowHeight(m_dataArea.RowHeight());
        FitCaches();
        SyncVerticalScrollBar();
    }
    // Turning multiple selection off drops any selection already made.
    if (!m_dataArea.MultiSelect())
        ClearSelection();
    LayOutParts();
    ReflectState();
    viewport()->update();
    m_indicator->update();
    m_titleBar->update();
}

int TKxIDataGrid::IndicatorWidth() const {
    return m_indicatorProperties.Visible() ? kIndicatorWidth : 0;
}

QFont TKxIDataGrid::TitleFont() const {
    // The title font set on the title bar wins; otherwise titles use the grid's font made bold.
    if (m_titleBarProperties.FontSet())
        return m_titleBarProperties.Font();
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

void TKxIDataGrid::LayOutParts() {
    // The title bar is as high as the highest title wrapped to its column's width.
    int titleHeight = 0;
    if (m_titleBarProperties.Visible()) {
        const QFontMetrics metrics(TitleFont());
        titleHeight = metrics.height();
        for (const auto& column : m_columns) {
            // Each title wraps within its column width less 6 pixels of padding, never below 1, in
            // a box too tall to limit it; a 50-pixel column wraps its title at 44 pixels.
            const QRect bounds(0, 0, std::max(column->Width() - 6, 1), 100000);
            titleHeight =
                std::max(titleHeight,
                         metrics.boundingRect(bounds, Qt::TextWordWrap, column->Title()).height());
        }
        // The 6 pixels of padding are added once, to the tallest title.
        titleHeight += 6;
    }
    // The indicator and the title bar take the left and top viewport margins, so the viewport's
    // origin is the first cell's corner.
    setViewportMargins(IndicatorWidth(), titleHeight, 0, 0);
    m_titleBar->setVisible(titleHeight > 0);
    m_indicator->setVisible(IndicatorWidth() > 0);
    // The bottom panel's visibility turns the horizontal scroll bar on or off, and the count panel
    // sits beside that bar.
    setHorizontalScrollBarPolicy(m_bottomPanel.Visible() ? Qt::ScrollBarAlwaysOn
                                                         : Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setFixedHeight(m_bottomPanel.Height());
    // A width of 0 leaves the vertical scroll bar at the style's width.
    if (m_verticalBar.Width() > 0)
        verticalScrollBar()->setFixedWidth(m_verticalBar.Width());
    QPalette countPalette = m_countPanel->palette();
    countPalette.setColor(QPalette::Window, KxToQColor(m_bottomPanel.Color(), palette()));
    m_countPanel->setPalette(countPalette);
    m_countPanel->setAutoFillBackground(true);
    // A default-constructed font means none was set: the viewport keeps the grid's font.
    if (m_dataArea.Font() != QFont())
        viewport()->setFont(m_dataArea.Font());
    // Parts are placed last, once the margins they fill are known.
    PlaceParts();
}

void TKxIDataGrid::PlaceParts() {
    const QRect area = viewport()->geometry();
    const int indicator = IndicatorWidth();
    // Both parts are placed in the grid's own coordinates around the viewport: the title bar spans
    // the indicator and viewport widths over the top margin, and the indicator spans the viewport
    // height in the left margin.
    m_titleBar->setGeometry(area.left() - indicator, area.top() - viewportMargins().top(),
                            area.width() + indicator, viewportMargins().top());
    m_indicator->setGeometry(area.left() - indicator, area.top(), indicator, area.height());
}

void TKxIDataGrid::ReflectState() {
    const bool bound = Recordset() != nullptr;
    // A grid with no recordset reflects the inactive state.
    const TKxRecordsetState state = bound ? m_source->GetRecordsetState() : rsInactive;
    const TColor reflected = m_stateReflection.Apply(*viewport(), palette(), bound, state);
    // With ChangeColor off, the data area keeps its own colour whatever the state.
    const TColor color = m_stateReflection.ChangeColor ? reflected : m_dataArea.Color();
    // The viewport is repainted only when the colour actually changes.
    if (color != m_dataAreaColor) {
        m_dataAreaColor = color;
        viewport()->update();
    }
}

void TKxIDataGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new theme may turn the state colours on or off.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        KxGuardCall([&] {
            LayOutParts();
            ReflectState();
        });
}

std::int64_t TKxIDataGrid::CurrentPosition() const {
    const auto position = KxQuery<IKxGetPosition>(Recordset());
    // A recordset that does not answer positions, or no recordset, gives position 0.
    return position ? position->GetPosition() : 0;
}

QString TKxIDataGrid::CountText() const {
    return m_countPanel->text();
}

// ---- columns and caches

QString TKxIDataGrid::LayoutPath() const {
    // The owner name is preferred, then the parent's object name, then an empty text: owner "F"
    // and grid "G" give "\F\G", and each column's key adds "\" and the field name.
    const QString owner = !m_ownerName.isEmpty() ? m_ownerName
                          : parent() != nullptr  ? parent()->objectName()
                                                 : QString();
    return QStringLiteral("\\") + owner + QStringLiteral("\\") + objectName();
}

void TKxIDataGrid::BuildColumns() {
    // Columns are rebuilt from nothing, so a recordset without a name list or lookup by name ends
    // with none.
    ClearColumns();
    IKxUnknown* recordset = Recordset();
    const auto lists = KxQuery<IKxFillNameList>(recordset);
    const auto fields = KxQuery<IKxGetItemByName>(recordset);
    if (!lists || !fields)
        return;
    const KxIntf<TNameCollector> names(new TNameCollector);
    lists->FillNameList(1, static_cast<IKxNameListTarget*>(names.get()));
    // A layout store that went away is not read.
    IKxUnknown* layout =
        m_layoutStorageObject || m_layoutStorage == nullptr ? m_layoutStorage : nullptr;
    struct Planned {
        QString name;
        int width;
        int position;
        TKxFieldDataType kind;
        bool noSort;
    };
    std::vector<Planned> planned;
    for (const QString& name : names->names) {
        KxIntf<IKxUnknown> field;
        // A listed name the recordset cannot look up gets no column.
        if (KxFailed(fields->GetItemByName(name, field)))
            continue;
        // A field that gives no width, or one of 0 or less, gets 50 pixels.
        int width = KxAskInteger(field.get(), vid::DefaultColumnWidth, 50);
        if (width <= 0)
            width = 50;
        // The default position is the column's place among those planned so far, so skipped names
        // leave no gaps.
        int position = static_cast<int>(planned.size());
        const auto properties = KxQuery<IKxFieldProperties>(field);
        const TKxFieldDataType kind = properties ? properties->GetDataType() : fdtString;
        bool noSort = false;
        // The handler may drop the column, or change its width (at least 5), position or
        // sortability.
        if (OnCreateColumn) {
            TColumnCreateData data{name, width, position, true, false};
            OnCreateColumn(this, data);
            if (!data.createColumn)
                continue;
            width = std::max(data.width, 5);
            position = data.displayPosition;
            noSort = data.noSort;
        }
        // A stored width and position override both the defaults and the handler.
        if (layout != nullptr) {
            // The key is opened with creation off, so reading never adds keys; a field with no
            // stored key keeps the width and position found so far.
            const TKxKeyPathKeeper key(layout, LayoutPath() + QStringLiteral("\\") + name, false);
            const auto values = KxQuery<IKxValueStorage>(layout);
            if (key.Opened() && values) {
                width = std::max(values->ReadInteger(QStringLiteral("DisplayWidth"), width), 5);
                position = values->ReadInteger(QStringLiteral("DisplayPosition"), position);
            }
        }
        planned.push_back({name, width, position, kind, noSort});
    }
    // A stable sort keeps listing order for equal positions: a, b and c at positions 2, 0 and 2
    // come out as b, a, c.
    std::stable_sort(planned.begin(), planned.end(),
                     [](const Planned& a, const Planned& b) { return a.position < b.position; });
    // Each column's left edge is the sum of the widths before it: widths 50 and 80 give lefts 0
    // and 50, and a content width of 130.
    int left = 0;
    for (const Planned& item : planned) {
        auto column = KxIntf<TKxGridColumn>(new TKxGridColumn(
            *this, item.name, item.width,
            item.kind == fdtBool ? Qt::AlignHCenter : m_dataArea.TextAlignment()));
        // Long texts and binary values cannot be sorted by the database.
        column->SetKind(item.kind);
        column->SetSortable(!item.noSort && item.kind != fdtMemo && item.kind != fdtWideMemo &&
                            item.kind != fdtBinary);
        column->SetLeft(left);
        left += item.width;
        m_columns.push_back(std::move(column));
    }
    // A cursor type answered as 0 makes the rows forward-only; a recordset that answers none is
    // taken as 2, which does not.
    m_rows.SetForwardOnly(KxAskInteger(recordset, vid::CursorType, 2) == 0);
    // The cache window restarts, positioned at the first visible row.
    m_cacheWindow.Reset(0, m_rows.FirstVisibleRow());
    FitCaches();
    LayOutParts();
    FollowFocusedColumnWithMemo();
    if (OnAfterFocusedColumnChange)
        OnAfterFocusedColumnChange(this, FocusedColumn());
}

void TKxIDataGrid::LoadLayout(IKxUnknown* storage) {
    // The storage is only kept here and read by the next BuildColumns, so it shapes columns built
    // after this call, not those already shown.
    m_layoutStorage = storage;
    m_layoutStorageObject = dynamic_cast<QObject*>(storage);
}

void TKxIDataGrid::StoreLayout(IKxUnknown* storage) {
    const auto values =
        KxCheckQueryInterface<IKxValueStorage>(storage, QStringLiteral("StoreLayout"));
    // Each column's width is written, with its index as its position, so the next build restores
    // the order shown now.
    for (std::size_t index = 0; index < m_columns.size(); ++index) {
        const TKxGridColumn& column = *m_columns[index];
        const TKxKeyPathKeeper key(storage,
                                   LayoutPath() + QStringLiteral("\\") + column.FieldName(), true);
        values->WriteInteger(QStringLiteral("DisplayWidth"), column.Width());
        values->WriteInteger(QStringLiteral("DisplayPosition"), static_cast<int>(index));
    }
}

int TKxIDataGrid::ColumnOfField(const QString& fieldName) const {
    // The match ignores case and returns the first column found, or -1 when no column shows the
    // field.
    for (std::size_t index = 0; index < m_columns.size(); ++index) {
        if (m_columns[index]->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(index);
    }
    return -1;
}

int TKxIDataGrid::ColumnWidth(int column) const {
    return m_columns.at(static_cast<std::size_t>(column))->Width();
}

TKxSortOrder TKxIDataGrid::SortOrderOf(const TKxGridColumn& column) const {
    const auto sorting = KxQuery<IKxGetFieldSortOrder>(Recordset());
    if (!sorting)
        return soNone;
    // A qualified name sorts by its last part.
    const QString name = column.FieldName().section(QLatin1Char('.'), -1);
    try {
        return sorting->GetFieldSortOrder(name);
    } catch (...) {
        return soNone;
    }
}

void TKxIDataGrid::ClearColumns() {
    // The editor is hidden first, because the column it edits is about to go.
    m_editor->hide();
    m_focusedColumn = 0;
    const bool hadColumns = !m_columns.empty();
    m_columns.clear();
    m_rows.SetScrollOffset(0);
    m_titleBar->update();
    LayOutParts();
    Recount();
    FollowFocusedColumnWithMemo();
    // The focus change is reported only when columns existed, so clearing an empty grid reports
    // nothing.
    if (hadColumns && OnAfterFocusedColumnChange)
        OnAfterFocusedColumnChange(this, -1);
}

void TKxIDataGrid::FitCaches() {
    const int slots = TKxGridCacheWindow::SlotCountFor(viewport()->height(), m_rows.RowHeight());
    // Resize and MoveTo each return, for every new slot, the old slot it takes from, or -1; the
    // two are combined so each column remaps once. If moved[0] is 2 and mapping[2] is 5, slot 0
    // takes what was in old slot 5.
    std::vector<int> mapping = m_cacheWindow.Resize(slots);
    const std::vector<int> moved = m_cacheWindow.MoveTo(m_rows.FirstVisibleRow());
    for (std::size_t slot = 0; slot < mapping.size(); ++slot)
        mapping[slot] = moved[slot] < 0 ? -1 : mapping[static_cast<std::size_t>(moved[slot])];
    for (const auto& column : m_columns)
        column->Remap(mapping);
}

void TKxIDataGrid::MoveCacheWindow() {
    const std::vector<int> mapping = m_cacheWindow.MoveTo(m_rows.FirstVisibleRow());
    for (const auto& column : m_columns)
        column->Remap(mapping);
}

void TKxIDataGrid::ShiftCaches(const std::vector<int>& mapping) {
    for (const auto& column : m_columns)
        column->Remap(mapping);
}

void TKxIDataGrid::RepositionCaches() {
    for (const auto& column : m_columns)
        column->Reposition();
}

void TKxIDataGrid::InvalidateCaches() {
    for (const auto& column : m_columns)
        column->Invalidate();
    m_fetchFailed = false;
}

void TKxIDataGrid::InvalidateRow(std::int64_t row) {
    // Rows outside the cache window have no cached cells to drop.
    if (!m_cacheWindow.HasSlot(row))
        return;
    const int slot = m_cacheWindow.SlotOfRow(row);
    for (const auto& column : m_columns)
        column->Cell(slot).ExecuteOperation(opInvalidate, nullptr);
}

// ---- counting and scrolling

void TKxIDataGrid::Recount() {
    // The grid counts only while the recordset is open and has columns; a recordset that cannot
    // count gives -1, shown as "?", and an inactive one shows an empty panel.
    const bool active = KxGetIntfActive(Recordset(), false) && !m_columns.empty();
    std::int64_t count = 0;
    if (active) {
        const auto counter = KxQuery<IKxGetCount>(Recordset());
        count = counter ? counter->GetCount() : -1;
    }
    m_rows.SetRecordCount(count);
    m_rows.SetCurrentPosition(active ? CurrentPosition() : 0);
    m_countPanel->setText(!active     ? QString()
                          : count < 0 ? QStringLiteral("?")
                                      : QString::number(count));
    SyncVerticalScrollBar();
    SyncHorizontalScrollBar();
    // The cache window follows the first visible row, which a new count may have moved.
    MoveCacheWindow();
    viewport()->update();
    m_indicator->update();
    m_titleBar->update();
}

void TKxIDataGrid::SyncVerticalScrollBar() {
    // The flag keeps scrollContentsBy, which setRange and setValue may trigger, from writing the
    // bar's value back into m_rows.
    m_updatingScrollBar = true;
    verticalScrollBar()->setRange(0, m_rows.ScrollBarMaximum());
    // Steps are in the scroll bar's units, which are several pixels for very large results.
    const std::int64_t unit = m_rows.ScrollBarScale();
    verticalScrollBar()->setPageStep(
        static_cast<int>(std::max<std::int64_t>(viewport()->height() / unit, 1)));
    verticalScrollBar()->setSingleStep(
        static_cast<int>(std::max<std::int64_t>(m_rows.RowHeight() / unit, 1)));
    verticalScrollBar()->setValue(m_rows.ScrollBarValue());
    m_updatingScrollBar = false;
}

int TKxIDataGrid::ContentWidth() const {
    return m_columns.empty() ? 0 : m_columns.back()->Left() + m_columns.back()->Width();
}

void TKxIDataGrid::SyncHorizontalScrollBar() {
    // The bar scrolls by the width the content exceeds the viewport: 130 pixels of columns in a
    // 100-pixel viewport give 0 to 30.
    horizontalScrollBar()->setRange(0, std::max(0, ContentWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(viewport()->width(), 1));
}

void TKxIDataGrid::scrollContentsBy(int dx, int dy) {
    // The editor follows its cell on every scroll, in either direction.
    PlaceEditor();
    // A vertical move caused by SyncVerticalScrollBar is skipped, since m_rows already holds that
    // position.
    if (dy != 0 && !m_updatingScrollBar) {
        m_rows.SetScrollBarValue(verticalScrollBar()->value());
        MoveCacheWindow();
    }
    if (dx != 0)
        m_titleBar->update();
    viewport()->update();
    m_indicator->update();
}

void TKxIDataGrid::ScrollToCurrentRow() {
    const std::int64_t offset = m_rows.OffsetShowingRow(m_rows.CurrentRow(), viewport()->height());
    // When the current row is already in view at this offset, neither the scroll bar nor the
    // caches change.
    if (offset == m_rows.ScrollOffset())
        return;
    m_rows.SetScrollOffset(offset);
    SyncVerticalScrollBar();
    MoveCacheWindow();
}

void TKxIDataGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Parts go first, then the caches for the new slot count, then both scroll bars for the new
    // viewport size.
    PlaceParts();
    FitCaches();
    SyncVerticalScrollBar();
    SyncHorizontalScrollBar();
}

// ---- notifications

void TKxIDataGrid::OnAfterActiveChange(bool active) {
    // Opening or closing rebuilds the columns and restarts the fetch count, then invalidates every
    // cache before counting again.
    ClearSelection();
    if (active)
        BuildColumns();
    else
        ClearColumns();
    m_rowFetches = 0;
    InvalidateCaches();
    ReflectState();
    Recount();
}

void TKxIDataGrid::OnAfterPositionChange() {
    // The editor belongs to the row that was current, so it closes.
    m_editor->hide();
    const std::int64_t previous = m_rows.CurrentRow();
    m_rows.SetCurrentPosition(CurrentPosition());
    if (m_rows.ForwardOnly())
        InvalidateCaches();
    // The current row is painted from the live record; the row just left drops its cached cells so
    // it is read again.
    InvalidateRow(previous);
    ClearSelection();
    if (m_dataArea.AutoFocusMovements() & afOnPositionChange)
        ScrollToCurrentRow();
    viewport()->update();
    m_indicator->update();
}

void TKxIDataGrid::OnAfterOperation(int operation) {
    // Only starting an edit or refreshing the current record leave the editor open.
    if (operation != roEdit && operation != roRefreshCurrent)
        m_editor->hide();
    if (operation == roEdit || operation == roInsert || operation == roReExecuteStatement)
        ClearSelection();
    switch (operation) {
    case roReExecuteStatement:
        if (m_columns.empty())
            BuildColumns();
        InvalidateCaches();
        Recount();
        // The new result may be shorter: show its current row rather than empty space.
        m_rows.SetCurrentPosition(CurrentPosition());
        ScrollToCurrentRow();
        viewport()->update();
        m_indicator->update();
        break;
    case roEdit:
        if (m_dataArea.AutoFocusMovements() & afOnStartEditing)
            ScrollToCurrentRow();
        break;
    case roInsert:
        // The new record gets a row of its own at the current row; the rows below move down.
        if (!m_rows.ForwardOnly()) {
            const std::int64_t row = m_rows.CurrentRow();
            ShiftCaches(m_cacheWindow.RowInserted(row));
            m_rows.SetPendingInsertRow(row);
            RepositionCaches();
        }
        Recount();
        if (m_dataArea.AutoFocusMovements() & afOnStartEditing)
            ScrollToCurrentRow();
        break;
    case roCancelChanges:
        // A pending insert row above 0 means the cancelled record had a row of its own, which is
        // removed and the rows below move back up; otherwise the current row drops its cached
        // cells so the discarded values are read again.
        if (m_rows.PendingInsertRow() > 0) {
            const std::int64_t row = m_rows.PendingInsertRow();
            m_rows.SetPendingInsertRow(0);
            ShiftCaches(m_cacheWindow.RowRemoved(row));
            RepositionCaches();
        } else {
            InvalidateRow(m_rows.CurrentRow());
        }
        Recount();
        break;
    case roDelete:
    case roApplyChanges:
        // Deleting or applying can move any row, so every cache is dropped and the pending insert
        // row ends.
        m_rows.SetPendingInsertRow(0);
        InvalidateCaches();
        RepositionCaches();
        Recount();
        if (operation == roApplyChanges && (m_dataArea.AutoFocusMovements() & afOnApplyChanges))
            ScrollToCurrentRow();
        break;
    case roRefreshCurrent:
        InvalidateRow(m_rows.CurrentRow());
        viewport()->update();
        break;
    default:
        break;
    }
    ReflectState();
}

void TKxIDataGrid::OnAfterFieldValueChange(const QString& fieldName) {
    if (m_dataArea.AutoFocusMovements() & afOnFieldValueChange) {
        const int column = ColumnOfField(fieldName);
        // The focus stays put while the editor is open, so typing is not moved to another column;
        // the current row is still scrolled into view even when no column shows the field.
        if (column >= 0 && !EditorVisible())
            SetFocusedColumn(column);
        ScrollToCurrentRow();
    }
    // The current row is painted from the live record.
    viewport()->update();
}

} // namespace kx
