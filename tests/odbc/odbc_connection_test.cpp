/*
 * Tests the ODBC connection wrapper against each driver the parameterised fixture provides, using
 * that fixture's connection, environment, temporary folder and connect string. Covered are opening
 * and closing with the environment, connect attributes, manual transactions and their count,
 * connection string completion, memory growth over many connects, the trace file, the length limit
 * on connection strings, error messages and the isolation mask. Two helpers, QueryNumber and Exec,
 * run SQL through raw statement handles on the wrapper's connection handle, so results do not
 * depend on the wrapper's own statement code. The tests that change XDG_STATE_HOME or ODBCINI put
 * the previous value back when they end.
 */
#include "foundation/persistent_data.h"
#include "foundation/storage_helpers.h"
#include "odbc/odbc_connect_properties.h"
#include "odbc/odbc_connection.h"
#include "odbc/password_cipher.h"
#include "support/connected_driver_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using namespace kx;

// Reads one integer with a raw statement on the connection's handle.
long long QueryNumber(TKxOdbcConnection& connection, const char* sql) {
    // Failures here are EXPECT, not ASSERT, because gtest's ASSERT macros only compile in
    // functions returning void.
    SQLHSTMT stmt = nullptr;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.OdbcHandle(), &stmt)));
    // The copy gives SQLExecDirect a writable, NUL-terminated buffer, which SQL_NTS tells it to
    // measure itself.
    QByteArray text(sql);
    // -1 is returned when the execute or the fetch fails, so it cannot be mistaken for a row count
    // of 0.
    long long value = -1;
    if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)) &&
        SQL_SUCCEEDED(SQLFetch(stmt))) {
        SQLBIGINT number = 0;
        SQLLEN indicator = 0;
        // The indicator is not checked: for a NULL result the driver leaves number alone, and 0 is
        // returned.
        SQLGetData(stmt, 1, SQL_C_SBIGINT, &number, 0, &indicator);
        value = number;
    }
    // Freed on every path, so repeated calls do not pile up statement handles on the connection.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return value;
}

// Runs one statement and throws away its results. Being void, it may use ASSERT: a failed
// allocation returns from Exec only, and the calling test goes on.
void Exec(TKxOdbcConnection& connection, const char* sql) {
    SQLHSTMT stmt = nullptr;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.OdbcHandle(), &stmt)));
    QByteArray text(sql);
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    // SQL_NO_DATA is accepted because ODBC returns it for a searched UPDATE or DELETE that touches
    // no rows.
    EXPECT_TRUE(SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        << sql << "\n"
        << test::RawDiagnostics(SQL_HANDLE_STMT, stmt).toStdString();
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// Empty subclass so that KX_INSTANTIATE_DRIVER_TESTS can run every test below once per driver.
class OdbcConnectionTest : public test::ConnectedDriverTest {};

// The environment stays closed until a connection needs it, and closing the connection clears its
// handle.
TEST_P(OdbcConnectionTest, OpensAndClosesWithItsEnvironment) {
    EXPECT_FALSE(environment.Active());
    connection.SetActive(true);
    EXPECT_TRUE(connection.Active());
    EXPECT_TRUE(connection.Connected());
    EXPECT_TRUE(environment.Active()) << "opening a connection opens its environment";
    EXPECT_NE(connection.OdbcHandle(), nullptr);
    EXPECT_EQ(QueryNumber(connection, "SELECT 1 + 1"), 2);
    EXPECT_GE(connection.TransactionSupport(), 1);
    EXPECT_EQ(environment.TransactionSupport(), 4);

    // Changing the string while active must throw; ADD_FAILURE marks the test failed if nothing
    // was thrown.
    try {
        connection.SetConnectionString(QStringLiteral("DSN=other"));
        ADD_FAILURE();
    } catch (const EKxException& e) {
        EXPECT_EQ(
            e.GetMessage(),
            QStringLiteral(
                "The ConnectionString Property cannot be changed while the Object is active"));
    }
    connection.SetActive(false);
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(connection.OdbcHandle(), nullptr);
    // Closing keeps the connection string that was set, unchanged.
    EXPECT_EQ(connection.ConnectionString(), connectString);
}

// Every property set before SetActive must reach the driver at connect time, and the trace file
// must really be written.
TEST_P(OdbcConnectionTest, ConnectAttributesReachTheDriver) {
    connection.SetTimeoutForLogin(7);
    connection.SetTransactionIsolation(KxSetOf(tiSerializable));
    connection.SetAttributes(KxSetOf(caCaseSensitiveCatalogNames));
    connection.SetAccessMode(amReadOnly);
    connection.SetTimeoutForStatements(20);
    const QString traceFile = QDir(dir.path()).filePath(QStringLiteral("odbc-trace.log"));
    connection.TraceProperties().SetTraceFilename(traceFile);
    connection.TraceProperties().SetEnableTracing(true);
    connection.SetActive(true);
    EXPECT_GT(QFileInfo(traceFile).size(), 0) << "the driver manager traces into the file given";
    connection.TraceProperties().SetEnableTracing(false);

    SQLUINTEGER value = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetConnectAttr(connection.OdbcHandle(), SQL_ATTR_AUTOCOMMIT,
                                                &value, SQL_IS_UINTEGER, nullptr)));
    // The attribute set holds only caCaseSensitiveCatalogNames, so caAutoCommitTransactions is
    // missing and auto-commit is off.
    EXPECT_EQ(value, SQLUINTEGER(SQL_AUTOCOMMIT_OFF));
    // Read-only access mode makes the connection answer false when asked whether it can modify.
    EXPECT_EQ(KxBooleanAnswer(false), connection.AskBoolean(qid::CanModify));

    // Switched while open: applied at once.
    connection.SetAttributes(KxSetOf(caAutoCommitTransactions));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetConnectAttr(connection.OdbcHandle(), SQL_ATTR_AUTOCOMMIT,
                                                &value, SQL_IS_UINTEGER, nullptr)));
    EXPECT_EQ(value, SQLUINTEGER(SQL_AUTOCOMMIT_ON));
    // A set holding caAsynchronOperations is refused with an exception while the connection is
    // open.
    EXPECT_THROW(connection.SetAttributes(KxSetOf(caAsynchronOperations)), EKxException);
    connection.SetActive(false);
}

