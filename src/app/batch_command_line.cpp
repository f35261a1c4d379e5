/*
 * Turns the program's arguments into a TKxBatchOptions and a TKxCommandLineRequest, and holds the
 * --help text. KxParseCommandLine declares every option it knows, including other programs' start
 * switches and Qt's own options, so that none of them is refused. After parsing it answers --help
 * and --version first. Without --run it rejects the batch-only options and keeps at most one
 * script. With --run it builds the connection string from --connect or --dsn plus the user and
 * password, then reads the error action, parameters, timeout, format, row limit and output. Every
 * refusal goes through one lambda that writes the complaint and the hint into `message` and
 * returns Error.
 */
#include "app/batch_command_line.h"

#include "dbcore/connection_string.h"
#include "dbcore/sql_parameters.h"
#include "kx_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace kx {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("KxCommandLine", text);
}

// This hint is the second line of every complaint written by the fail lambda.
const QString kHint = QStringLiteral("Try 'kxquerolt --help' for more information.");

// Braces around a value that holds what would end it in a connection string.
QString ConnectionValue(const QString& value) {
    // A value is braced when it holds ';', '{' or '}', or has spaces at either end, and '}' inside
    // it is doubled. For example, "my;dsn" becomes "{my;dsn}" and "a}b" becomes "{a}}b}", while
    // "plain" is left as it is.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
        !value.contains(QLatin1Char('}')) && value.trimmed() == value)
        return value;
    return QLatin1Char('{') + QString(value).replace(QStringLiteral("}"), QStringLiteral("}}")) +
           QLatin1Char('}');
}

} // namespace

QString KxCommandLineHelp() {
    return Tr(
        "Usage: kxquerolt [--connect STRING] [--execute] [SCRIPT]\n"
        "       kxquerolt --run FILE (--connect STRING | --dsn NAME) [options]\n"
        "\n"
        "Without --run the window opens: it restores the last session, loads SCRIPT, makes the\n"
        "connection STRING current and, with --execute, runs the script.\n"
        "\n"
        "With --run the script runs without a window, from its first statement to its last, with\n"
        "the same statement splitting, error action and log as the window.\n"
        "\n"
        "Options:\n"
        "  --run FILE            the script to run; - reads it from standard input, a named\n"
        "                        pipe or <(...) is read as it comes\n"
        "  --connect STRING      an ODBC connection string (\"Driver=SQLite3;Database=a.db;\")\n"
        "  --dsn NAME            an ODBC data source name instead of --connect\n"
        "  --user NAME           the user name added to the connection\n"
        "  --password TEXT       the password (visible to other users: prefer --password-env)\n"
        "  --password-env VAR    the password from the environment variable VAR\n"
        "  --settings FILE       the settings file (default "
        "$XDG_CONFIG_HOME/kxquerolt/KxQuerolt.PRS)\n"
        "  --error-action ACTION continue or stop when a statement fails (default: the setting;\n"
        "                        without a terminal nothing is ever asked)\n"
        "  -p, --param NAME=VALUE  a text value for the :NAME parameters of the statements\n"
        "                        (bound, never written into the SQL); a :NAME without a\n"
        "                        value fails its statement\n"
        "  --param-number NAME=NUMBER  a number value for :NAME\n"
        "  --param-null NAME     NULL for :NAME\n"
        "  --timeout SECONDS     end a statement that runs longer (default: no limit)\n"
        "  --format FORMAT       table (default), tsv, csv or json\n"
        "  --max-rows N          rows written per result (table: 20 by default; others: all)\n"
        "  --output FILE         write the results to FILE instead of standard output\n"
        "  --quiet               results only, no log lines\n"
        "  --help                this text\n"
        "  --version             the program's version\n"
        "\n"
        "Log lines go to standard output with the table format and to standard error with the\n"
        "machine formats (tsv, csv, json) or --output.\n"
        "\n"
        "Formats: tsv writes NULL as \\N and escapes tab, line breaks and backslash with a\n"
        "backslash; csv follows RFC 4180 (CRLF, quotes doubled, an unquoted empty field is NULL,\n"
        "\"\" an empty text); json writes one array of objects per result set, one per line.\n"
        "Binary values are lower-case hex, dates and times ISO 8601. Text is written in tsv\n"
        "and csv as the driver delivered its bytes; json writes text that is not UTF-8 as\n"
        "{\"$bytes\":\"<hex>\"}.\n"
        "\n"
        "Results larger than memory: rows are written as they are read, but some drivers\n"
        "read a whole result before its first row. Let them stream: add StepAPI=1; to an\n"
        "SQLite3 connection string, UseDeclareFetch=1;Fetch=10000; to a PostgreSQL one.\n"
        "\n"
        "Writes are checked: a write that fails (a full disk, a closed output) ends the run\n"
        "with a message naming the output and the reason, exit code 1. A reader that goes\n"
        "away (| head -1) ends it quietly with exit code 141.\n"
        "--output FILE is written beside FILE (FILE.writing-XXXXXX) and takes its place only\n"
        "when the run ends with exit code 0; after a failure FILE stays as it was and what\n"
        "was written is kept as FILE.partial (nothing when writing failed). An --output that\n"
        "is the script or the SQLite database file of the connection is refused (exit 2).\n"
        "A lost connection ends the run whatever the error action (exit code 1).\n"
        "\n"
        "Exit codes: 0 every statement ran; 1 a statement failed (also when the run went on),\n"
        "the connection was lost or a write failed; 2 a usage, output, script or connection\n"
        "error; 141 the reader of the output went away; 130 interrupted by Ctrl+C, 143 by\n"
        "SIGTERM, 129 by SIGHUP (the running statement is cancelled).\n");
}

