#include "app/script_comments.h"
#include "app/script_statements.h"
#include "app/statement_preparation.h"
#include "editor/custom_editor.h"
#include "editor/sql_syntax_setup.h"
#include "editor/syntax_coloring.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using namespace kx;

class ScriptStatementsTest : public testing::Test {
protected:
    // The scripts here are CR LF files: their statements come with CR LF breaks.
    ScriptStatementsTest() { statements.SetLineBreak(TKxLineBreak::CRLF); }
    void Load(const QString& text) {
        editor.SetAllText(text);
        statements.ResetCurrentStatement();
    }
    QString Current() const { return statements.GetCurrentStatementText(); }

    TCustomEditor editor;
    TKxScriptStatements statements{editor};
};

TEST_F(ScriptStatementsTest, NextAndPreviousWalkTheStatements) {
    Load(QStringLiteral("select 1;\r\nselect 2;"));
    EXPECT_FALSE(statements.HasCurrentStatement());
    statements.NextStatement();
    EXPECT_EQ(statements.Start(), 1);
    EXPECT_EQ(statements.End(), 9);
    EXPECT_TRUE(statements.IsFirstStatement());
    EXPECT_FALSE(statements.IsLastStatement());
    statements.NextStatement();
    EXPECT_EQ(statements.Start(), 12);
    EXPECT_EQ(statements.End(), 20);
    EXPECT_EQ(Current(), QStringLiteral("select 2;"));
    EXPECT_TRUE(statements.IsLastStatement());
    statements.PreviousStatement();
    EXPECT_EQ(Current(), QStringLiteral("select 1;"));

    ASSERT_EQ(editor.RowRanges().size(), 1u);
    EXPECT_EQ(editor.RowRanges()[0].FirstRow, 1);
    EXPECT_EQ(editor.RowRanges()[0].LastRow, 1);
    EXPECT_EQ(editor.RowRanges()[0].Color, 0xF0F0F0);
    statements.SetHighlightColor(0x00FFFF);
    EXPECT_EQ(editor.RowRanges()[0].Color, 0x00FFFF) << "a new colour shows at once";
}

// As psql, sqlite3 and isql run it: text after the last separator is the last statement.
TEST_F(ScriptStatementsTest, TextAfterTheLastSeparatorIsTheLastStatement) {
    Load(QStringLiteral("select 1;\r\nselect 2"));
    statements.NextStatement();
    EXPECT_FALSE(statements.IsLastStatement()) << "Next Statement reaches it";
    statements.NextStatement();
    EXPECT_EQ(Current(), QStringLiteral("select 2"));
    EXPECT_TRUE(statements.IsLastStatement());
    statements.MakeCurrentAt(15);
    EXPECT_EQ(Current(), QStringLiteral("select 2"));
    statements.StartCount();
    statements.WaitForCount();
    QCoreApplication::processEvents();
    EXPECT_EQ(statements.StatementCount(), 2);
}

// A new script is LF; a script keeps the breaks of its file in the statements it hands out,
// while the editor holds CR LF.
TEST_F(ScriptStatementsTest, StatementsComeWithTheScriptsOwnLineBreaks) {
    Load(QStringLiteral("insert into t values ('a\nb');\nselect 1"));
    ASSERT_EQ(editor.Text(), QStringLiteral("insert into t values ('a\r\nb');\r\nselect 1"));
    for (const TKxLineBreak convention : {TKxLineBreak::LF, TKxLineBreak::CR}) {
        statements.SetLineBreak(convention);
        statements.ResetCurrentStatement();
        statements.NextStatement();
        const QString breakChars = KxLineBreakChars(convention).toString();
        EXPECT_EQ(Current(), QStringLiteral("insert into t values ('a%1b');").arg(breakChars));
    }
    EXPECT_EQ(TKxScriptStatements(editor).LineBreak(), TKxLineBreak::LF);
}

TEST_F(ScriptStatementsTest, ASeparatorSelectsTheStatementItEnds) {
    Load(QStringLiteral("select 1;\r\nselect 2;"));
    statements.MakeCurrentAt(20);
    EXPECT_EQ(Current(), QStringLiteral("select 2;"));
    statements.MakeCurrentAt(9);
    EXPECT_EQ(Current(), QStringLiteral("select 1;"));
}

TEST_F(ScriptStatementsTest, EmptyStatementsNeverSwallowTheNextOne) {
    const QString text =
        QStringLiteral("select 1;\r\n;\r\ninsert into t values (1);\r\n/* note */;\r\nselect 3;");
    Load(text);
    const int first = text.indexOf(QStringLiteral("/*")) + 1;
    const int last = text.indexOf(QStringLiteral("*/")) + 2;
    statements.SetKindTest([=](int position) {
        return position >= first && position <= last ? TSyntaxStyleKind::Comment
                                                     : TSyntaxStyleKind::Other;
    });
    statements.NextStatement();
    statements.NextStatement();
    EXPECT_EQ(Current(), QStringLiteral("insert into t values (1);"));
    statements.NextStatement();
    EXPECT_EQ(Current(), QStringLiteral("select 3;"));
    statements.PreviousStatement();
    EXPECT_EQ(Current(), QStringLiteral("insert into t values (1);"));
}

