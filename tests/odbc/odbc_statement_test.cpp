/*
 * Checks the ODBC statement classes on a connected driver. Covered are direct execution with its
 * affected-row count, refused empty texts, diagnostics on driver errors, and results with rows
 * passed to a handler. Further cases cover a statement's own timeout set against the shared one, a
 * direct-statement handle kept across calls and dropped with the connection, statements closed
 * with their connection, restricted copies with a narrowed WHERE part, and the round trip of
 * stored statement settings. Each fixture test starts with the table kx_items created in SetUp,
 * and Run wraps ExecuteDirect with a start value that shows when no count was written.
 */
#include "dbcore/sql_property.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_direct_statement.h"
#include "odbc/odbc_statement.h"
#include "support/connected_driver_test.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using namespace kx;

class OdbcStatementTest : public test::ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        if (IsSkipped())
            return;
        connection.ExecuteDirect(
            QStringLiteral("CREATE TABLE kx_items (id INTEGER, name VARCHAR(20))"));
    }

    // -2 is kept when ExecuteDirect writes no count, e.g. for an empty text or a result with rows,
    // so those cases can be told apart from a count of 0.
    SQLLEN Run(const QString& sql) {
        SQLLEN affected = -2;
        connection.ExecuteDirect(sql, &affected);
        return affected;
    }
};

TEST_P(OdbcStatementTest, ExecuteDirectReportsAffectedRows) {
    EXPECT_EQ(Run(QStringLiteral("INSERT INTO kx_items VALUES (1, 'eins')")), 1);
    // The INSERT ... SELECT copies the one row as id 2, so the UPDATE on id >= 1 then touches 2
    // rows and the DELETE removes both.
    EXPECT_EQ(Run(QStringLiteral("INSERT INTO kx_items SELECT id + 1, name FROM kx_items")), 1);
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_items SET name = 'zwei' WHERE id >= 1 ;  \r\n")), 2)
        << "the trailing separator and blanks are not sent";
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_items SET name = 'x' WHERE id = 99")), 0)
        << "touching no row is not an error";
    EXPECT_EQ(Run(QStringLiteral("DELETE FROM kx_items")), 2);
    EXPECT_TRUE(connection.Active()) << "the connection was opened on demand";
}

// A text of only a separator and blanks is refused with a message, while a null text returns
// before anything is written and leaves -2.
TEST_P(OdbcStatementTest, RefusedTextsNeverReachTheDriver) {
    try {
        Run(QStringLiteral(" ; \r\n"));
        ADD_FAILURE();
    } catch (const EKxException& e) {
        EXPECT_EQ(e.GetMessage(), QStringLiteral("The SQL text of the statement is empty"));
    }
    EXPECT_EQ(Run(QString()), -2) << "an empty text does nothing at all";
}

// The error names the API routine, the statement object and its class, and keeps the driver's
// diagnostics, whose message mentions the missing table.
TEST_P(OdbcStatementTest, DriverErrorsCarryTheirDiagnostics) {
    try {
        Run(QStringLiteral("INSERT INTO kx_missing VALUES (1)"));
        ADD_FAILURE();
    } catch (const EODBCError& e) {
        EXPECT_EQ(e.GetRoutineName(), QStringLiteral("APIExecuteSQL"));
        EXPECT_EQ(e.GetObjectName(), QStringLiteral("ExecuteDirect"));
        EXPECT_EQ(e.GetObjectClassName(), QStringLiteral("TKxOdbcDirectStatement"));
        ASSERT_FALSE(e.Diagnostics().empty());
        EXPECT_TRUE(e.GetMessage().contains(QStringLiteral("kx_missing"), Qt::CaseInsensitive));
    }
}

