#include "app/script_executor.h"

#include "app/application_settings.h"
#include "app/execution_log.h"
#include "app/statement_preparation.h"
#include "app/statement_source.h"
#include "dbcore/sql_literals.h"
#include "dbcore/sql_parameters.h"
#include "dbcore/sql_property.h"
#include "dbcore/sql_statement_base.h"
#include "dbcore/sql_statement_text.h"
#include "dbcore/sql_text_scanner.h"
#include "foundation/exceptions.h"
#include "foundation/message_box.h"
#include "odbc/odbc_call_in_flight.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_direct_statement.h"
#include "odbc/odbc_driver_traits.h"
#include "odbc/odbc_error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

namespace kx {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("KxQuerolt", text);
}

std::int64_t Now() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The names of the markers of `text`, each once (names compare without regard to case), in
// order of appearance; a ":" without a name is left to fail as unresolved.
QStringList MarkerNames(const QString& text) {
    QStringList names;
    QSet<QString> seen;
    for (const TKxSqlParameterMarker& marker : KxFindSqlParameterMarkers(text)) {
        if (!marker.name.isEmpty() && !seen.contains(marker.name.toUpper())) {
            seen.insert(marker.name.toUpper());
            names.append(marker.name);
        }
    }
    return names;
}

// Whether a diagnostic record of the ODBC failure `error` has a state `matches` accepts.
bool HasState(const std::exception& error, const std::function<bool(const QString&)>& matches) {
    const auto* odbc = dynamic_cast<const EODBCError*>(&error);
    return odbc != nullptr &&
           std::any_of(odbc->Diagnostics().begin(), odbc->Diagnostics().end(),
                       [&](const TSQLErrorDesc& record) { return matches(record.SQLState); });
}

// Whether the statement failed because the connection to the server is gone (the network,
// or a server that stopped or restarted): 08xxx are connection exceptions (08S01 the link,
// 08003 no connection, 08006 gone); 57P01-57P03 PostgreSQL shut down or cannot take
// connections now.
bool IsConnectionLost(const std::exception& error) {
    return HasState(error, [](const QString& state) {
        return state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P0"));
    });
}

// Whether the driver refused a "?" where it stands, not the statement: some positions take
// no parameter (a column default in DDL, a select-list item whose type nothing tells).
// 07002/07009: the driver counts or places markers differently; 42P02, 42P18: PostgreSQL
// finds no parameter there or cannot tell its type; HY105: the parameter's kind does not fit
// where it stands.
bool IsMarkerPlacementError(const std::exception& error) {
    return HasState(error, [](const QString& state) {
        return QStringList{QStringLiteral("07002"), QStringLiteral("07009"),
                           QStringLiteral("42P02"), QStringLiteral("42P18"),
                           QStringLiteral("HY105")}
            .contains(state);
    });
}

} // namespace

TKxScriptExecutor::TKxScriptExecutor(TKxStatementSource& statements, TKxPersistentData& store,
                                     TKxExecutionLog& log)
    : m_statements(statements), m_store(store), m_log(log),
      m_parameterValues(std::make_unique<TKxSqlParameterList>(nullptr)),
      m_executionTimeText(Tr("%1: %2").arg(Tr("SQL execution time"), QStringLiteral("?"))) {
    ProcessEvents = [] { QCoreApplication::processEvents(); };
}

TKxScriptExecutor::~TKxScriptExecutor() = default;

void TKxScriptExecutor::SetResultSet(TKxSqlStatementBase* resultSet) {
    m_resultSet = resultSet;
}

bool TKxScriptExecutor::AutoCommit() const {
    return m_connection == nullptr || KxInSet(m_connection->Attributes(), caAutoCommitTransactions);
}

bool TKxScriptExecutor::DoubleQuotesDelimitStrings() {
    return m_connection->IdentifierQuoteChar() != QStringLiteral("\"");
}

void TKxScriptExecutor::RefreshActions() {
    if (OnActionsChanged)
        OnActionsChanged();
}

