/*
 * Runs SQL text through an ODBC statement handle that it allocates under its connection,
 * optionally keeps between activations, or adopts ready-made. Three sub-properties (query timeout,
 * asynchronous mode, catalog-name case) each either follow the connection's setting or hold their
 * own: their getters read the connection when following, their setters write to it as well as to
 * the own value, and ApplyStatementAttributes puts them onto each newly allocated handle.
 * AllocHandle, APIExecuteSQL and FreeHandle form the handle's life: allocate and configure, bind
 * and execute, then close or free. TKxOdbcStatementProperties is a detached copy of these settings
 * that moves them between a statement, another copy and a value storage.
 */
#include "odbc/odbc_statement.h"

#include "dbcore/sql_property.h"
#include "foundation/exceptions.h"
#include "foundation/interface_connector.h"
#include "foundation/storage_helpers.h"
#include "foundation/streams.h"
#include "foundation/temp_cursor.h"
#include "odbc/odbc_call_in_flight.h"
#include "odbc/odbc_connection.h"

#include <QCoreApplication>

namespace kx {
namespace {

// ODBC passes integer attribute values in the pointer argument of SQLSetStmtAttr; this only turns
// the number into that pointer.
SQLPOINTER AsPointer(SQLULEN value) {
    return reinterpret_cast<SQLPOINTER>(value);
}

// One flag set or cleared, every other flag of the set kept.
TOdbcConnectionAttributes WithAttribute(TOdbcConnectionAttributes set,
                                        TOdbcConnectionAttribute attribute, bool on) {
    return on ? (set | KxSetOf(attribute)) : (set & ~KxSetOf(attribute));
}

} // namespace

// ---- sub-properties

TKxOdbcConnection* TStmtCNAwareSubProperty::SourceConnection() const {
    // A connection only while the flag is on and the property belongs to a statement; the copies
    // in TKxOdbcStatementProperties have no statement and so always answer with their own values.
    return m_useValueFromConnection && m_statement != nullptr ? m_statement->ODBCConnection()
                                                              : nullptr;
}

void TStmtCNAwareSubProperty::SetUseValueFromConnection(bool value) {
    // An unchanged flag does nothing, so Reapply runs only on a real switch.
    if (value == m_useValueFromConnection)
        return;
    m_useValueFromConnection = value;
    Reapply();
}

std::uint32_t TStmtTimeoutProperties::TimeoutForStatements() const {
    // Following the connection, the connection's value is the answer and m_value is not read.
    if (const TKxOdbcConnection* connection = SourceConnection())
        return connection->TimeoutForStatements();
    return m_value;
}

void TStmtTimeoutProperties::SetTimeoutForStatements(std::uint32_t value) {
    // Returns only when both the effective value and the own value already equal the new one; a
    // value equal to the connection's but not to m_value still runs through and updates m_value.
    if (value == TimeoutForStatements() && value == m_value)
        return;
    // CheckIsInactive runs before anything is written, so a refusal leaves both the connection and
    // the own value unchanged.
    if (Statement() != nullptr)
        Statement()->CheckIsInactive(QStringLiteral("TimeoutForStatements Property"));
    // Following the connection, the new value is written to the connection itself.
    if (TKxOdbcConnection* connection = SourceConnection())
        connection->SetTimeoutForStatements(value);
    if (Statement() != nullptr && Statement()->Active())
        Statement()->SetStatementAttribute(SQL_ATTR_QUERY_TIMEOUT, value,
                                           "SetODBCTimeoutForStatements");
    // m_value is updated in every case, so it holds the last value set even while the connection's
    // is the one read.
    m_value = value;
}

bool TStmtTimeoutProperties::Equals(const TStmtTimeoutProperties& other) const {
    // Compares effective values: two properties that follow connections with the same timeout are
    // equal even when their own values differ.
    return UseValueFromConnection() == other.UseValueFromConnection() &&
           TimeoutForStatements() == other.TimeoutForStatements();
}

void TStmtTimeoutProperties::Assign(const TStmtTimeoutProperties& source) {
    // The flag goes first so the value lands where this property now reads from: on the connection
    // when it follows one, otherwise in m_value.
    SetUseValueFromConnection(source.UseValueFromConnection());
    SetTimeoutForStatements(source.TimeoutForStatements());
}

// A timeout of 0 sets nothing, leaving the handle at ODBC's default of no timeout.
void TStmtTimeoutProperties::Apply() {
    // Taken from the connection too: the connection's own timeout attribute covers requests
    // on the connection, which drivers do not apply to running statements (psqlODBC ignores
    // it), so without this no query would ever time out.
    if (TimeoutForStatements() != 0)
        Statement()->SetStatementAttribute(SQL_ATTR_QUERY_TIMEOUT, TimeoutForStatements(),
                                           "SetODBCTimeoutForStatements");
}

bool TStmtAsyncOperationProperties::AsynchronOperations() const {
    // Following the connection, the answer is the connection's caAsynchronOperations flag.
    if (const TKxOdbcConnection* connection = SourceConnection())
        return KxInSet(connection->Attributes(), caAsynchronOperations);
    return m_value;
}

void TStmtAsyncOperationProperties::SetAsynchronOperations(bool value) {
    if (value == AsynchronOperations() && value == m_value)
        return;
    // Following the connection, only this flag changes in the connection's attribute set.
    if (TKxOdbcConnection* connection = SourceConnection())
        connection->SetAttributes(
            WithAttribute(connection->Attributes(), caAsynchronOperations, value));
    // An active statement gets the new mode at once, passed as the integer SQL_ASYNC_ENABLE_ON or
    // SQL_ASYNC_ENABLE_OFF.
    if (Statement() != nullptr && Statement()->Active())
        Statement()->SetStatementAttribute(SQL_ATTR_ASYNC_ENABLE,
                                           value ? SQL_ASYNC_ENABLE_ON : SQL_ASYNC_ENABLE_OFF,
                                           "SetODBCAsynchronOperations");
    m_value = value;
}

bool TStmtAsyncOperationProperties::Equals(const TStmtAsyncOperationProperties& other) const {
    return UseValueFromConnection() == other.UseValueFromConnection() &&
           AsynchronOperations() == other.AsynchronOperations();
}

void TStmtAsyncOperationProperties::Assign(const TStmtAsyncOperationProperties& source) {
    // Flag before value, so the value is written where the property reads from.
    SetUseValueFromConnection(source.UseValueFromConnection());
    SetAsynchronOperations(source.AsynchronOperations());
}

void TStmtAsyncOperationProperties::Apply() {
    // Set only for an own value that is on; otherwise the handle keeps the mode it was allocated
    // with.
    if (!UseValueFromConnection() && AsynchronOperations())
        Statement()->SetStatementAttribute(SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON,
                                           "SetODBCAsynchronOperations");
}

bool TStmtCatalogNameCaseProperties::CaseSensitiveCatalogNames() const {
    // Following the connection, the answer is its caCaseSensitiveCatalogNames flag.
    if (const TKxOdbcConnection* connection = SourceConnection())
        return KxInSet(connection->Attributes(), caCaseSensitiveCatalogNames);
    return m_value;
}

void TStmtCatalogNameCaseProperties::SetCaseSensitiveCatalogNames(bool value) {
    if (value == CaseSensitiveCatalogNames() && value == m_value)
        return;
    if (TKxOdbcConnection* connection = SourceConnection())
        connection->SetAttributes(
            WithAttribute(connection->Attributes(), caCaseSensitiveCatalogNames, value));
    // Case-sensitive names map to SQL_FALSE, under which ODBC takes catalog arguments as they
    // stand (as patterns where patterns are allowed); SQL_TRUE makes them identifiers, whose case
    // is folded unless quoted.
    if (Statement() != nullptr && Statement()->Active())
        Statement()->SetStatementAttribute(SQL_ATTR_METADATA_ID, value ? SQL_FALSE : SQL_TRUE,
                                           "SetODBCCaseSensitiveCatalogNames");
    m_value = value;
}

bool TStmtCatalogNameCaseProperties::Equals(const TStmtCatalogNameCaseProperties& other) const {
    return UseValueFromConnection() == other.UseValueFromConnection() &&
           CaseSensitiveCatalogNames() == other.CaseSensitiveCatalogNames();
}

void TStmtCatalogNameCaseProperties::Assign(const TStmtCatalogNameCaseProperties& source) {
    SetUseValueFromConnection(source.UseValueFromConnection());
    SetCaseSensitiveCatalogNames(source.CaseSensitiveCatalogNames());
}

void TStmtCatalogNameCaseProperties::Apply() {
    // Only an own, case-sensitive value is written; otherwise the handle keeps the setting it was
    // allocated with.
    if (!UseValueFromConnection() && CaseSensitiveCatalogNames())
        Statement()->SetStatementAttribute(SQL_ATTR_METADATA_ID, SQL_FALSE,
                                           "SetODBCCaseSensitiveCatalogNames");
}

// ---- statement

TKxOdbcStatementBase::TKxOdbcStatementBase(QObject* owner, TKxLifetime lifetime)
    : TKxSqlStatementBase(owner, lifetime),
      m_timeout(std::make_unique<TStmtTimeoutProperties>(this)),
      m_async(std::make_unique<TStmtAsyncOperationProperties>(this)),
      m_catalogCase(std::make_unique<TStmtCatalogNameCaseProperties>(this)) {
    // Registers IKxGetHandle among the interfaces the source connector needs from the connection.
    SourceConnector()->AddNeededIntfID(KxInterfaceId::Of<IKxGetHandle>());
}

TKxOdbcStatementBase::~TKxOdbcStatementBase() {
    // Runs in the body, before the handle and sub-property members are destroyed.
    CloseBeforeDestroy();
}

TKxOdbcConnection* TKxOdbcStatementBase::ODBCConnection() const {
    // Null both without a connection and when the connection is not an ODBC connection.
    return dynamic_cast<TKxOdbcConnection*>(Connection().get());
}

void TKxOdbcStatementBase::SetODBCConnection(TKxOdbcConnection* connection) {
    // Setting the current connection again is a no-op and needs no inactive statement.
    if (connection == ODBCConnection())
        return;
    CheckIsInactive(QStringLiteral("ODBCConnection Property"));
    SetConnection(connection != nullptr ? static_cast<IKxUnknown*>(connection) : nullptr);
}

void TKxOdbcStatementBase::SetUseSQLEscapeSequences(bool value) {
    if (value == m_useSQLEscapeSequences)
        return;
    CheckIsInactive(QStringLiteral("UseSQLEscapeSequences Property"));
    m_useSQLEscapeSequences = value;
}

void TKxOdbcStatementBase::SetStatementAttribute(SQLINTEGER attribute, SQLULEN value,
                                                 const char* routineName) {
    // Without a handle nothing is sent; the sub-properties hold the setting and
    // ApplyStatementAttributes puts it on a newly allocated handle.
    if (!m_handle)
        return;
    CheckOdbcResult(SQLSetStmtAttr(m_handle.Get(), attribute, AsPointer(value), SQL_IS_UINTEGER),
                    this, QString::fromLatin1(routineName));
}

SQLLEN TKxOdbcStatementBase::RecordsAffected() const {
    // -1 both without a handle and when SQLRowCount fails; a -1 from the driver for an unknown
    // count passes through as it is.
    SQLLEN count = -1;
    if (!m_handle || !SQL_SUCCEEDED(SQLRowCount(m_handle.Get(), &count)))
        return -1;
    return count;
}

void TKxOdbcStatementBase::Assign(const TKxOdbcStatementBase& source) {
    TKxSqlStatementBase::Assign(source);
    // Only a source with a connection passes it on: copying from an unconnected statement keeps
    // this one's connection.
    if (source.ODBCConnection() != nullptr)
        SetODBCConnection(source.ODBCConnection());
    SetUseSQLEscapeSequences(source.m_useSQLEscapeSequences);
    // Sub-properties are assigned only when they differ, so equal settings do not run through
    // setters that check activity or write to the connection.
    if (!m_timeout->Equals(*source.m_timeout))
        m_timeout->Assign(*source.m_timeout);
    if (!m_async->Equals(*source.m_async))
        m_async->Assign(*source.m_async);
    if (!m_catalogCase->Equals(*source.m_catalogCase))
        m_catalogCase->Assign(*source.m_catalogCase);
}

KxIntf<TKxOdbcStatementBase> TKxOdbcStatementBase::CreateSameClass() const {
    // A fresh, unowned instance with no connection; Assign fills it in.
    return KxIntf<TKxOdbcStatementBase>(new TKxOdbcStatementBase(nullptr, TKxLifetime::SelfOwned));
}

KxHResult TKxOdbcStatementBase::CreateCopyQI(KxIntf<IKxUnknown>& copy) {
    // copy is emptied first and set only after Assign returns, so a failure leaves no half-made
    // copy behind.
    copy.reset();
    return KxGuardedHResult([&]() -> KxHResult {
        KxIntf<TKxOdbcStatementBase> created = CreateSameClass();
        created->Assign(*this);
        copy = created;
        return hr::S_Ok;
    });
}

void TKxOdbcStatementBase::ApplyStatementAttributes() {
    // Run only on a newly allocated handle; a kept handle still carries what was applied to it
    // before.
    m_timeout->Apply();
    m_async->Apply();
    m_catalogCase->Apply();
}

void TKxOdbcStatementBase::AllocHandle() {
    TKxTempCursor waitCursor;
    // An adopted handle replaces m_handle; m_openingAdopted is true only during the base
    // AllocHandle, so APIExecuteSQL does not run it again, and it is reset on every way out,
    // exceptions included.
    if (m_adopted) {
        m_handle = std::move(m_adopted);
        m_openingAdopted = true;
        try {
            ApplyAdoptedStatementAttributes();
            SetHandle(reinterpret_cast<std::uintptr_t>(m_handle.Get()));
            TKxSqlStatementBase::AllocHandle();
        } catch (...) {
            m_openingAdopted = false;
            throw;
        }
        m_openingAdopted = false;
        return;
    }
    // A kept handle is reused as it is; only a missing one is allocated.
    if (!m_handle) {
        TKxOdbcConnection* connection = ODBCConnection();
        if (connection == nullptr)
            KxRaise(
                QCoreApplication::translate(
                    "KxOdbc", "The %1 Property must be set before the Component can be activated")
                    .arg(QStringLiteral("ODBCConnection")),
                QStringLiteral("AllocHandle"), this);
        // The connection is activated first so it has a handle for the statement handle to be
        // allocated under.
        connection->SetActive(true);
        m_handle.Allocate(SQL_HANDLE_STMT, &connection->HandleObject(), this);
        // Attributes go onto the new handle before any statement runs on it.
        ApplyStatementAttributes();
    }
    // The handle is published as an integer before the base AllocHandle continues.
    SetHandle(reinterpret_cast<std::uintptr_t>(m_handle.Get()));
    TKxSqlStatementBase::AllocHandle();
}

// With m_keepHandle the handle survives with only its cursor closed; otherwise it is freed. The
// base FreeHandle follows either way.
void TKxOdbcStatementBase::FreeHandle() {
    if (m_keepHandle && m_handle) {
        // A kept handle must come back as fresh as a new one: no open cursor (a failed
        // close is no reason to keep a handle in an unknown state).
        if (!SQL_SUCCEEDED(SQLFreeStmt(m_handle.Get(), SQL_CLOSE)))
            m_handle.Free();
    } else {
        m_handle.Free();
    }
    TKxSqlStatementBase::FreeHandle();
}

void TKxOdbcStatementBase::ReleaseKeptHandle() {
    // Does nothing while the statement is active and its handle in use.
    if (!Active())
        m_handle.Free();
}

void TKxOdbcStatementBase::APIExecuteSQL(const QString& text) {
    if (m_openingAdopted)
        return; // executed where the handle came from
    // Drivers take the text up to its first NUL whatever length they are given: the rest
    // would silently not run (a text that begins with one runs nothing and succeeds).
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0)
        KxRaise(QCoreApplication::translate("KxOdbc",
                                            "The statement holds a NUL character (at position "
                                            "%1), where the driver would end it; nothing was sent")
                    .arg(nul + 1),
                QStringLiteral("APIExecuteSQL"), this);
    // Sent as UTF-8 with its byte length, not as a terminated text.
    QByteArray bytes = text.toUtf8();
    SQLHSTMT handle = m_handle.Get();
    // A kept handle still holds the bindings of the statement it ran before.
    m_binding.Bind(handle, BoundValues(), this);
    const SQLRETURN rc = KxRunCancellableCall(handle, [&] {
        return SQLExecDirect(handle, reinterpret_cast<SQLCHAR*>(bytes.data()),
                             static_cast<SQLINTEGER>(bytes.size()));
    });
    // An UPDATE or DELETE that touched no row is not a failure.
    if (rc != SQL_NO_DATA)
        CheckOdbcResult(rc, this, QStringLiteral("APIExecuteSQL"));
}

