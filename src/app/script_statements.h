#pragma once

#include "app/statement_source.h"
#include "editor/line_breaks.h"
#include "editor/syntax_ranges.h"
#include "foundation/colors.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kx {

class TCustomEditor;
class TKxTimer;
class TStatementCountThread;

// A stretch of the script (1-based, inclusive) where a ";" separates nothing: a comment or
// quoted text, as the syntax colouring shows it.
struct TKxShieldedSpan {
    int First = 0;
    int Last = 0;
    TSyntaxStyleKind Kind = TSyntaxStyleKind::Comment;
};
using TKxShieldedSpans = std::vector<TKxShieldedSpan>;

// Where a statement lies: its first position and its last (its separator, or the end of the
// text), 1-based.
struct TKxStatementSpan {
    qint64 Start = 1;
    qint64 End = 0;
};

// The rules that divide a script into statements, over whatever holds its text: a ";" outside
// comments and quoted text ends a statement, unless it stands inside the BEGIN … END body of
// a routine or trigger the statement creates (TKxStatementScanner); blanks, comments and
// further separators make an empty statement, which is stepped over. The editor's statements
// and those a batch run reads from its file as it goes both follow them, so the two find the
// same statements.
class TKxStatementText {
public:
    virtual ~TKxStatementText() = default;

    // The separator that ends the statement beginning at `start` (where a statement begins:
    // at the start of the text or after a separator), or the first position the text does not
    // reach when none does.
    qint64 SeparatorFrom(qint64 start);
    // Blanks, comments and, where a statement begins, separators: all that an empty
    // statement holds.
    bool IsEmptyStatementText(qint64 position);
    // The statement at `start` (where a statement begins) or, over empty statements, after
    // it, up to its separator or the end of the text. An empty rest gives the empty statement
    // after the end of the text.
    TKxStatementSpan StatementFrom(qint64 start);
    // Whether a statement follows the one that ends at `end`: statement text after it, not
    // just what empty statements hold. Text after the last separator is a statement too: the
    // last one, as the data source's own tools run it.
    bool StatementFollows(qint64 end);

protected:
    // Whether the text reaches `position`; a text read a piece at a time reads on to know.
    virtual bool Reaches(qint64 position) = 0;
    // The character at a position the text reaches and what the colouring makes of it.
    virtual QChar At(qint64 position) = 0;
    virtual TSyntaxStyleKind KindAt(qint64 position) = 0;
    // The position of the next ";" from `from` on, or the first position the text does not
    // reach; a text held whole answers with one search instead of a call per character.
    virtual qint64 NextSemicolon(qint64 from);
};

// The statements of the script in the editor, divided by the rules of TKxStatementText.
// Keeps the current statement (Start and End, 1-based), finds and moves it, highlights its
// rows, counts the statements in the background and follows the text about a second after
// the last edit. It needs no window: what is a comment or quoted text comes from the syntax
// colouring through the callbacks, which the editor that owns the colouring sets.
//
// Whether a ";" ends a statement depends on how the statement began (a trigger's body), so
// the separators are found reading forward from the start of the script, and kept until the
// text or its colouring changes: moving back to the previous statement looks them up.
class TKxScriptStatements : public TKxStatementSource {
public:
    using KindTest = std::function<TSyntaxStyleKind(int position)>;
    using ShieldSnapshot = std::function<TKxShieldedSpans()>;
    using Generation = std::function<std::uint64_t()>;

    explicit TKxScriptStatements(TCustomEditor& editor);
    ~TKxScriptStatements() override;
    TKxScriptStatements(const TKxScriptStatements&) = delete;
    TKxScriptStatements& operator=(const TKxScriptStatements&) = delete;

    // What the text at position p (1-based) is: comment, quoted text or other; without a
    // test everything is other.
    void SetKindTest(KindTest test) { m_kindAt = std::move(test); }
    // All stretches of comments and quoted text at this moment, for a count that runs while
    // the text changes.
    void SetShieldSnapshot(ShieldSnapshot snapshot) { m_shieldSnapshot = std::move(snapshot); }
    // A number that changes whenever what the kind test answers may have changed (the
    // colouring was redone), so separators found before are found again.
    void SetKindGeneration(Generation generation) { m_kindGeneration = std::move(generation); }
    // The line breaks the script's file uses: the statement texts handed out have them (the
    // editor keeps CR LF inside whatever the file had).
    TKxLineBreak LineBreak() const { return m_lineBreak; }
    void SetLineBreak(TKxLineBreak lineBreak) { m_lineBreak = lineBreak; }

    // The current statement follows every edit at once, as a live range of the editor does:
    // text typed before it moves it on, text typed inside it widens it. Where it begins and
    // ends is found again when the edit settles.
    int Start() const { return m_start; }
    int End() const { return m_end; }
    void SetStart(int start) { m_start = start; }
    bool HasCurrentStatement() const override { return m_start >= 1 && m_start < m_end; }

