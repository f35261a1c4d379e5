#include "app/statement_preparation.h"

#include "foundation/sql_quoting.h"

#include <utility>

namespace kx {
namespace {

enum class TScanState {
    Outside,
    LineComment,
    BraceComment,
    BlockComment,
    DoubleQuoted,
    SingleQuoted
};

// A character of a comment delimiter is used up by it: it never also pairs with the next
// character. Otherwise the "*" of "/*" would let a following "/" close the comment at once,
// and the "/" of "*/" would let a following "/" or "*" open a comment there, removing the
// last character of the SQL before it (and, with "//", the rest of the statement).
constexpr QChar kNoPair = QLatin1Char(' ');

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// Whether `c` at `index` of `text` may mean anything but itself outside quotes and comments:
// a quote (a backtick too), a comment's character, the "$" of a dollar quote or the "E" of an
// escape string.
// A run of other characters is copied whole, as the scan would copy it one at a time.
bool MayBeSpecial(const QString& text, qsizetype index) {
    switch (text[index].unicode()) {
    case u'"':
    case u'\'':
    case u'#':
    case u'-':
    case u'/':
    case u'*':
    case u'{':
    case u'$':
    case u'`':
        return true;
    case u'E':
    case u'e':
        return index + 1 < text.size() && text[index + 1] == QLatin1Char('\'');
    default:
        return false;
    }
}

QString TrimStatementEnds(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto strip = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\r') || c == QLatin1Char(';');
    };
    while (first < last && strip(text[first]))
        ++first;
    while (last > first && strip(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

} // namespace

QString PrepareStatementText(const QString& text, bool directiveComment,
                             bool doubleQuotesDelimitStrings, bool* unclosedComment) {
    QString result;
    result.reserve(text.size());
    TScanState state = TScanState::Outside;
    // A "/*" or "{" comment was removed right before the character at hand.
    bool commentRemoved = false;
    QChar previous = QLatin1Char(' ');
    const QChar doubleQuoteOut = doubleQuotesDelimitStrings ? QLatin1Char('\'') : QLatin1Char('"');

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        QChar handled = c;
        switch (state) {
        case TScanState::LineComment:
            // The line break ends a line comment, whichever the script uses, and stays.
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                result += c;
                state = TScanState::Outside;
            }
            break;
        case TScanState::BraceComment:
            if (c == QLatin1Char('}')) {
                state = TScanState::Outside;
                commentRemoved = true;
            }
            break;
        case TScanState::BlockComment:
            if (c == QLatin1Char('/') && previous == QLatin1Char('*')) {
                state = TScanState::Outside;
                handled = kNoPair;
                commentRemoved = true;
            }
            break;
        case TScanState::DoubleQuoted:
            if (c == QLatin1Char('"')) {
                handled = doubleQuoteOut;
                state = TScanState::Outside;
            } else if (c == QLatin1Char('\'') && doubleQuotesDelimitStrings) {
                // Inside the single-quoted literal the text becomes, its own quote is
                // doubled: «"it's"» is 'it''s', not a literal that ends after "it".
                result += c;
            }
            result += handled;
            break;
        case TScanState::SingleQuoted: {
            if (c == QLatin1Char('\'')) {
                state = TScanState::Outside;
                result += c;
                break;
            }
            // The literal's text up to its closing quote, at once.
            qsizetype end = text.indexOf(QLatin1Char('\''), i);
            if (end < 0)
                end = text.size();
            result += QStringView(text).mid(i, end - i);
            i = end - 1;
            handled = text[i];
            break;
        }
        case TScanState::Outside: {
            // A removed comment separated what stood on its two sides, as SQL reads it: joined,
            // «-/* x */-» would open a line comment, «${ x }$» a dollar quote, «'a'{ x }'b'»
            // make one literal, «x/* y */$$…» no quote at all. It leaves a blank, unless a
            // blank stands there already.
            if (std::exchange(commentRemoved, false) && !result.isEmpty() &&
                !IsBlank(result.back()) && !IsBlank(c))
                result += QLatin1Char(' ');
            if (c == QLatin1Char('"')) {
                handled = doubleQuoteOut;
                // «E"x"» made «E'x'» would be an escape string, which reads backslashes, and
                // «'a'"b"» made «'a''b'» one literal: a blank keeps them what they were.
                if (doubleQuotesDelimitStrings &&
                    (result.endsWith(QLatin1Char('\'')) ||
                     KxEscapeStringAt(result + QLatin1Char('\''), result.size() - 1)))
                    result += QLatin1Char(' ');
                result += handled;
                state = TScanState::DoubleQuoted;
            } else if (c == QLatin1Char('\'')) {
                result += c;
                state = TScanState::SingleQuoted;
            } else if (c == QLatin1Char('#') && directiveComment) {
                state = TScanState::LineComment;
            } else if ((c == QLatin1Char('-') && previous == QLatin1Char('-')) ||
                       (c == QLatin1Char('/') && previous == QLatin1Char('/'))) {
                result.chop(1);
                state = TScanState::LineComment;
            } else if (c == QLatin1Char('*') && previous == QLatin1Char('/')) {
                result.chop(1);
                state = TScanState::BlockComment;
                handled = kNoPair;
            } else if (c == QLatin1Char('{')) {
                state = TScanState::BraceComment;
            } else if (c == QLatin1Char('`')) {
                // A name in backticks (MariaDB's, MySQL's, SQLite's) goes over as written:
                // quotes, comment markers and ";" in it are part of the name.
                const qsizetype close = text.indexOf(QLatin1Char('`'), i + 1);
                const qsizetype stop = close < 0 ? text.size() : close + 1;
                result += QStringView(text).mid(i, stop - i);
                i = stop - 1;
                handled = kNoPair;
            } else if (!MayBeSpecial(text, i)) {
                // Plain SQL up to the next character that may begin something.
                qsizetype end = i + 1;
                while (end < text.size() && !MayBeSpecial(text, end))
                    ++end;
                result += QStringView(text).mid(i, end - i);
                i = end - 1;
                handled = text[i];
            } else if (const int marker = KxDollarQuoteMarkerLength(text, i);
                       marker > 0 || KxEscapeStringAt(text, i)) {
                // Dollar-quoted text (a function body, a DO block) and escape strings (E'…',
                // whose backslash escapes a quote) go over exactly as written: their quotes,
                // comment markers and ";" are text.
                const qsizetype end =
                    marker > 0 ? KxDollarQuoteEnd(text, i, marker) : KxEscapeStringEnd(text, i);
                const qsizetype stop = end < 0 ? text.size() : end;
                result += QStringView(text).mid(i, stop - i);
                i = stop - 1;
                handled = kNoPair;
            } else {
                result += c;
            }
            break;
        }
        }
        previous = handled;
    }
    if (unclosedComment != nullptr)
        *unclosedComment = state == TScanState::BlockComment || state == TScanState::BraceComment;
    return TrimStatementEnds(result);
}

} // namespace kx
