#include "app/script_comments.h"
#include "app/script_statements.h"
#include "app/statement_stream.h"
#include "editor/line_breaks.h"
#include "editor/script_file.h"
#include "editor/sql_syntax_setup.h"
#include "editor/syntax_coloring.h"
#include "support/raised.h"
#include "support/resident_memory.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace kx;

// The statements a script run goes through, in order, as the script executor walks them.
QStringList RunThrough(TKxStatementSource& source) {
    QStringList texts;
    if (!source.HasCurrentStatement())
        source.NextStatement();
    for (; !source.IsLastStatement(); source.NextStatement())
        texts << source.GetCurrentStatementText();
    return texts << source.GetCurrentStatementText();
}

// The style set-ups compared: the SQL colouring without and with "#" comments, and one whose
// "#" comments must begin their line (after blanks) and whose strings take "\" escapes, for
// the looks back the colouring makes.
constexpr int kSetups = 3;
void SetUpStyles(TSyntaxColoringProperties& coloring, int setup) {
    KxLoadSqlSyntaxSetup(coloring);
    KxSetDirectiveCommentStyle(coloring, setup > 0);
    if (setup == 2) {
        TCustomStyles& styles = coloring.CustomStyles();
        styles.Items(styles.FindStyleAt(u"#")).SetLineStartOnly(true);
        styles.Items(styles.FindStyleAt(u"#")).SetIgnoreLeadingBlanks(true);
        styles.Items(styles.FindStyleAt(u"'")).SetIgnoreChar(QStringLiteral("\\"));
    }
}

// The window's statements: the editor with the colouring.
struct TEditorStatements {
    explicit TEditorStatements(int setup) {
        SetUpStyles(editor.SyntaxColoring(), setup);
        KxAttachSyntaxSpans(statements, editor.SyntaxColoring());
        editor.SetAllowUndo(false);
    }
    QStringList Of(const QString& text) {
        editor.SetAllText(text);
        statements.ResetCurrentStatement();
        return RunThrough(statements);
    }
    TSyntaxTextModel editor;
    TKxScriptStatements statements{editor};
};

QStringList Streamed(TKxScriptReader& reader, const TCustomStyles& styles, qint64 readSize) {
    TKxStatementStream stream(reader, styles);
    stream.SetReadSize(readSize);
    return RunThrough(stream);
}

std::string Printable(const QByteArray& bytes) {
    return bytes.toPercentEncoding(" !\"#$&'()*+,-./:;<=>?@[]^_`{|}~").toStdString();
}

// What scripts are made of, separated by "|": separators, line breaks of every kind, the
// begin and end markers of every style alone and in spans (with separators inside), escape
// characters and text that is not ASCII.
const QList<QByteArray> kPieces = QByteArray("select 1|insert into t values (1, 'a')|x|1.5e+3|(|)|"
                                             " |\t|  |\n|\r\n|\r|\n\r|"
                                             ";|;;| ; |"
                                             "-- note; more|--|-|//|/|// x;|"
                                             "/*|*/|/* a; b */|*|{|}|{ c; }|"
                                             "'|'a;b'|''|\"|\"q;r\"|\\|\\'|?\?/|"
                                             "#|# d; e|  #x;|"
                                             "Grüße|€;|😀|\xEF\xBB\xBF|"
                                             "$$|$a$|$a$ x; 'y' $a$|a$$|$1|"
                                             "create trigger t after insert on x|"
                                             "create function f()|begin|BEGIN ATOMIC|end|"
                                             "END IF|case|end case|new.end|begin;")
                                      .split('|');

QByteArray RandomScript(std::mt19937& random) {
    const auto number = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    QByteArray script = number(0, 9) == 0 ? "\xEF\xBB\xBF" : ""; // a byte-order mark
    for (int i = number(0, 40); i > 0; --i) {
        // Rarely a byte that is not UTF-8, read as its Latin-1 character.
        if (number(0, 99) == 0)
            script += number(0, 1) == 0 ? "\xE9" : "\xC3";
        else
            script += kPieces[number(0, static_cast<int>(kPieces.size()) - 1)];
    }
    return script;
}