TKxBackslashRule TKxOdbcStatementBase::LiteralBackslashes() {
    TKxOdbcConnection* connection = ODBCConnection();
    // Without a connection the rule is TKxBackslashRule::Ordinary.
    return connection != nullptr ? connection->DriverTraits().literalBackslashes
                                 : TKxBackslashRule::Ordinary;
}

// ---- stored properties

TKxOdbcStatementProperties::TKxOdbcStatementProperties(bool includeSQL, TKxLifetime lifetime)
    : TKxInterfacedPersistent(lifetime), m_includeSQL(includeSQL),
      m_timeout(std::make_unique<TStmtTimeoutProperties>(nullptr)),
      m_async(std::make_unique<TStmtAsyncOperationProperties>(nullptr)),
      m_catalogCase(std::make_unique<TStmtCatalogNameCaseProperties>(nullptr)) {}

TKxOdbcStatementProperties::~TKxOdbcStatementProperties() = default;

// From another properties object the fields are copied directly; from a statement its effective
// values are read, so one that follows its connection gives the connection's values. Any other
// source raises the no-interface error.
void TKxOdbcStatementProperties::AssignFromObj(IKxUnknown* source) {
    if (auto* other = dynamic_cast<TKxOdbcStatementProperties*>(source)) {
        // SQL is copied only when this object includes it; otherwise its SQL stays as it was.
        if (m_includeSQL)
            SQL = other->SQL;
        ReExecuteAfterSQLChange = other->ReExecuteAfterSQLChange;
        UseSQLEscapeSequences = other->UseSQLEscapeSequences;
        TimedReExecutionDelay = other->TimedReExecutionDelay;
        m_timeout->Assign(*other->m_timeout);
        m_async->Assign(*other->m_async);
        m_catalogCase->Assign(*other->m_catalogCase);
        return;
    }
    auto* statement = dynamic_cast<TKxOdbcStatementBase*>(source);
    if (statement == nullptr)
        KxRaiseNoInterface(IKxAssignFromObj::IID, KxObjectDescription(source),
                           QStringLiteral("TKxOdbcStatementProperties.AssignFromObj"),
                           "TKxOdbcStatementProperties.AssignFromObj");
    if (m_includeSQL)
        SQL = statement->SQL().GetAsString();
    ReExecuteAfterSQLChange = statement->SQL().ReExecuteAfterSQLChange();
    UseSQLEscapeSequences = statement->UseSQLEscapeSequences();
    TimedReExecutionDelay = statement->TimedReExecutionDelay();
    // These copies have no statement, so they keep the values themselves even when the statement
    // took them from its connection; the follow flags travel along.
    m_timeout->Assign(statement->TimeoutProperties());
    m_async->Assign(statement->AsynchronOperationProperties());
    m_catalogCase->Assign(statement->CatalogNameCaseProperties());
}