// Clearing every attribute also clears auto-commit, so work stays open until it is committed or
// rolled back.
TEST_P(OdbcConnectionTest, ManualCommitKeepsAndRollbackDiscardsRows) {
    connection.SetAttributes(0);
    connection.SetActive(true);
    Exec(connection, "CREATE TABLE kx_tx (id INTEGER)");
    // Commit and Rollback without a BeginTransaction leave the count at 0, never below it.
    connection.CommitTransaction();
    EXPECT_EQ(connection.TransactionCount(), 0) << "ending an uncounted transaction counts nothing";
    connection.RollbackTransaction();
    EXPECT_EQ(connection.TransactionCount(), 0);

    // Begin then Commit brings the count back to 0; the second Begin makes it 1.
    connection.BeginTransaction();
    Exec(connection, "INSERT INTO kx_tx VALUES (1)");
    connection.CommitTransaction();
    connection.BeginTransaction();
    EXPECT_EQ(connection.TransactionCount(), 1);
    Exec(connection, "INSERT INTO kx_tx VALUES (2)");
    // QueryNumber runs on the same handle, so it sees its own uncommitted row 2 and counts 2.
    EXPECT_EQ(QueryNumber(connection, "SELECT count(*) FROM kx_tx"), 2);
    connection.RollbackTransaction();
    EXPECT_EQ(QueryNumber(connection, "SELECT count(*) FROM kx_tx"), 1);

    // Closing in manual-commit mode rolls the open work back.
    Exec(connection, "INSERT INTO kx_tx VALUES (3)");
    // Row 3 was never committed, so after reopening only row 1 is left.
    connection.SetActive(false);
    connection.SetActive(true);
    EXPECT_EQ(QueryNumber(connection, "SELECT count(*) FROM kx_tx"), 1);
}

