/*
 * Tests KxParseCommandLine, which reads a program-name-first argument list into a TKxBatchOptions,
 * writes any text for the user into a message, and returns the request kind: Run, Window, Help,
 * Version or Error. The fixture passes the parser a lookup function in place of the process
 * environment. Tests fill that function's map, so --password-env can be checked without setting
 * real variables. Each Parse call resets the options and the message first, so several parses in
 * one test stay independent.
 */
#include "app/batch_command_line.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using namespace kx;

class CommandLineTest : public testing::Test {
protected:
    // The program name goes first, as in a real argument list. The lambda stands in for the
    // environment and returns an empty string for any name not in the map.
    TKxCommandLineRequest Parse(const std::vector<const char*>& words) {
        QStringList arguments{QStringLiteral("kxquerolt")};
        for (const char* word : words)
            arguments << QString::fromUtf8(word);
        options = TKxBatchOptions();
        message.clear();
        return KxParseCommandLine(arguments, options, message, [this](const QString& name) {
            const auto it = environment.find(name);
            return it == environment.end() ? QString() : it->second;
        });
    }

    TKxBatchOptions options;
    QString message;
    std::map<QString, QString> environment;
};

TEST_F(CommandLineTest, EveryRunOptionIsRead) {
    // The password holds ";" and "}", which must be protected inside the connection string.
    environment[QStringLiteral("KX_PW")] = QStringLiteral("se;cr}et");
    ASSERT_EQ(Parse({"--run",
                     "-",
                     "--dsn",
                     "demo db",
                     "--user",
                     "ann",
                     "--password-env",
                     "KX_PW",
                     "--settings",
                     "/tmp/s.PRS",
                     "--error-action",
                     "continue",
                     "-p",
                     "id=7",
                     "--param",
                     ":name=O'Brien",
                     "--format",
                     "CSV",
                     "--max-rows",
                     "5",
                     "--output",
                     "/tmp/out.csv",
                     "--quiet"}),
              TKxCommandLineRequest::Run)
        << message.toStdString();
    EXPECT_EQ(options.scriptFile, QStringLiteral("-"));
    // Worked example: --dsn, --user and the password from KX_PW become DSN, UID and PWD. The
    // password is wrapped in braces and its "}" doubled, so se;cr}et becomes {se;cr}}et}.
    EXPECT_EQ(options.connectionString, QStringLiteral("DSN=demo db;UID=ann;PWD={se;cr}}et};"));
    EXPECT_EQ(options.settingsFile, QStringLiteral("/tmp/s.PRS"));
    // "continue" reads as 0 here and "stop" as 2 below.
    EXPECT_EQ(options.errorAction, 0);
    ASSERT_EQ(options.parameters.size(), 2u);
    // The leading ":" of ":name" is dropped; the value keeps its quote unchanged.
    EXPECT_EQ(options.parameters[1].first, QStringLiteral("name"));
    EXPECT_EQ(options.parameters[1].second.ToString(), QStringLiteral("O'Brien"));
    // The format name is accepted in capitals.
    EXPECT_EQ(options.format, TKxResultFormat::Csv);
    EXPECT_EQ(options.maxRows, 5);
    EXPECT_EQ(options.outputFile, QStringLiteral("/tmp/out.csv"));
    EXPECT_TRUE(options.quiet);

    ASSERT_EQ(Parse({"--run", "a.sql", "--connect", "Driver=SQLite3;Database=a.db", "--password",
                     "pw", "--error-action", "stop"}),
              TKxCommandLineRequest::Run);
    // A ";" is added after the --connect string before PWD is appended.
    EXPECT_EQ(options.connectionString, QStringLiteral("Driver=SQLite3;Database=a.db;PWD={pw};"));
    EXPECT_EQ(options.errorAction, 2);
    // Without --format and --max-rows, the defaults are Table and -1.
    EXPECT_EQ(options.format, TKxResultFormat::Table);
    EXPECT_EQ(options.maxRows, -1);
}