// Whether a statement returns rows is learnt from its result, whatever its first word; every
// result with rows is handed over in order, and the statement runs once.
TEST_P(OdbcStatementTest, ResultsWithRowsAreHandedOverWhateverTheFirstWord) {
    std::vector<int> columns;
    // The handler gets the statement once for each result with rows and notes its column count;
    // its return value says whether to go on to the next result.
    const auto run = [&](const QString& sql, bool goOn = true) {
        columns.clear();
        SQLLEN affected = -2;
        connection.ExecuteDirect(
            sql, &affected,
            [&](TKxOdbcDirectStatement& statement) {
                columns.push_back(statement.ColumnCount());
                return goOn;
            },
            false);
        return affected;
    };
    // A statement that returns rows writes no count, so -2 is kept and the handler is called once
    // with two columns.
    EXPECT_EQ(run(QStringLiteral("WITH x AS (SELECT 1 AS a, 2 AS b) SELECT a, b FROM x")), -2);
    EXPECT_EQ(columns, std::vector<int>{2});
    run(QStringLiteral("  select * from kx_items"));
    EXPECT_EQ(columns, std::vector<int>{2}) << "a SELECT runs directly too";
    // An INSERT gives no result with rows: the handler is not called, and the count is written.
    EXPECT_EQ(run(QStringLiteral("INSERT INTO kx_items VALUES (7, 'x')")), 1);
    EXPECT_TRUE(columns.empty());
    // The SQLite3 driver answers RETURNING without result columns: the driver decides.
    run(QStringLiteral("INSERT INTO kx_items VALUES (8, 'y') RETURNING id"));
    EXPECT_EQ(columns, Sqlite() ? std::vector<int>{} : std::vector<int>{1});
    // Deleting id 8 touches exactly one row, which shows that the INSERT ... RETURNING ran once
    // even though its result was read.
    EXPECT_EQ(Run(QStringLiteral("DELETE FROM kx_items WHERE id = 8")), 1) << "inserted once";
    if (Postgres()) {
        // psqlODBC runs a text of several statements as one, with a result for each.
        run(QStringLiteral("SELECT 1; SELECT 2, 3; UPDATE kx_items SET id = id; SELECT 4"));
        EXPECT_EQ(columns, (std::vector<int>{1, 2, 1}));
        run(QStringLiteral("SELECT 1; SELECT 2, 3"), false);
        EXPECT_EQ(columns, std::vector<int>{1}) << "a handler that takes a result ends it";
    }
}

TEST_P(OdbcStatementTest, OwnTimeoutReachesTheDriverAndSharedOneTheConnection) {
    TKxOdbcStatementBase statement;
    statement.SetODBCConnection(&connection);
    statement.SQL().SetAsString(QStringLiteral("UPDATE kx_items SET name = 'y'"));
    // Off the shared value, the timeout belongs to the statement and is set on its handle as the
    // query-timeout attribute.
    statement.TimeoutProperties().SetUseValueFromConnection(false);
    statement.TimeoutProperties().SetTimeoutForStatements(7);
    statement.SetActive(true);
    SQLULEN timeout = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetStmtAttr(statement.OdbcHandle(), SQL_ATTR_QUERY_TIMEOUT,
                                             &timeout, SQL_IS_UINTEGER, nullptr)));
    // The SQLite3 driver takes the timeout but always reports 0 when asked.
    if (Postgres()) {
        EXPECT_EQ(timeout, 7u);
    }
    // The statement's own value leaves the connection's default at 0.
    EXPECT_EQ(connection.TimeoutForStatements(), 0u);
    statement.SetActive(false);

    // With the shared value, setting the statement's timeout writes the connection's value; that
    // works on a closed connection and raises on an open one.
    statement.TimeoutProperties().SetUseValueFromConnection(true);
    connection.SetActive(false);
    statement.TimeoutProperties().SetTimeoutForStatements(11);
    EXPECT_EQ(connection.TimeoutForStatements(), 11u) << "the shared value is the connection's";
    connection.SetActive(true);
    EXPECT_THROW(statement.TimeoutProperties().SetTimeoutForStatements(12), EKxException);
}

TEST_P(OdbcStatementTest, DirectStatementsFollowOneAnotherOnOneKeptHandle) {
    // A statement that leaves rows behind: the next one must not find its cursor open.
    Run(Postgres()  ? QStringLiteral("SHOW search_path")
        : MariaDb() ? QStringLiteral("SHOW TABLES")
                    : QStringLiteral("PRAGMA table_info(kx_items)"));
    EXPECT_EQ(Run(QStringLiteral("INSERT INTO kx_items VALUES (1, 'eins')")), 1);
    // Nor does a failure.
    EXPECT_THROW(Run(QStringLiteral("INSERT INTO kx_missing VALUES (1)")), EKxException);
    EXPECT_EQ(Run(QStringLiteral("INSERT INTO kx_items VALUES (2, 'zwei')")), 1);
    // The handle goes with the connection; the next statement takes a new one.
    connection.SetActive(false);
    // The closed connection is opened again on demand; the DELETE removes rows 1 and 2, since the
    // failed INSERT added nothing.
    EXPECT_EQ(Run(QStringLiteral("DELETE FROM kx_items")), 2);
    // A statement default set on the connection frees the kept handle: the next statement
    // runs on a new one.
    connection.SetActive(false);
    // The default is set while the connection is closed.
    connection.SetTimeoutForStatements(1);
    EXPECT_EQ(Run(QStringLiteral("INSERT INTO kx_items VALUES (3, 'drei')")), 1);
}

