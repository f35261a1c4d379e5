#include "odbc/odbc_block_reader.h"

#include "odbc/odbc_error.h"
#include "odbc/odbc_sql_types.h"

#include <algorithm>

namespace kx {

namespace {

const QString kFetchRoutine = QStringLiteral("MoveToNext");
const QString kReadRoutine = QStringLiteral("ReadValueText");

// A value's first buffer: what the column says it holds, within these bounds. Drivers that
// do not hold a column to its declared size (SQLite3's) make the lower bound matter; the
// upper one keeps drivers that pad every buffer to its end (SQLite3's copies with strncpy)
// from paying for room nobody uses.
constexpr SQLLEN kMinWidth = 32;
constexpr SQLLEN kFirstWidthLimit = 256;
// A buffer never grows beyond this: longer values are read with the field reader, one call
// each, and a block of them stays a few megabytes.
constexpr SQLLEN kMaxWidth = 4096;

bool IsBinaryType(SQLSMALLINT sqlType) {
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

SQLLEN GrownWidth(SQLLEN width, SQLLEN length) {
    SQLLEN grown = width;
    const SQLLEN needed = length == SQL_NO_TOTAL ? width * 4 : length + 1;
    while (grown < needed && grown < kMaxWidth)
        grown *= 2;
    return std::min(grown, kMaxWidth);
}

} // namespace

TKxOdbcBlockReader::TKxOdbcBlockReader(SQLHSTMT statement, IKxUnknown* object,
                                       const TKxOdbcDriverTraits& traits, int rowsPerBlock)
    : m_statement(statement), m_object(object), m_traits(traits), m_reader(object, traits),
      m_rowsPerBlock(std::max(1, rowsPerBlock)) {
    m_reader.SetStatement(statement);
    // A value too long for its buffer is read again with SQLGetData: inside a block only
    // where the driver allows it and keeps count afterwards, else one row a fetch.
    if ((traits.getDataExtensions & SQL_GD_BLOCK) == 0 || traits.positioningInBlocksLosesRows)
        m_rowsPerBlock = 1;
    Describe();
}

TKxOdbcBlockReader::~TKxOdbcBlockReader() {
    if (!m_started)
        return;
    // The statement may go on to its next result, read the old way: no binding may point
    // into buffers that are gone.
    (void)SQLFreeStmt(m_statement, SQL_UNBIND);
    (void)SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    (void)SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    if (m_rowsPerBlock > 1)
        (void)SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE,
                             reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(1)), 0);
}

void TKxOdbcBlockReader::Describe() {
    SQLSMALLINT count = 0;
    CheckOdbcResult(SQLNumResultCols(m_statement, &count), m_object,
                    QStringLiteral("GetODBCFieldCount"), m_statement, SQL_HANDLE_STMT);
    // Bound columns are read by SQLGetData too when a value does not fit: the driver must
    // allow that, or nothing is bound.
    const bool bindable = m_traits.CanGetDataOfBoundColumns();
    m_columns.resize(static_cast<std::size_t>(count));
    m_bindings.resize(static_cast<std::size_t>(count));
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
        const auto number = [&](SQLUSMALLINT field) {
            SQLLEN value = 0;
            CheckOdbcResult(SQLColAttribute(m_statement, c, field, nullptr, 0, nullptr, &value),
                            m_object, QStringLiteral("CreateFields"), m_statement, SQL_HANDLE_STMT);
            return value;
        };
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        CheckOdbcResult(SQLColAttribute(m_statement, c, SQL_DESC_NAME, name, sizeof name - 1,
                                        &nameLength, nullptr),
                        m_object, QStringLiteral("CreateFields"), m_statement, SQL_HANDLE_STMT);
        TColumn& column = m_columns[c - 1u];
        column.name = QString::fromUtf8(reinterpret_cast<const char*>(name));
        // Some drivers (SQLite3's for BLOB) tell the truth only in the verbose type, or (its
        // DECIMAL and NUMERIC) only in the declared type name.
        column.sqlType = KxDescribedSqlType(m_statement, c, m_traits.decimalsByTypeName, m_object,
                                            QStringLiteral("CreateFields"));
        column.cType = IsBinaryType(column.sqlType) ? SQL_C_BINARY : SQL_C_CHAR;
        column.bound = bindable;
        // Text of numbers and dates is longer than their octet length: the display size.
        const SQLLEN declared =
            std::max(number(SQL_DESC_OCTET_LENGTH), number(SQL_DESC_DISPLAY_SIZE));
        column.width = std::clamp(declared + 1, kMinWidth, kFirstWidthLimit);
    }
}