TEST_F(ScriptStatementsTest, SeparatorsInCommentsAndQuotedTextNeitherEndNorCount) {
    const QString text = QStringLiteral("select 1 -- a;b\r\n, 2;\r\nselect 'x;y';\r\nselect 3;");
    Load(text);
    const int commentFirst = text.indexOf(QStringLiteral("--")) + 1;
    const int commentLast = text.indexOf(QStringLiteral("\r\n")) + 1;
    const int quotedFirst = text.indexOf(QLatin1Char('\'')) + 1;
    const int quotedLast = text.lastIndexOf(QLatin1Char('\'')) + 1;
    statements.SetKindTest([=](int p) {
        if (p >= commentFirst && p <= commentLast)
            return TSyntaxStyleKind::Comment;
        return p >= quotedFirst && p <= quotedLast ? TSyntaxStyleKind::Quoted
                                                   : TSyntaxStyleKind::Other;
    });
    statements.SetShieldSnapshot([=] {
        return TKxShieldedSpans{{commentFirst, commentLast, TSyntaxStyleKind::Comment},
                                {quotedFirst, quotedLast, TSyntaxStyleKind::Quoted}};
    });
    statements.NextStatement();
    EXPECT_EQ(Current(), QStringLiteral("select 1 -- a;b\r\n, 2;"));
    statements.NextStatement();
    EXPECT_EQ(Current(), QStringLiteral("select 'x;y';"));
    statements.NextStatement();
    EXPECT_EQ(Current(), QStringLiteral("select 3;"));
    statements.PreviousStatement();
    EXPECT_EQ(Current(), QStringLiteral("select 'x;y';"));
    statements.MakeCurrentAt(quotedFirst + 2); // the ";" inside the literal
    EXPECT_EQ(Current(), QStringLiteral("select 'x;y';"));
    statements.StartCount();
    statements.WaitForCount();
    QCoreApplication::processEvents();
    EXPECT_EQ(statements.StatementCount(), 3);
}

TEST_F(ScriptStatementsTest, EmptyScriptGivesAnEmptyStatement) {
    Load(QString());
    statements.NextStatement();
    EXPECT_EQ(statements.Start(), 1);
    EXPECT_EQ(statements.End(), 2);
    EXPECT_EQ(Current(), QString());
}

TEST_F(ScriptStatementsTest, CountWorksOnASnapshotWhileTheTextChanges) {
    QString big;
    for (int i = 0; i < 20000; ++i)
        big += QStringLiteral("insert into t values (%1);\r\n").arg(i);
    Load(big);
    int reported = -1;
    statements.OnCountFinished = [&](int count) { reported = count; };
    statements.StartCount();
    for (int i = 0; i < 50; ++i) {
        TMCRange start(&editor);
        start.SetRStart(1);
        start.SetRLength(0);
        editor.ReplaceRangeText(start, QStringLiteral("x;"));
    }
    statements.WaitForCount();
    QCoreApplication::processEvents();
    EXPECT_EQ(reported, 20000) << "the count belongs to the text it started on";
    statements.StartCount(); // a running count is stopped and awaited before the next
    statements.StartCount();
    statements.WaitForCount();
    QCoreApplication::processEvents();
    EXPECT_EQ(statements.StatementCount(), 20050);
}

