#pragma once

#include "odbc/odbc_statement.h"

namespace kx {

class TKxSqlParameterList;

// A statement run once, as it is written, whatever it is and whatever it returns: whether it
// returns rows is learnt from its result (result columns after execution), not from its first
// word, so WITH …, VALUES, EXPLAIN, a procedure call or INSERT … RETURNING show their rows
// like a SELECT. A statement may also return several results one after the other.
class TKxOdbcDirectStatement : public TKxOdbcStatementBase {
public:
    explicit TKxOdbcDirectStatement(QObject* owner = nullptr,
                                    TKxLifetime lifetime = TKxLifetime::OwnerOwned);
    ~TKxOdbcDirectStatement() override;

    // Results with a scrollable, read-only cursor (to be browsed in a grid); otherwise the
    // driver's forward-only default, which is all that reading the rows once needs.
    bool ScrollableResults() const { return m_scrollable; }
    void SetScrollableResults(bool value);

    // Executes `text` (the statement stays open on its first result); answers the number of
    // result columns of that result, 0 when it returns no rows. With `parameters` its :name
    // markers are bound to their values; without, they are written into the text.
    int Execute(const QString& text, const TKxSqlParameterList* parameters = nullptr);
    // Columns of the current result, 0 for one without rows (or when no result is open).
    int ColumnCount();
    // The rows the current result affected; -1 when the driver cannot say.
    SQLLEN RowCount() const;
    // Moves to the statement's next result; false when there is none (the statement stays
    // open until closed).
    bool NextResult();
    // Closes the statement (its handle is kept for the next one).
    void Close() { SetActive(false); }

protected:
    void CheckPreparedSQLStatement(const QString& text) override;
    void ApplyStatementAttributes() override;
    KxIntf<TKxOdbcStatementBase> CreateSameClass() const override;

private:
    bool m_scrollable = false;
};

} // namespace kx