TEST(StatementStreamTest, FindsTheEditorsStatementsWhereverTheReadsEnd) {
    QTemporaryDir dir;
    std::mt19937 random(20240611);
    TEditorStatements editors[kSetups] = {TEditorStatements(0), TEditorStatements(1),
                                          TEditorStatements(2)};
    TSyntaxColoringCopy styles[kSetups];
    for (int setup = 0; setup < kSetups; ++setup)
        SetUpStyles(styles[setup], setup);
    int strayBytes = 0;
    int oneKinds = 0;
    for (int round = 0; round < 5000; ++round) {
        const QByteArray script = RandomScript(random);
        const int setup = round % kSetups;
        // Mostly a few bytes at a time, so that reads end inside every marker, span, line
        // break and character; sometimes one read takes it all.
        const qint64 readSize =
            round % 10 == 0 ? 1 << 16 : std::uniform_int_distribution<int>(1, 8)(random);
        const auto context = [&](const QStringList& streamed, const QStringList& expected) {
            return "script \"" + Printable(script) + "\", set-up " + std::to_string(setup) +
                   ", reads of " + std::to_string(readSize) + "\nstreamed " +
                   Printable(streamed.join(QStringLiteral("] [")).toUtf8()) + "\nexpected " +
                   Printable(expected.join(QStringLiteral("] [")).toUtf8());
        };
        // A new file each time: writing over the last one makes the file system flush it.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("%1.sql").arg(round));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        const TKxScriptFileText loaded = KxReadScriptFile(path);
        strayBytes += KxScriptEncodingFellBack(loaded.Encoding);
        // The window hands out its statements with the file's line breaks, the batch run
        // reads them from the file: in a file with one kind of break they are the same text.
        // The editor keeps one kind, so a file that mixes them agrees up to its breaks.
        const TKxLineBreak convention = KxDetectLineBreak(loaded.Text);
        editors[setup].statements.SetLineBreak(convention);
        const bool oneKind =
            KxConvertLineBreaks(KxNormalizeLineBreaks(loaded.Text), convention) == loaded.Text;
        const auto comparable = [&](const QStringList& texts) {
            if (oneKind)
                return texts;
            QStringList normalized;
            for (const QString& text : texts)
                normalized << KxNormalizeLineBreaks(text);
            return normalized;
        };
        const QStringList expected = comparable(editors[setup].Of(loaded.Text));
        TKxScriptReader reader(path);
        const QStringList streamed =
            comparable(Streamed(reader, styles[setup].CustomStyles(), readSize));
        ASSERT_EQ(streamed, expected) << context(streamed, expected);
        oneKinds += oneKind;
        TKxScriptReader counting(path);
        EXPECT_EQ(TKxStatementStream(counting, styles[setup].CustomStyles()).CountStatements(),
                  expected.size());

        // Standard input is read once, by the same rule as the file.
        QBuffer input;
        input.setData(script);
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        TKxScriptReader once(input);
        const QStringList streamedOnce =
            comparable(Streamed(once, styles[setup].CustomStyles(), readSize));
        ASSERT_EQ(streamedOnce, expected) << context(streamedOnce, expected);
    }
    EXPECT_GT(strayBytes, 100) << "scripts that are not UTF-8 were tried too";
    EXPECT_GT(oneKinds, 1000) << "scripts with one kind of line break were compared exactly";
}

