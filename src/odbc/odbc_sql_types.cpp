/*
 * Translates between ODBC's descriptions and C structures on one side and the program's field
 * kinds and date-time doubles on the other. A column is classified in steps: KxDescribedSqlType
 * reads two type codes with SQLColAttribute, KxColumnSqlType reconciles them, and
 * KxDecimalOfTypeName may reclassify decimals by their declared name. KxFieldDataTypeOfSqlType
 * then turns the SQL type into a field kind, and KxOdbcCType, KxOdbcBufferBytes and KxOdbcCharSize
 * give the C type, buffer bytes and character width to bind that kind with. Every date and time
 * conversion goes through Split or Combine, which count days from one epoch. An SQL type or kind
 * without a mapping raises.
 */
#include "odbc/odbc_sql_types.h"

#include "foundation/exceptions.h"
#include "odbc/odbc_error.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>
#include <cmath>

namespace kx {
namespace {

// Date-times are days counted from this date, with the fraction of a day as the time: 1.0 is
// 1899-12-31 00:00 and 36526.5 is 2000-01-01 12:00.
const QDate kEpoch(1899, 12, 30);
constexpr double kMillisecondsPerDay = 86400000.0;
// The least room for the text of a NUMERIC value: 38 digits with sign and point.
constexpr SQLLEN kNumericTextBytes = 42;

// Exactly the SQL types KxFieldDataTypeOfSqlType has a kind for; KxColumnSqlType trusts a type
// code only when it is one of these.
bool IsKnownSqlType(SQLLEN type) {
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_BIT:
    case SQL_DATETIME:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_GUID:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return true;
    default:
        return false;
    }
}

// The date part and the time of day (milliseconds) of a date-time; before the epoch the
// fraction still counts forward from midnight.
void Split(TKxDateTime value, QDate& date, qint64& msecs) {
    // Worked: -1.25 gives days -1 and msecs 21600000 (6 h) on 1899-12-29, so the time is 06:00,
    // not 18:00.
    const double days = std::trunc(value);
    msecs = std::llround(std::fabs(value - days) * kMillisecondsPerDay);
    date = kEpoch.addDays(static_cast<qint64>(days));
    // Rounding can reach a whole day: 2.9999999999 gives msecs 86400000, which becomes 0 on the
    // next day (1900-01-02 00:00), so the time stays below 24:00.
    if (msecs >= static_cast<qint64>(kMillisecondsPerDay)) {
        msecs -= static_cast<qint64>(kMillisecondsPerDay);
        date = date.addDays(1);
    }
}

// Inverse of Split: before the epoch the fraction is subtracted so the value moves away from zero,
// 1899-12-29 06:00 giving -1.25; an invalid date counts as the epoch itself, leaving only the
// time.
TKxDateTime Combine(const QDate& date, qint64 msecs) {
    const double days = date.isValid() ? static_cast<double>(kEpoch.daysTo(date)) : 0.0;
    const double fraction = static_cast<double>(msecs) / kMillisecondsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

// Milliseconds since midnight, worked in 64 bits: 12:34:56.789 gives 45296789.
qint64 Milliseconds(int hour, int minute, int second, int millisecond) {
    return ((static_cast<qint64>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
}

} // namespace

// Worked: a DATE column answering concise SQL_TYPE_DATE (91) and type SQL_DATETIME (9) is
// sub-coded and keeps 91; concise SQL_C_CHAR with type SQL_LONGVARBINARY takes the first return as
// SQL_LONGVARBINARY.
SQLSMALLINT KxColumnSqlType(SQLLEN conciseType, SQLLEN verboseType) {
    const bool subCoded = verboseType == SQL_DATETIME || verboseType == SQL_INTERVAL;
    if (!subCoded && IsKnownSqlType(verboseType) && conciseType != verboseType)
        return static_cast<SQLSMALLINT>(verboseType);
    // SQL_DATETIME and SQL_INTERVAL are only categories; SQL_INTERVAL (10) has the number of
    // the old SQL_TIME, so taking it would read an interval as a time of day. An unknown
    // concise type of those categories stays unknown.
    if (!subCoded && !IsKnownSqlType(conciseType) && IsKnownSqlType(verboseType))
        return static_cast<SQLSMALLINT>(verboseType);
    // Reached when the codes agree, when SQL_DESC_TYPE is a category, or when SQL_DESC_TYPE is not
    // in the table; an interval thus keeps its sub-coded type, which KxFieldDataTypeOfSqlType then
    // refuses.
    return static_cast<SQLSMALLINT>(conciseType);
}

// The word must end the name or be followed by "(" or a blank: "decimal(10,2)" and " NUMERIC "
// match (case and surrounding blanks ignored), "NUMERICAL" and "DECIMAL_X" do not.
SQLSMALLINT KxDecimalOfTypeName(SQLSMALLINT sqlType, const QString& typeName) {
    const QString name = typeName.trimmed();
    for (const char* decimal : {"DECIMAL", "NUMERIC"}) {
        const QLatin1String word(decimal);
        if (name.startsWith(word, Qt::CaseInsensitive) &&
            (name.size() == word.size() || name[word.size()] == QLatin1Char('(') ||
             name[word.size()] == QLatin1Char(' ')))
            return SQL_DECIMAL;
    }
    return sqlType;
}

SQLSMALLINT KxDescribedSqlType(SQLHSTMT statement, SQLUSMALLINT column, bool decimalsByTypeName,
                               IKxUnknown* object, const QString& routineName) {
    // Each numeric attribute comes back in value; SQL_UNKNOWN_TYPE remains if the driver writes
    // nothing, and a failed call raises before the value is used.
    const auto number = [&](SQLUSMALLINT field) {
        SQLLEN value = SQL_UNKNOWN_TYPE;
        CheckOdbcResult(SQLColAttribute(statement, column, field, nullptr, 0, nullptr, &value),
                        object, routineName, statement, SQL_HANDLE_STMT);
        return value;
    };
    const SQLSMALLINT type = KxColumnSqlType(number(SQL_DESC_CONCISE_TYPE), number(SQL_DESC_TYPE));
    if (!decimalsByTypeName)
        return type;
    // One byte less than the buffer is offered, so its last byte stays zero and fromUtf8 always
    // finds a terminated text, even for a name the driver cut.
    SQLCHAR typeName[128] = {};
    CheckOdbcResult(SQLColAttribute(statement, column, SQL_DESC_TYPE_NAME, typeName,
                                    sizeof typeName - 1, nullptr, nullptr),
                    object, routineName, statement, SQL_HANDLE_STMT);
    return KxDecimalOfTypeName(type, QString::fromUtf8(reinterpret_cast<const char*>(typeName)));
}

// isSigned matters only for the four integer types; SQL_DATETIME is taken as a date.
TKxFieldDataType KxFieldDataTypeOfSqlType(SQLSMALLINT sqlType, bool isSigned) {
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
        return fdtString;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return fdtNumeric;
    case SQL_INTEGER:
        return isSigned ? fdtInt32 : fdtUInt32;
    case SQL_SMALLINT:
        return isSigned ? fdtInt16 : fdtUInt16;
    case SQL_TINYINT:
        return isSigned ? fdtInt8 : fdtUInt8;
    case SQL_BIGINT:
        return isSigned ? fdtInt64 : fdtUInt64;
    // SQL_FLOAT is a double-precision number (PostgreSQL's double precision); reading it
    // as a float would cut 3.141592653589793 to 3.1415927.
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return fdtDouble;
    case SQL_DATETIME:
    case SQL_TYPE_DATE:
        return fdtDate;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        return fdtTime;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return fdtDateTime;
    case SQL_GUID:
        return fdtGUID;
    case SQL_WLONGVARCHAR:
        return fdtWideMemo;
    case SQL_WVARCHAR:
    case SQL_WCHAR:
        return fdtWideString;
    case SQL_BIT:
        return fdtBool;
    case SQL_LONGVARBINARY:
    case SQL_VARBINARY:
    case SQL_BINARY:
        return fdtBinary;
    case SQL_LONGVARCHAR:
        return fdtMemo;
    default:
        KxRaise(
            QCoreApplication::translate("KxOdbc", "Unknown ODBC Field Data Type: %1").arg(sqlType),
            QStringLiteral("CreateFields"));
    }
}

SQLSMALLINT KxOdbcCType(int dataType) {
    switch (dataType) {
    case fdtBool:
        return SQL_C_BIT;
    case fdtInt8:
        return SQL_C_STINYINT;
    case fdtUInt8:
        return SQL_C_UTINYINT;
    case fdtInt16:
        return SQL_C_SSHORT;
    case fdtUInt16:
        return SQL_C_USHORT;
    case fdtInt32:
        return SQL_C_SLONG;
    case fdtUInt32:
        return SQL_C_ULONG;
    case fdtInt64:
        return SQL_C_SBIGINT;
    case fdtUInt64:
        return SQL_C_UBIGINT;
    case fdtSingle:
        return SQL_C_FLOAT;
    case fdtDouble:
        return SQL_C_DOUBLE;
    case fdtDate:
        return SQL_C_TYPE_DATE;
    case fdtTime:
        return SQL_C_TYPE_TIME;
    case fdtDateTime:
        return SQL_C_TYPE_TIMESTAMP;
    case fdtString:
    case fdtMemo:
    // NUMERIC and DECIMAL as the driver's text: exact to the last digit (SQL_C_NUMERIC
    // structures are filled differently by every driver, a double is exact to about 16).
    case fdtNumeric:
        return SQL_C_CHAR;
    case fdtWideString:
    case fdtWideMemo:
        return SQL_C_WCHAR;
    case fdtBinary:
        return SQL_C_BINARY;
    case fdtGUID:
        return SQL_C_GUID;
    default:
        KxRaise(KxUnknownValueText(dataType, QString::fromLatin1(kxFieldDataTypeTypeName)),
                QStringLiteral("GetODBCCType"));
    }
}

SQLLEN KxOdbcBufferBytes(int dataType, SQLLEN columnSize) {
    switch (dataType) {
    case fdtDate:
        return sizeof(SQL_DATE_STRUCT);
    case fdtTime:
        return sizeof(SQL_TIME_STRUCT);
    case fdtDateTime:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    case fdtString:
        // The column size is clamped at 0 so an unknown (negative) size still leaves room for the
        // terminator: -1 gives 1 byte.
        return std::max<SQLLEN>(columnSize, 0) + 1;
    // Worked: precision 10 gives max(13, 42) + 1 = 43 bytes, precision 60 gives 64, and an unknown
    // size of -1 still 43.
    case fdtNumeric:
        // The digits, a sign, a point and a leading zero; a text longer than that (an
        // unconstrained NUMERIC) is read again whole.
        return std::max<SQLLEN>(columnSize + 3, kNumericTextBytes) + 1;
    case fdtWideString:
        // Two bytes for the UTF-16 terminator.
        return std::max<SQLLEN>(columnSize, 0) + 2;
    case fdtMemo:
    case fdtWideMemo:
    case fdtBinary:
        return 0;
    default:
        KxOdbcCType(dataType); // raises for a kind outside the range
        return static_cast<SQLLEN>(KxFixedDataSize(dataType));
    }
}

int KxOdbcCharSize(int dataType) {
    switch (dataType) {
    case fdtString:
    case fdtMemo:
    case fdtNumeric:
        return 1;
    case fdtWideString:
    case fdtWideMemo:
        return 2;
    default:
        return 0;
    }
}

// An invalid date, 0000-00-00 for instance, gives 0.0 because Combine counts it as the epoch.
TKxDateTime KxDateTimeFromOdbc(const SQL_DATE_STRUCT& date) {
    return Combine(QDate(date.year, date.month, date.day), 0);
}

// Only the fraction of a day: 12:00:00 gives 0.5; the time structure carries no milliseconds.
TKxDateTime KxDateTimeFromOdbc(const SQL_TIME_STRUCT& time) {
    return Combine(kEpoch, Milliseconds(time.hour, time.minute, time.second, 0));
}

// Worked: 2000-01-01 12:00:00 with fraction 250000000 ns gives 36526 + 43200250 / 86400000, about
// 36526.5000029; 999999999 ns truncates to 999 ms.
TKxDateTime KxDateTimeFromOdbc(const SQL_TIMESTAMP_STRUCT& timestamp) {
    // The fraction is in nanoseconds; the date-time keeps milliseconds.
    return Combine(QDate(timestamp.year, timestamp.month, timestamp.day),
                   Milliseconds(timestamp.hour, timestamp.minute, timestamp.second,
                                static_cast<int>(timestamp.fraction / 1000000)));
}

// The time of day is dropped; a value within half a millisecond of midnight already yields the
// next day through Split's rounding.
SQL_DATE_STRUCT KxOdbcDateOf(TKxDateTime value) {
    QDate date;
    qint64 msecs = 0;
    Split(value, date, msecs);
    return {static_cast<SQLSMALLINT>(date.year()), static_cast<SQLUSMALLINT>(date.month()),
            static_cast<SQLUSMALLINT>(date.day())};
}

SQL_TIME_STRUCT KxOdbcTimeOf(TKxDateTime value) {
    QDate date;
    qint64 msecs = 0;
    Split(value, date, msecs);
    // After Split msecs is below 86400000, so the int conversion holds; milliseconds are dropped.
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
    return {static_cast<SQLUSMALLINT>(time.hour()), static_cast<SQLUSMALLINT>(time.minute()),
            static_cast<SQLUSMALLINT>(time.second())};
}

// Date, time and fraction all come from the same Split, so a value rounding up to midnight moves
// all three together (next day, 00:00:00, fraction 0).
SQL_TIMESTAMP_STRUCT KxOdbcTimestampOf(TKxDateTime value) {
    const SQL_DATE_STRUCT date = KxOdbcDateOf(value);
    const SQL_TIME_STRUCT time = KxOdbcTimeOf(value);
    QDate day;
    qint64 msecs = 0;
    Split(value, day, msecs);
    SQL_TIMESTAMP_STRUCT result{};
    result.year = date.year;
    result.month = date.month;
    result.day = date.day;
    result.hour = time.hour;
    result.minute = time.minute;
    result.second = time.second;
    // The milliseconds beyond whole seconds as nanoseconds: msecs 45296789 gives 789000000.
    result.fraction = static_cast<SQLUINTEGER>(msecs % 1000) * 1000000u;
    return result;
}

} // namespace kx