void TKxOdbcBlockReader::Bind(int column) {
    TColumn& described = m_columns[static_cast<std::size_t>(column - 1)];
    TBinding& binding = m_bindings[static_cast<std::size_t>(column - 1)];
    if (binding.grownWidth > described.width)
        described.width = binding.grownWidth;
    binding.data.assign(
        static_cast<std::size_t>(described.width) * static_cast<std::size_t>(m_rowsPerBlock), '\0');
    binding.lengths.assign(static_cast<std::size_t>(m_rowsPerBlock), 0);
    CheckOdbcResult(SQLBindCol(m_statement, static_cast<SQLUSMALLINT>(column), described.cType,
                               binding.data.data(), described.width, binding.lengths.data()),
                    m_object, kFetchRoutine, m_statement, SQL_HANDLE_STMT);
}

void TKxOdbcBlockReader::Fetch() {
    if (!m_started) {
        m_started = true;
        if (m_rowsPerBlock > 1) {
            CheckOdbcResult(
                SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE,
                               reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_rowsPerBlock)),
                               0),
                m_object, kFetchRoutine, m_statement, SQL_HANDLE_STMT);
            // A driver may grant fewer rows (01S02).
            SQLULEN granted = 1;
            CheckOdbcResult(
                SQLGetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr),
                m_object, kFetchRoutine, m_statement, SQL_HANDLE_STMT);
            m_rowsPerBlock = static_cast<int>(std::max<SQLULEN>(1, granted));
        }
        m_rowStatus.assign(static_cast<std::size_t>(m_rowsPerBlock), SQL_ROW_SUCCESS);
        CheckOdbcResult(SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, m_rowStatus.data(), 0),
                        m_object, kFetchRoutine, m_statement, SQL_HANDLE_STMT);
        CheckOdbcResult(SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0),
                        m_object, kFetchRoutine, m_statement, SQL_HANDLE_STMT);
        for (int column = 1; column <= ColumnCount(); ++column) {
            if (Column(column).bound)
                Bind(column);
        }
    } else {
        // Columns whose values outgrew their buffers in the last block get room for them.
        for (int column = 1; column <= ColumnCount(); ++column) {
            if (Column(column).bound &&
                m_bindings[static_cast<std::size_t>(column - 1)].grownWidth > Column(column).width)
                Bind(column);
        }
    }
    m_fetched = 0;
    m_row = 0;
    m_positioned = 0;
    m_reader.NewRow();
    const SQLRETURN rc = SQLFetch(m_statement);
    if (rc == SQL_NO_DATA) {
        m_ended = true;
        return;
    }
    CheckOdbcResult(rc, m_object, kFetchRoutine, m_statement, SQL_HANDLE_STMT);
    // With blocks a row can fail alone while the fetch says only "with info": its values
    // would be whatever the buffers held before.
    for (SQLULEN row = 0; row < m_fetched; ++row) {
        if (m_rowStatus[row] == SQL_ROW_ERROR)
            CheckOdbcResult(SQL_ERROR, m_object, kFetchRoutine, m_statement, SQL_HANDLE_STMT);
    }
    if (m_fetched == 0)
        m_ended = true;
}

bool TKxOdbcBlockReader::NextRow() {
    if (m_ended)
        return false;
    if (!m_started || m_row + 1 >= m_fetched) {
        Fetch();
        return !m_ended;
    }
    ++m_row;
    return true;
}

std::optional<std::string_view> TKxOdbcBlockReader::Value(int column) {
    const TColumn& described = Column(column);
    TBinding& binding = m_bindings[static_cast<std::size_t>(column - 1)];
    if (!described.bound)
        return ReadWhole(column);
    const SQLLEN length = binding.lengths[m_row];
    if (length == SQL_NULL_DATA)
        return std::nullopt;
    const SQLLEN room = described.width - (described.cType == SQL_C_CHAR ? 1 : 0);
    if (length != SQL_NO_TOTAL && length >= 0 && length <= room)
        return std::string_view(binding.data.data() + m_row * static_cast<SQLULEN>(described.width),
                                static_cast<std::size_t>(length));
    binding.grownWidth = std::max(binding.grownWidth, GrownWidth(described.width, length));
    return ReadWhole(column);
}

std::optional<std::string_view> TKxOdbcBlockReader::ReadWhole(int column) {
    TBinding& binding = m_bindings[static_cast<std::size_t>(column - 1)];
    if (m_rowsPerBlock > 1 && m_positioned != m_row + 1) {
        CheckOdbcResult(SQLSetPos(m_statement, static_cast<SQLSETPOSIROW>(m_row + 1), SQL_POSITION,
                                  SQL_LOCK_NO_CHANGE),
                        m_object, kReadRoutine, m_statement, SQL_HANDLE_STMT);
        m_positioned = m_row + 1;
        m_reader.NewRow();
    }
    const auto result = m_reader.Read(
        static_cast<SQLUSMALLINT>(column), Column(column).cType,
        [&binding](std::uint64_t size) {
            if (binding.whole.size() < size)
                binding.whole.resize(static_cast<std::size_t>(size));
            return static_cast<void*>(binding.whole.data());
        },
        kReadRoutine);
    if (result.isNull)
        return std::nullopt;
    return std::string_view(binding.whole.data(), static_cast<std::size_t>(result.bytes));
}

} // namespace kx
