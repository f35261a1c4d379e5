#pragma once

#include "dbcore/sql_literals.h"
#include "foundation/basic_interfaces.h"

#include <QString>
#include <QStringList>
#include <sql.h>
#include <sqlext.h>

namespace kx {

// What the program knows about the driver behind one connection, read once when the
// connection opens. Every decision that depends on the driver is taken here, from these
// answers, and nowhere else: the rest of the data layer asks the record, never the name.
struct TKxOdbcDriverTraits {
    QString driverName;                       // SQL_DRIVER_NAME, for example "psqlodbca.so"
    QString dbmsName;                         // SQL_DBMS_NAME
    SQLUINTEGER getDataExtensions = 0;        // SQL_GETDATA_EXTENSIONS bits
    SQLUINTEGER staticCursorAttributes1 = 0;  // SQL_STATIC_CURSOR_ATTRIBUTES1
    SQLUINTEGER keysetCursorAttributes1 = 0;  // SQL_KEYSET_CURSOR_ATTRIBUTES1
    SQLUINTEGER dynamicCursorAttributes1 = 0; // SQL_DYNAMIC_CURSOR_ATTRIBUTES1
    SQLUINTEGER staticCursorAttributes2 = 0;  // SQL_STATIC_CURSOR_ATTRIBUTES2
    SQLUINTEGER keysetCursorAttributes2 = 0;  // SQL_KEYSET_CURSOR_ATTRIBUTES2
    SQLUSMALLINT nullCollation = SQL_NC_HIGH; // SQL_NULL_COLLATION
    QString identifierQuote;                  // blank when the source has none
    // The schemas the database keeps its own catalog and built-in routines in (PostgreSQL's
    // pg_catalog holds thousands of functions); empty where there are none.
    QStringList systemSchemas;
    QString searchPatternEscape; // SQL_SEARCH_PATTERN_ESCAPE; empty for none

    // A driver that keeps each column's read offset when another column is read in between
    // (SQLite3's): a long value begun with SQLGetData continues where it stopped. Other
    // drivers start a column over once another one was read.
    bool keepsGetDataOffsetPerColumn = false;
    // A driver whose integer columns hold 64 bits whatever their declared type (SQLite3's:
    // an INTEGER holding 5000000000 is reported as SQL_INTEGER).
    bool integerColumnsHold64Bits = false;
    // A driver that writes every bound column on SQLSetPos, modified or not.
    bool setPosWritesEveryBoundColumn = false;
    // A driver whose positioned writes (SQLSetPos) do not open the transaction that its
    // statements open in manual commit (SQLite3's): a grid edit made before any statement of
    // the transaction would be stored at once, out of reach of Rollback.
    bool positionedWritesOpenNoTransaction = false;
    // A driver that reports DECIMAL and NUMERIC columns as other types (SQLite3's: DECIMAL as
    // VARCHAR, NUMERIC as DOUBLE): the declared type name tells they hold decimals.
    bool decimalsByTypeName = false;
    // A driver whose ORDER BY sorts text by its bytes unless told otherwise (SQLite3's
    // default BINARY collation); elsewhere the order is the database's collation.
    bool binaryTextOrder = false;
    // A driver whose cursors keep showing the rows as read whatever its own positioned
    // writes did, whatever it says (MariaDB's: its "dynamic" cursor claims to see changes,
    // yet a row it deleted stays at its place and a write to it reaches nothing).
    bool cursorsMissOwnChanges = false;
    // A driver that claims to read values inside a block (SQL_GD_BLOCK) but, after
    // SQLSetPos has positioned it on a row of a block, ends the result that many rows early
    // (MariaDB's, measured): blocks of one row there.
    bool positioningInBlocksLosesRows = false;
    // A driver whose server sorts text without case and accents by default (MariaDB's and
    // MySQL's *_ci collations: "a", "A" and "á" sort as one letter).
    bool textOrderFoldsCaseAndAccents = false;
    // How the server reads a backslash in a '…' literal, for values that have to be written
    // into a statement's text.
    TKxBackslashRule literalBackslashes = TKxBackslashRule::Ordinary;
    // A driver that leaves the row status alone on SQLSetPos and tells through SQLRowCount
    // how many rows the call wrote (MariaDB's: 0 for a row another connection deleted).
    bool positionedWritesCountRows = false;
    // A driver whose catalog functions, given no catalog, list the objects of every database
    // the server holds (MariaDB's, whose databases are catalogs): browsing keeps to the
    // session's current database unless told otherwise.
    bool catalogFunctionsSpanDatabases = false;
    // A driver whose results end with the first one without columns (MariaDB's: a CALL's
    // status comes after its result sets), and which must not be asked for more after it:
    // MariaDB's crashes in SQLMoreResults after a statement whose body holds ";" (CREATE
    // TRIGGER … BEGIN … END).
    bool resultsEndAtOneWithoutColumns = false;

    // SQLGetData may read a column that is also bound (a value longer than its buffer is
    // then read again in full).
    bool CanGetDataOfBoundColumns() const { return (getDataExtensions & SQL_GD_BOUND) != 0; }
    // Columns may be read in any order, so long values can be read on demand.
    bool CanGetDataInAnyOrder() const { return (getDataExtensions & SQL_GD_ANY_ORDER) != 0; }
    // Whether a cursor of the granted type shows the rows this program changed and deleted
    // through it (SQLite3's static cursor does not: it keeps the rows it read at execution).
    bool CursorSeesOwnChanges(SQLULEN grantedCursorType) const;
};

// Reads the traits of the driver behind the open connection `connection`; `object` is the
// connection component named when a call fails.
TKxOdbcDriverTraits KxReadDriverTraits(SQLHDBC connection, IKxUnknown* object);

// Whether the cursor the driver granted (SQL_ATTR_CURSOR_TYPE read back after execution)
// can move in every direction.
inline bool KxIsScrollableCursor(SQLULEN grantedCursorType) {
    return grantedCursorType != SQL_CURSOR_FORWARD_ONLY;
}

} // namespace kx
