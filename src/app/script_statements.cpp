#include "app/script_statements.h"

#include "app/statement_scanner.h"
#include "editor/custom_editor.h"
#include "editor/syntax_coloring.h"
#include "foundation/kx_timer.h"
#include "foundation/temp_cursor.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>

namespace kx {

// The count runs on a copy of the text and of the shielded stretches, so the editor may
// change while it runs; its result travels back as a queued call.
class TStatementCountThread : public QThread {
public:
    TStatementCountThread(QString text, TKxShieldedSpans shielded, QObject* receiver,
                          std::function<void(int)> finished)
        : m_text(std::move(text)), m_shielded(std::move(shielded)), m_receiver(receiver),
          m_finished(std::move(finished)) {}

    void Stop() { m_stop = true; }

protected:
    void run() override {
        const int count = KxCountStatements(m_text, m_shielded, &m_stop);
        if (count < 0)
            return;
        QMetaObject::invokeMethod(
            m_receiver, [finished = m_finished, count] { finished(count); }, Qt::QueuedConnection);
    }

private:
    const QString m_text;
    const TKxShieldedSpans m_shielded;
    QObject* m_receiver;
    std::function<void(int)> m_finished;
    std::atomic<bool> m_stop{false};
};

namespace {

// A copy of the script and of its comments and quoted text, as the count thread has them.
class TSnapshotText final : public TKxStatementText {
public:
    TSnapshotText(const QString& text, const TKxShieldedSpans& shielded,
                  const std::atomic<bool>* stop)
        : m_text(text), m_shielded(shielded), m_stop(stop) {}

    bool Stopped() const { return m_stopped; }

protected:
    bool Reaches(qint64 position) override {
        // Asked for every position read, so a stop request is seen within a few thousand
        // characters even inside one long statement.
        constexpr qint64 kStopCheckMask = 4095;
        if ((position & kStopCheckMask) == 0)
            StopAsked();
        return !m_stopped && position <= m_text.size();
    }
    QChar At(qint64 position) override { return m_text.at(position - 1); }
    qint64 NextSemicolon(qint64 from) override {
        // In pieces, so that a stop request is still seen within one long statement.
        constexpr qint64 kPiece = 1 << 16;
        while (Reaches(from) && !StopAsked()) {
            const qint64 end = std::min<qint64>(from + kPiece, m_text.size() + 1);
            const qsizetype found =
                QStringView(m_text).first(end - 1).indexOf(QLatin1Char(';'), from - 1);
            if (found >= 0)
                return found + 1;
            from = end;
        }
        return from;
    }
    TSyntaxStyleKind KindAt(qint64 position) override {
        const auto it =
            std::upper_bound(m_shielded.begin(), m_shielded.end(), position,
                             [](qint64 p, const TKxShieldedSpan& span) { return p < span.First; });
        if (it == m_shielded.begin())
            return TSyntaxStyleKind::Other;
        const TKxShieldedSpan& span = *std::prev(it);
        return position <= span.Last ? span.Kind : TSyntaxStyleKind::Other;
    }

private:
    bool StopAsked() {
        if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed))
            m_stopped = true;
        return m_stopped;
    }

    const QString& m_text;
    const TKxShieldedSpans& m_shielded;
    const std::atomic<bool>* m_stop;
    bool m_stopped = false;
};

} // namespace

int KxCountStatements(const QString& text, const TKxShieldedSpans& shielded,
                      const std::atomic<bool>* stop) {
    TSnapshotText snapshot(text, shielded, stop);
    int count = 0;
    for (qint64 p = 1;;) {
        const TKxStatementSpan span = snapshot.StatementFrom(p);
        if (span.Start > text.size() || snapshot.Stopped())
            break;
        ++count;
        p = span.End + 1;
    }
    return snapshot.Stopped() ? -1 : count;
}

// The current statement's two positions, kept in the editor's ranges so that they follow
// every edit the moment it is made. Found again from where it began only once the edit
// settles, the current statement would otherwise be whichever statement has come to lie at
// its old position: lengthening an earlier statement made the one before it current.
class TKxScriptStatements::TCurrentSpan final : public TCustomRange {
public:
    TCurrentSpan(int& start, int& end) : m_start(start), m_end(end) {}

    int GetRStart() const override { return m_start; }
    int GetREnd() const override { return m_end; }
    void AdjustToEdit(int a, int b, int delta) override {
        // The reset state (1, -1) lies before any edit and stays what it is.
        const TKxAdjustedSpan span = KxAdjustSpanToEdit(m_start, m_end, a, b, delta, false);
        m_start = span.Start;
        m_end = span.End;
    }

private:
    int& m_start;
    int& m_end;
};