TEST_P(OdbcConnectionTest, TransactionCountNeverDriftsOverCloseAndReopen) {
    // A second connection on the same environment looks at the table from outside the first one's
    // transaction.
    TKxOdbcConnection other;
    other.SetODBCEnvironment(&environment);
    other.SetConnectionString(connectString);
    const auto othersSee = [&other] {
        other.SetActive(true);
        const long long rows = QueryNumber(other, "SELECT count(*) FROM kx_tx");
        other.SetActive(false); // holds no read lock while the first connection writes
        return rows;
    };
    connection.SetActive(true);
    Exec(connection, "CREATE TABLE kx_tx (id INTEGER)");
    connection.SetActive(false);

    // The CREATE above ran under the fixture's default attributes; manual commit applies only from
    // here on.
    connection.SetAttributes(0);
    // Run, Commit, close, reopen, run again: the second run is counted like the first.
    for (int round = 1; round <= 2; ++round) {
        connection.SetActive(true);
        connection.BeginTransaction();
        Exec(connection, "INSERT INTO kx_tx VALUES (1)");
        EXPECT_EQ(connection.TransactionCount(), 1) << "round " << round;
        // Only PostgreSQL checks that open rows are hidden. round - 1 counts earlier commits, e.g.
        // 1 in round 2.
        if (Postgres()) {
            EXPECT_EQ(othersSee(), round - 1) << "uncommitted rows stay private";
        }
        connection.CommitTransaction();
        EXPECT_EQ(othersSee(), round) << "Commit makes the rows visible";
        connection.SetActive(false);
        // Closing after a Commit resets the count, so round 2 again starts from 0 and reaches 1.
        EXPECT_EQ(connection.TransactionCount(), 0) << "round " << round;
    }

    // Closing with counted work rolls it back and leaves nothing counted.
    connection.SetActive(true);
    // Two Begins with no Commit; closing rolls the insert back, so others still see the 2 rows
    // from the rounds.
    connection.BeginTransaction();
    connection.BeginTransaction();
    Exec(connection, "INSERT INTO kx_tx VALUES (1)");
    connection.SetActive(false);
    EXPECT_EQ(connection.TransactionCount(), 0);
    EXPECT_EQ(othersSee(), 2);

    // Switching auto-commit on commits the open work, so nothing is left to count.
    connection.SetActive(true);
    connection.BeginTransaction();
    Exec(connection, "INSERT INTO kx_tx VALUES (1)");
    // Turning auto-commit on while work is open commits it: the count drops to 0 and others see a
    // third row.
    connection.SetAttributes(KxSetOf(caAutoCommitTransactions));
    EXPECT_EQ(connection.TransactionCount(), 0);
    EXPECT_EQ(othersSee(), 3);
    connection.SetActive(false);
    // The close that follows has nothing left to roll back, so the count others see stays at 3.
    EXPECT_EQ(othersSee(), 3);
}

// With caCompleteConnectionString the driver's completed string replaces the one given when the
// connection opens.
TEST_P(OdbcConnectionTest, CompletedConnectionStringReplacesTheGivenOne) {
    connection.SetAttributes(KxSetOf(caAutoCommitTransactions) |
                             KxSetOf(caCompleteConnectionString));
    connection.SetActive(true);
    // (MariaDB's driver completes to the very string it got.)
    if (!MariaDb()) {
        EXPECT_NE(connection.ConnectionString(), connectString);
    }
    EXPECT_FALSE(connection.ConnectionString().isEmpty());
    // Whatever the driver returns must still name a driver or a data source, compared
    // case-insensitively.
    EXPECT_TRUE(
        connection.ConnectionString().contains(QStringLiteral("Driver"), Qt::CaseInsensitive) ||
        connection.ConnectionString().contains(QStringLiteral("DSN"), Qt::CaseInsensitive))
        << connection.ConnectionString().toStdString();
}

// Measures resident memory before and after many open and close cycles.
TEST_P(OdbcConnectionTest, AThousandConnectionsLeaveMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "freed memory stays in AddressSanitizer's quarantine; its leak checker "
                    "covers this build instead";
#endif
    // The second field of /proc/self/statm is the resident size in pages; multiplying by 4 turns 4
    // kB pages into kB.
    const auto residentKb = [] {
        QFile status(QStringLiteral("/proc/self/statm"));
        EXPECT_TRUE(status.open(QIODevice::ReadOnly));
        return QString::fromLatin1(status.readAll()).section(QLatin1Char(' '), 1, 1).toLongLong() *
               4;
    };
    const int cycles = Postgres() ? 200 : 1000; // a server round trip costs more
    // Fifty warm-up cycles, so that memory taken on first use is already counted in the baseline.
    for (int i = 0; i < 50; ++i) {
        connection.SetActive(true);
        connection.SetActive(false);
    }
    const long long before = residentKb();
    for (int i = 0; i < cycles; ++i) {
        connection.SetActive(true);
        connection.SetActive(false);
    }
    // 2048 kB over 1000 cycles allows about 2 kB per cycle, and about 10 kB per cycle over the 200
    // PostgreSQL cycles.
    EXPECT_LT(residentKb() - before, 2048) << "kB grown over " << cycles << " cycles";
}

// Allocations made while it lives are not reported as leaks by LeakSanitizer (where the
// build has it): for a driver's own leak on a path a test must take.
class TDriverLeaksIgnored {
public:
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer is switched off for the object's whole lifetime and switched back on when it
    // is destroyed.
    TDriverLeaksIgnored() {
        __lsan_disable();
    }
    ~TDriverLeaksIgnored() {
        __lsan_enable();
    }
#else
    // Written out, so that the compiler takes it for a scope object, not an unused one.
    TDriverLeaksIgnored() {}
    ~TDriverLeaksIgnored() {}
#endif
    // Not copyable, so each disable is matched by exactly one enable.
    TDriverLeaksIgnored(const TDriverLeaksIgnored&) = delete;
    TDriverLeaksIgnored& operator=(const TDriverLeaksIgnored&) = delete;
};

