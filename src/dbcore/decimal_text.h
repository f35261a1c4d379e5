#pragma once

#include "foundation/kx_variant.h"

#include <QString>

namespace kx {

// Exact decimal numbers as text. NUMERIC and DECIMAL values are kept as the digits the
// database gave, never as a double: a NUMERIC(38,10) holds 38 significant digits, a double
// about 16.

// The decimal number `text` stands for, in the form the databases read: an optional minus,
// digits with an optional point (".") and an optional exponent ("e-5"), or NaN and
// Infinity as PostgreSQL writes them. Blanks around it and a plus sign are dropped; the
// digits stay as given ("1.50" keeps its zero). False for anything else.
bool KxDecimalText(const QString& text, QString& decimal);

// A value as decimal text: a text as above, an integer with all its digits, a
// floating-point number as the shortest text that reads back as it. Raises ""%1" is not a
// valid floating point value" (routine `routine`) for a text that is no number.
QString KxDecimalTextOfValue(const KxVariant& value, const QString& routine);

// Compares the values of two decimal texts exactly (-1, 0, 1): "0.10" equals "1e-1".
// NaN sorts above every number, as PostgreSQL sorts it; a text that is no number sorts
// below every number.
int KxCompareDecimalText(const QString& a, const QString& b);

} // namespace kx