TEST_F(ScriptStatementsTest, SettledEditsRecountAndRefind) {
    Load(QStringLiteral("select 1;\r\nselect 2;"));
    statements.SetEditSettleDelay(20);
    statements.TextChanged();
    QElapsedTimer clock;
    clock.start();
    while (statements.StatementCount() < 0 && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(statements.StatementCount(), 2);
    EXPECT_TRUE(statements.HasCurrentStatement());
}

// What typing does: `length` characters at `position` (1-based) replaced by `text`, and the
// owner told, as the window tells it after every edit.
class EditedScriptTest : public ScriptStatementsTest {
protected:
    void Replace(int position, int length, const QString& text) {
        TMCRange range(&editor);
        range.SetRStart(position);
        range.SetRLength(length);
        editor.ReplaceRangeText(range, text);
        statements.TextChanged();
    }
    int At(const char* text) const { return editor.Text().indexOf(QLatin1String(text)) + 1; }
};

// The current statement moves with the text at once, so it is still the same statement when
// the edit settles, not whichever statement has come to lie where it began.
TEST_F(EditedScriptTest, TheCurrentStatementMovesWithTheEditsBeforeAndInsideIt) {
    Load(QStringLiteral("insert into t values (1);\r\ninsert into t values (2);\r\n"
                        "insert into t values (3);"));
    statements.MakeCurrentAt(At("(3)"));
    const QString third = QStringLiteral("insert into t values (3);");
    ASSERT_EQ(Current(), third);

    // The first statement grows on its own row: the third's old start now lies in the second.
    Replace(At("(1)") + 1, 1, QStringLiteral("1000000"));
    EXPECT_EQ(Current(), third) << "moved along at once";
    EXPECT_EQ(statements.SettledStatement().Text, third);
    statements.SettleEdit();
    EXPECT_EQ(Current(), third) << "found again where it is now";

    // Rows typed before it move the band with it before anything settles.
    Replace(1, 0, QStringLiteral("select 0;\r\nselect 00;\r\n"));
    ASSERT_EQ(editor.RowRanges().size(), 1u);
    EXPECT_EQ(editor.RowRanges()[0].FirstRow, 5);
    EXPECT_EQ(Current(), third);
    // The statements before it go away.
    Replace(1, At("insert into t values (3)") - 1, QString());
    EXPECT_EQ(editor.RowRanges()[0].FirstRow, 1);
    statements.SettleEdit();
    EXPECT_EQ(Current(), third);
    EXPECT_TRUE(statements.IsFirstStatement());

    // Typed inside it, it grows; the text after it is no part of it.
    editor.SetAllText(editor.Text() + QStringLiteral("\r\nselect 4;"));
    statements.MakeCurrentAt(1);
    Replace(At("(3)") + 1, 0, QStringLiteral("3"));
    EXPECT_EQ(Current(), QStringLiteral("insert into t values (33);"));
}

// Acting on the current statement (moving it, running it) right after typing uses the text as
// it is now, and whether it can act is known at once, not a second later.
TEST_F(EditedScriptTest, ActingRightAfterTypingSettlesTheEditFirst) {
    // A script just put in the editor shows no current statement: Next makes its first one
    // current, whether the edit has settled or not, and Execute could run that one at once.
    Load(QStringLiteral("select 0;\r\nselect 1 select 2"));
    statements.TextChanged();
    EXPECT_EQ(statements.SettledStatement().Text, QStringLiteral("select 0;"));
    statements.NextStatement();
    EXPECT_EQ(Current(), QStringLiteral("select 0;"));
    statements.NextStatement();
    ASSERT_TRUE(statements.IsLastStatement());

    // A ";" typed in the middle makes two statements of one.
    Replace(At(" select 2"), 0, QStringLiteral(";"));
    EXPECT_TRUE(statements.EditPending());
    const TKxScriptStatements::TSettled settled = statements.SettledStatement();
    EXPECT_EQ(settled.Text, QStringLiteral("select 1;"));
    EXPECT_FALSE(settled.Last) << "Next can go on at once";
    EXPECT_FALSE(settled.First);
    EXPECT_EQ(Current(), QStringLiteral("select 1; select 2")) << "the band waits to settle";
    statements.NextStatement();
    EXPECT_FALSE(statements.EditPending());
    EXPECT_EQ(Current(), QStringLiteral("select 2"));

    // Previous too: a ";" typed inside the statement before the current one makes it two,
    // and Previous reaches the second of them.
    Replace(At("1;") + 1, 0, QStringLiteral("; select 00"));
    statements.PreviousStatement();
    EXPECT_FALSE(statements.EditPending());
    EXPECT_EQ(Current(), QStringLiteral("select 00;"));

    // Typed over as a whole, the current statement is gone with its band; what was typed in
    // its place is what Next and Execute make current.
    Replace(statements.Start(), statements.End() - statements.Start() + 1,
            QStringLiteral("select 5;"));
    EXPECT_FALSE(statements.HasCurrentStatement());
    EXPECT_TRUE(editor.RowRanges().empty());
    EXPECT_EQ(statements.SettledStatement().Text, QStringLiteral("select 5;"));
    statements.NextStatement();
    EXPECT_EQ(Current(), QStringLiteral("select 5;"));

    // Everything deleted: nothing left to act on, at once.
    Replace(1, editor.TextLength(), QString());
    EXPECT_EQ(statements.SettledStatement().Text, QString());
    EXPECT_TRUE(statements.SettledStatement().Last);

    // Made current at a position of the text as it is: the pending edit is settled with it.
    Replace(1, 0, QStringLiteral("select 6;\r\nselect 7;"));
    statements.MakeCurrentAt(At("7"));
    EXPECT_FALSE(statements.EditPending());
    EXPECT_EQ(Current(), QStringLiteral("select 7;"));
}

TEST(PrepareStatementTextTest, CommentsGoAndDoubleQuotesFollowTheDataSource) {
    const QString text = QStringLiteral("select * from t -- all rows\r\nwhere a = \"x\";");
    EXPECT_EQ(PrepareStatementText(text, false),
              QStringLiteral("select * from t \r\nwhere a = 'x'"));
    EXPECT_EQ(PrepareStatementText(text, false, false),
              QStringLiteral("select * from t \r\nwhere a = \"x\""));
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select \"a;b\" from t"), false, false),
              QStringLiteral("select \"a;b\" from t"))
        << "quoted identifiers still protect a separator";
    EXPECT_EQ(PrepareStatementText(QStringLiteral("/* only a comment */"), false), QString());
    EXPECT_EQ(PrepareStatementText(QStringLiteral("/* a */ select 1"), false),
              QStringLiteral("select 1"));
    EXPECT_EQ(PrepareStatementText(QStringLiteral("{call p};"), false), QString());
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select 'it''s' // x\r\n"), false),
              QStringLiteral("select 'it''s'"));
    EXPECT_EQ(PrepareStatementText(QStringLiteral("# note\r\nselect 1"), true),
              QStringLiteral("select 1"));
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select 1 # note"), false),
              QStringLiteral("select 1 # note"));
    // Whatever break ends a line comment stays: it is the script's own.
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select 1 -- a\nb"), false),
              QStringLiteral("select 1 \nb"));
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select 1 # a\rb"), true),
              QStringLiteral("select 1 \rb"));
}