TKxScriptStatements::TKxScriptStatements(TCustomEditor& editor)
    : m_editor(editor),
      m_settleTimer(std::make_unique<TKxTimer>(1000, nullptr, TKxLifetime::OwnerOwned)),
      m_context(std::make_unique<QObject>()) {
    // Settled by the timer, the text shows its current statement even when it had none (a
    // script just loaded).
    m_settleTimer->OnTimer = [this](TKxTimer* timer) {
        timer->Stop();
        StartCount();
        FindCurrentStatement();
    };
    m_span = m_editor.Ranges().Add<TCurrentSpan>(m_start, m_end);
}

TKxScriptStatements::~TKxScriptStatements() {
    m_editor.Ranges().Destroy(m_span);
    m_settleTimer->Stop();
    StopCount();
}

qint64 TKxStatementText::NextSemicolon(qint64 from) {
    while (Reaches(from) && At(from) != QLatin1Char(';'))
        ++from;
    return from;
}

qint64 TKxStatementText::SeparatorFrom(qint64 start) {
    TKxStatementScanner scanner;
    qint64 p = start;
    while (Reaches(p)) {
        if (scanner.Plain()) {
            // Most statements: only a ";" matters, and only its kind is asked for.
            p = NextSemicolon(p);
            if (!Reaches(p) || KindAt(p) == TSyntaxStyleKind::Other)
                return p;
        } else if (scanner.Feed(At(p), KindAt(p))) {
            return p;
        }
        ++p;
    }
    return p;
}

bool TKxStatementText::IsEmptyStatementText(qint64 position) {
    const QChar c = At(position);
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
        c == QLatin1Char('\r'))
        return true;
    // Quoted text is statement text: only comments and separators are passed over.
    const TSyntaxStyleKind kind = KindAt(position);
    return kind == TSyntaxStyleKind::Comment ||
           (c == QLatin1Char(';') && kind == TSyntaxStyleKind::Other);
}

TKxStatementSpan TKxStatementText::StatementFrom(qint64 start) {
    // Leading blanks, comments and further separators: an empty statement («;;», a statement
    // of only a comment) is stepped over, so it never swallows the next one. When nothing but
    // such text is left, the statement is the empty one after the end of the text (as in an
    // empty script), never the last character of a comment: that character alone would be
    // sent to the data source as a statement.
    while (Reaches(start) && IsEmptyStatementText(start))
        ++start;
    if (!Reaches(start))
        return {start, start + 1};
    const qint64 separator = SeparatorFrom(start);
    // Without a separator the statement runs to the last character of the text.
    const qint64 end = Reaches(separator) ? separator : separator - 1;
    return {start, std::max(end, start + 1)};
}

bool TKxStatementText::StatementFollows(qint64 end) {
    qint64 p = std::max<qint64>(end + 1, 1);
    while (Reaches(p) && IsEmptyStatementText(p))
        ++p;
    return Reaches(p);
}

// The editor's text as the rules read it, for the length of one call: the text cannot change
// meanwhile.
class TKxScriptStatements::TEditorText final : public TKxStatementText {
public:
    explicit TEditorText(const TKxScriptStatements& statements)
        : m_statements(statements), m_length(statements.Length()) {}

protected:
    bool Reaches(qint64 position) override { return position <= m_length; }
    QChar At(qint64 position) override { return m_statements.At(static_cast<int>(position)); }
    qint64 NextSemicolon(qint64 from) override {
        const qsizetype found = m_statements.m_editor.Text().indexOf(QLatin1Char(';'), from - 1);
        return found < 0 ? m_length + 1 : found + 1;
    }
    TSyntaxStyleKind KindAt(qint64 position) override {
        return m_statements.m_kindAt ? m_statements.m_kindAt(static_cast<int>(position))
                                     : TSyntaxStyleKind::Other;
    }

private:
    const TKxScriptStatements& m_statements;
    const qint64 m_length;
};

QChar TKxScriptStatements::At(int position) const {
    return m_editor.Text().at(position - 1);
}

int TKxScriptStatements::Length() const {
    return m_editor.TextLength();
}