// Each value says what it is: text unless a number or NULL is asked for, so the driver gets
// the type the user meant and no value is ever read as SQL.
TEST_F(CommandLineTest, ParameterValuesAreTypedAndTheTimeoutIsRead) {
    ASSERT_EQ(Parse({"--run", "a.sql", "--dsn", "d", "-p", ":t=5", "--param-number", "i=-42",
                     "--param-number", "r=2.5e3", "--param-null", ":n", "--timeout", "30"}),
              TKxCommandLineRequest::Run)
        << message.toStdString();
    ASSERT_EQ(options.parameters.size(), 4u);
    EXPECT_EQ(options.parameters[0].first, QStringLiteral("t"));
    // -p always gives text, even for "5". --param-number gives int64 for "-42" and double for
    // "2.5e3", and --param-null takes a bare name.
    EXPECT_EQ(options.parameters[0].second.VarType(), varOleStr);
    EXPECT_EQ(options.parameters[0].second.ToString(), QStringLiteral("5"));
    EXPECT_EQ(options.parameters[1].second.VarType(), varInt64);
    EXPECT_EQ(options.parameters[1].second.ToInt64(), -42);
    EXPECT_EQ(options.parameters[2].second.VarType(), varDouble);
    EXPECT_DOUBLE_EQ(options.parameters[2].second.ToDouble(), 2500.0);
    EXPECT_EQ(options.parameters[3].first, QStringLiteral("n"));
    EXPECT_TRUE(options.parameters[3].second.IsNull());
    EXPECT_EQ(options.timeoutSeconds, 30u);

    // Kept in the order given: the last value for a name is the one that counts.
    ASSERT_EQ(Parse({"--run", "a.sql", "--dsn", "d", "--param-number", "x=7", "-p", "x=5",
                     "--param-null", "y", "--param", "y=z"}),
              TKxCommandLineRequest::Run);
    // Four entries, not two: repeated names are kept as given, x as 7 then 5 and y as NULL then z.
    ASSERT_EQ(options.parameters.size(), 4u);
    EXPECT_EQ(options.parameters[1].second.ToString(), QStringLiteral("5"));
    EXPECT_EQ(options.parameters[3].second.ToString(), QStringLiteral("z"));
}

TEST_F(CommandLineTest, MistakesAreErrorsWithAHintNeverAWindow) {
    // Each entry must fail with a message that starts with the program name and points to --help.
    // The entries cover missing parts, two connections at once, unknown words, bad values, run
    // options without --run and an unset password variable.
    const std::vector<std::vector<const char*>> mistakes{
        {"--run"},
        {"--run", "a.sql"},
        {"--run", "a.sql", "--connect", "x", "--dsn", "y"},
        {"--no-such-option"},
        {"--run", "a.sql", "--dsn", "d", "--format", "xml"},
        {"--run", "a.sql", "--dsn", "d", "--max-rows", "-3"},
        {"--run", "a.sql", "--dsn", "d", "--error-action", "maybe"},
        {"--run", "a.sql", "--dsn", "d", "-p", "novalue"},
        {"--run", "a.sql", "--dsn", "d", "--param-number", "n=12abc"},
        {"--run", "a.sql", "--dsn", "d", "--param-number", "n=inf"},
        {"--run", "a.sql", "--dsn", "d", "--param-null", "n=3"},
        {"--run", "a.sql", "--dsn", "d", "--timeout", "-1"},
        {"--timeout", "5"},
        {"--run", "a.sql", "--dsn", "d", "--password-env", "UNSET_VAR"},
        {"--format", "csv"},
        {"--run", "a.sql", "--dsn", "d", "extra"}};
    for (const auto& wrong : mistakes) {
        // The entry's last word is printed on failure to show which one was accepted.
        EXPECT_EQ(Parse(wrong), TKxCommandLineRequest::Error) << wrong.back();
        EXPECT_TRUE(message.startsWith(QStringLiteral("kxquerolt: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("--help"))) << message.toStdString();
    }
}

TEST_F(CommandLineTest, TheWindowHelpAndVersion) {
    // Without --run, the options open the window with the given script and connection, and
    // --execute sets execute.
    EXPECT_EQ(Parse({"--connect", "DSN=x", "--execute", "script.sql"}),
              TKxCommandLineRequest::Window);
    EXPECT_EQ(options.scriptFile, QStringLiteral("script.sql"));
    EXPECT_EQ(options.connectionString, QStringLiteral("DSN=x"));
    EXPECT_TRUE(options.execute);
    // Windows-style switches, and a path that merely contains "automation", open the window
    // instead of failing.
    EXPECT_EQ(Parse({"/Automation", "/home/me/a.sql"}), TKxCommandLineRequest::Window);
    EXPECT_EQ(options.scriptFile, QStringLiteral("/home/me/a.sql"));
    EXPECT_EQ(Parse({"-automation"}), TKxCommandLineRequest::Window);
    EXPECT_EQ(Parse({"/home/me/automation.sql"}), TKxCommandLineRequest::Window);
    // Qt's own options are Qt's: accepted, not taken for a script.
    EXPECT_EQ(Parse({"-style", "Fusion", "-stylesheet=dark.qss", "-reverse", "-platform",
                     "offscreen", "-qwindowgeometry", "640x480+0+0", "script.sql"}),
              TKxCommandLineRequest::Window)
        << message.toStdString();
    EXPECT_EQ(options.scriptFile, QStringLiteral("script.sql"));
    EXPECT_EQ(Parse({"--help"}), TKxCommandLineRequest::Help);
    // The help text must document the run options and the exit codes, including 130.
    for (const char* documented : {"--run FILE", "--format", "--max-rows", "--password-env",
                                   "--error-action", "--param", "Exit codes", "130"})
        EXPECT_TRUE(message.contains(QLatin1String(documented))) << documented;
    EXPECT_EQ(Parse({"--version"}), TKxCommandLineRequest::Version);
    // --version writes the program name followed by a space.
    EXPECT_TRUE(message.startsWith(QStringLiteral("kxquerolt ")));
}

} // namespace