// The statement finder decided where the statement ends: what it holds goes over as written,
// the ";" of a trigger's body, the breaks of a literal and dollar-quoted text included.
TEST(PrepareStatementTextTest, WhatTheStatementHoldsGoesOverAsWritten) {
    const QString trigger =
        QStringLiteral("create trigger t after insert on a begin\n  insert into b values (1);\n"
                       "  delete from c; -- tidy\nend;");
    EXPECT_EQ(PrepareStatementText(trigger, false),
              QStringLiteral("create trigger t after insert on a begin\n  insert into b values "
                             "(1);\n  delete from c; \nend"));
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select 'a\rb\nc\r\nd';"), false),
              QStringLiteral("select 'a\rb\nc\r\nd'"));
    const QString body = QStringLiteral(
        "create function f() returns int as $body$ -- kept\nselect \"x\"; /* kept */ $$ "
        "{kept} $body$ language sql");
    EXPECT_EQ(PrepareStatementText(body + QStringLiteral(" -- gone"), false), body);
    EXPECT_EQ(PrepareStatementText(QStringLiteral("do $$ begin perform 1; end $$;"), false),
              QStringLiteral("do $$ begin perform 1; end $$"));
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select a$$b /* c */"), false),
              QStringLiteral("select a$$b"))
        << "a$$ is a name, not a quote";
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select E'it\\'s /* x */ \"ok\"''' -- c"), false),
              QStringLiteral("select E'it\\'s /* x */ \"ok\"'''"))
        << "an escape string's escaped quote ends nothing";
    // A name in backticks holds its quotes and comment markers, also where double quotes
    // become single ones; one never closed runs to the end, as the colouring shows it.
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select `a\"b -- c` from \"t\" -- d"), true),
              QStringLiteral("select `a\"b -- c` from 't'"));
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select `\";"), true),
              QStringLiteral("select `\""));
}

// A text that ends inside a "/*" or "{" comment never closed took everything after the opener
// for a comment: it is said so, and the caller sends nothing.
TEST(PrepareStatementTextTest, ACommentNeverClosedIsToldApart) {
    bool unclosed = false;
    EXPECT_EQ(PrepareStatementText(QStringLiteral("delete from t /* where id = 1;"), false, true,
                                   &unclosed),
              QStringLiteral("delete from t"));
    EXPECT_TRUE(unclosed);
    PrepareStatementText(QStringLiteral("delete from t { where id = 1"), false, true, &unclosed);
    EXPECT_TRUE(unclosed);
    for (const char* closed : {"delete from t /* a */ where id = 1", "select 1 -- open line",
                               "select '/*' as x", "select $$ /* $$", "{call p}"}) {
        PrepareStatementText(QString::fromUtf8(closed), false, true, &unclosed);
        EXPECT_FALSE(unclosed) << closed;
    }
}

// A removed comment separates what stands on its two sides: joined, they would open a line
// comment («5--3»), a quote, or one literal of two. Preparing twice changes nothing.
TEST(PrepareStatementTextTest, ARemovedCommentNeverJoinsItsNeighbours) {
    // SQL reads a comment as a blank: where it stood between two characters, a blank stays.
    for (const auto& [text, expected] :
         {std::pair{"select 5-/* x */-3 from t", "select 5- -3 from t"},
          std::pair{"select/* x */1", "select 1"},
          // A word before a quote would make it none, two pieces a quote neither was.
          std::pair{"select x/* c */$$a$$", "select x $$a$$"},
          std::pair{"select x{c}E'a\\'b'", "select x E'a\\'b'"},
          std::pair{"select ${ x }$ + 1", "select $ $ + 1"},
          std::pair{"select E/* x */'a\\'", "select E 'a\\'"},
          std::pair{"select e''{ x }'\\''", "select e'' '\\''"},
          std::pair{"select 6/{ x }/2 from t", "select 6/ /2 from t"},
          std::pair{"select 6/{ x }*2 from t", "select 6/ *2 from t"},
          std::pair{"select 6/{a}{b}/2", "select 6/ /2"},
          std::pair{"select 2/* x */*3", "select 2 *3"}}) {
        const QString prepared = PrepareStatementText(QString::fromUtf8(text), false);
        EXPECT_EQ(prepared, QString::fromUtf8(expected)) << text;
        EXPECT_EQ(PrepareStatementText(prepared, false), prepared) << text;
    }
}