int TKxScriptStatements::SeparatorBefore(int position) const {
    const std::uint64_t edit = m_editor.EditCount();
    const std::uint64_t generation = m_kindGeneration ? m_kindGeneration() : 0;
    if (!m_separatorsValid || generation != m_separatorsGeneration) {
        m_separators.clear();
        m_scannedTo = 1;
    } else if (edit != m_separatorsEdit) {
        // Separators well before the first edit stand: what decides one (the text before it,
        // what the colouring makes of it, which looks a marker's length ahead) is unchanged.
        const int unchanged =
            m_editor.FirstPositionEditedSince(m_separatorsEdit) - TCustomStyles::kBeginLookahead;
        const auto kept = std::lower_bound(m_separators.begin(), m_separators.end(), unchanged);
        m_separators.erase(kept, m_separators.end());
        m_scannedTo = m_separators.empty() ? 1 : m_separators.back() + 1;
    }
    m_separatorsEdit = edit;
    m_separatorsGeneration = generation;
    m_separatorsValid = true;
    TEditorText text(*this);
    const int length = Length();
    while (m_scannedTo < position && m_scannedTo <= length) {
        const qint64 separator = text.SeparatorFrom(m_scannedTo);
        if (separator > length) {
            m_scannedTo = length + 1;
            break;
        }
        m_separators.push_back(static_cast<int>(separator));
        m_scannedTo = static_cast<int>(separator) + 1;
    }
    const auto it = std::lower_bound(m_separators.begin(), m_separators.end(), position);
    return it == m_separators.begin() ? 0 : *std::prev(it);
}

bool TKxScriptStatements::OnlyEmptyText(int first, int last) const {
    TEditorText text(*this);
    for (int p = std::max(first, 1); p <= last; ++p) {
        if (!text.IsEmptyStatementText(p))
            return false;
    }
    return true;
}

TKxStatementSpan TKxScriptStatements::StatementAround(int start) const {
    start = std::clamp(start, 1, std::max(Length(), 1));
    TEditorText text(*this);
    return text.StatementFrom(SeparatorBefore(start) + 1);
}

void TKxScriptStatements::FindCurrentStatement() {
    TKxTempCursor waitCursor;
    const TKxStatementSpan span = StatementAround(m_start);
    m_start = static_cast<int>(span.Start);
    m_end = static_cast<int>(span.End);
    HighlightCurrentStatement();
    if (OnStatementChanged)
        OnStatementChanged();
}

bool TKxScriptStatements::EditPending() const {
    return m_settleTimer->Running();
}

void TKxScriptStatements::SettleEdit() {
    if (!EditPending())
        return;
    m_settleTimer->Stop();
    StartCount();
    // Without a current statement (none shown: a script just loaded, or the current one typed
    // over) there is nothing to follow; the action's own rule makes the statement current,
    // Next and Execute the one from there on, as when no edit was pending.
    if (HasCurrentStatement())
        FindCurrentStatement();
}

TKxScriptStatements::TSettled TKxScriptStatements::SettledStatement() const {
    if (!HasCurrentStatement()) {
        // Execute makes current what Next would, and runs it.
        QString text;
        if (m_end < Length()) {
            const TKxStatementSpan next = StatementAround(std::max(m_end + 1, 1));
            text = StatementText(static_cast<int>(next.Start), static_cast<int>(next.End));
        }
        return {text, IsFirstFrom(m_start), IsLastFrom(m_end)};
    }
    int start = m_start;
    int end = m_end;
    if (EditPending()) {
        const TKxStatementSpan span = StatementAround(m_start);
        start = static_cast<int>(span.Start);
        end = static_cast<int>(span.End);
    }
    return {StatementText(start, end), IsFirstFrom(start), IsLastFrom(end)};
}

void TKxScriptStatements::NextStatement() {
    SettleEdit();
    // Without a current statement, Next makes the first one current.
    if (HasCurrentStatement() ? IsLastStatement() : m_end >= Length())
        return;
    m_start = std::max(m_end + 1, 1);
    FindCurrentStatement();
    if (OnShowPosition)
        OnShowPosition(m_start, m_end);
}

void TKxScriptStatements::PreviousStatement() {
    SettleEdit();
    m_start = std::clamp(m_start, 1, std::max(Length(), 1));
    // The separator that ends the previous statement, over the empty statements between
    // (their separators, blanks and comments), into the previous statement that has text.
    int separator = SeparatorBefore(m_start);
    while (separator > 0) {
        const int before = SeparatorBefore(separator);
        if (!OnlyEmptyText(before + 1, separator - 1))
            break;
        separator = before;
    }
    m_start = std::max(separator, 1);
    FindCurrentStatement();
    if (OnShowPosition)
        OnShowPosition(m_start, m_start);
}

