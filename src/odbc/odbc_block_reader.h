#pragma once

#include "odbc/odbc_field_reader.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Reads the rows of an open result in blocks: the columns of bounded size are bound to
// column-wise arrays and a whole block of rows arrives with one SQLFetch, so a value costs no
// call to the driver. What a bound buffer cannot hold is read with the field reader: long
// columns (never bound), and a value longer than its column's buffer (the buffer then grows
// for the next block, so a column of long values settles on one call per block). Values
// stay the driver's bytes: text as SQL_C_CHAR gives it (numbers of any precision exact),
// binary as it is stored.
//
// A driver that can read a value of a row inside a block (SQL_GD_BLOCK: psqlODBC's) gets
// blocks of `rowsPerBlock` rows; one that cannot (SQLite3's, and MariaDB's, which claims it
// but then ends the result early by the rows it was positioned past) gets one row per fetch,
// still with its columns bound, since a value that did not fit could not be read again.
// The statement's row-array attributes and bindings are put back when the reader goes.
class TKxOdbcBlockReader {
public:
    struct TColumn {
        QString name;
        SQLSMALLINT sqlType = SQL_UNKNOWN_TYPE; // as the recordset reads it
        SQLSMALLINT cType = SQL_C_CHAR;         // SQL_C_BINARY for binary columns
        bool bound = false;
        SQLLEN width = 0; // bytes of one value's buffer (with the text's terminating zero)
    };

    static constexpr int kDefaultRowsPerBlock = 512;

    // `object` is the statement component named in errors; `traits` outlive the reader.
    TKxOdbcBlockReader(SQLHSTMT statement, IKxUnknown* object, const TKxOdbcDriverTraits& traits,
                       int rowsPerBlock = kDefaultRowsPerBlock);
    ~TKxOdbcBlockReader();
    TKxOdbcBlockReader(const TKxOdbcBlockReader&) = delete;
    TKxOdbcBlockReader& operator=(const TKxOdbcBlockReader&) = delete;

    // 0 when the statement produced no result set.
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    // 1-based, as ODBC counts columns.
    const TColumn& Column(int column) const {
        return m_columns[static_cast<std::size_t>(column - 1)];
    }
    // The rows one fetch brings.
    int RowsPerBlock() const { return m_rowsPerBlock; }

    // Moves to the next row, fetching the next block when the current one is used up; false
    // at the end of the rows. A failed fetch raises.
    bool NextRow();
    // The bytes of `column` in the current row (text without its terminating zero); nothing
    // for NULL. Valid until the next NextRow.
    std::optional<std::string_view> Value(int column);

private:
    struct TBinding {
        std::vector<char> data;      // m_rowsPerBlock values of `width` bytes
        std::vector<SQLLEN> lengths; // the driver's indicator per row
        std::string whole;           // a value read with the field reader
        SQLLEN grownWidth = 0;       // the width the next block is bound with
    };

    void Describe();
    void Bind(int column);
    void Fetch();
    std::optional<std::string_view> ReadWhole(int column);

    SQLHSTMT m_statement;
    IKxUnknown* m_object;
    const TKxOdbcDriverTraits& m_traits;
    TKxOdbcFieldReader m_reader;
    int m_rowsPerBlock;
    std::vector<TColumn> m_columns;
    std::vector<TBinding> m_bindings;
    SQLULEN m_fetched = 0;
    SQLULEN m_row = 0; // in the block, 0-based
    bool m_started = false;
    bool m_ended = false;
    // The row the driver is positioned on for SQLGetData inside the block (0: none yet).
    SQLULEN m_positioned = 0;
    std::vector<SQLUSMALLINT> m_rowStatus;
};

} // namespace kx