// Checks that a long completion is either stored whole or not stored at all.
TEST_P(OdbcConnectionTest, ALongCompletionIsTakenWholeOrNotAtAll) {
    if (!Postgres())
        GTEST_SKIP() << "the SQLite3 driver completes to a few hundred bytes whatever it gets";
    connection.SetAttributes(KxSetOf(caAutoCommitTransactions) |
                             KxSetOf(caCompleteConnectionString));
    // psqlODBC repeats ConnSettings (statements it runs at connect) in its completion.
    const auto withSettings = [this](int length) {
        // The filler length sets the size of the string, e.g. 2500 x's push it past 2047 bytes.
        return connectString + QStringLiteral("ConnSettings={select 1 /*%1*/};")
                                   .arg(QString(length, QLatin1Char('x')));
    };
    // Longer than a small buffer: the completion used to be stored cut at 2047 bytes.
    connection.SetConnectionString(withSettings(2500));
    connection.SetActive(true);
    // The whole run of 2500 x's must be in the stored string, so it cannot have been cut.
    EXPECT_TRUE(connection.ConnectionString().contains(
        QStringLiteral("/*%1*/").arg(QString(2500, QLatin1Char('x')))))
        << connection.ConnectionString().left(300).toStdString();
    connection.SetActive(false);

    // Past 4 kB psqlODBC completes to nothing at all; that replaced the user's string too.
    // On that path the driver leaks the completion it did not hand over (5 kB, allocated by
    // psqlodbca.so): not ours to report.
    const QString given = withSettings(5000);
    connection.SetConnectionString(given);
    {
        // The scope holds only SetActive, so only allocations made while connecting are left out
        // of the leak report.
        const TDriverLeaksIgnored driverLeaks;
        connection.SetActive(true);
    }
    // An empty completion must leave the string the user gave in place.
    EXPECT_EQ(connection.ConnectionString(), given);
}

// What the driver manager reports as trace file and switch: process-wide values in unixODBC,
// which a connect must leave alone unless the user traces.
std::string TraceFileOf(SQLHDBC handle) {
    // The zero-filled 4096-byte buffer keeps the result NUL-terminated for the std::string it
    // returns; the length reported is not used.
    char file[4096] = {};
    SQLINTEGER length = 0;
    EXPECT_TRUE(
        SQL_SUCCEEDED(SQLGetConnectAttr(handle, SQL_ATTR_TRACEFILE, file, sizeof file, &length)));
    return file;
}

SQLUINTEGER TraceOf(SQLHDBC handle) {
    // 99 is neither SQL_OPT_TRACE_ON nor SQL_OPT_TRACE_OFF, so a call that writes nothing shows up
    // as a mismatch.
    SQLUINTEGER trace = 99;
    EXPECT_TRUE(
        SQL_SUCCEEDED(SQLGetConnectAttr(handle, SQL_ATTR_TRACE, &trace, SQL_IS_UINTEGER, nullptr)));
    return trace;
}