void TKxScriptStatements::MakeCurrentAt(int position) {
    // The position is one in the text as it is now: what a pending edit would find from the
    // old current statement no longer matters, but the count still follows the edit.
    if (EditPending()) {
        m_settleTimer->Stop();
        StartCount();
    }
    m_start = position;
    FindCurrentStatement();
}

bool TKxScriptStatements::IsFirstStatement() const {
    return IsFirstFrom(m_start);
}

bool TKxScriptStatements::IsFirstFrom(int start) const {
    const int separator = SeparatorBefore(std::min(start, Length() + 1));
    return separator == 0 || OnlyEmptyText(1, separator);
}

bool TKxScriptStatements::IsLastStatement() const {
    return IsLastFrom(m_end);
}

bool TKxScriptStatements::IsLastFrom(int end) const {
    return !TEditorText(*this).StatementFollows(end);
}

void TKxScriptStatements::ResetCurrentStatement() {
    m_start = 1;
    m_end = -1;
    m_editor.RowRanges().clear();
    m_editor.WholeText().InvalidateRange();
    if (OnStatementChanged)
        OnStatementChanged();
}

QString TKxScriptStatements::GetCurrentStatementText() const {
    return StatementText(m_start, m_end);
}

QString TKxScriptStatements::StatementText(int start, int end) const {
    if (end < start)
        return {};
    TMCRange range(&m_editor);
    range.SetRStart(start);
    range.SetREnd(end);
    return KxConvertLineBreaks(range.GetText(), m_lineBreak);
}

void TKxScriptStatements::SetHighlightColor(TColor color) {
    m_highlightColor = color;
    if (HasCurrentStatement())
        HighlightCurrentStatement();
}

void TKxScriptStatements::HighlightCurrentStatement() {
    std::vector<TRowRangeObj>& rows = m_editor.RowRanges();
    rows.clear();
    rows.push_back(
        {m_editor.PosToRowCol(m_start).Row, m_editor.PosToRowCol(m_end).Row, m_highlightColor});
    m_editor.WholeText().InvalidateRange();
}

void TKxScriptStatements::StopCount() {
    if (!m_countThread)
        return;
    m_countThread->Stop();
    m_countThread->wait();
    m_countThread.reset();
}

void TKxScriptStatements::WaitForCount() {
    if (m_countThread)
        m_countThread->wait();
}

TKxShieldedSpans TKxScriptStatements::ShieldedSpans() const {
    TKxShieldedSpans shielded = m_shieldSnapshot ? m_shieldSnapshot() : TKxShieldedSpans();
    std::sort(shielded.begin(), shielded.end(),
              [](const TKxShieldedSpan& a, const TKxShieldedSpan& b) { return a.First < b.First; });
    return shielded;
}

void TKxScriptStatements::StartCount() {
    StopCount();
    m_countThread =
        std::make_unique<TStatementCountThread>(m_editor.Text(), ShieldedSpans(), m_context.get(),
                                                [this](int count) { CountFinished(count); });
    m_countThread->start();
}

void TKxScriptStatements::CountFinished(int count) {
    m_statementCount = count;
    if (OnCountFinished)
        OnCountFinished(count);
}

void TKxScriptStatements::TextChanged() {
    m_settleTimer->Restart();
    FollowEdit();
}

void TKxScriptStatements::FollowEdit() {
    // Only the rows move with the text here; the statement's bounds, which take a search,
    // wait until the edit settles, so the band does not jump about while a quote or a
    // comment is half typed.
    std::vector<TRowRangeObj>& rows = m_editor.RowRanges();
    if (HasCurrentStatement()) {
        const int first = m_editor.PosToRowCol(m_start).Row;
        const int last = m_editor.PosToRowCol(m_end).Row;
        if (rows.size() == 1 && rows[0].FirstRow == first && rows[0].LastRow == last)
            return;
        rows.assign(1, {first, last, m_highlightColor});
    } else {
        // The statement was overwritten: no band until the edit settles.
        if (rows.empty())
            return;
        rows.clear();
    }
    m_editor.WholeText().InvalidateRange();
}

int TKxScriptStatements::EditSettleDelay() const {
    return m_settleTimer->Interval();
}

void TKxScriptStatements::SetEditSettleDelay(int milliseconds) {
    m_settleTimer->SetInterval(milliseconds);
}

} // namespace kx