void TKxOdbcStatementProperties::AssignToObj(IKxUnknown* destination) {
    auto* statement = dynamic_cast<TKxOdbcStatementBase*>(destination);
    if (statement == nullptr)
        KxRaiseNoInterface(IKxAssignToObj::IID, KxObjectDescription(destination),
                           QStringLiteral("TKxOdbcStatementProperties.AssignToObj"),
                           "TKxOdbcStatementProperties.AssignToObj");
    // Goes through the statement's setters, so their checks apply: SetUseSQLEscapeSequences, for
    // one, requires an inactive statement for a changed value.
    if (m_includeSQL)
        statement->SQL().SetAsString(SQL);
    statement->SQL().SetReExecuteAfterSQLChange(ReExecuteAfterSQLChange);
    statement->SetUseSQLEscapeSequences(UseSQLEscapeSequences);
    statement->SetTimedReExecutionDelay(TimedReExecutionDelay);
    statement->TimeoutProperties().Assign(*m_timeout);
    statement->AsynchronOperationProperties().Assign(*m_async);
    statement->CatalogNameCaseProperties().Assign(*m_catalogCase);
}

void TKxOdbcStatementProperties::LoadData(IKxUnknown* storage) {
    // The storage must offer IKxValueStorage, asked for under this routine's name.
    const auto values = KxCheckQueryInterface<IKxValueStorage>(
        storage, QStringLiteral("TKxOdbcStatementProperties.LoadData"));
    if (m_includeSQL)
        SQL = values->ReadString(QStringLiteral("SQL"), {});
    // Keys and defaults match those StoreData writes with, so a value stored at its default reads
    // back the same.
    ReExecuteAfterSQLChange = values->ReadBool(QStringLiteral("Reexecute After SQl Change"), false);
    UseSQLEscapeSequences = values->ReadBool(QStringLiteral("Use SQL Escape Sequences"), true);
    TimedReExecutionDelay = values->ReadInteger(QStringLiteral("Timed ReExecution Delay"), 300);
    // Each follow flag is read before its value, in the order Assign uses.
    m_timeout->SetUseValueFromConnection(
        values->ReadBool(QStringLiteral("Use Timeout from Connection"), true));
    // A negative stored timeout reads as 0.
    m_timeout->SetTimeoutForStatements(static_cast<std::uint32_t>(
        std::max(0, values->ReadInteger(QStringLiteral("Timeout for Statements"), 0))));
    m_async->SetUseValueFromConnection(
        values->ReadBool(QStringLiteral("Use Asynchron from Connection"), true));
    m_async->SetAsynchronOperations(
        values->ReadBool(QStringLiteral("Asynchron Operations"), false));
    m_catalogCase->SetUseValueFromConnection(
        values->ReadBool(QStringLiteral("Use catalogcase from Connection"), true));
    m_catalogCase->SetCaseSensitiveCatalogNames(
        values->ReadBool(QStringLiteral("Case sensitive Catalog Names"), false));
}