// Trace file and trace switch are only sent to the driver manager while tracing is on.
TEST_P(OdbcConnectionTest, TheTraceFileIsSentOnlyWhileTracingIsOn) {
    const QString state = QDir(dir.path()).filePath(QStringLiteral("state"));
    const QByteArray previousState = qgetenv("XDG_STATE_HOME");
    // The default trace file goes into the temporary folder. The guard unsets the variable again
    // when it was unset before, which isNull tells apart from empty.
    qputenv("XDG_STATE_HOME", state.toUtf8());
    const auto restore = qScopeGuard([&previousState] {
        if (previousState.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", previousState);
    });
    const QString defaultFile = state + QStringLiteral("/kxquerolt/sql.log");
    EXPECT_EQ(connection.TraceProperties().EffectiveTraceFilename(), defaultFile);

    // What the driver manager holds before this program says anything.
    environment.SetActive(true);
    // A bare handle from the environment reads the manager's process-wide values before the
    // wrapper sends anything.
    SQLHDBC raw = nullptr;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment.OdbcHandle(), &raw)));
    const std::string managerFile = TraceFileOf(raw);
    const SQLUINTEGER managerTrace = TraceOf(raw);
    SQLFreeHandle(SQL_HANDLE_DBC, raw);

    // The default of older settings is the default file, and not sent either.
    connection.TraceProperties().SetTraceFilename(QStringLiteral("\\SQL.LOG"));
    EXPECT_TRUE(connection.TraceProperties().TraceFilename().isEmpty());
    connection.SetActive(true);
    EXPECT_EQ(TraceFileOf(connection.OdbcHandle()), managerFile);
    EXPECT_EQ(TraceOf(connection.OdbcHandle()), managerTrace);
    // Tracing is off, so not even the state folder is created.
    EXPECT_FALSE(QFileInfo::exists(state)) << "nothing is made for a trace nobody asked for";

    // Switched on while open: the default file, in a folder of the user's own.
    connection.TraceProperties().SetEnableTracing(true);
    EXPECT_EQ(TraceFileOf(connection.OdbcHandle()), defaultFile.toStdString());
    EXPECT_EQ(TraceOf(connection.OdbcHandle()), SQLUINTEGER(SQL_OPT_TRACE_ON));
    // 0x0077 covers Qt's group and other permission bits; all of them must be clear.
    EXPECT_EQ(QFileInfo(QFileInfo(defaultFile).absolutePath()).permissions() & 0x0077, 0)
        << "only the owner reads the trace folder";
    EXPECT_EQ(QueryNumber(connection, "SELECT 6 * 7"), 42);
    EXPECT_GT(QFileInfo(defaultFile).size(), 0);
    connection.TraceProperties().SetEnableTracing(false);
    EXPECT_EQ(TraceOf(connection.OdbcHandle()), SQLUINTEGER(SQL_OPT_TRACE_OFF));

    // A file of the user's choice is sent when tracing is switched on, not before.
    const QString chosen = QDir(dir.path()).filePath(QStringLiteral("traces/mine.log"));
    // Setting a file while tracing is off sends nothing; even a reopen keeps the default file.
    connection.TraceProperties().SetTraceFilename(chosen);
    EXPECT_EQ(TraceFileOf(connection.OdbcHandle()), defaultFile.toStdString());
    connection.SetActive(false);
    connection.SetActive(true);
    EXPECT_EQ(TraceFileOf(connection.OdbcHandle()), defaultFile.toStdString());
    EXPECT_EQ(TraceOf(connection.OdbcHandle()), SQLUINTEGER(SQL_OPT_TRACE_OFF));
    // Switching tracing on sends the chosen file, and the query that follows writes into it.
    connection.TraceProperties().SetEnableTracing(true);
    EXPECT_EQ(TraceFileOf(connection.OdbcHandle()), chosen.toStdString());
    EXPECT_EQ(QueryNumber(connection, "SELECT 1"), 1);
    EXPECT_GT(QFileInfo(chosen).size(), 0);
    connection.TraceProperties().SetEnableTracing(false);
}

KX_INSTANTIATE_DRIVER_TESTS(OdbcConnectionTest);

