/*
 * Opens a table's rows for editing in a page of its own, through an ODBC connection the page owns
 * and a recordset created with the page as its parent, shown in a grid with a memo beside it and a
 * navigation frame below. Open and LoadData assign connection and recordset properties, add
 * auto-commit to the connection, and activate the recordset last, once both are in place.
 * StoreData writes the same properties under the "Connection" and "Recordset" keys, plus the
 * grid's column layout under the page's own key. The destructor unbinds the views before it closes
 * the recordset and then the connection.
 */
#include "app/data_edit_page.h"

#include "datactrls/data_grid.h"
#include "datactrls/data_memo.h"
#include "datactrls/grid_properties.h"
#include "datactrls/navigation_frame.h"
#include "dbcore/connection_string.h"
#include "dbcore/sql_property.h"
#include "dialogs/recordset_properties_dialog.h"
#include "foundation/application_exception_handler.h"
#include "foundation/persistent_data.h"
#include "foundation/storage_helpers.h"
#include "foundation/storage_interfaces.h"
#include "odbc/odbc_connect_properties.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_recordset.h"
#include "odbc/odbc_recordset_properties.h"
#include "platform/event_guard.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

namespace kx {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("KxDataEditPage", text);
}

} // namespace

TKxIDataEditFrame::TKxIDataEditFrame(TKxPageWindows& windows, QWidget* parent)
    : TKxPage(windows, parent), m_connection(std::make_unique<TKxOdbcConnection>()) {
    setObjectName(QStringLiteral("DataEditFrame"));
    m_connection->SetName(QStringLiteral("OdbcConnection"));
    m_connection->SetODBCEnvironment(&windows.Environment());
    // The recordset is tied to the connection here, before the grid or the navigation frame is
    // bound to it.
    m_recordset = new TKxOdbcRecordset(this);
    m_recordset->SetName(QStringLiteral("OdbcRecordset"));
    m_recordset->SetODBCConnection(m_connection.get());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The grid, and beside it the memo that edits the whole long text of the focused cell
    // when its column holds one, as in the main window.
    auto* results = new QSplitter(Qt::Horizontal, this);
    results->setObjectName(QStringLiteral("DataSplitter"));
    m_grid = new TKxIDataGrid(results);
    m_grid->setObjectName(QStringLiteral("DataGrid"));
    m_grid->setToolTip(Tr("Alt-C = Copy selected Rows to Clipboard"));
    m_grid->DataAreaProperties().SetColor(0xFFFFE0);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid and the navigation frame are both given the recordset as its IKxGetItemByName
    // interface.
    m_grid->SetRecordset(static_cast<IKxGetItemByName*>(m_recordset));
    m_memo = new TKxIDataMemo(results);
    m_memo->setObjectName(QStringLiteral("DataMemo"));
    m_memo->hide();
    results->addWidget(m_grid);
    results->addWidget(m_memo);
    // When both panes are shown, the grid takes three parts of the splitter's extra width and the
    // memo one.
    results->setStretchFactor(0, 3);
    results->setStretchFactor(1, 1);
    m_grid->SetMemo(m_memo);
    layout->addWidget(results, 1);
    m_navigation = new TNavigationFrame(this);
    m_navigation->Bind(static_cast<IKxGetItemByName*>(m_recordset), m_grid);
    layout->addWidget(m_navigation);

    // The grid's Set-null action comes first, then the page's own commands after a separator.
    m_contextMenu = new QMenu(this);
    m_contextMenu->addAction(m_grid->SetNullAction());
    m_contextMenu->addSeparator();
    connect(m_contextMenu->addAction(Tr("Close Page")), &QAction::triggered, this,
            [this] { ClosePage(); });
    connect(m_contextMenu->addAction(Tr("Close All Pages")), &QAction::triggered, this, [this] {
        if (TKxPageDockForm* window = Window())
            window->CloseAllPages();
    });
    connect(m_contextMenu->addAction(Tr("Recordset Properties ...")), &QAction::triggered, this,
            [this] { KxGuardCall([&] { EditRecordsetProperties(); }); });
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { m_contextMenu->popup(m_grid->mapToGlobal(point)); });
}

// The navigation frame, memo and grid are unbound before the recordset closes. The two try blocks
// are separate so that a row that fails to apply still lets the recordset be detached and the
// connection closed. Each failure goes to the application's handler instead of escaping the
// destructor.
TKxIDataEditFrame::~TKxIDataEditFrame() {
    m_navigation->Unbind();
    m_grid->SetMemo(nullptr);
    m_memo->Bind(nullptr, QString());
    m_grid->SetRecordset(nullptr);
    try {
        // A row being typed is applied, as leaving it would.
        m_recordset->SetActive(false);
    } catch (...) {
        KxHandleCurrentException();
    }
    try {
        // The recordset is detached from the connection before the connection is closed.
        m_recordset->SetODBCConnection(nullptr);
        m_connection->SetActive(false);
    } catch (...) {
        KxHandleCurrentException();
    }
}