void TKxOdbcStatementProperties::StoreData(IKxUnknown* storage) {
    const auto values = KxCheckQueryInterface<IKxValueStorage>(
        storage, QStringLiteral("TKxOdbcStatementProperties.StoreData"));
    // An empty SQL is removed from the storage rather than written as empty text.
    if (m_includeSQL) {
        // Stored exactly (not case-folded like other texts): a change of case is a change.
        if (SQL.isEmpty())
            KxDeleteValue(storage, QStringLiteral("SQL"));
        else
            values->WriteString(QStringLiteral("SQL"), SQL);
    }
    // The third argument of each write is the default LoadData reads the same key with.
    values->WriteBool(QStringLiteral("Reexecute After SQl Change"), ReExecuteAfterSQLChange, false);
    values->WriteBool(QStringLiteral("Use SQL Escape Sequences"), UseSQLEscapeSequences, true);
    values->WriteInteger(QStringLiteral("Timed ReExecution Delay"), TimedReExecutionDelay, 300);
    values->WriteBool(QStringLiteral("Use Timeout from Connection"),
                      m_timeout->UseValueFromConnection(), true);
    // The effective timeout is stored, as an int, the way LoadData reads it.
    values->WriteInteger(QStringLiteral("Timeout for Statements"),
                         static_cast<int>(m_timeout->TimeoutForStatements()), 0);
    values->WriteBool(QStringLiteral("Use Asynchron from Connection"),
                      m_async->UseValueFromConnection(), true);
    values->WriteBool(QStringLiteral("Asynchron Operations"), m_async->AsynchronOperations(),
                      false);
    values->WriteBool(QStringLiteral("Use catalogcase from Connection"),
                      m_catalogCase->UseValueFromConnection(), true);
    values->WriteBool(QStringLiteral("Case sensitive Catalog Names"),
                      m_catalogCase->CaseSensitiveCatalogNames(), false);
}

} // namespace kx