// Closing the connection closes the statement and clears its handle.
TEST_P(OdbcStatementTest, ClosingTheConnectionClosesItsStatements) {
    TKxOdbcStatementBase statement;
    statement.SetODBCConnection(&connection);
    statement.SQL().SetAsString(QStringLiteral("UPDATE kx_items SET name = 'y'"));
    statement.SetActive(true);
    ASSERT_TRUE(statement.Active());
    connection.SetActive(false);
    EXPECT_FALSE(statement.Active());
    EXPECT_EQ(statement.OdbcHandle(), nullptr);
    // Either call may raise, but the message check pins the exception to changing the connection
    // while the statement is active.
    try {
        statement.SetActive(true);
        statement.SetODBCConnection(nullptr);
        ADD_FAILURE();
    } catch (const EKxException& e) {
        EXPECT_EQ(e.GetMessage(),
                  QStringLiteral(
                      "The ODBCConnection Property cannot be changed while the Object is active"));
    }
}

// A restricted copy is a new statement that shares the original's connection and timeout and adds
// a condition on the named field to its WHERE part.
TEST_P(OdbcStatementTest, RestrictedCopiesNarrowTheWherePart) {
    TKxOdbcStatementBase statement;
    statement.SetODBCConnection(&connection);
    statement.TimeoutProperties().SetUseValueFromConnection(false);
    statement.TimeoutProperties().SetTimeoutForStatements(5);
    statement.SQL().SetAsString(QStringLiteral("UPDATE kx_items SET name = 'y' WHERE id > 0"));
    KxIntf<IKxUnknown> copy;
    ASSERT_EQ(statement.CreateRestrictedCopy(QStringLiteral("id"), KxVariant(7), copy), hr::S_Ok);
    auto* restricted = dynamic_cast<TKxOdbcStatementBase*>(copy.get());
    ASSERT_NE(restricted, nullptr);
    EXPECT_NE(restricted, &statement);
    EXPECT_EQ(restricted->ODBCConnection(), &connection);
    EXPECT_EQ(restricted->TimeoutProperties().TimeoutForStatements(), 5u);
    EXPECT_TRUE(restricted->SQL().GetSQLWhere().contains(QStringLiteral("id = 7")))
        << restricted->SQL().GetSQLWhere().toStdString();
    EXPECT_EQ(statement.SQL().GetSQLWhere(), QStringLiteral("id > 0"))
        << "the original is unchanged";
    // An empty field name is refused with E_InvalidArg, and copy is left empty.
    EXPECT_EQ(statement.CreateRestrictedCopy(QString(), KxVariant(7), copy), hr::E_InvalidArg);
    EXPECT_FALSE(copy);
}

KX_INSTANTIATE_DRIVER_TESTS(OdbcStatementTest);

TEST(OdbcStatementPropertiesTest, StoredSettingsRoundTripWithoutDefaults) {
    // With true the SQL text is carried over to the statement, line breaks and tabs included; with
    // false, as for `back`, it is not read back from the statement.
    TKxOdbcStatementProperties properties(true, TKxLifetime::OwnerOwned);
    properties.SQL = QStringLiteral("SELECT *\r\n\tFROM t");
    properties.TimedReExecutionDelay = 500;
    properties.TimeoutProperties().SetUseValueFromConnection(false);
    properties.TimeoutProperties().SetTimeoutForStatements(9);

    TKxOdbcStatementBase statement;
    properties.AssignToObj(&statement);
    EXPECT_EQ(statement.SQL().GetAsString(), QStringLiteral("SELECT *\r\n\tFROM t"));
    EXPECT_EQ(statement.TimedReExecutionDelay(), 500);
    EXPECT_EQ(statement.TimeoutProperties().TimeoutForStatements(), 9u);

    TKxOdbcStatementProperties back(false, TKxLifetime::OwnerOwned);
    // Reading back carries the delay and the timeout choice but leaves SQL out.
    back.AssignFromObj(&statement);
    EXPECT_TRUE(back.SQL.isEmpty()) << "SQL only travels when it is included";
    EXPECT_EQ(back.TimedReExecutionDelay, 500);
    EXPECT_FALSE(back.TimeoutProperties().UseValueFromConnection());
}

} // namespace
