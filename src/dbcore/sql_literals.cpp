#include "dbcore/sql_literals.h"

#include "foundation/currency_text.h"
#include "foundation/date_time.h"
#include "foundation/exceptions.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace kx {

namespace {

[[noreturn]] void RaiseNotLiteral() {
    KxRaise(
        QCoreApplication::translate("KxDbCore", "Variant Type Cannot be converted to SQL Literal"),
        QStringLiteral("ValueAsSQLLiteral"));
}

QString FloatingLiteral(double value, int precision) {
    if (!std::isfinite(value))
        RaiseNotLiteral();
    // QString::number is locale-independent: "." and no grouping.
    return QString::number(value, 'g', precision);
}

QString DateLiteral(TKxDateTime value, const QString& dateFormat) {
    if (!std::isfinite(value))
        RaiseNotLiteral();
    const QDateTime moment = KxFromDateTime(value);
    if (!dateFormat.isEmpty())
        return moment.toString(dateFormat);
    const bool hasTime = moment.time() != QTime(0, 0);
    const bool hasDate = std::trunc(value) != 0.0;
    if (hasTime && !hasDate)
        return QStringLiteral("{t '%1'}").arg(moment.time().toString(QStringLiteral("HH:mm:ss")));
    if (!hasTime)
        return QStringLiteral("{d '%1'}").arg(moment.date().toString(QStringLiteral("yyyy-MM-dd")));
    // Fractions of a second are kept: a time stamp used as a key must match exactly.
    const QString format = moment.time().msec() != 0 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                     : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QStringLiteral("{ts '%1'}").arg(moment.toString(format));
}

} // namespace

QString ValueAsSQLLiteral(const KxVariant& value, QChar quoteChar, const QString& dateFormat) {
    switch (value.VarType()) {
    case varNull:
        return QStringLiteral("NULL");
    case varSmallint:
    case varInteger:
    case varByte:
    case varBoolean:
    // 64-bit and unsigned integers are ordinary numbers to every database; a BIGINT key of a
    // master record must be usable in a detail condition.
    case varShortInt:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        return value.ToString();
    case varSingle:
        return FloatingLiteral(value.ToDouble(), 7);
    case varDouble:
        return FloatingLiteral(value.ToDouble(), QLocale::FloatingPointShortest);
    case varCurrency:
        return KxCurrencyText(value.ToCurrencyScaled());
    case varDate:
        return DateLiteral(value.ToDouble(), dateFormat);
    case varOleStr:
    case varString:
    case varUString: {
        // Text is always quoted, also when it looks like a GUID: unquoted, «{…}» is no SQL
        // (SQLite rejects it, psqlODBC takes it for an ODBC escape and fails), and a GUID
        // field's value is such a text too. Databases with a GUID type read the quoted form:
        // PostgreSQL's uuid input accepts the braces.
        QString quoted = value.ToString();
        quoted.replace(quoteChar, QString(2, quoteChar));
        return quoteChar + quoted + quoteChar;
    }
    default:
        RaiseNotLiteral();
    }
}

QString KxTextLiteral(const QString& text, TKxBackslashRule rule) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const bool backslashes = rule != TKxBackslashRule::Ordinary && text.contains(QLatin1Char('\\'));
    if (backslashes)
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    const QString literal = QLatin1Char('\'') + quoted + QLatin1Char('\'');
    return backslashes && rule == TKxBackslashRule::EscapeString ? QLatin1Char('E') + literal
                                                                 : literal;
}

QString KxValueLiteral(const KxVariant& value, TKxBackslashRule rule) {
    const int type = value.VarType();
    if (type == varOleStr || type == varString || type == varUString)
        return KxTextLiteral(value.ToString(), rule);
    return ValueAsSQLLiteral(value);
}

} // namespace kx