TKxCommandLineRequest
KxParseCommandLine(const QStringList& arguments, TKxBatchOptions& options, QString& message,
                   const std::function<QString(const QString&)>& environment) {
    QCommandLineParser parser;
    // Single-dash words such as "-automation" or "-run" are read as long options rather than as
    // clusters of letters. Options after the script are still parsed, so "a.sql --execute" works.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption run(QStringLiteral("run"), {}, QStringLiteral("FILE"));
    const QCommandLineOption connect(QStringLiteral("connect"), {}, QStringLiteral("STRING"));
    const QCommandLineOption dsn(QStringLiteral("dsn"), {}, QStringLiteral("NAME"));
    const QCommandLineOption user(QStringLiteral("user"), {}, QStringLiteral("NAME"));
    const QCommandLineOption password(QStringLiteral("password"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption passwordEnv(QStringLiteral("password-env"), {}, QStringLiteral("VAR"));
    const QCommandLineOption settings(QStringLiteral("settings"), {}, QStringLiteral("FILE"));
    const QCommandLineOption errorAction(QStringLiteral("error-action"), {},
                                         QStringLiteral("ACTION"));
    const QCommandLineOption param(QStringList{QStringLiteral("p"), QStringLiteral("param")}, {},
                                   QStringLiteral("NAME=VALUE"));
    const QCommandLineOption paramNumber(QStringLiteral("param-number"), {},
                                         QStringLiteral("NAME=NUMBER"));
    const QCommandLineOption paramNull(QStringLiteral("param-null"), {}, QStringLiteral("NAME"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), {}, QStringLiteral("SECONDS"));
    const QCommandLineOption format(QStringLiteral("format"), {}, QStringLiteral("FORMAT"));
    const QCommandLineOption maxRows(QStringLiteral("max-rows"), {}, QStringLiteral("N"));
    const QCommandLineOption output(QStringLiteral("output"), {}, QStringLiteral("FILE"));
    const QCommandLineOption quiet(QStringLiteral("quiet"));
    const QCommandLineOption execute(QStringLiteral("execute"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    // The start switches of another program's call ("-automation" …); "/automation" is not an
    // option to the parser and is read by the window's start.
    const QStringList switches{QStringLiteral("automation"), QStringLiteral("embedding"),
                               QStringLiteral("regserver"), QStringLiteral("unregserver")};
    for (const QCommandLineOption& option :
         {run, connect, dsn, user, password, passwordEnv, settings, errorAction, param, paramNumber,
          paramNull, timeout, format, maxRows, output, quiet, execute, help, version})
        parser.addOption(option);
    // The start switches are declared as flags only so that the parser accepts "-automation" and
    // the like; KxStartMode reads them separately.
    for (const QString& name : switches)
        parser.addOption(QCommandLineOption(name));
    // Qt's own options, which QApplication takes from the command line itself (a style, a
    // style sheet, the platform, right-to-left, X11's display): known here so that they are
    // not refused, and otherwise left to Qt. The names that take a value take it as the next
    // word or after "=".
    for (const char* name : {"platform",
                             "platformpluginpath",
                             "platformtheme",
                             "plugin",
                             "qwindowgeometry",
                             "qwindowicon",
                             "qwindowtitle",
                             "session",
                             "style",
                             "stylesheet",
                             "display",
                             "geometry",
                             "title",
                             "name",
                             "visual",
                             "ncols",
                             "cmap",
                             "im",
                             "inputstyle",
                             "fn",
                             "font",
                             "bg",
                             "background",
                             "fg",
                             "foreground",
                             "btn",
                             "button",
                             "qmljsdebugger"})
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("VALUE")));
    // These Qt options are plain flags and take no value.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    parser.addPositionalArgument(QStringLiteral("script"), {});

    // The complaint goes on the first line and the hint on the second, e.g. "kxquerolt: --dsn
    // needs --run".
    const auto fail = [&](const QString& complaint) {
        message = QStringLiteral("kxquerolt: %1\n%2").arg(complaint, kHint);
        return TKxCommandLineRequest::Error;
    };
    // An unknown option, or an option missing its value, fails here in both modes.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help is checked before version, and both are checked before any other test, so "--help
    // --run" prints the help text even though --run lacks its connection.
    if (parser.isSet(help)) {
        message = KxCommandLineHelp();
        return TKxCommandLineRequest::Help;
    }
    if (parser.isSet(version)) {
        message = QStringLiteral("kxquerolt %1\n").arg(QLatin1String(KX_VERSION_STRING));
        return TKxCommandLineRequest::Version;
    }
    // The settings file is read in both modes.
    options.settingsFile = parser.value(settings);
    if (!parser.isSet(run)) {
        // The window: only its own options make sense.
        for (const QCommandLineOption* batchOnly :
             {&dsn, &user, &password, &passwordEnv, &errorAction, &param, &paramNumber, &paramNull,
              &timeout, &format, &maxRows, &output, &quiet}) {
            if (parser.isSet(*batchOnly))
                return fail(Tr("--%1 needs --run").arg(batchOnly->names().last()));
        }
        // "/automation" is another program's start switch, "/home/me/a.sql" a script.
        QStringList scripts;
        // A positional argument is dropped only if it is '/' followed by a start switch, matched
        // in any case (e.g. "/Embedding"). Any other argument, including an absolute path, counts
        // as a script.
        for (const QString& argument : parser.positionalArguments()) {
            if (!argument.startsWith(QLatin1Char('/')) ||
                !switches.contains(argument.mid(1), Qt::CaseInsensitive))
                scripts << argument;
        }
        if (scripts.size() > 1)
            return fail(Tr("more than one script: %1").arg(scripts.join(QLatin1Char(' '))));
        // With no script this leaves scriptFile empty.
        options.scriptFile = scripts.value(0);
        options.connectionString = parser.value(connect);
        options.execute = parser.isSet(execute);
        return TKxCommandLineRequest::Window;
    }

    options.scriptFile = parser.value(run);
    // "--run=" gives an empty value and is refused here.
    if (options.scriptFile.isEmpty())
        return fail(Tr("--run needs a script file (- for standard input)"));
    if (!parser.positionalArguments().isEmpty())
        return fail(Tr("unexpected argument: %1").arg(parser.positionalArguments().first()));
    if (parser.isSet(execute))
        return fail(Tr("--execute is for the window; --run runs the script"));
    // Exactly one of the two must be given: both or neither make the two tests equal.
    if (parser.isSet(connect) == parser.isSet(dsn))
        return fail(Tr("--run needs either --connect STRING or --dsn NAME"));
    QString connection = parser.isSet(connect)
                             ? parser.value(connect)
                             : QStringLiteral("DSN=%1").arg(ConnectionValue(parser.value(dsn)));
    if (parser.isSet(password) && parser.isSet(passwordEnv))
        return fail(Tr("--password and --password-env exclude each other"));
    QString secret = parser.value(password);
    if (parser.isSet(passwordEnv)) {
        secret = environment(parser.value(passwordEnv));
        // Only a null answer from the environment callback counts as unset; any other answer is
        // used as the password.
        if (secret.isNull())
            return fail(
                Tr("the environment variable %1 is not set").arg(parser.value(passwordEnv)));
    }
    // A separator is appended before UID and PWD are added. For example,
    // "Driver=SQLite3;Database=a.db" gets its ';' and then "UID=bob;", while an empty string stays
    // empty, giving just "UID=bob;".
    if (!connection.trimmed().endsWith(QLatin1Char(';')) && !connection.trimmed().isEmpty())
        connection += QLatin1Char(';');
    if (parser.isSet(user))
        connection += QStringLiteral("UID=%1;").arg(ConnectionValue(parser.value(user)));
    // The password is always braced, even when it is plain, with '}' doubled: "a}b" gives
    // "PWD={a}}b};", and an empty password gives "PWD={};".
    if (parser.isSet(password) || parser.isSet(passwordEnv))
        connection += QStringLiteral("PWD={%1};")
                          .arg(QString(secret).replace(QStringLiteral("}"), QStringLiteral("}}")));
    options.connectionString = connection;

    if (parser.isSet(errorAction)) {
        // The action is matched in any case, so "STOP" gives 2 and "Continue" gives 0. Without the
        // option the field keeps -1, the stored setting.
        const QString action = parser.value(errorAction).toLower();
        if (action == QLatin1String("continue"))
            options.errorAction = 0;
        else if (action == QLatin1String("stop"))
            options.errorAction = 2;
        else
            return fail(Tr("--error-action takes continue or stop, not \"%1\"")
                            .arg(parser.value(errorAction)));
    }
    // The name is trimmed and one leading colon is dropped, so " :id " becomes "id".
    const auto parameterName = [](QString name) {
        name = name.trimmed();
        if (name.startsWith(QLatin1Char(':')))
            name.remove(0, 1);
        return name;
    };
    // In the order given, so a later value for a name wins, whatever option gave it.
    const QStringList texts = parser.values(param);
    const QStringList numbers = parser.values(paramNumber);
    const QStringList nulls = parser.values(paramNull);
    qsizetype nextText = 0;
    qsizetype nextNumber = 0;
    qsizetype nextNull = 0;
    // optionNames lists one entry for each occurrence, in command-line order and under the name as
    // typed ("p" or "param"). Each entry takes the next value from its own option's list, which
    // keeps the three lists in step with the order given.
    for (const QString& option : parser.optionNames()) {
        if (param.names().contains(option) && nextText < texts.size()) {
            const QString& value = texts[nextText++];
            const qsizetype equals = value.indexOf(QLatin1Char('='));
            const QString name = parameterName(value.left(equals));
            // equals is -1 when there is no '=' and 0 for "=5"; both are refused. Only the first
            // '=' splits, so "q=a=b" binds q to "a=b".
            if (equals <= 0 || name.isEmpty())
                return fail(Tr("--param takes NAME=VALUE, not \"%1\"").arg(value));
            options.parameters.emplace_back(name, KxVariant(value.mid(equals + 1)));
        } else if (paramNumber.names().contains(option) && nextNumber < numbers.size()) {
            const QString& value = numbers[nextNumber++];
            const qsizetype equals = value.indexOf(QLatin1Char('='));
            const QString name = parameterName(value.left(equals));
            KxVariant number;
            if (equals <= 0 || name.isEmpty() ||
                !KxParseParameterNumber(value.mid(equals + 1), number))
                return fail(
                    Tr("--param-number takes NAME=NUMBER (42, -3.5, 1e6), not \"%1\"").arg(value));
            options.parameters.emplace_back(name, number);
        } else if (paramNull.names().contains(option) && nextNull < nulls.size()) {
            const QString& value = nulls[nextNull++];
            const QString name = parameterName(value);
            // A '=' in the name is refused, which catches "--param-null id=1" given with a value
            // by mistake.
            if (name.isEmpty() || name.contains(QLatin1Char('=')))
                return fail(Tr("--param-null takes NAME, not \"%1\"").arg(value));
            options.parameters.emplace_back(name, KxVariant::Null());
        }
    }
    if (parser.isSet(timeout)) {
        bool ok = false;
        // toUInt refuses signs, fractions and text. "0" is accepted and means no limit.
        const uint seconds = parser.value(timeout).toUInt(&ok);
        if (!ok)
            return fail(
                Tr("--timeout takes a number of seconds, not \"%1\"").arg(parser.value(timeout)));
        options.timeoutSeconds = seconds;
    }
    // KxParseResultFormat writes the format into options only when it recognizes the name.
    if (parser.isSet(format) && !KxParseResultFormat(parser.value(format), options.format))
        return fail(
            Tr("--format takes table, tsv, csv or json, not \"%1\"").arg(parser.value(format)));
    if (parser.isSet(maxRows)) {
        bool ok = false;
        options.maxRows = parser.value(maxRows).toLongLong(&ok);
        // A negative value and text are refused, while 0 is accepted. Without the option, maxRows
        // keeps -1, the format's default.
        if (!ok || options.maxRows < 0)
            return fail(
                Tr("--max-rows takes a number of rows, not \"%1\"").arg(parser.value(maxRows)));
    }
    // This is empty when --output is not given, which means standard output.
    options.outputFile = parser.value(output);
    options.quiet = parser.isSet(quiet);
    return TKxCommandLineRequest::Run;
}

} // namespace kx
