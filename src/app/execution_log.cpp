/*
 * Decides which entries of a statement run reach the report and formats them: statement text,
 * result line, error, total time and a note on result sets not shown. Each decision reads the
 * attribute bits again through Attributes(), so a setting changed in the store counts from the
 * next call on unless SetFixedAttributes froze them. Entries are built as text ending in a blank
 * line and handed to OnAddText with a colour. LogStatement's answer gates LogResult, so a result
 * line only ever follows a statement entry that was written.
 */
#include "app/execution_log.h"

#include "app/application_settings.h"
#include "foundation/exceptions.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

namespace kx {
namespace {

// The texts of the execution log, in one place.
QString Tr(const char* text) {
    return QCoreApplication::translate("KxExecutionLog", text);
}
QString SqlExecutionTimeText() {
    return Tr("SQL execution time");
}
QString RecordsAffectedText() {
    return Tr("Records affected");
}
QString TotalExecutionTimeFormat() {
    return Tr("Total execution time: %1");
}

const QString kEntryEnd = QStringLiteral("\r\n\r\n");

// Zero-padded to at least `width` digits and never cut: 7 at width 2 gives "07", 125 at width 2
// stays "125".
QString Padded(std::int64_t value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Only these four characters count as blank, which is narrower than QString::trimmed.
bool IsLogBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

} // namespace

QStringList KxLogAttributeCaptions() {
    return {Tr("Select Statements"),
            Tr("Execute Statements"),
            Tr("Data Modifying Statements"),
            Tr("DDL Statements"),
            Tr("Error Messages"),
            Tr("Execution Times"),
            Tr("Number of Records affected"),
            Tr("Other Statements")};
}

// Both ends are scanned inward; text that is empty or all blank comes back empty.
QString KxTrimLogText(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsLogBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsLogBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Negative input is clamped to zero. Example: 90061001 ms gives 25 hours, 1 minute, 1 second and 1
// ms, shown as "25:01:01.001".
QString KxFormatElapsedTime(std::int64_t milliseconds) {
    // A day-long statement shows 24 hours and more, not the hour of a date.
    const std::int64_t ms = std::max<std::int64_t>(milliseconds, 0);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(Padded(ms / 3600000, 2), Padded(ms / 60000 % 60, 2), Padded(ms / 1000 % 60, 2),
             Padded(ms % 1000, 3));
}

QString KxFormatDuration(std::int64_t milliseconds, const QString& longTimeFormat) {
    // The locale's long time format is meant for a time of day: read literally it would turn
    // three seconds into "12:00:03 AM" in a 12-hour locale. Its fields and separators are
    // kept; the day-part marker and the time zone are dropped and hours count on.
    const std::int64_t ms = std::max<std::int64_t>(milliseconds, 0);
    // Hours, minutes, seconds and milliseconds, in the order the switch below indexes them.
    const std::int64_t fields[] = {ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000};
    QString out;
    const QString& format = longTimeFormat;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        // A quoted section is copied literally; a doubled quote inside it yields one quote, and
        // the closing quote is skipped.
        if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            for (; j < format.size(); ++j) {
                if (format.at(j) != QLatin1Char('\''))
                    out += format.at(j);
                else if (j + 1 < format.size() && format.at(j + 1) == QLatin1Char('\''))
                    out += format.at(++j);
                else
                    break;
            }
            i = j + 1;
            continue;
        }
        // A run of the same letter is one field; its length picks the padding, so "h" shows 3 and
        // "hh" shows 03.
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        switch (c.toLower().unicode()) {
        case 'h':
            out += Padded(fields[0], run >= 2 ? 2 : 1);
            break;
        case 'm':
            out += Padded(fields[1], run >= 2 ? 2 : 1);
            break;
        case 's':
            out += Padded(fields[2], run >= 2 ? 2 : 1);
            break;
        case 'z':
            // Three or more z's pad to three digits; fewer print the bare number.
            out += run >= 3 ? Padded(fields[3], 3) : QString::number(fields[3]);
            break;
        // Day-part and time-zone letters are dropped. Example: "h:mm:ss AP" with 3000 ms becomes
        // "0:00:03 ", and the trailing space is trimmed off.
        case 'a':
        case 'p':
        case 't':
            break;
        default:
            out += QString(run, c);
        }
        i += run;
    }
    return out.trimmed();
}

QString KxLogResultLine(int attributes, std::int64_t elapsedMilliseconds,
                        std::int64_t recordsAffected) {
    QString time;
    if (attributes & (1 << laExecutionTimes))
        time = QStringLiteral("%1: %2").arg(SqlExecutionTimeText(),
                                            KxFormatElapsedTime(elapsedMilliseconds));
    QString count;
    // A negative count means the driver reported none, so only the time part can be shown.
    if ((attributes & (1 << laRecordsAffected)) && recordsAffected >= 0)
        count = QStringLiteral("%1: %2").arg(RecordsAffectedText()).arg(recordsAffected);
    if (time.isEmpty())
        return count;
    if (count.isEmpty())
        return time;
    return time + QStringLiteral("   ") + count;
}

int TKxExecutionLog::Attributes() const {
    // A fixed value of zero or more wins over the store; the default of -1 falls through to it.
    return m_fixedAttributes >= 0 ? m_fixedAttributes : KxReadLogAttributes(m_store);
}

void TKxExecutionLog::Add(const QString& text, TColor color) {
    // With no handler set, the entry is dropped.
    if (OnAddText)
        OnAddText(text, color);
}

bool TKxExecutionLog::LogStatement(int statementKind, const QString& preparedStatement,
                                   const QString& parameterValues) {
    // Kinds 1 to 4 map onto bits 0 to 3 (kind 3, data modifying, tests bit 2); 0 and any other
    // value test laOtherStatements.
    const int flag =
        statementKind >= 1 && statementKind <= 4 ? statementKind - 1 : laOtherStatements;
    if (!(Attributes() & (1 << flag)))
        return false;
    QString entry = KxTrimLogText(preparedStatement);
    if (!parameterValues.isEmpty())
        entry += QStringLiteral("\r\n") + parameterValues;
    Add(entry + kEntryEnd, kxLogStatementColor);
    // The report is asked to come forward only for a written statement entry, not for results or
    // errors.
    if (OnShowLog)
        OnShowLog();
    return true;
}

void TKxExecutionLog::LogResult(bool statementLogged, std::int64_t elapsedMilliseconds,
                                std::int64_t recordsAffected) {
    if (!statementLogged)
        return;
    // The line can still come out empty when neither the time bit nor a usable count applies, and
    // then nothing is added.
    const QString line = KxLogResultLine(Attributes(), elapsedMilliseconds, recordsAffected);
    if (!line.isEmpty())
        Add(line + kEntryEnd, kxLogResultColor);
}

void TKxExecutionLog::LogError(const std::exception& exception) {
    LogErrorMessage(KxExceptionMessage(exception));
}

void TKxExecutionLog::LogErrorMessage(const QString& message) {
    if (Attributes() & (1 << laErrorMessages))
        Add(KxTrimLogText(message) + kEntryEnd, kxLogErrorColor);
}

void TKxExecutionLog::LogTotalTime(std::int64_t durationMilliseconds) {
    if (!(Attributes() & (1 << laExecutionTimes)))
        return;
    // The entry end belongs to the format, before the duration is put in.
    const QString format = TotalExecutionTimeFormat() + kEntryEnd;
    // The system locale's long time format is read on every call, so its layout follows the
    // current locale.
    Add(format.arg(KxFormatDuration(durationMilliseconds,
                                    QLocale::system().timeFormat(QLocale::LongFormat))),
        kxLogResultColor);
}

void TKxExecutionLog::LogFurtherResultsNotShown(int count) {
    // The %n form lets translations pick the plural that fits the count; zero or negative adds
    // nothing.
    if (count > 0)
        Add(QCoreApplication::translate("KxExecutionLog", "%n further result set(s) not shown",
                                        nullptr, count) +
                kEntryEnd,
            kxLogResultColor);
}

} // namespace kx
