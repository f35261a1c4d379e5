/*
 * Fills a syntax-colouring property set with SQL word lists and comment and string styles, and
 * switches an extra "#" rest-of-line comment style on and off. KxLoadSqlSyntaxSetup clears all
 * existing lists and styles, then rebuilds them from the two constant tables below between Lock
 * and Unlock, and calls NotifyChanged once at the end. The directive functions look up a style by
 * its "#" begin marker, so loading the setup again removes that style until it is switched back
 * on.
 */
#include "editor/sql_syntax_setup.h"

namespace kx {

namespace {

struct TListSetup {
    const char* Caption;
    TColor Color;
    TFontStyles Style;
    const char* Words;
};

struct TStyleSetup {
    const char* Caption;
    const char* BeginText;
    const char* EndText;
    TColor Color;
    TSyntaxStyleKind Kind;
    // Entries that give no quoting default to Markers, so their span ends at the first plain end
    // marker.
    TSyntaxQuoting Quoting = TSyntaxQuoting::Markers;
};

constexpr TListSetup kLists[] = {
    {"KeyWords", clWindowText, fsBold,
     "add after all alter and asc ascending before between by character constraint create "
     "database default delete desc descending drop foreign from generator grant group in index "
     "insert into join key not null on or order password primary procedure references role "
     "select sequence set table to trigger update user values view where"},
    {"Functions", clTeal, 0, "avg count gen_id max min sum"},
    {"Datatypes", clNavy, 0,
     "binary blob bool boolean char currency date datetime double integer longbinary "
     "longvarchar precision single smallint text time varchar"},
};

// An end text of "#13" is stored by the style setter as one carriage return, which makes these
// comments run to the line break.
constexpr TStyleSetup kStyles[] = {
    {"RestOfLineComment1", "--", "#13", clSilver, TSyntaxStyleKind::Comment},
    {"RestOfLineComment2", "//", "#13", clSilver, TSyntaxStyleKind::Comment},
    {"PascalComment", "{", "}", clSilver, TSyntaxStyleKind::Comment},
    {"C_Comment", "/*", "*/", clSilver, TSyntaxStyleKind::Comment},
    {"String1", "'", "'", clPurple, TSyntaxStyleKind::Quoted},
    {"String2", "\"", "\"", clPurple, TSyntaxStyleKind::Quoted},
    // PostgreSQL's $$ … $$ and $tag$ … $tag$: function bodies and DO blocks are text to the
    // script, whatever ";" and quotes they hold.
    {"DollarString", "$", "$", clPurple, TSyntaxStyleKind::Quoted, TSyntaxQuoting::Dollar},
    // E'…': a backslash escapes a quote, so «E'it\'s'» is one string.
    {"EscapeString1", "E'", "'", clPurple, TSyntaxStyleKind::Quoted, TSyntaxQuoting::EscapeString},
    {"EscapeString2", "e'", "'", clPurple, TSyntaxStyleKind::Quoted, TSyntaxQuoting::EscapeString},
    // MySQL's and MariaDB's quoted identifier (SQLite takes it too): a name such as
    // `semi;colon` is one token, whatever it holds.
    {"QuotedIdentifier", "`", "`", clDefault, TSyntaxStyleKind::Quoted},
};

void AddStyle(TSyntaxColoringProperties& coloring, const TStyleSetup& setup) {
    TCustomStyle& style = coloring.CustomStyles().Add();
    style.SetCaption(QString::fromLatin1(setup.Caption));
    style.SetBeginText(QString::fromLatin1(setup.BeginText));
    style.SetEndText(QString::fromLatin1(setup.EndText));
    // Custom style with font style 0 forces a regular font whatever the editor font's style is.
    style.SetCustomStyle(true);
    style.SetStyle(0);
    style.SetKind(setup.Kind);
    style.SetQuoting(setup.Quoting);
    // A clDefault colour skips the custom colour, so such a style (the quoted identifier) keeps
    // the editor's colour.
    if (setup.Color != clDefault) {
        style.SetColor(setup.Color);
        style.SetCustomColor(true);
    }
}

int DirectiveStyleIndex(const TSyntaxColoringProperties& coloring) {
    return coloring.CustomStyles().FindStyleAt(u"#");
}

} // namespace

void KxLoadSqlSyntaxSetup(TSyntaxColoringProperties& coloring) {
    coloring.Lock();
    coloring.WordLists().Clear();
    coloring.CustomStyles().Clear();
    for (const TListSetup& setup : kLists) {
        TWordList& list = coloring.WordLists().Add();
        list.SetCaption(QString::fromLatin1(setup.Caption));
        // Every list is case-insensitive, so "SELECT" and "select" both match the keyword list.
        list.SetCaseSensitive(false);
        list.SetCustomStyle(true);
        list.SetStyle(setup.Style);
        if (setup.Color != clDefault) {
            list.SetColor(setup.Color);
            list.SetCustomColor(true);
        }
        // The words are split on single spaces and sorted case-insensitively by SetWords, which
        // Contains needs for its binary search.
        list.SetWords(QString::fromLatin1(setup.Words).split(QLatin1Char(' ')));
    }
    for (const TStyleSetup& setup : kStyles)
        AddStyle(coloring, setup);
    coloring.SetNumberColor(clRed);
    coloring.SetSymbolColor(clOlive);
    coloring.Unlock();
    coloring.NotifyChanged();
}

void KxSetDirectiveCommentStyle(TSyntaxColoringProperties& coloring, bool on) {
    const int index = DirectiveStyleIndex(coloring);
    // The style is added only when absent and deleted only when present, so repeated calls with
    // the same flag leave one copy or none.
    if (on && index < 0) {
        coloring.Lock();
        AddStyle(coloring, {"C_DirectiveComment", "#", "#13", clSilver, TSyntaxStyleKind::Comment});
        coloring.Unlock();
        coloring.NotifyChanged();
    } else if (!on && index >= 0) {
        coloring.CustomStyles().Delete(index);
    }
}

bool KxDirectiveCommentStyleOn(const TSyntaxColoringProperties& coloring) {
    return DirectiveStyleIndex(coloring) >= 0;
}

} // namespace kx
