/*
 * Runs one SQL text on an ODBC statement whose handle survives closing, so repeated executions
 * reuse it. Execute closes any open result, loads the text and the optional parameter values, then
 * reopens the statement, which executes it. ColumnCount, RowCount and NextResult then read the
 * current result and step through further ones until Close. Switching scrollable results drops the
 * kept handle, so the next execution gets a handle with the new cursor type.
 */
#include "odbc/odbc_direct_statement.h"

#include "dbcore/sql_parameters.h"
#include "dbcore/sql_property.h"
#include "odbc/odbc_error.h"

namespace kx {

TKxOdbcDirectStatement::TKxOdbcDirectStatement(QObject* owner, TKxLifetime lifetime)
    : TKxOdbcStatementBase(owner, lifetime) {
    SetKeepHandleWhenClosed(true);
}

TKxOdbcDirectStatement::~TKxOdbcDirectStatement() {
    CloseBeforeDestroy();
}

void TKxOdbcDirectStatement::SetScrollableResults(bool value) {
    if (value == m_scrollable)
        return;
    m_scrollable = value;
    // The cursor type goes with the handle: a kept one has the old one.
    ReleaseKeptHandle();
}

void TKxOdbcDirectStatement::ApplyStatementAttributes() {
    TKxOdbcStatementBase::ApplyStatementAttributes();
    if (m_scrollable)
        SetStatementAttribute(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC, "SetODBCCursorType");
}

void TKxOdbcDirectStatement::CheckPreparedSQLStatement(const QString& text) {
    KxCheckSQLNotEmpty(text, this, QStringLiteral("CheckPreparedSQLStatement"));
}

KxIntf<TKxOdbcStatementBase> TKxOdbcDirectStatement::CreateSameClass() const {
    return KxIntf<TKxOdbcStatementBase>(
        new TKxOdbcDirectStatement(nullptr, TKxLifetime::SelfOwned));
}

int TKxOdbcDirectStatement::Execute(const QString& text, const TKxSqlParameterList* parameters) {
    // Closing first lets the text and parameters be replaced, and drops any result of the previous
    // execution.
    SetActive(false);
    SQL().SetAsString(text);
    SetBindParameters(parameters != nullptr);
    if (parameters != nullptr)
        SQL().SQLParameter().AssignValues(*parameters);
    SetActive(true);
    return ColumnCount();
}

int TKxOdbcDirectStatement::ColumnCount() {
    // A closed statement, or one without a handle, reports 0 like a result without rows and does
    // not ask the driver.
    if (!Active() || OdbcHandle() == nullptr)
        return 0;
    SQLSMALLINT columns = 0;
    CheckOdbcResult(SQLNumResultCols(OdbcHandle(), &columns), this,
                    QStringLiteral("GetODBCFieldCount"));
    return columns;
}

SQLLEN TKxOdbcDirectStatement::RowCount() const {
    return Active() ? RecordsAffected() : -1;
}

bool TKxOdbcDirectStatement::NextResult() {
    if (!Active() || OdbcHandle() == nullptr)
        return false;
    const SQLRETURN rc = SQLMoreResults(OdbcHandle());
    // SQL_NO_DATA is the normal end of the results, not an error, so it does not go through the
    // check.
    if (rc == SQL_NO_DATA)
        return false;
    CheckOdbcResult(rc, this, QStringLiteral("SQLMoreResults"));
    return true;
}

} // namespace kx
