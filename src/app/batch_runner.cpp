#include "app/batch_runner.h"

#include "app/application_settings.h"
#include "app/batch_output.h"
#include "app/execution_log.h"
#include "app/interrupt_canceller.h"
#include "app/script_executor.h"
#include "app/statement_stream.h"
#include "dbcore/sql_parameters.h"
#include "dbcore/sql_property.h"
#include "editor/script_file.h"
#include "editor/sql_syntax_setup.h"
#include "editor/syntax_coloring.h"
#include "odbc/odbc_block_reader.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_direct_statement.h"
#include "odbc/odbc_statement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sql.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kx {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("KxQuerolt", text);
}

std::atomic<bool> interrupted{false};
// The signal that stopped the run (SIGINT, SIGTERM, SIGHUP); the exit code is 128 + it.
std::atomic<int> interruptSignal{0};
std::atomic<bool> readingStandardInput{false};
std::atomic<TKxScriptExecutor*> runningExecutor{nullptr};

TKxValueKind KindOfSqlType(int type) {
    switch (type) {
    case SQL_BIT:
        return TKxValueKind::Boolean;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return TKxValueKind::Number;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return TKxValueKind::Binary;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
        return TKxValueKind::DateTime;
    default:
        return TKxValueKind::Text;
    }
}

// Whether writing to `stream` failed: its device said so (standard output, a file) or, on
// another device, the stream.
bool WriteFailed(QTextStream& stream) {
    const auto* output = dynamic_cast<const TKxBatchOutput*>(stream.device());
    return (output != nullptr && output->Failed()) || stream.status() == QTextStream::WriteFailed;
}

// What the run says about a failed write, naming the output and the system's reason.
QString WriteFailureText(QTextStream& stream) {
    if (const auto* output = dynamic_cast<const TKxBatchOutput*>(stream.device());
        output != nullptr && output->Failed())
        return output->FailureText();
    return Tr("Could not write the results");
}

// Whether the failed write is one to a pipe whose reader went away (… | head -1): that
// ends the run without a word, as every tool in a pipeline ends.
bool ReaderClosed(QTextStream& stream) {
    const auto* output = dynamic_cast<const TKxBatchOutput*>(stream.device());
    return output != nullptr && output->ClosedReader();
}

const char* SignalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "SIGINT";
    }
}

// Writes the result open on `statement` row by row into the writer; nothing is kept. Rows
// arrive a block at a time, their values as the driver's bytes. Answers false when the rows
// could not all be written: the run ends there.
bool WriteResult(TKxOdbcStatementBase& statement, TKxResultWriter& writer, QTextStream& results) {
    TKxOdbcBlockReader result(statement.OdbcHandle(), &statement,
                              statement.ODBCConnection()->DriverTraits());
    const int columns = result.ColumnCount();
    if (columns <= 0)
        return true;
    std::vector<TKxResultColumn> header;
    for (int c = 1; c <= columns; ++c)
        header.push_back({result.Column(c).name, KindOfSqlType(result.Column(c).sqlType)});
    writer.Begin(header);
    std::vector<TKxRawValue> row(static_cast<std::size_t>(columns));
    qint64 total = 0;
    // A failing fetch raises: the run reports it instead of ending the result as if it
    // were complete. Rows are not fetched for an output that takes no more of them: a
    // reader that went away would otherwise wait for the whole result to be read.
    while (!interrupted && !WriteFailed(results) && result.NextRow()) {
        for (int c = 1; c <= columns; ++c)
            row[static_cast<std::size_t>(c - 1)] = result.Value(c);
        writer.Row(row);
        ++total;
    }
    writer.End(total);
    return !WriteFailed(results);
}

// The script: a file in any of the encodings the editor reads, or standard input by the same
// rule. A script that is not clean UTF-8 is named on `log` in one line, whatever the log
// settings: what reaches the server is not what a UTF-8 reader would send. A file is known
// whole before the run starts; standard input is told about at its first stray byte, before
// the statement holding it runs.
std::unique_ptr<TKxScriptReader> OpenScript(const QString& fileName, QFile& standardInput,
                                            QTextStream& log) {
    const auto warnAtFirstStrayByte = [&log](TKxScriptReader& reader, const QString& source) {
        reader.OnFirstLatin1Byte = [&log, source](qint64 offset) {
            log << Tr("Warning: %1 is not clean UTF-8: byte %2 and every further byte that is "
                      "not part of a UTF-8 character are read as Latin-1 characters.")
                       .arg(source)
                       .arg(offset + 1)
                << '\n';
            log.flush();
        };
    };
    if (fileName != QLatin1String("-")) {
        auto reader = std::make_unique<TKxScriptReader>(fileName);
        // A pipe (<(…), a named one) is read once, and told about as it goes.
        if (reader->ReadOnce()) {
            warnAtFirstStrayByte(*reader, Tr("The file \"%1\"").arg(fileName));
            return reader;
        }
        const QString notice =
            KxScriptEncodingNotice(fileName, reader->Encoding(), reader->Latin1Bytes());
        if (!notice.isEmpty()) {
            log << Tr("Warning: %1").arg(notice) << '\n';
            log.flush();
        }
        return reader;
    }
    // By its descriptor, not stdio's stream: after Ctrl+C interrupted a read, Qt retries a
    // stdio read that returns at once without a system call, forever; a descriptor's read
    // blocks again, until the handler ends the input (KxInterruptScriptBatch).
    readingStandardInput = true;
    if (!standardInput.open(STDIN_FILENO, QIODevice::ReadOnly))
        KxRaise(Tr("Could not read the script from standard input"), QStringLiteral("ReadScript"),
                nullptr);
    auto reader = std::make_unique<TKxScriptReader>(standardInput);
    warnAtFirstStrayByte(*reader, Tr("The script on standard input"));
    return reader;
}