void TKxScriptExecutor::Pump() {
    // Often enough for painting and Stop to feel immediate; a fast script of small statements
    // would otherwise spend more time polling for events than executing.
    constexpr std::int64_t kPumpIntervalMs = 15;
    const std::int64_t now = Now();
    if (now - m_lastPump < kPumpIntervalMs)
        return;
    m_lastPump = now;
    if (ProcessEvents)
        ProcessEvents();
}

void TKxScriptExecutor::Cancel() {
    Stop();
    KxCancelStatementInFlight();
}

void TKxScriptExecutor::BeginExecution() {
    m_stopRequested = false;
    m_parametersCancelled = false;
    m_answeredThisRun.clear();
    m_failedStatements = 0;
    m_statementsRun = 0;
    m_connectionLost = false;
    if (!m_statements.HasCurrentStatement())
        m_statements.NextStatement();
    m_executing = true;
    RefreshActions();
}

void TKxScriptExecutor::EndExecution() {
    // The connection stays open: the session's temporary tables, settings and attached
    // databases are there for the next run. Whoever owns the connection closes it.
    m_executing = false;
    RefreshActions();
}

void TKxScriptExecutor::ExecuteCurrentStatement() {
    if (m_connection == nullptr || m_executing)
        return;
    BeginExecution();
    try {
        ExecuteSqlStatement(m_statements.GetCurrentStatementText(), false);
    } catch (...) {
        EndExecution();
        throw;
    }
    EndExecution();
}

