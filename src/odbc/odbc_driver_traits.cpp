/*
 * Reads a driver's SQLGetInfo answers into one TKxOdbcDriverTraits record and derives the
 * driver-specific flags from its driver and DBMS names. TextInfo and NumberInfo each wrap a single
 * SQLGetInfo call and pass every result to CheckOdbcResult under the name ReadDriverTraits.
 * KxReadDriverTraits calls them in turn and then sets the flags. CursorSeesOwnChanges later
 * combines the stored cursor bits with those flags.
 */
#include "odbc/odbc_driver_traits.h"

#include "odbc/odbc_error.h"

namespace kx {
namespace {

QString TextInfo(SQLHDBC connection, SQLUSMALLINT info, IKxUnknown* object) {
    // The zeroed 256-byte buffer gives an empty string when the driver writes nothing. A longer
    // answer is cut by the driver to fit, and the text is read up to its terminating zero.
    SQLCHAR text[256] = {};
    SQLSMALLINT length = 0;
    CheckOdbcResult(SQLGetInfo(connection, info, text, sizeof text, &length), object,
                    QStringLiteral("ReadDriverTraits"));
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

template <class T> T NumberInfo(SQLHDBC connection, SQLUSMALLINT info, IKxUnknown* object) {
    // Value-initialised, so an answer the driver leaves unwritten reads as 0. The length pointer
    // is null because these answers have a fixed size.
    T value{};
    CheckOdbcResult(SQLGetInfo(connection, info, &value, sizeof value, nullptr), object,
                    QStringLiteral("ReadDriverTraits"));
    return value;
}

bool IsSQLite3Driver(const QString& driverName) {
    // A case-insensitive substring test, so a name such as libsqlite3odbc.so matches as well as
    // sqlite3odbc.so.
    return driverName.contains(QStringLiteral("sqlite3odbc"), Qt::CaseInsensitive);
}

} // namespace

bool TKxOdbcDriverTraits::CursorSeesOwnChanges(SQLULEN grantedCursorType) const {
    constexpr SQLUINTEGER kOwnChanges = SQL_CA2_SENSITIVITY_UPDATES | SQL_CA2_SENSITIVITY_DELETIONS;
    // The driver-level flag overrides whatever the cursor bits claim.
    if (cursorsMissOwnChanges)
        return false;
    switch (grantedCursorType) {
    case SQL_CURSOR_STATIC:
        // Both the update bit and the deletion bit must be set: a static cursor reporting only
        // SQL_CA2_SENSITIVITY_UPDATES answers false.
        return (staticCursorAttributes2 & kOwnChanges) == kOwnChanges;
    case SQL_CURSOR_KEYSET_DRIVEN:
        return (keysetCursorAttributes2 & kOwnChanges) == kOwnChanges;
    case SQL_CURSOR_DYNAMIC:
        return true;
    // Forward-only and unrecognised cursor types answer false.
    default:
        return false;
    }
}

TKxOdbcDriverTraits KxReadDriverTraits(SQLHDBC connection, IKxUnknown* object) {
    TKxOdbcDriverTraits traits;
    traits.driverName = TextInfo(connection, SQL_DRIVER_NAME, object);
    traits.dbmsName = TextInfo(connection, SQL_DBMS_NAME, object);
    traits.getDataExtensions = NumberInfo<SQLUINTEGER>(connection, SQL_GETDATA_EXTENSIONS, object);
    traits.staticCursorAttributes1 =
        NumberInfo<SQLUINTEGER>(connection, SQL_STATIC_CURSOR_ATTRIBUTES1, object);
    traits.keysetCursorAttributes1 =
        NumberInfo<SQLUINTEGER>(connection, SQL_KEYSET_CURSOR_ATTRIBUTES1, object);
    traits.dynamicCursorAttributes1 =
        NumberInfo<SQLUINTEGER>(connection, SQL_DYNAMIC_CURSOR_ATTRIBUTES1, object);
    traits.staticCursorAttributes2 =
        NumberInfo<SQLUINTEGER>(connection, SQL_STATIC_CURSOR_ATTRIBUTES2, object);
    traits.keysetCursorAttributes2 =
        NumberInfo<SQLUINTEGER>(connection, SQL_KEYSET_CURSOR_ATTRIBUTES2, object);
    traits.nullCollation = NumberInfo<SQLUSMALLINT>(connection, SQL_NULL_COLLATION, object);
    // A blank answer means the data source has no quote character.
    traits.identifierQuote = TextInfo(connection, SQL_IDENTIFIER_QUOTE_CHAR, object).trimmed();
    traits.searchPatternEscape = TextInfo(connection, SQL_SEARCH_PATTERN_ESCAPE, object);

    // Measured against the drivers: SQLite3's keeps a read offset per column, stores every
    // integer in 64 bits, writes all bound columns on SQLSetPos and describes decimal columns
    // by their declared names only; psqlODBC starts a column over after another was read.
    const bool sqlite = IsSQLite3Driver(traits.driverName);
    // Every SQLite3 flag follows the driver name, not the DBMS name, so they are all set together
    // from the one test.
    traits.keepsGetDataOffsetPerColumn = sqlite;
    traits.integerColumnsHold64Bits = sqlite;
    traits.setPosWritesEveryBoundColumn = sqlite;
    traits.binaryTextOrder = sqlite;
    traits.positionedWritesOpenNoTransaction = sqlite;
    traits.decimalsByTypeName = sqlite;
    const auto dbms = [&traits](const char* name) {
        return traits.dbmsName.contains(QLatin1String(name), Qt::CaseInsensitive);
    };
    // The names are tested in order, so a DBMS name containing PostgreSQL never reaches the MySQL
    // branch. Any other DBMS keeps the record's defaults for system schemas, the backslash rule
    // and these flags.
    if (dbms("PostgreSQL")) {
        traits.systemSchemas = {QStringLiteral("pg_catalog"), QStringLiteral("information_schema"),
                                QStringLiteral("pg_toast")};
        traits.literalBackslashes = TKxBackslashRule::EscapeString;
    } else if (dbms("MySQL") || dbms("MariaDB")) {
        traits.systemSchemas = {QStringLiteral("information_schema"), QStringLiteral("mysql"),
                                QStringLiteral("performance_schema"), QStringLiteral("sys")};
        traits.literalBackslashes = TKxBackslashRule::Escaping;
        // Measured against MariaDB 10.11 with its Connector/ODBC 3.1 (docs/DESIGN.md).
        for (bool* trait :
             {&traits.textOrderFoldsCaseAndAccents, &traits.cursorsMissOwnChanges,
              &traits.positioningInBlocksLosesRows, &traits.positionedWritesCountRows,
              &traits.catalogFunctionsSpanDatabases, &traits.resultsEndAtOneWithoutColumns})
            *trait = true;
    }
    return traits;
}

} // namespace kx
