#include "dbcore/sql_text_scanner.h"

#include "dbcore/sql_words.h"
#include "foundation/sql_quoting.h"

#include <algorithm>

namespace kx {

namespace {

// Index just past a literal that starts with `quote` at `begin`; a doubled quote is part of
// the literal, an unterminated literal runs to the end.
qsizetype SkipQuoted(QStringView text, qsizetype begin, QChar quote) {
    qsizetype p = begin + 1;
    while (p < text.size()) {
        if (text[p] == quote) {
            if (p + 1 < text.size() && text[p + 1] == quote) {
                p += 2;
                continue;
            }
            return p + 1;
        }
        ++p;
    }
    return p;
}

qsizetype SkipLineComment(QStringView text, qsizetype begin) {
    qsizetype p = begin + 2;
    while (p < text.size() && text[p] != u'\n' && text[p] != u'\r')
        ++p;
    return p;
}

qsizetype SkipBlockComment(QStringView text, qsizetype begin) {
    const qsizetype end = text.indexOf(u"*/", begin + 2);
    return end < 0 ? text.size() : end + 2;
}

// When a literal or a comment starts at `p`: the index just past it, and whether it is a
// literal. Otherwise `p` itself.
qsizetype SkipLiteralOrComment(QStringView text, qsizetype p, bool& literal) {
    const QChar c = text[p];
    const QChar next = p + 1 < text.size() ? text[p + 1] : QChar();
    literal = c == u'\'' || c == u'"';
    if (literal)
        return SkipQuoted(text, p, c);
    if (c == u'$') {
        // Dollar-quoted text by the tag rules the colouring and the statement finder use, so
        // a function body the editor shows as quoted text holds no markers either. Like an
        // unterminated '…', one that never closes runs to the end.
        if (const int marker = KxDollarQuoteMarkerLength(text, p); marker > 0) {
            literal = true;
            const qsizetype end = KxDollarQuoteEnd(text, p, marker);
            return end < 0 ? text.size() : end;
        }
        return p;
    }
    // An escape string E'…', where a backslash escapes the quote that would end a plain one.
    if (KxEscapeStringAt(text, p)) {
        literal = true;
        const qsizetype end = KxEscapeStringEnd(text, p);
        return end < 0 ? text.size() : end;
    }
    if (c == u'-' && next == u'-')
        return SkipLineComment(text, p);
    if (c == u'/' && next == u'*')
        return SkipBlockComment(text, p);
    return p;
}

// As in an identifier, by the rules the dollar-quote tags follow (PostgreSQL's): ASCII
// letters, digits, "_", "$" and every character beyond ASCII. So a marker's name ends where
// SQL's word ends, and nothing beside a replaced marker joins into a word or a tag.
bool IsNameChar(QChar c) {
    return KxIsSqlWordChar(c);
}

// A ":" right after these belongs to what stands before it: «a:b», «arr[1:2]», «f(x):y»,
// «'t':x». Every literal a value becomes ends in one of them, so a text with its markers
// replaced holds no new marker.
bool EndsOperand(QChar c) {
    return IsNameChar(c) || QStringView(u"])}\"'").contains(c);
}

// A name begins as a word does, not with a digit or "$" («:2» in «arr[:2]» is a slice
// bound), or with "[".
bool StartsName(QChar c) {
    const bool digit = c >= u'0' && c <= u'9';
    return (KxIsSqlWordChar(c) && !digit && c != u'$') || c == u'[';
}

// Calls `visit` with each literal and comment of `text` in order (begin, end, whether it is
// a literal) until it answers false.
template <class Visit> void ForEachLiteralOrComment(QStringView text, Visit visit) {
    qsizetype p = 0;
    while (p < text.size()) {
        bool literal = false;
        const qsizetype end = SkipLiteralOrComment(text, p, literal);
        if (end == p) {
            ++p;
            continue;
        }
        if (!visit(p, end, literal))
            return;
        p = end;
    }
}

} // namespace

QString KxSqlCodeText(QStringView text) {
    QString code = text.toString();
    ForEachLiteralOrComment(text, [&code](qsizetype begin, qsizetype end, bool literal) {
        std::fill(code.begin() + begin, code.begin() + end, literal ? u'_' : u' ');
        return true;
    });
    return code;
}

std::vector<TKxSqlParameterMarker> KxFindSqlParameterMarkers(QStringView text) {
    std::vector<TKxSqlParameterMarker> markers;
    // Every marker begins with a ":": most statements have none, and one search tells.
    if (!text.contains(u':'))
        return markers;
    const qsizetype length = text.size();
    qsizetype p = 0;
    while (p < length) {
        const QChar c = text[p];
        const QChar next = p + 1 < length ? text[p + 1] : QChar();
        bool literal = false;
        if (const qsizetype skipped = SkipLiteralOrComment(text, p, literal); skipped != p) {
            p = skipped;
        } else if (c == u':' && next == u':') {
            // A cast; a run of colons never starts a marker.
            while (p < length && text[p] == u':')
                ++p;
        } else if (c == u':' && next == u'=') {
            // An assignment (PL/pgSQL's and MySQL's x := 1, PostgreSQL's named argument
            // f(a := 1)): read as a marker, it had no name and failed the statement.
            p += 2;
        } else if (c == u':' && (p == 0 || !EndsOperand(text[p - 1])) && StartsName(next)) {
            // The name is a word («:n/2» is n divided by two, «'a'||:s» the text and s); a
            // bracketed name may hold anything up to its "]".
            qsizetype end = p + 1;
            if (next == u'[') {
                const qsizetype close = text.indexOf(u']', p + 2);
                end = close < 0 ? length : close + 1;
                // Glued to a word, a "$" or a quote after its "]", the value would join them
                // into another word, tag or literal: such a ":" is no marker.
                if (end < length &&
                    (KxIsSqlWordChar(text[end]) || text[end] == u'\'' || text[end] == u'"')) {
                    ++p;
                    continue;
                }
            } else {
                while (end < length && IsNameChar(text[end]))
                    ++end;
            }
            TKxSqlParameterMarker marker;
            marker.position = static_cast<int>(p);
            marker.length = static_cast<int>(end - p);
            marker.name = text.mid(p + 1, end - p - 1).toString();
            markers.push_back(std::move(marker));
            p = end;
        } else {
            ++p;
        }
    }
    return markers;
}

bool KxHasBackslashInPlainLiteral(QStringView text) {
    bool found = false;
    ForEachLiteralOrComment(text, [&](qsizetype begin, qsizetype end, bool literal) {
        found = literal && text[begin] == u'\'' && text.mid(begin, end - begin).contains(u'\\');
        return !found;
    });
    return found;
}

} // namespace kx
