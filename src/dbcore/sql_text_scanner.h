#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace kx {

// One parameter marker of a statement text: a ":" and the name after it.
struct TKxSqlParameterMarker {
    int position = 0; // of the ":"
    int length = 0;   // of the whole marker
    QString name;     // the marker without its ":"
};

// Finds the parameter markers of a statement text. The rebuild of the parameter list, the
// binding and the substitution before execution all read markers through here, so a text
// always means the same parameters to all of them.
//
// A marker is a ":" that
//  - stands in the statement itself: not inside a '…' or "…" literal (a doubled quote stays
//    inside), an escape string E'…', a dollar-quoted text ($$…$$, $tag$…$tag$, by the tag
//    rules of foundation/sql_quoting.h), a -- comment (to the line end) or a /* … */
//    comment, because a time such as '10:30', a function body or a remark such as
//    "-- note: …" is no parameter;
//  - is no part of a "::" cast (PostgreSQL's x::int) nor of a ":=" assignment;
//  - does not follow a word, a closing bracket, a quote or "$", so "arr[1:2]" or "a:b" are
//    left to the database;
//  - is followed by a name, a word by SQL's rules (a letter, "_" or a character beyond ASCII,
//    then also digits and "$"), so
//    whatever follows the name («:n/2», «:s||'x'», «ARRAY[:a, :b]») is SQL again; or a name
//    in brackets, «:[my name]», which is the parameter "[my name]".
// A ":" followed by anything else («arr[:2]», a lone ":") is no marker and reaches the data
// source as written.
std::vector<TKxSqlParameterMarker> KxFindSqlParameterMarkers(QStringView text);

// Whether a '…' literal of `text` (not an escape string E'…') holds a backslash. Such a
// literal is read two ways: to the standard, and here, the backslash is an ordinary
// character; where the server reads backslash escapes in every literal (MySQL, MariaDB,
// PostgreSQL with standard_conforming_strings off) «'a\'» does not end where it seems to, and
// neither do the places of the markers after it.
bool KxHasBackslashInPlainLiteral(QStringView text);

// `text` as the statement itself reads, position for position: every character of a '…' or
// "…" literal or of a dollar-quoted text (quotes and markers included) becomes "_", every
// character of a comment a blank. Operators and keywords are looked up in this copy, so
// nothing quoted or commented out passes for SQL, while positions still point into `text`.
QString KxSqlCodeText(QStringView text);

} // namespace kx
