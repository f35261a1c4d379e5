/*
 * Checks and compares exact decimal numbers held as text, without passing them through floating
 * point. KxDecimalText validates and normalises a text. Parse turns a valid text into a rank (kind
 * of value) plus significant digits and the place of the point. KxCompareDecimalText orders first
 * by rank and then by magnitude, reversing the result for negatives. KxDecimalTextOfValue turns
 * integers, doubles and texts into such decimal text.
 */
#include "dbcore/decimal_text.h"

#include "foundation/exceptions.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace kx {
namespace {

// Accepts "5." and ".5" but not a lone ".". The pattern is compiled once and shared.
const QRegularExpression& NumberPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return pattern;
}

// A decimal text taken apart: its place among the kinds of value, and for a number other
// than zero its significant digits (no leading or trailing zeros) and where the point
// stands among them (the value is 0.digits × 10^point).
struct TDecimal {
    // The numeric order of the ranks is the sort order of the kinds: no number lowest, NaN
    // highest.
    enum TRank {
        NoNumber = -3,
        MinusInfinity = -2,
        Negative = -1,
        Zero = 0,
        Positive = 1,
        PlusInfinity = 2,
        NotANumber = 3
    };
    TRank rank = NoNumber;
    QString digits;
    qint64 point = 0;
};

// Example: "0.0150e2" gives exponent 2 and digits "00150" with point 1. Dropping the two leading
// zeros and the trailing one leaves "15" with point 1−2+2=1, that is 0.15×10¹ = 1.5.
TDecimal Parse(const QString& text) {
    TDecimal parsed;
    QString decimal;
    if (!KxDecimalText(text, decimal))
        return parsed;
    if (decimal == QLatin1String("NaN")) {
        parsed.rank = TDecimal::NotANumber;
        return parsed;
    }
    const bool negative = decimal.startsWith(QLatin1Char('-'));
    if (negative)
        decimal.remove(0, 1);
    if (decimal == QLatin1String("Infinity")) {
        parsed.rank = negative ? TDecimal::MinusInfinity : TDecimal::PlusInfinity;
        return parsed;
    }
    qint64 exponent = 0;
    // Matches "e" and "E" alike.
    const qsizetype e = decimal.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        // Beyond this the value is out of any database's range anyway.
        exponent = std::clamp<qint64>(decimal.mid(e + 1).toLongLong(), -1000000000, 1000000000);
        decimal.truncate(e);
    }
    const qsizetype dot = decimal.indexOf(QLatin1Char('.'));
    QString digits = decimal;
    // Without a dot the point follows the last digit. Example: "120" becomes "12" with point 3,
    // that is 0.12×10³.
    qint64 point = decimal.size();
    if (dot >= 0) {
        digits.remove(dot, 1);
        point = dot;
    }
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == QLatin1Char('0'))
        ++first;
    qsizetype last = digits.size();
    while (last > first && digits[last - 1] == QLatin1Char('0'))
        --last;
    // All zeros, whatever the sign: "-0" and "0.00" both rank as Zero.
    if (first == last) {
        parsed.rank = TDecimal::Zero;
        return parsed;
    }
    parsed.rank = negative ? TDecimal::Negative : TDecimal::Positive;
    parsed.digits = digits.mid(first, last - first);
    // Each leading zero removed moves the point one place left.
    parsed.point = point - first + exponent;
    return parsed;
}

// The digits start with a non-zero digit, so a larger point always means a larger magnitude.
// Example: "0.10" and "1e-1" both give digits "1" with point 0, so they compare equal.
int CompareMagnitudes(const TDecimal& a, const TDecimal& b) {
    if (a.point != b.point)
        return a.point < b.point ? -1 : 1;
    // Same place of the point: the digits decide; with no trailing zeros, a longer run of
    // the same first digits is the larger value.
    const int order = QString::compare(a.digits, b.digits);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace

bool KxDecimalText(const QString& text, QString& decimal) {
    QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('+')))
        trimmed.remove(0, 1);
    // Matching ignores case, and the word is returned in its canonical spelling. "+infinity"
    // becomes "Infinity" because the plus was already dropped; "-NaN" is not accepted.
    for (const char* word : {"NaN", "Infinity", "-Infinity"}) {
        if (trimmed.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            decimal = QLatin1String(word);
            return true;
        }
    }
    if (!NumberPattern().match(trimmed).hasMatch())
        return false;
    decimal = trimmed;
    return true;
}

QString KxDecimalTextOfValue(const KxVariant& value, const QString& routine) {
    if (value.IsIntegral()) {
        // Unsigned 64-bit values go through ToUInt64, so values above the signed maximum keep
        // their digits.
        if (value.VarType() == varUInt64)
            return QString::number(value.ToUInt64());
        return QString::number(value.ToInt64());
    }
    if (value.IsNumeric()) {
        const double number = value.ToDouble();
        if (std::isnan(number))
            return QStringLiteral("NaN");
        if (std::isinf(number))
            return number < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
        // Shortest round-trip form, such as "0.1" or "1e+20". Both match the number pattern.
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    QString decimal;
    if (!KxDecimalText(value.ToString(), decimal))
        KxRaise(
            QCoreApplication::translate("KxDbCore", "\"%1\" is not a valid floating point value")
                .arg(value.ToString()),
            routine);
    return decimal;
}

// Different ranks decide at once. Within Zero, NaN, an infinity or no number, the texts compare
// equal.
int KxCompareDecimalText(const QString& a, const QString& b) {
    const TDecimal x = Parse(a);
    const TDecimal y = Parse(b);
    if (x.rank != y.rank)
        return x.rank < y.rank ? -1 : 1;
    if (x.rank == TDecimal::Positive)
        return CompareMagnitudes(x, y);
    // The order is reversed for negatives. Example: "-2" against "-10" compares magnitudes 2 < 10,
    // so the result is 1.
    if (x.rank == TDecimal::Negative)
        return -CompareMagnitudes(x, y);
    return 0;
}

} // namespace kx
