/*
 * Implements DriverTest's per-test set-up and the helpers that write the same SQL in each
 * database's dialect. SetUp picks a file in the temporary directory for SQLite, or a fresh
 * database on a test server otherwise, and stores its connection string for subclasses.
 */
#include "support/driver_test.h"

namespace kx::test {

void PrintTo(const TestDriver& driver, std::ostream* out) {
    *out << driver.name;
}

std::string DriverTestName(const testing::TestParamInfo<TestDriver>& info) {
    return info.param.name;
}

// SQLite needs no server: the driver creates the file in dir on first connect.
void DriverTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    if (Sqlite()) {
        connectString = SqliteConnectionString(dir);
        return;
    }
    const TestServer server = Postgres() ? TestServer::PostgreSQL : TestServer::MariaDB;
    QString error;
    pg = ServerTestDatabase::Create(server, &error);
    // A non-empty error means the server exists but refused to create the database, which is a
    // failure. A null result without an error means no server is configured, so the test skips.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    if (!pg)
        GTEST_SKIP() << "no " << GetParam().name << " test server ("
                     << ServerTestDatabase::ConnectVariable(server) << " is not set)";
    connectString = pg->ConnectionString();
}

// For from 1 and to 3, the result is "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM
// n WHERE i < 3) INSERT INTO t SELECT values FROM n".
QString DriverTest::InsertSeries(const QString& table, int from, int to,
                                 const QString& values) const {
    const QString series =
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) ")
            .arg(from)
            .arg(to);
    // MariaDB takes the WITH clause after INSERT, the others before it; it stops a recursion
    // after 1000 rounds unless told otherwise.
    if (MariaDb())
        return QStringLiteral("SET STATEMENT max_recursive_iterations = %4 FOR "
                              "INSERT INTO %1 %2SELECT %3 FROM n")
            .arg(table, series, values)
            .arg(to - from + 1);
    // In the MariaDB branch above, the first arg fills %1 to %3, leaving %4 for the round count
    // (to - from + 1, which is 3 in that example).
    return QStringLiteral("%1INSERT INTO %2 SELECT %3 FROM n").arg(series, table, values);
}

QString DriverTest::Concat(const QString& a, const QString& b) const {
    // MariaDB reads || as OR unless told otherwise.
    if (MariaDb())
        return QStringLiteral("CONCAT(%1, %2)").arg(a, b);
    return QStringLiteral("%1 || %2").arg(a, b);
}

// Doubles any embedded quote character, so a"b becomes "a""b" (or `a``b` on MariaDB).
QString DriverTest::Quoted(const QString& name) const {
    if (MariaDb())
        return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) +
               QLatin1Char('`');
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString DriverTest::Concat(const QStringList& parts) const {
    if (MariaDb())
        return QStringLiteral("CONCAT(%1)").arg(parts.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral(" || "));
}

} // namespace kx::test