void TKxScriptExecutor::ExecuteRemainingStatements() {
    if (m_connection == nullptr || m_executing)
        return;
    BeginExecution();
    const std::int64_t runStart = Now();
    m_lastPump = 0; // the first pump always runs
    Pump();

    const auto finish = [this] { EndExecution(); };
    try {
        while (!m_statements.IsLastStatement() && !m_stopRequested) {
            ExecuteSqlStatement(m_statements.GetCurrentStatementText(), true);
            // A statement whose values were not given did not run: it stays current, so the
            // next run starts with it.
            if (m_parametersCancelled)
                break;
            m_statements.NextStatement();
            Pump();
        }
        if (!m_stopRequested)
            ExecuteSqlStatement(m_statements.GetCurrentStatementText(), true);
        m_log.LogTotalTime(Now() - runStart);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TKxScriptExecutor::ExecuteSqlStatement(const QString& rawText, bool inScript) {
    m_startTime = Now();
    ++m_statementsRun;
    bool logged = false;
    try {
        const bool directive = m_directiveCommentOverride >= 0 ? m_directiveCommentOverride != 0
                                                               : KxReadDirectiveComment(m_store);
        bool unclosedComment = false;
        QString text = PrepareStatementText(rawText, directive, true, &unclosedComment);
        if (m_connection == nullptr || text.isEmpty())
            return;
        // Sent without what follows the opener, «delete from t /* where id = 1;» would delete
        // every row; psql refuses such a text too.
        if (unclosedComment)
            KxRaise(Tr("The statement ends inside a comment that is never closed (\"/*\" or "
                       "\"{\" without its \"*/\" or \"}\"); nothing was sent"),
                    QStringLiteral("ExecuteSqlStatement"), nullptr);
        // Prepared either way, a text without a double quote is the same.
        if (!DoubleQuotesDelimitStrings() && rawText.contains(QLatin1Char('"')))
            text = PrepareStatementText(rawText, directive, false);
        const QStringList names = MarkerNames(text);
        // Where the server may read a backslash as an escape, the markers found here may
        // stand inside a literal there: a value written into the text could then end that
        // literal and run as SQL, a bound one would go where nobody sees it.
        if (!names.isEmpty() && KxHasBackslashInPlainLiteral(text) &&
            m_connection->DriverTraits().literalBackslashes != TKxBackslashRule::Ordinary)
            KxRaise(Tr("The statement has parameters and a backslash in a quoted text ('…\\…'), "
                       "which this data source may read as an escape character, so where its "
                       "parameters stand cannot be told for certain; nothing was sent. Write "
                       "that text as an escape string (E'…') or give it as a parameter value "
                       "too"),
                    QStringLiteral("ExecuteSqlStatement"), nullptr);
        if (!names.isEmpty() && !AskParameters(names)) {
            // The user cancelled the question: this statement and the rest of a run wait.
            m_stopRequested = true;
            m_parametersCancelled = true;
            --m_statementsRun;
            m_log.LogErrorMessage(Tr("Not run: the values of its parameters were not given "
                                     "(%1)")
                                      .arg(KxTrimLogText(text).left(200)));
            return;
        }

        // The time the user spent on the question is no execution time.
        if (!names.isEmpty())
            m_startTime = Now();
        const int kind = GetSQLStatementKind(text);
        logged = m_log.LogStatement(kind, text, ParameterValuesText(names));
        if (!AutoCommit() && m_connection->TransactionCount() == 0) {
            m_connection->SetActive(true);
            m_connection->BeginTransaction();
        }
        SQLLEN affected = -1;
        ExecuteBound(kind, text, !names.isEmpty(), &affected);
        m_log.LogResult(logged, Now() - m_startTime, affected);
    } catch (const std::exception& e) {
        ++m_failedStatements;
        m_log.LogError(e);
        // Once: a statement that finds the server still gone fails to connect, and there is
        // no session left to end.
        if (m_reopenAfterLostConnection && m_connection != nullptr && m_connection->Active() &&
            IsConnectionLost(e))
            EndLostSession();
        // A cancelled statement ends the run the user stopped: nothing to ask or show.
        if (m_stopRequested)
            return;
        // A run ends with its session, whatever the error action says: "continue" would fail
        // every statement left the same way (or each after a wait to connect), and a question
        // after every one would ask the same thing again.
        if (IsConnectionLost(e)) {
            m_connectionLost = true;
            if (inScript && m_reopenAfterLostConnection)
                m_log.LogErrorMessage(Tr("The run ends here: the statements after this one were "
                                         "not run."));
            throw;
        }
        if (!inScript)
            throw;
        const int action =
            m_errorActionOverride >= 0 ? m_errorActionOverride : KxReadErrorAction(m_store);
        if (!KxAskContinue(&e, action, Tr("Continue executing the remaining SQL statements")))
            throw;
    }
}

void TKxScriptExecutor::EndLostSession() {
    // Kept open, the connection would fail every statement from now on; closed, the next one
    // opens a new session. What the old one held is gone either way, which the user is told.
    try {
        m_connection->SetActive(false);
    } catch (const std::exception&) {
        // Closing a dead connection may fail too; it is closed all the same.
    }
    m_log.LogErrorMessage(Tr("The connection to the data source was lost and its session has "
                             "ended: temporary tables, session settings and work not committed "
                             "are gone. The next statement opens a new session."));
}

bool TKxScriptExecutor::AskParameters(const QStringList& names) {
    if (!OnAskParameters)
        return true;
    const bool answered = std::all_of(names.begin(), names.end(), [this](const QString& name) {
        return m_answeredThisRun.contains(name.toUpper());
    });
    if (answered)
        return true;
    if (!OnAskParameters(names))
        return false;
    for (const QString& name : names)
        m_answeredThisRun.insert(name.toUpper());
    return true;
}

QString TKxScriptExecutor::ParameterValuesText(const QStringList& names) const {
    QStringList items;
    for (const QString& name : names) {
        TKxSqlParameter* parameter = nullptr;
        if (!m_parameterValues->FindParameter(name, parameter) || !parameter->Assigned())
            continue;
        // A long value is shown by its beginning: the report is for reading.
        constexpr qsizetype kShownCharacters = 200;
        QString shown = ValueAsSQLLiteral(parameter->GetValue());
        if (shown.size() > kShownCharacters)
            shown = Tr("%1… (%2 characters)")
                        .arg(shown.left(kShownCharacters))
                        .arg(parameter->GetValue().ToString().size());
        items.append(QStringLiteral(":%1 = %2").arg(name, shown));
    }
    return items.join(QStringLiteral(", "));
}

void TKxScriptExecutor::ExecuteBound(int kind, const QString& text, bool hasMarkers,
                                     SQLLEN* affected) {
    // Where a driver takes no parameter the value goes into the text instead, written for
    // the server's literal rules (backslashes included). Definitions are such a place nearly
    // everywhere (a view's select list, a column default: SQLite refuses them outright, with
    // no state that tells), so they always take the values that way.
    const auto literalText = [&] {
        return m_parameterValues->ResolveParameters(
            text, m_connection->DriverTraits().literalBackslashes, true);
    };
    if (hasMarkers && kind == skDefinition) {
        Execute(kind, literalText(), affected, false);
        return;
    }
    try {
        Execute(kind, text, affected, hasMarkers);
    } catch (const std::exception& e) {
        // Elsewhere only when the driver said so, and outside a transaction: in one, the
        // failure may have ended it (PostgreSQL's aborted state), and a retry would hide the
        // first error behind a second.
        if (!hasMarkers || !AutoCommit() || m_stopRequested || !IsMarkerPlacementError(e))
            throw;
        Execute(kind, literalText(), affected, false);
    }
}

void TKxScriptExecutor::Execute(int kind, const QString& text, SQLLEN* affected, bool bind) {
    // The runner serves this statement's execution only: code the event loop runs meanwhile
    // (a data window opening a table) makes its calls in place, as it always did.
    IKxBlockingCallRunner* const previous = KxBlockingCallRunner();
    KxSetBlockingCallRunner(m_runner);
    m_statementRunning = true;
    const auto restore = [&] {
        m_statementRunning = false;
        KxSetBlockingCallRunner(previous);
    };
    try {
        if (kind == skSelect && m_resultSet != nullptr) {
            m_resultSet->SQL().SetAsString(text);
            // The result set runs again when a title is clicked: it keeps the values.
            m_resultSet->SetBindParameters(bind);
            if (bind)
                m_resultSet->SQL().SQLParameter().AssignValues(*m_parameterValues);
            m_resultSet->ReOpen();
        } else {
            m_connection->ExecuteDirect(
                text, affected,
                [this, &text](TKxOdbcDirectStatement& statement) {
                    if (!OnResultRows)
                        KxRaise(Tr("The statement returned rows, and nothing here can show "
                                   "them"),
                                QStringLiteral("ExecuteSqlStatement"), nullptr);
                    return OnResultRows(statement, text);
                },
                m_scrollableResults, bind ? m_parameterValues.get() : nullptr);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TKxScriptExecutor::ShowExecutionTime(bool known) {
    m_executionTimeText =
        Tr("%1: %2").arg(Tr("SQL execution time"),
                         known ? KxFormatElapsedTime(Now() - m_startTime) : QStringLiteral("?"));
    if (OnExecutionTimeChanged)
        OnExecutionTimeChanged(m_executionTimeText);
}

void TKxScriptExecutor::StartTiming() {
    m_startTime = Now();
}

void TKxScriptExecutor::ResultSetAfterActiveChange(bool active) {
    RefreshActions();
    ShowExecutionTime(active);
}

void TKxScriptExecutor::ResultSetBeforeOperation(int operation) {
    if (operation == roReExecuteStatement)
        m_startTime = Now();
}

void TKxScriptExecutor::ResultSetAfterOperation(int operation) {
    if (operation == roReExecuteStatement)
        ResultSetAfterActiveChange(m_resultSet != nullptr && m_resultSet->Active());
}

QString TKxScriptExecutor::SqlLineText(const QString& sql) {
    QString line;
    line.reserve(sql.size());
    bool inBlank = false;
    for (const QChar c : sql) {
        const bool blank = c == QLatin1Char(' ') || c == QLatin1Char('\t') ||
                           c == QLatin1Char('\r') || c == QLatin1Char('\n');
        if (blank) {
            if (!inBlank)
                line += QLatin1Char(' ');
            inBlank = true;
        } else {
            line += c;
            inBlank = false;
        }
    }
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

} // namespace kx