// The stream passes over characters no begin marker starts with. A style may begin with any
// character, also one beyond ASCII or a letter: its separators are shielded all the same,
// wherever the reads end.
TEST(StatementStreamTest, StylesOfAnyMarkerShieldTheirSeparators) {
    const auto addStyles = [](TSyntaxColoringProperties& coloring) {
        TCustomStyle& guillemets = coloring.CustomStyles().Add();
        guillemets.SetBeginText(QStringLiteral("«"));
        guillemets.SetEndText(QStringLiteral("»"));
        guillemets.SetKind(TSyntaxStyleKind::Quoted);
        TCustomStyle& remark = coloring.CustomStyles().Add();
        remark.SetBeginText(QStringLiteral("REM"));
        remark.SetEndText(QStringLiteral("#13"));
        remark.SetKind(TSyntaxStyleKind::Comment);
    };
    TEditorStatements editor(0);
    addStyles(editor.editor.SyntaxColoring());
    TSyntaxColoringCopy styles;
    SetUpStyles(styles, 0);
    addStyles(styles);
    const QString script = QStringLiteral("select «a;b» from t;\nREM x; y\nselect 2;"
                                          "insert into é values ('«;');select 'REM;'");
    const QStringList expected{QStringLiteral("select «a;b» from t;"), QStringLiteral("select 2;"),
                               QStringLiteral("insert into é values ('«;');"),
                               QStringLiteral("select 'REM;'")};
    ASSERT_EQ(editor.Of(script), expected);
    for (const qint64 readSize : {1, 2, 3, 5, 1 << 16}) {
        QBuffer input;
        input.setData(script.toUtf8());
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        TKxScriptReader reader(input);
        EXPECT_EQ(Streamed(reader, styles.CustomStyles(), readSize), expected)
            << "reads of " << readSize;
    }
}

// A device whose read fails at its end.
class TFailingDevice : public QBuffer {
protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = QBuffer::readData(data, maxSize);
        if (count == 0)
            setErrorString(QStringLiteral("the disk went away"));
        return count == 0 ? -1 : count;
    }
};

TEST(StatementStreamTest, AReadThatFailsEndsTheStreamWithTheReason) {
    TFailingDevice device;
    device.setData("select 1;\nselect 2;\nselect 3 from a_table_with_a_long_name");
    ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    TKxScriptReader reader(device);
    TSyntaxColoringCopy styles;
    SetUpStyles(styles, 0);
    TKxStatementStream stream(reader, styles.CustomStyles());
    stream.SetReadSize(4);
    stream.NextStatement();
    EXPECT_EQ(stream.GetCurrentStatementText(), QStringLiteral("select 1;"));
    EXPECT_FALSE(stream.ReadFailed());
    stream.NextStatement();
    EXPECT_EQ(stream.GetCurrentStatementText(), QStringLiteral("select 2;"));
    // Where "select 3" ends is never known: the read fails first.
    const EKxException e = test::Raised([&] { stream.NextStatement(); });
    EXPECT_TRUE(e.GetMessage().contains(QStringLiteral("the disk went away")));
    EXPECT_EQ(e.GetRoutineName(), QStringLiteral("LoadFromFile"));
    EXPECT_TRUE(stream.ReadFailed());
}

TEST(StatementStreamTest, ALargeScriptIsNeverHeldWhole) {
    if (test::ResidentBytes() < 0)
        GTEST_SKIP() << "no /proc/self/statm";
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("large.sql"));
    const auto statement = [](qint64 i) {
        return QStringLiteral("insert into orders values (%1, 'customer %1; -- not a comment', "
                              "%2.5);")
            .arg(i)
            .arg(i % 1000);
    };
    qint64 statements = 0;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    while (file.pos() < (16 << 20)) {
        QString chunk;
        for (int i = 0; i < 10'000; ++i)
            chunk += statement(statements++) + QStringLiteral(" /* note; */\n");
        file.write(chunk.toUtf8());
    }
    file.close();

    TKxScriptReader reader(path);
    TSyntaxColoringCopy styles;
    SetUpStyles(styles, 0);
    TKxStatementStream stream(reader, styles.CustomStyles());
    stream.NextStatement();
    qint64 count = 1;
    qint64 before = 0;
    qint64 peak = 0;
    for (; !stream.IsLastStatement(); ++count) {
        stream.NextStatement();
        if (count % 10'000 == 0) {
            before = before == 0 ? test::ResidentBytes() : before;
            peak = std::max(peak, test::ResidentBytes());
        }
    }
    EXPECT_EQ(count, statements);
    EXPECT_EQ(stream.GetCurrentStatementText(), statement(statements - 1));
#if !defined(__SANITIZE_ADDRESS__)
    // The script's text alone would be 32 MB here.
    EXPECT_LT(peak - before, 4 << 20);
#endif
}

} // namespace