// The statements a run of the file goes through, counted by reading it once beforehand.
qint64 CountStatements(const QString& fileName, const TCustomStyles& styles) {
    TKxScriptReader reader(fileName);
    return TKxStatementStream(reader, styles).CountStatements();
}

// The line that ends a run whose connection was lost: the statements of the script not run.
QString LostConnectionText(TKxStatementStream& statements) {
    qint64 notRun = -1;
    try {
        // The statement that met the loss is current and counted; it ran, or tried to.
        notRun = statements.CountStatements() - 1;
    } catch (const std::exception&) {
        // The rest of the script could not be read: its statements cannot be counted.
    }
    const QString lost = Tr("The connection to the data source was lost; the run ends here");
    if (notRun < 0)
        return Tr("%1: the rest of the script was not run.").arg(lost);
    return Tr("%1: %2 statement(s) of the script were not run.").arg(lost).arg(notRun);
}

// The rows a table shows by default: a screenful on a terminal (less the lines around the
// rows), else 20.
qint64 ScreenRows() {
    winsize size{};
    if (isatty(STDOUT_FILENO) == 1 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_row > 10)
        return size.ws_row - 6;
    return 20;
}

} // namespace

void KxInterruptScriptBatch(int signal) {
    if (!interrupted)
        interruptSignal = signal;
    interrupted = true;
    // A script read from standard input ends here: a read waiting for more finds the end
    // instead (open and dup2 are safe in a signal handler). Nothing after this runs anyway.
    if (readingStandardInput) {
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) {
            dup2(nothing, STDIN_FILENO);
            close(nothing);
        }
    }
    if (TKxScriptExecutor* executor = runningExecutor.load())
        executor->Stop();
    TKxInterruptCanceller::Interrupt();
}

int KxRunScriptBatch(const TKxBatchOptions& options, TKxPersistentData& store, QTextStream& out) {
    return KxRunScriptBatch(options, store, out, out);
}