// An unset, empty or relative XDG_STATE_HOME falls back to ~/.local/state. An absolute one is
// used, and its trailing slash does not give a double slash.
TEST(OdbcTraceFileTest, TheDefaultFileFollowsTheStateDirectory) {
    const QByteArray previous = qgetenv("XDG_STATE_HOME");
    const auto restore = qScopeGuard([&previous] {
        if (previous.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", previous);
    });
    const QString home = QDir::homePath() + QStringLiteral("/.local/state/kxquerolt/sql.log");
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(TOdbcTraceProperties::DefaultTraceFilename(), home);
    qputenv("XDG_STATE_HOME", "");
    EXPECT_EQ(TOdbcTraceProperties::DefaultTraceFilename(), home);
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(TOdbcTraceProperties::DefaultTraceFilename(), home) << "a relative path is ignored";
    qputenv("XDG_STATE_HOME", "/var/tmp/st/");
    EXPECT_EQ(TOdbcTraceProperties::DefaultTraceFilename(),
              QStringLiteral("/var/tmp/st/kxquerolt/sql.log"));
}

// SQLDriverConnect takes the string's length as a 16-bit count.
TEST(OdbcConnectionStringLengthTest, AStringTooLongForTheCallIsRefusedBeforeAnythingIsMade) {
    // A connection string over the limit must fail before any handle or database file is made.
    QTemporaryDir dir;
    TKxOdbcEnvironment environment;
    TKxOdbcConnection connection;
    connection.SetODBCEnvironment(&environment);
    const QString database = QDir(dir.path()).filePath(QStringLiteral("kx.db"));
    const QString start = QStringLiteral("Driver=SQLite3;Database=%1;Filler=").arg(database);
    // sized(n) gives exactly n UTF-8 bytes: start, then n - len(start) - 1 x's, then ';'. With a
    // 40-byte start and n = 100 that is 59 x's.
    const auto sized = [&start](qsizetype bytes) {
        return start + QString(bytes - start.toUtf8().size() - 1, QLatin1Char('x')) +
               QLatin1Char(';');
    };
    // Returns the refusal message and checks that nothing stayed open. It returns "connected" when
    // no exception came, so the checks on the message fail.
    const auto refusal = [&connection](const QString& text) {
        connection.SetConnectionString(text);
        try {
            connection.SetActive(true);
        } catch (const EKxException& e) {
            EXPECT_FALSE(connection.Active());
            EXPECT_EQ(connection.OdbcHandle(), nullptr);
            return e.GetMessage();
        }
        return QStringLiteral("connected");
    };
    const auto files = [&dir] {
        return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    };

    // The longest string the call can pass is passed whole.
    connection.SetConnectionString(sized(TKxOdbcConnection::kMaxConnectionStringBytes));
    connection.SetActive(true);
    connection.SetActive(false);
    // Only the SQLite database appears; it is removed so later checks can show that refused
    // strings made no file.
    EXPECT_EQ(files(), QStringList{QStringLiteral("kx.db")});
    ASSERT_TRUE(QFile::remove(database));

    const QString message = refusal(sized(32768));
    EXPECT_TRUE(message.contains(QStringLiteral("32768 bytes"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("at most 32767 bytes"))) << message.toStdString();
    // Cut to the low 16 bits of its length, this one was «…/kx»: a database named kx.
    const qsizetype wraps = 65536 + start.toUtf8().size() - 11;
    EXPECT_TRUE(refusal(sized(wraps)).contains(QStringLiteral("%1 bytes").arg(wraps)));
    // The user name and password travel in the same string, and stay out of the message.
    connection.SetUsername(QStringLiteral("someone"));
    connection.SetPassword(QStringLiteral("s3cret"));
    const QString withCredentials = refusal(sized(32760));
    EXPECT_TRUE(withCredentials.contains(QStringLiteral("with user name and password")));
    EXPECT_FALSE(withCredentials.contains(QStringLiteral("s3cret")));
    // Neither refused string made a file, the wrapped one included.
    EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(' ')).toStdString();
}

TEST(OdbcConnectionErrorsTest, WrongServerAndMissingDriverGiveClearErrors) {
    TKxOdbcEnvironment environment;
    TKxOdbcConnection connection;
    // Without an environment, activation fails before any ODBC call.
    try {
        connection.SetActive(true);
        ADD_FAILURE();
    } catch (const EKxException& e) {
        EXPECT_EQ(
            e.GetMessage(),
            QStringLiteral(
                "The ODBCEnvironment Property must be set before the Component can be activated"));
    }
    connection.SetODBCEnvironment(&environment);
    connection.SetConnectionString(QStringLiteral("Driver=No Such Driver;Database=x"));
    try {
        connection.SetActive(true);
        ADD_FAILURE();
    } catch (const EODBCError& e) {
        EXPECT_EQ(e.GetRoutineName(), QStringLiteral("SQLDriverConnect"));
        ASSERT_FALSE(e.Diagnostics().empty());
        // The message starts with the return code line followed by a blank line, with CRLF line
        // ends.
        EXPECT_TRUE(e.GetMessage().startsWith(QStringLiteral("Return Code: Error (-1)\r\n\r\n")));
        EXPECT_TRUE(e.GetMessage().contains(QStringLiteral("No Such Driver")))
            << e.GetMessage().toStdString();
    }
    EXPECT_FALSE(connection.Active());

    // Runs only where a PostgreSQL connect variable is set; port 1 is expected to refuse, and the
    // 3-second login timeout limits the wait.
    const auto pg = qEnvironmentVariable(test::kPostgresConnectVariable);
    if (!pg.isEmpty()) {
        connection.SetTimeoutForLogin(3);
        connection.SetConnectionString(QStringLiteral(
            "Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=1;Database=x;Uid=postgres;"));
        try {
            connection.SetActive(true);
            ADD_FAILURE();
        } catch (const EODBCError& e) {
            EXPECT_TRUE(e.GetMessage().contains(QStringLiteral("127.0.0.1")))
                << e.GetMessage().toStdString();
        }
        EXPECT_FALSE(connection.Active());
    }
}

TEST(OdbcConnectionErrorsTest, IsolationSetsBecomeTheDriverMask) {
    // The mask is the OR of ODBC's level bits: read committed 2 | serializable 8 = 10. The default
    // set maps to 2.
    EXPECT_EQ(TKxOdbcConnection::IsolationMask(KxSetOf(tiReadCommitted) | KxSetOf(tiSerializable)),
              10u);
    EXPECT_EQ(TKxOdbcConnection::IsolationMask(kxDefaultTransactionIsolation), 2u);

    // The driver manager takes one level only: a mixed set is refused with its diagnostics.
    QTemporaryDir dir;
    TKxOdbcEnvironment environment;
    TKxOdbcConnection connection;
    connection.SetODBCEnvironment(&environment);
    connection.SetConnectionString(test::SqliteConnectionString(dir));
    // Two levels at once fail in SetODBCTransactionIsolation with SQLSTATE HY024, and the
    // connection stays closed.
    connection.SetTransactionIsolation(KxSetOf(tiReadCommitted) | KxSetOf(tiSerializable));
    try {
        connection.SetActive(true);
        ADD_FAILURE();
    } catch (const EODBCError& e) {
        EXPECT_EQ(e.GetRoutineName(), QStringLiteral("SetODBCTransactionIsolation"));
        EXPECT_TRUE(e.GetMessage().contains(QStringLiteral("HY024")));
    }
    EXPECT_FALSE(connection.Active());
}

// Writes an odbc.ini with two data sources and points ODBCINI at it for the test; TearDown puts
// the old value back.
class OdbcEnumDsnTest : public testing::Test {
protected:
    void SetUp() override {
        const QString ini = QDir(dir.path()).filePath(QStringLiteral("odbc.ini"));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Sales]\nDriver=SQLite3\nDescription=Sales figures\nDatabase=/tmp/sales.db\n\n"
                   "[Stock]\nDriver=SQLite3\nDescription=Warehouse\nDatabase=/tmp/stock.db\n");
        file.close();
        savedIni = qgetenv("ODBCINI");
        qputenv("ODBCINI", ini.toUtf8());
    }
    void TearDown() override { qputenv("ODBCINI", savedIni); }

    QTemporaryDir dir;
    QByteArray savedIni;
    TKxOdbcEnvironment environment;
};

