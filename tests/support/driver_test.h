#pragma once

#include "support/test_databases.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace kx::test {

// The real drivers every database test body runs against.
enum class TestDriverKind { SQLite3, PostgreSQL, MariaDB };
struct TestDriver {
    const char* name;
    TestDriverKind kind; // SQLite3 on a temporary file, otherwise a database on a test server
};

void PrintTo(const TestDriver& driver, std::ostream* out);
std::string DriverTestName(const testing::TestParamInfo<TestDriver>& info);

// A test body shared by the drivers: SetUp gives each test a database of its own and its
// connection string, or skips a server's test when that test server does not run. A subclass that
// has its own SetUp calls this one first and returns when IsSkipped().
class DriverTest : public testing::TestWithParam<TestDriver> {
protected:
    void SetUp() override;
    bool Sqlite() const { return GetParam().kind == TestDriverKind::SQLite3; }
    bool Postgres() const { return GetParam().kind == TestDriverKind::PostgreSQL; }
    bool MariaDb() const { return GetParam().kind == TestDriverKind::MariaDB; }

    // The test set-up written in each database's own words.
    // INSERT INTO `table` SELECT `values` FROM the numbers `from`…`to` (as `i`).
    QString InsertSeries(const QString& table, int from, int to, const QString& values) const;
    // `a` and `b` joined as texts.
    QString Concat(const QString& a, const QString& b) const;
    // An identifier quoted as the database quotes it.
    QString Quoted(const QString& name) const;
    // The type of a text column without a limit worth mentioning (MariaDB's TEXT holds 64 KB).
    const char* LongTextType() const { return MariaDb() ? "LONGTEXT" : "TEXT"; }
    // The type of a binary column.
    const char* BinaryType() const {
        return Postgres() ? "BYTEA" : MariaDb() ? "LONGBLOB" : "BLOB";
    }

    // The texts `parts` joined in their order.
    QString Concat(const QStringList& parts) const;

    QTemporaryDir dir;
    std::unique_ptr<ServerTestDatabase> pg; // the server's database (PostgreSQL or MariaDB)
    QString connectString;
};

} // namespace kx::test

#define KX_INSTANTIATE_DRIVER_TESTS(Suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Drivers, Suite,                                                                            \
        testing::Values(kx::test::TestDriver{"SQLite3", kx::test::TestDriverKind::SQLite3},        \
                        kx::test::TestDriver{"PostgreSQL", kx::test::TestDriverKind::PostgreSQL},  \
                        kx::test::TestDriver{"MariaDB", kx::test::TestDriverKind::MariaDB}),       \
        kx::test::DriverTestName)