int KxRunScriptBatch(const TKxBatchOptions& options, TKxPersistentData& store, QTextStream& results,
                     QTextStream& log) {
    interrupted = false;
    interruptSignal = SIGINT;
    // The statements are read from the script as the run goes, so a script of any size runs
    // in little memory; they are found as the editor finds them with the SQL colouring.
    TSyntaxColoringCopy syntax;
    KxLoadSqlSyntaxSetup(syntax);
    KxSetDirectiveCommentStyle(syntax, KxReadDirectiveComment(store));
    // Progress for runs longer than a second, on a terminal only.
    const bool progress = !options.quiet && isatty(STDERR_FILENO) == 1;
    QFile standardInput;
    std::unique_ptr<TKxScriptReader> reader;
    std::unique_ptr<TKxStatementStream> statements;
    // Only a file can be read twice: standard input runs without a total.
    qint64 total = -1;
    try {
        reader = OpenScript(options.scriptFile, standardInput, log);
        statements = std::make_unique<TKxStatementStream>(*reader, syntax.CustomStyles());
        // Only a regular file can be read twice (not a pipe such as <(…)).
        if (progress && QFileInfo(options.scriptFile).isFile())
            total = CountStatements(options.scriptFile, syntax.CustomStyles());
        statements->NextStatement();
    } catch (const std::exception& e) {
        log << KxExceptionMessage(e) << '\n';
        log.flush();
        return 2;
    }

    TKxExecutionLog executionLog(store);
    // Set while the statements run: a log line that cannot be written stops the run too.
    TKxScriptExecutor* running = nullptr;
    // Nothing changes the settings during a run: read once. Quiet means no entry is even
    // built.
    executionLog.SetFixedAttributes(options.quiet ? 0 : KxReadLogAttributes(store));
    executionLog.OnAddText = [&](const QString& text, TColor) {
        if (options.quiet)
            return;
        // Flushed line by line: a run ended by a signal or a lost server still shows the
        // last statement that finished.
        log << KxTrimLogText(text) << '\n';
        log.flush();
        if (WriteFailed(log) && running != nullptr)
            running->Stop();
    };

    const qint64 maxRows = options.maxRows >= 0
                               ? options.maxRows
                               : (options.format == TKxResultFormat::Table ? ScreenRows() : -1);
    const std::unique_ptr<TKxResultWriter> writer =
        KxCreateResultWriter(options.format, results, maxRows);

    TKxOdbcEnvironment environment;
    TKxOdbcConnection connection;
    connection.SetName(QStringLiteral("Connection"));
    connection.SetODBCEnvironment(&environment);
    connection.SetConnectionString(options.connectionString);
    connection.SetTimeoutForStatements(options.timeoutSeconds);
    TKxScriptExecutor executor(*statements, store, executionLog);
    executor.SetConnection(&connection);
    // Every statement runs directly, SELECT or not; each of its results with rows streams
    // out as it comes, further results of one statement included. Rows that cannot be
    // written end the run whatever the error action says: every later result would be lost
    // the same way.
    executor.OnResultRows = [&](TKxOdbcDirectStatement& statement, const QString&) {
        if (WriteResult(statement, *writer, results))
            return true;
        executor.Stop();
        // A reader that went away is no failure of the statement; a full disk is, its rows
        // are not all where they were asked for.
        if (!ReaderClosed(results))
            KxRaise(WriteFailureText(results), QStringLiteral("WriteResult"), nullptr);
        return false;
    };
    executor.SetErrorActionOverride(options.errorAction);
    executor.SetDirectiveCommentOverride(KxReadDirectiveComment(store) ? 1 : 0);
    // Bound to the markers; a marker without a value fails its statement.
    for (const auto& [name, value] : options.parameters)
        executor.ParameterValues().AddParameter(name)->SetValue(value);
    QElapsedTimer clock;
    clock.start();
    executor.ProcessEvents = [&] {
        // Between statements: a Ctrl+C that came before the run began stops it here too.
        if (interrupted)
            executor.Stop();
        if (!progress || clock.elapsed() < 1000)
            return;
        const qint64 seconds = clock.elapsed() / 1000;
        const QString text =
            total >= 0 ? Tr("%1 / %2 statements, %3 s")
                             .arg(executor.StatementsRun())
                             .arg(total)
                             .arg(seconds)
                       : Tr("%1 statements, %2 s").arg(executor.StatementsRun()).arg(seconds);
        std::fprintf(stderr, "\r%s", qUtf8Printable(text));
        std::fflush(stderr);
    };
    const auto endProgress = [&] {
        if (progress && clock.elapsed() >= 1000)
            std::fprintf(stderr, "\n");
    };
    const auto interruptedCode = [] { return 128 + interruptSignal.load(); };

    try {
        connection.SetActive(true);
    } catch (const std::exception& e) {
        log << KxExceptionMessage(e) << '\n';
        log.flush();
        return 2;
    }
    if (interrupted)
        return interruptedCode();
    int code = 0;
    {
        const TKxInterruptCanceller canceller;
        runningExecutor = &executor;
        running = &executor;
        try {
            executor.ExecuteRemainingStatements();
            if (executor.FailedStatements() > 0)
                code = 1;
        } catch (const std::exception& e) {
            if (statements->ReadFailed()) {
                // The statement's failures are in the log already; this one is not.
                log << KxExceptionMessage(e) << '\n';
                code = 2;
            } else if (executor.ConnectionLost()) {
                // Every statement after it would fail the same way, each with its own error:
                // one line says what happened to the rest of the script.
                log << LostConnectionText(*statements) << '\n';
                code = 1;
            } else {
                log << Tr("The run ended at: %1").arg(statements->GetCurrentStatementText())
                    << '\n';
                code = 1;
            }
        }
        running = nullptr;
        runningExecutor = nullptr;
    }
    endProgress();
    writer->Finish();
    results.flush();
    if (interrupted && !options.quiet)
        log << Tr("The run was stopped by %1: no statement after those logged above ran.")
                   .arg(QLatin1String(SignalName(interruptSignal)))
            << '\n';
    log.flush();
    try {
        connection.SetActive(false);
    } catch (const std::exception& e) {
        log << KxExceptionMessage(e) << '\n';
        log.flush();
    }
    // The results first: they are what the run was for.
    QTextStream* const failed =
        WriteFailed(results) ? &results : (WriteFailed(log) ? &log : nullptr);
    if (failed != nullptr && !ReaderClosed(*failed)) {
        // Said where it can still be read: on standard error when the log shares the output
        // that failed.
        const QString message = WriteFailureText(*failed);
        if (WriteFailed(log)) {
            std::fprintf(stderr, "kxquerolt: %s\n", qUtf8Printable(message));
        } else {
            log << message << '\n';
            log.flush();
        }
    }
    if (interrupted)
        return interruptedCode();
    if (failed != nullptr)
        return ReaderClosed(*failed) ? 141 : 1;
    return code;
}

} // namespace kx