// Each %s in the format is filled in turn: first the data source name, then the description of its
// driver.
TEST_F(OdbcEnumDsnTest, ListsUserDataSourcesInBothFormats) {
    QStringList names;
    ODBCEnumDSN(&environment, dkUser, QStringLiteral("%s"),
                [&](const QString& t) { names.append(t); });
    EXPECT_TRUE(names.contains(QStringLiteral("Sales")))
        << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Stock")));
    // The listing opens the environment if needed and leaves it closed afterwards.
    EXPECT_FALSE(environment.Active()) << "closed again after the listing";

    QStringList described;
    ODBCEnumDSN(&environment, dkUser, QStringLiteral("%s (%s)"),
                [&](const QString& t) { described.append(t); });
    // The second text is the description of the data source's driver.
    EXPECT_TRUE(described.contains(QStringLiteral("Sales (SQLite3)")))
        << described.join(QLatin1Char(',')).toStdString();

    // Three placeholders are refused, and so is a TDSNKind value of 5, which is not a known kind.
    try {
        ODBCEnumDSN(&environment, dkUser, QStringLiteral("%s %s %s"), [](const QString&) {});
        ADD_FAILURE();
    } catch (const EKxException& e) {
        EXPECT_EQ(e.GetMessage(), QStringLiteral("Invalid number of format parameters"));
        EXPECT_EQ(e.GetRoutineName(), QStringLiteral("ODBCEnumDSN"));
    }
    try {
        ODBCEnumDSN(&environment, 5, QStringLiteral("%s"), [](const QString&) {});
        ADD_FAILURE();
    } catch (const EKxException& e) {
        EXPECT_EQ(e.GetMessage(),
                  QStringLiteral("Unknown Value of Property \"TDSNKind\", value: 5"));
    }
}

