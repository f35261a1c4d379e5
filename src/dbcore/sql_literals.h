#pragma once

#include "foundation/kx_variant.h"

#include <QChar>
#include <QString>

namespace kx {

// A value written as an SQL literal for text sent to the driver:
//  - Null: NULL;
//  - integers, byte, Boolean: their standard text;
//  - single, double, currency: "." as decimal separator and no grouping, in every locale;
//  - dates: with `dateFormat` (Qt's date-time format syntax) when given; otherwise as ODBC
//    escapes, {d 'yyyy-MM-dd'} for a date without time, {t 'hh:mm:ss'} for a time without
//    date and {ts 'yyyy-MM-dd hh:mm:ss'} for both, which every driver reads in every locale;
//  - text (a GUID field's "{…}" too): between `quoteChar`s with each `quoteChar` inside
//    doubled.
// Everything else (empty, byte arrays, infinite or NaN numbers) raises "Variant Type Cannot
// be converted to SQL Literal".
QString ValueAsSQLLiteral(const KxVariant& value, QChar quoteChar = QLatin1Char('\''),
                          const QString& dateFormat = {});

// How a server reads a backslash inside a '…' literal. Doubling the quotes alone is safe only
// where a backslash is an ordinary character: where it escapes (MySQL and MariaDB by default,
// PostgreSQL with standard_conforming_strings off) a value ending in «\» would end the literal
// early and let the rest of the value run as SQL.
enum class TKxBackslashRule {
    Ordinary,     // the SQL standard: only a doubled quote is special
    EscapeString, // PostgreSQL: E'…' reads backslash escapes whatever the server's setting
    Escaping,     // MySQL, MariaDB: backslashes escape in every literal
};

// `text` as a '…' literal safe under `rule`.
QString KxTextLiteral(const QString& text, TKxBackslashRule rule);
// As ValueAsSQLLiteral with "'", text written by KxTextLiteral.
QString KxValueLiteral(const KxVariant& value, TKxBackslashRule rule);

} // namespace kx