// For data sources that write strings in double quotes, the text becomes a single-quoted
// literal of the same value; its own single quotes are doubled.
TEST(PrepareStatementTextTest, DoubleQuotedTextKeepsItsValueAsASingleQuotedLiteral) {
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select \"it's\" -- x"), false),
              QStringLiteral("select 'it''s'"));
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select \"it's\" -- x"), false, false),
              QStringLiteral("select \"it's\""));
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select \"a'{b\" from t"), false),
              QStringLiteral("select 'a''{b' from t"))
        << "the brace stays inside the literal";
    const QString prepared = PrepareStatementText(QStringLiteral("\"#'{"), false);
    EXPECT_EQ(PrepareStatementText(prepared, false), prepared);
    // Right after a literal it would make one literal of the two.
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select 'a'\"b\""), false),
              QStringLiteral("select 'a' 'b'"));
    // Turned into «E'…'» it would be an escape string, whose backslash escapes the quote.
    EXPECT_EQ(PrepareStatementText(QStringLiteral("select E\"a\\\" -- x"), false),
              QStringLiteral("select E 'a\\'"));
}

// Plain SQL and a literal's text are copied in runs: a run ends at every character where a
// quote, a comment or a dollar quote may begin, and a literal's at its own quote only.
TEST(PrepareStatementTextTest, RunsOfTextEndWhereSomethingMayBegin) {
    for (const auto& [text, expected] :
         {std::pair{"select 1--2", "select 1"}, std::pair{"select 1-2-", "select 1-2-"},
          std::pair{"select e'it\\'s' -- c", "select e'it\\'s'"},
          std::pair{"select Ee'x' -- c", "select Ee'x'"}, std::pair{"select E", "select E"},
          std::pair{"select 'a--b/*c{' from t -- d", "select 'a--b/*c{' from t"},
          std::pair{"select 'never closed -- x", "select 'never closed -- x"},
          std::pair{"select a{b}c", "select a c"},
          std::pair{"select 1 from t# x", "select 1 from t"},
          std::pair{"select price$1 $$x;--$$ -- y", "select price$1 $$x;--$$"},
          std::pair{"select 'a'/**/'b'", "select 'a' 'b'"}}) {
        EXPECT_EQ(PrepareStatementText(QString::fromUtf8(text), true), QString::fromUtf8(expected))
            << text;
    }
}

// Where comment delimiters touch, each delimiter's characters are used up by it: only comment
// characters go, and the SQL on either side stays.
TEST(PrepareStatementTextTest, TouchingCommentDelimitersRemoveNoSql) {
    const auto prepared = [](const char* text) {
        return PrepareStatementText(QString::fromUtf8(text), false).toStdString();
    };
    EXPECT_EQ(prepared("select 1 /**//* hint */ from t"), "select 1  from t");
    EXPECT_EQ(prepared("select /***/1 from t"), "select 1 from t");
    EXPECT_EQ(prepared("select 1 /* a *//* b */ from t"), "select 1  from t");
    EXPECT_EQ(prepared("select 1 /*/ still a comment */ from t"), "select 1  from t")
        << "the «*» of «/*» does not close the comment with the next «/»";
    EXPECT_EQ(prepared("select 2/* x */*3"), "select 2 *3") << "«*» after «*/» is SQL";
    EXPECT_EQ(prepared("select 6/* x *//2"), "select 6 /2") << "«/» after «*/» is SQL";
    EXPECT_EQ(prepared("select 1 /* a */-- b\r\nfrom t"), "select 1 \r\nfrom t");
    EXPECT_EQ(prepared("select 1 /* a */// b\r\nfrom t"), "select 1 \r\nfrom t");
    EXPECT_EQ(prepared("select 1 /* a */--\r\n/**/from t"), "select 1 \r\nfrom t");
}

} // namespace