// The store lives in the temporary folder; its key is opened with create set, so StoreData writes
// under \ConnectionList\0.
class ConnectPropertiesTest : public testing::Test {
protected:
    void SetUp() override {
        store.SetFileName(QDir(dir.path()).filePath(QStringLiteral("t.PRS")));
        KxOpenKey(&store, QStringLiteral("\\ConnectionList\\0"), true);
    }
    // Flushes before reading, so the file holds what was just stored; a file that cannot be opened
    // reads as empty.
    QByteArray FileBytes() {
        store.Flush();
        QFile file(store.FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    TKxPersistentData store;
};

// The first store writes only the ConnectionString line, because every other value is at its
// default; GetName returns the DSN value.
TEST_F(ConnectPropertiesTest, DefaultsAreNotWrittenAndValuesRoundTrip) {
    TKxOdbcConnectProperties properties(TKxLifetime::OwnerOwned);
    properties.ConnectionString = QStringLiteral("DSN=Sales;UID=me");
    properties.StoreData(&store);
    EXPECT_TRUE(
        FileBytes().endsWith("\\ConnectionList\\0]\r\nConnectionString=DSN=Sales;UID=me\r\n"));
    EXPECT_EQ(properties.GetName(), QStringLiteral("Sales"));

    properties.Password = QStringLiteral("Pässwort");
    properties.CursorOrigin = coUseDriverCursors;
    properties.TransactionIsolation = KxSetOf(tiSerializable);
    properties.Attributes = 0;
    properties.TimeoutForLogin = 5;
    properties.StoreData(&store);
    const QByteArray bytes = FileBytes();
    EXPECT_FALSE(bytes.contains("Pässwort")) << "the password is enciphered";
    // The stored password is its enciphered bytes as uppercase hex, and the isolation is the mask
    // 8 written as two hex digits.
    EXPECT_TRUE(bytes.contains("Password=" +
                               KxEncipherPassword(QStringLiteral("Pässwort")).toHex().toUpper()));
    EXPECT_TRUE(bytes.contains("Transaction Isolation=08"));
    EXPECT_TRUE(bytes.contains("Attributes=00"));

    TKxOdbcConnectProperties loaded(TKxLifetime::OwnerOwned);
    loaded.LoadData(&store);
    EXPECT_EQ(loaded.Password, QStringLiteral("Pässwort"));
    EXPECT_EQ(loaded.CursorOrigin, coUseDriverCursors);
    EXPECT_EQ(loaded.TransactionIsolation, KxSetOf(tiSerializable));
    EXPECT_EQ(loaded.Attributes, 0);
    EXPECT_EQ(loaded.TimeoutForLogin, 5u);

    // Storing an empty password removes the Password value from the file.
    properties.Password.clear();
    properties.StoreData(&store);
    EXPECT_FALSE(FileBytes().contains("Password=")) << "an empty password removes the value";
}

// Out-of-range enum values load as coUseDriverCursors and amReadOnly.
TEST_F(ConnectPropertiesTest, OutOfRangeAndForeignValuesLoadSafely) {
    store.WriteString(QStringLiteral("Cursor Origin"), QStringLiteral("7"));
    store.WriteString(QStringLiteral("Access Mode"), QStringLiteral("9"));
    KxGuid otherMachine = kxBuiltInMachineGuid;
    // Flipping bits in Data2 makes a GUID that is not the built-in one.
    otherMachine.Data2 ^= 0x1234;
    store.WriteBinary(QStringLiteral("Password"),
                      KxEncipherPassword(QStringLiteral("foreign secret"), otherMachine));
    TKxOdbcConnectProperties loaded(TKxLifetime::OwnerOwned);
    loaded.LoadData(&store);
    EXPECT_EQ(loaded.CursorOrigin, coUseDriverCursors);
    EXPECT_EQ(loaded.AccessMode, amReadOnly);
    // A password enciphered for another machine must load as empty; this is checked only when this
    // machine's GUID is not the altered one.
    if (KxMachineGuid() != otherMachine) {
        EXPECT_TRUE(loaded.Password.isEmpty()) << loaded.Password.toStdString();
    }
}

// AssignToObj copies the properties into a connection, and AssignFromObj reads them back out.
TEST_F(ConnectPropertiesTest, CopiesToAndFromConnections) {
    TKxOdbcConnectProperties properties(TKxLifetime::OwnerOwned);
    properties.ConnectionString = QStringLiteral("DSN=Sales");
    properties.TimeoutForStatements = 12;
    properties.Attributes = KxSetOf(caCompleteConnectionString);
    TKxOdbcConnection connection;
    properties.AssignToObj(&connection);
    EXPECT_EQ(connection.ConnectionString(), QStringLiteral("DSN=Sales"));
    EXPECT_EQ(connection.TimeoutForStatements(), 12u);
    EXPECT_EQ(connection.Attributes(), KxSetOf(caCompleteConnectionString));

    TKxOdbcConnectProperties back(TKxLifetime::OwnerOwned);
    back.AssignFromObj(&connection);
    EXPECT_EQ(back.ConnectionString, QStringLiteral("DSN=Sales"));
    EXPECT_EQ(back.TimeoutForStatements, 12u);
}

} // namespace