    void FindCurrentStatement();
    // Next and Previous move from the current statement as the text is now: a pending edit
    // is settled first.
    void NextStatement() override;
    void PreviousStatement();
    // Makes the statement at `position` current (a ";" selects the statement it ends).
    void MakeCurrentAt(int position);
    // True when no statement with text comes before the current one.
    bool IsFirstStatement() const;
    // True when no statement follows the current one.
    bool IsLastStatement() const override;
    void ResetCurrentStatement();
    // With the script's own line breaks.
    QString GetCurrentStatementText() const override;

    // Whether the text changed and the current statement and the count have not followed
    // yet (the edit-settle timer runs).
    bool EditPending() const;
    // Settles a pending edit now: the current statement is found in the text as it is and
    // the statements are counted again. Nothing happens without a pending edit, and without
    // a current statement none is made. Whatever acts on the current statement calls this
    // first, so it never acts on the statement found before the last keystroke.
    void SettleEdit();
    // The current statement as acting on it now would find it: with an edit pending, what
    // SettleEdit would make current; without a current statement, the one Next (and so
    // Execute) would make current. Changes nothing, so the highlight may wait for the edit to
    // settle while the actions' enabling does not.
    struct TSettled {
        QString Text;
        bool First = true;
        bool Last = true;
    };
    TSettled SettledStatement() const;

    TColor HighlightColor() const { return m_highlightColor; }
    // Re-highlights at once.
    void SetHighlightColor(TColor color);
    void HighlightCurrentStatement();

    // The statements a run of the whole script makes (empty ones are not counted); -1 until
    // the first count has finished.
    int StatementCount() const { return m_statementCount; }
    // Stops a running count, waits for it, and starts a new one on a copy of the text and of
    // ShieldedSpans().
    void StartCount();
    // The stretches of comments and quoted text at this moment, sorted by position: what a
    // count started now works with.
    TKxShieldedSpans ShieldedSpans() const;
    // Waits for a running count; for callers that need the result now.
    void WaitForCount();

    // Restarts the edit-settle timer; when it fires, the count and the current statement
    // follow the text.
    void TextChanged();
    int EditSettleDelay() const;
    void SetEditSettleDelay(int milliseconds);

    // Called after the current statement moved or was recomputed (the owner refreshes its
    // actions), after a count finished, and to scroll a position into view.
    std::function<void()> OnStatementChanged;
    std::function<void(int count)> OnCountFinished;
    std::function<void(int start, int end)> OnShowPosition;

private:
    class TEditorText;
    class TCurrentSpan;

    QChar At(int position) const;
    int Length() const;
    void StopCount();
    void CountFinished(int count);
    // The last separator before `position` (0 for none), from the separators found so far,
    // reading on from the last one found as far as needed.
    int SeparatorBefore(int position) const;
    // Whether positions first … last hold only blanks, comments and separators.
    bool OnlyEmptyText(int first, int last) const;
    // The statement FindCurrentStatement finds from `start`.
    TKxStatementSpan StatementAround(int start) const;
    bool IsFirstFrom(int start) const;
    bool IsLastFrom(int end) const;
    QString StatementText(int start, int end) const;
    // Moves the highlight along with the current statement after an edit.
    void FollowEdit();

    TCustomEditor& m_editor;
    KindTest m_kindAt;
    ShieldSnapshot m_shieldSnapshot;
    Generation m_kindGeneration;
    TKxLineBreak m_lineBreak = TKxLineBreak::LF;
    int m_start = 1;
    int m_end = -1;
    TColor m_highlightColor = 0xF0F0F0;
    int m_statementCount = -1;
    std::unique_ptr<TStatementCountThread> m_countThread;
    std::unique_ptr<TKxTimer> m_settleTimer;
    // Keeps m_start and m_end in step with every edit; owned by the editor's ranges.
    TCurrentSpan* m_span = nullptr;
    // Receives the count thread's queued result; dies with this object, dropping it.
    std::unique_ptr<QObject> m_context;
    // The separators found so far, in order: every one before m_scannedTo, which is where
    // a statement begins. Valid for the edit count and colouring generation they were found at.
    mutable std::vector<int> m_separators;
    mutable int m_scannedTo = 1;
    mutable std::uint64_t m_separatorsEdit = 0;
    mutable std::uint64_t m_separatorsGeneration = 0;
    mutable bool m_separatorsValid = false;
};

// The statements a run of `text` makes (empty ones are not counted), with the comments and
// quoted text of `shielded` (sorted by position). Stops early and answers -1 when `stop`
// becomes true.
int KxCountStatements(const QString& text, const TKxShieldedSpans& shielded,
                      const std::atomic<bool>* stop = nullptr);

} // namespace kx