namespace {

using namespace kx;

// The statements of a script seen through the SQL syntax colouring, as the main window
// sees them.
class ColouredScriptTest : public testing::Test {
protected:
    void SetUp() override {
        KxLoadSqlSyntaxSetup(model.SyntaxColoring());
        KxAttachSyntaxSpans(statements, model.SyntaxColoring());
    }
    int Count() {
        statements.StartCount();
        statements.WaitForCount();
        QCoreApplication::processEvents();
        return statements.StatementCount();
    }
    TSyntaxTextModel model;
    TKxScriptStatements statements{model};
};

TEST_F(ColouredScriptTest, SeparatorsInEveryCommentStyleAreIgnored) {
    model.SetAllText(QStringLiteral("select 1 -- a;b\r\n, 2 // c;d\r\n { e;f } /* g;\r\nh */;\r\n"
                                    "select 'x;y';"));
    EXPECT_EQ(Count(), 2);
    statements.NextStatement();
    EXPECT_TRUE(statements.GetCurrentStatementText().startsWith(QStringLiteral("select 1 -- a;b")));
    EXPECT_TRUE(statements.GetCurrentStatementText().endsWith(QStringLiteral("h */;")));
}

TEST_F(ColouredScriptTest, QuotedTextSeparatesNothing) {
    const QString text =
        QStringLiteral("insert into artists values (1, 'Sully Erna; Tony Rombola'),\r\n"
                       "  (2, 'it''s; -- not a comment');\r\n"
                       "select \"a;b\" from \"x;y\";\r\n"
                       "insert into notes values ('x; drop table t; --');\r\n");
    model.SetAllText(text);
    statements.SetLineBreak(TKxLineBreak::CRLF);
    EXPECT_EQ(Count(), 3) << "the snapshot of the count holds the quoted stretches too";
    statements.NextStatement();
    EXPECT_EQ(statements.GetCurrentStatementText(),
              QStringLiteral("insert into artists values (1, 'Sully Erna; Tony Rombola'),\r\n"
                             "  (2, 'it''s; -- not a comment');"));
    statements.NextStatement();
    EXPECT_EQ(statements.GetCurrentStatementText(), QStringLiteral("select \"a;b\" from \"x;y\";"));
    statements.NextStatement();
    EXPECT_EQ(statements.GetCurrentStatementText(),
              QStringLiteral("insert into notes values ('x; drop table t; --');"));
    EXPECT_TRUE(statements.IsLastStatement());
    statements.PreviousStatement();
    EXPECT_EQ(statements.GetCurrentStatementText(), QStringLiteral("select \"a;b\" from \"x;y\";"));
    statements.MakeCurrentAt(text.indexOf(QStringLiteral("; Tony")) + 1);
    EXPECT_EQ(statements.Start(), 1) << "a «;» inside a value selects its whole statement";
    EXPECT_TRUE(statements.GetCurrentStatementText().endsWith(QStringLiteral("comment');")));
}

TEST_F(ColouredScriptTest, AnUnterminatedQuoteRunsToTheEndOfTheText) {
    const QString text = QStringLiteral("select 1;\r\nselect 'abc;\r\nselect 2;\r\nselect 3;");
    model.SetAllText(text);
    statements.SetLineBreak(TKxLineBreak::CRLF);
    EXPECT_EQ(Count(), 2);
    statements.NextStatement();
    statements.NextStatement();
    EXPECT_EQ(statements.GetCurrentStatementText(), text.mid(11)) << "one statement to the end";
    EXPECT_TRUE(statements.IsLastStatement()) << "the open quote swallows every later «;»";
    statements.MakeCurrentAt(text.indexOf(QStringLiteral("abc")) + 1);
    EXPECT_EQ(statements.GetCurrentStatementText(), text.mid(11));
}

TEST_F(ColouredScriptTest, RecolouringCommentsOrStringsChangesNoSplitting) {
    const QString text = QStringLiteral("select 'a;b' /* c;d */ from t;\r\nselect 2;");
    model.SetAllText(text);
    const auto split = [&] {
        statements.ResetCurrentStatement();
        statements.NextStatement();
        return std::make_pair(Count(), statements.GetCurrentStatementText());
    };
    const auto before = split();
    EXPECT_EQ(before.first, 2);
    TCustomStyles& styles = model.SyntaxColoring().CustomStyles();
    for (int i = 0; i < styles.Count(); ++i)
        styles.Items(i).SetColor(styles.Items(i).Kind() == TSyntaxStyleKind::Quoted ? clSilver
                                                                                    : clPurple);
    EXPECT_EQ(split(), before) << "strings painted silver and comments purple";

    // A style of the user's that merely paints silver is no comment.
    TCustomStyle& silver = styles.Add();
    silver.SetBeginText(QStringLiteral("<<"));
    silver.SetEndText(QStringLiteral(">>"));
    silver.SetColor(clSilver);
    model.SetAllText(QStringLiteral("select 1 <<a;b>>;"));
    EXPECT_EQ(Count(), 2);
}

// A statement follows when statement text follows, ended by a separator or by the end of the
// script; empty statements in between change nothing.
TEST_F(ColouredScriptTest, OneRuleDecidesWhetherAStatementFollows) {
    for (const char* script : {"select 1;", "select 1; -- done", "select 1;\r\n/* x */;\r\n",
                               "select 1;\r\n-- only a note;\r\n;\r\n"}) {
        SCOPED_TRACE(script);
        model.SetAllText(QString::fromUtf8(script));
        statements.ResetCurrentStatement();
        statements.NextStatement();
        EXPECT_EQ(statements.GetCurrentStatementText(), QStringLiteral("select 1;"));
        EXPECT_TRUE(statements.IsLastStatement());
        statements.NextStatement();
        EXPECT_EQ(statements.GetCurrentStatementText(), QStringLiteral("select 1;"))
            << "Next does what its enabling says";
    }
    for (const char* script :
         {"select 1;;select 2;", "select 1;\r\n/* x */;\r\nselect 2;",
          "select 1;\r\nselect 2; -- done", "select 1;;select 2",
          "select 1;\r\n/* x */;\r\nselect 2", "select 1;\nselect 2 -- done"}) {
        SCOPED_TRACE(script);
        model.SetAllText(QString::fromUtf8(script));
        statements.ResetCurrentStatement();
        statements.NextStatement();
        EXPECT_FALSE(statements.IsLastStatement());
        statements.NextStatement();
        EXPECT_TRUE(statements.GetCurrentStatementText().startsWith(QStringLiteral("select 2")));
        EXPECT_TRUE(statements.IsLastStatement());
        EXPECT_EQ(Count(), 2);
    }
    model.SetAllText(QStringLiteral("select 1;\r\nselect ';' -- x;"));
    EXPECT_EQ(Count(), 2) << "an open-ended last statement counts";
    model.SetAllText(QStringLiteral("select 1;;select 2"));
    statements.MakeCurrentAt(model.TextLength());
    EXPECT_EQ(statements.GetCurrentStatementText(), QStringLiteral("select 2"));
    EXPECT_TRUE(statements.HasCurrentStatement());
}

// Where only comments and blanks are left, the statement is the empty one after the end of
// the text: its text is empty, never the comment's last character sent as a statement.
TEST_F(ColouredScriptTest, NoStatementIsMadeOfAComment) {
    for (const char* script : {"/* only a note */", "-- note", "{call p}", "  ;; /* a */ ;"}) {
        SCOPED_TRACE(script);
        model.SetAllText(QString::fromUtf8(script));
        statements.ResetCurrentStatement();
        statements.NextStatement();
        EXPECT_EQ(statements.GetCurrentStatementText(), QString());
        EXPECT_EQ(statements.Start(), model.TextLength() + 1);
        EXPECT_TRUE(statements.IsLastStatement());
    }
    const QString script = QStringLiteral("select 1; -- done");
    model.SetAllText(script);
    statements.MakeCurrentAt(script.size());
    EXPECT_EQ(statements.GetCurrentStatementText(), QString())
        << "the caret in the trailing comment selects no text";
    statements.PreviousStatement();
    EXPECT_EQ(statements.GetCurrentStatementText(), QStringLiteral("select 1;"));
    statements.ResetCurrentStatement();
    statements.NextStatement();
    EXPECT_EQ(statements.GetCurrentStatementText(), QStringLiteral("select 1;"));
    EXPECT_TRUE(statements.IsLastStatement());
}

// The statements of a script as the finder walks it: each one's prepared text.
std::vector<QString> WalkedStatements(TKxScriptStatements& statements) {
    std::vector<QString> walked;
    statements.ResetCurrentStatement();
    statements.NextStatement();
    walked.push_back(PrepareStatementText(statements.GetCurrentStatementText(), false));
    while (!statements.IsLastStatement()) {
        statements.NextStatement();
        walked.push_back(PrepareStatementText(statements.GetCurrentStatementText(), false));
    }
    return walked;
}

// A routine's or trigger's body is one statement with its CREATE: the ";" inside it separate
// nothing, nor do those of dollar-quoted text. Everything else still ends at its first ";".
TEST_F(ColouredScriptTest, BodiesOfRoutinesAndTriggersAreOneStatement) {
    const QString script = QStringLiteral(
        "create table audit_log (id integer);\n"
        "CREATE TEMP TRIGGER trg AFTER INSERT ON t FOR EACH ROW\n"
        "BEGIN\n  INSERT INTO audit_log VALUES (new.id);\n"
        "  DELETE FROM audit_log WHERE id < CASE WHEN new.end > 0 THEN 1 ELSE 2 END;\nEND;\n"
        "create or replace function f() returns trigger language plpgsql as $$\n"
        "begin\n  delete from audit_log where id <= 50;\n  return new;\nend;\n$$;\n"
        "CREATE FUNCTION g(begin int) RETURNS int AS $body$ select 1; $body$ LANGUAGE sql;\n"
        "DO $$ BEGIN PERFORM 1; END $$;\n"
        "create function h() returns int language sql begin atomic select 1; select 2; end;\n"
        "CREATE DEFINER=`root`@`localhost` PROCEDURE p()\nBEGIN\n"
        "  IF 1 THEN SELECT 1; END IF;\n  BEGIN SELECT 2; END;\n"
        "  CASE WHEN 1 THEN SELECT 3; END CASE;\nEND;\n"
        "begin;\ninsert into audit_log values (1);\ncommit;\n"
        "create view v as select 1 as begin;\n"
        "create rule r as on insert to a do also (insert into b values (1); delete from c);\n"
        "select E'end\\'; begin' as e;\nselect 'end'");
    model.SetAllText(script);
    const std::vector<QString> walked = WalkedStatements(statements);
    ASSERT_EQ(walked.size(), 14u);
    EXPECT_TRUE(walked[1].startsWith(QStringLiteral("CREATE TEMP TRIGGER")));
    EXPECT_TRUE(walked[1].endsWith(QStringLiteral("ELSE 2 END;\nEND")));
    EXPECT_TRUE(walked[2].endsWith(QStringLiteral("end;\n$$")));
    EXPECT_TRUE(walked[3].endsWith(QStringLiteral("LANGUAGE sql"))) << "a parameter named begin";
    EXPECT_EQ(walked[4], QStringLiteral("DO $$ BEGIN PERFORM 1; END $$"));
    EXPECT_TRUE(walked[5].endsWith(QStringLiteral("select 2; end")));
    EXPECT_TRUE(walked[6].endsWith(QStringLiteral("END CASE;\nEND")));
    EXPECT_EQ(walked[7], QStringLiteral("begin")) << "a transaction's BEGIN stays a statement";
    EXPECT_EQ(walked[8], QStringLiteral("insert into audit_log values (1)"));
    EXPECT_EQ(walked[9], QStringLiteral("commit"));
    EXPECT_EQ(walked[10], QStringLiteral("create view v as select 1 as begin"));
    EXPECT_TRUE(walked[11].endsWith(QStringLiteral("delete from c)"))) << "a rule's actions";
    EXPECT_EQ(walked[12], QStringLiteral("select E'end\\'; begin' as e"));
    EXPECT_EQ(walked[13], QStringLiteral("select 'end'"));
    EXPECT_EQ(Count(), 14) << "the count follows the same rule";

    // From inside a body, the finder selects the whole statement; Previous steps over it.
    // (Positions are the editor's, whose text has CR LF breaks.)
    const QString& text = model.Text();
    statements.MakeCurrentAt(text.indexOf(QStringLiteral("DELETE FROM audit_log")) + 1);
    EXPECT_TRUE(statements.GetCurrentStatementText().startsWith(QStringLiteral("CREATE TEMP")));
    statements.MakeCurrentAt(text.indexOf(QStringLiteral("return new;")) + 11);
    EXPECT_TRUE(statements.GetCurrentStatementText().startsWith(QStringLiteral("create or")));
    statements.MakeCurrentAt(text.indexOf(QStringLiteral("begin;")) + 1);
    statements.PreviousStatement();
    EXPECT_TRUE(statements.GetCurrentStatementText().startsWith(QStringLiteral("CREATE DEFINER")));
    EXPECT_FALSE(statements.IsFirstStatement());

    // An edit inside a body is seen at once: the separators are found again.
    const int end = text.indexOf(QStringLiteral("END;\r\ncreate or"));
    TMCRange range(&model);
    range.SetRStart(end + 1);
    range.SetRLength(3);
    model.ReplaceRangeText(range, QStringLiteral("xyz"));
    statements.MakeCurrentAt(model.Text().indexOf(QStringLiteral("DELETE FROM audit_log")) + 1);
    EXPECT_TRUE(statements.GetCurrentStatementText().endsWith(QStringLiteral("select 'end'")))
        << "without its END the body runs on, as the sqlite3 shell waits for it";
}

// The separators found once are kept across edits where the edits cannot change them (well
// before the first edit): after any edits, the finder selects what a fresh one selects.
TEST_F(ColouredScriptTest, SeparatorsKeptAcrossEditsAreThoseAFreshFinderFinds) {
    const QStringList pieces{
        QStringLiteral(";"),        QStringLiteral("begin"),
        QStringLiteral("end"),      QStringLiteral("case"),
        QStringLiteral("$$"),       QStringLiteral("'"),
        QStringLiteral("--"),       QStringLiteral("\n"),
        QStringLiteral(" "),        QStringLiteral("create trigger t after insert on a "),
        QStringLiteral("select 1"), QStringLiteral("x"),
        QStringLiteral("/*"),       QStringLiteral("*/")};
    std::mt19937 random(4711);
    const auto number = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    QString script;
    for (int i = 0; i < 400; ++i)
        script += pieces[number(0, static_cast<int>(pieces.size()) - 1)];
    model.SetAllText(script);
    for (int round = 0; round < 300; ++round) {
        const int length = model.TextLength();
        // Mostly edits near the end, where the kept separators matter; some anywhere.
        const int at =
            round % 4 == 0 ? number(1, length + 1) : number(std::max(1, length - 200), length + 1);
        TMCRange range(&model);
        range.SetRStart(at);
        range.SetRLength(number(0, 3));
        model.ReplaceRangeText(range, pieces[number(0, static_cast<int>(pieces.size()) - 1)]);
        TKxScriptStatements fresh(model);
        KxAttachSyntaxSpans(fresh, model.SyntaxColoring());
        for (int probe = 0; probe < 5; ++probe) {
            const int position = number(1, std::max(1, model.TextLength()));
            statements.MakeCurrentAt(position);
            fresh.MakeCurrentAt(position);
            ASSERT_EQ(statements.Start(), fresh.Start()) << "round " << round << " at " << position;
            ASSERT_EQ(statements.End(), fresh.End()) << "round " << round << " at " << position;
        }
    }
}

TEST_F(ColouredScriptTest, DirectiveCommentsFollowTheSetting) {
    model.SetAllText(QStringLiteral("# x;"));
    EXPECT_EQ(Count(), 1);
    KxSetDirectiveCommentStyle(model.SyntaxColoring(), true);
    EXPECT_EQ(Count(), 0);
    KxSetDirectiveCommentStyle(model.SyntaxColoring(), false);
    EXPECT_EQ(Count(), 1);
}

} // namespace