// Adds caAutoCommitTransactions to whatever attributes the connection already has, keeping the
// others. Open and LoadData call it after each AssignToObj of connection properties.
void TKxIDataEditFrame::CommitAlways() {
    m_connection->SetAttributes(m_connection->Attributes() | KxSetOf(caAutoCommitTransactions));
}

// Example: with the quote character " and the table "Orders" written in quotes, the caption is
// "DSN.Orders". remove() drops every occurrence of the quote, including any inside the name.
void TKxIDataEditFrame::UpdateCaption() {
    // The table as people name it: without the quotes the statement needs.
    QString table = m_recordset->SQL().GetTableName();
    const QString quote = m_connection->IdentifierQuoteChar();
    if (!quote.isEmpty())
        table.remove(quote);
    SetCaption(QStringLiteral("%1.%2").arg(ExtractDataSourceName(m_connection->ConnectionString()),
                                           table));
}

// The SQL text is set after the properties are assigned, so it is the text the recordset opens
// with. If activation raises, the caption keeps its old value.
void TKxIDataEditFrame::Open(TKxOdbcConnectProperties& connection,
                             TKxOdbcRecordsetProperties& properties, const QString& sql) {
    properties.AssignToObj(m_recordset);
    m_recordset->SQL().SetAsString(sql);
    connection.AssignToObj(m_connection.get());
    CommitAlways();
    m_recordset->SetActive(true);
    UpdateCaption();
}

// A cancelled dialog changes nothing. Otherwise the recordset is closed, given the edited
// properties and opened again.
void TKxIDataEditFrame::EditRecordsetProperties() {
    const auto properties = KxMake<TKxOdbcRecordsetProperties>(false);
    properties->AssignFromObj(m_recordset);
    if (!KxEditRecordsetProperties(*properties, 0, &Windows().Store(), this))
        return;
    m_recordset->SetActive(false);
    properties->AssignToObj(m_recordset);
    m_recordset->SetActive(true);
}

// Caption and ClassName are written at the page's key. Each block's keeper lasts only to its
// closing brace, so the connection and recordset properties go into their own sub-keys.
void TKxIDataEditFrame::StoreData(IKxUnknown* storage) {
    const auto values = KxCheckQueryInterface<IKxValueStorage>(
        storage, QStringLiteral("TKxIDataEditFrame.StoreData"));
    values->WriteString(QStringLiteral("Caption"), Caption());
    values->WriteString(QStringLiteral("ClassName"), ClassName());
    m_navigation->StoreData(storage);
    {
        const TKxKeyPathKeeper key(storage, QStringLiteral("Connection"), true);
        const auto properties = KxMake<TKxOdbcConnectProperties>();
        properties->AssignFromObj(m_connection.get());
        properties->StoreData(storage);
    }
    {
        const TKxKeyPathKeeper key(storage, QStringLiteral("Recordset"), true);
        const auto properties = KxMake<TKxOdbcRecordsetProperties>(true);
        properties->AssignFromObj(m_recordset);
        properties->StoreData(storage);
    }
    // The columns' layout inside the page's own key.
    const auto directory = KxCheckQueryInterface<IKxKeyValueDirectory>(storage);
    m_grid->SetOwnerName(directory->CurrentPath());
    m_grid->StoreLayout(storage);
}

// A "Connection" or "Recordset" key that cannot be opened still assigns freshly made properties,
// and auto-commit is added either way.
void TKxIDataEditFrame::LoadData(IKxUnknown* storage) {
    const auto values = KxCheckQueryInterface<IKxValueStorage>(
        storage, QStringLiteral("TKxIDataEditFrame.LoadData"));
    const QString caption = values->ReadString(QStringLiteral("Caption"), {});
    m_navigation->LoadData(storage);
    {
        const TKxKeyPathKeeper key(storage, QStringLiteral("Connection"), false);
        const auto properties = KxMake<TKxOdbcConnectProperties>();
        if (key.Opened())
            properties->LoadData(storage);
        properties->AssignToObj(m_connection.get());
        CommitAlways();
    }
    {
        const TKxKeyPathKeeper key(storage, QStringLiteral("Recordset"), false);
        const auto properties = KxMake<TKxOdbcRecordsetProperties>(true);
        if (key.Opened())
            properties->LoadData(storage);
        properties->AssignToObj(m_recordset);
    }
    const auto directory = KxCheckQueryInterface<IKxKeyValueDirectory>(storage);
    m_grid->SetOwnerName(directory->CurrentPath());
    m_grid->LoadLayout(storage);
    // The caption read first is set only now, after the layout, and the recordset opens last so
    // the connection and its properties are already assigned.
    SetCaption(caption);
    m_recordset->SetActive(true);
}

} // namespace kx
