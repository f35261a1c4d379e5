#include "dbcore/sql_property.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_recordset.h"
#include "odbc/odbc_statement.h"
#include "support/connected_driver_test.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>

namespace {

using namespace kx;

// What a Null parameter turns into must be SQL the data source accepts and that finds the
// rows its operator means: each text below runs on the real driver and is judged by the rows
// it touches.
class NullParameterDriverTest : public test::ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        if (IsSkipped())
            return;
        // The rows a statement reaches are counted by rows it matched: MariaDB counts only
        // rows whose values changed unless told to count the matched ones.
        if (MariaDb())
            connection.SetConnectionString(connectString + QStringLiteral("OPTION=2;"));
        connection.ExecuteDirect(
            QStringLiteral("CREATE TABLE kx_nulls (id INTEGER, b VARCHAR(10), c INTEGER)"));
        connection.ExecuteDirect(QStringLiteral(
            "INSERT INTO kx_nulls VALUES (1, 'x', 10), (2, NULL, 20), (3, 'y', NULL)"));
        statement.SetName(QStringLiteral("Statement1"));
        statement.SetODBCConnection(&connection);
    }

    // Runs `sql` with the given values (parameters not named stay Null) and answers the
    // records it affected.
    SQLLEN Run(const QString& sql,
               std::initializer_list<std::pair<const char*, std::int32_t>> values = {}) {
        statement.SQL().SetAsString(sql);
        for (const auto& [name, value] : values)
            statement.SQL()
                .SQLParameter()
                .GetParameter(QString::fromLatin1(name))
                ->AssignValue(KxVariant(value));
        statement.SetActive(true);
        const SQLLEN affected = statement.RecordsAffected();
        statement.SetActive(false);
        return affected;
    }

    // The ids of the rows a condition finds, through a counting UPDATE.
    SQLLEN Rows(const char* where) {
        return Run(
            QStringLiteral("UPDATE kx_nulls SET id = id WHERE %1").arg(QLatin1String(where)));
    }

    TKxOdbcStatementBase statement;
};

TEST_P(NullParameterDriverTest, ComparisonsFindTheRowsTheirOperatorMeans) {
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_nulls SET id = id WHERE b = :y")), 1);
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_nulls SET id = id WHERE b <> :y")), 2);
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_nulls SET id = id WHERE b\r\n  !=\r\n  :y")), 2);
    EXPECT_EQ(
        Run(QStringLiteral("UPDATE kx_nulls SET id = id WHERE b <> :y AND c = :z"), {{"z", 10}}),
        1);
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_nulls SET id = id WHERE b = 'it''s = :q' OR c <> "
                                 ":y -- OR id = :q\r\n")),
              2)
        << "markers inside a literal or a comment stay text";
}

TEST_P(NullParameterDriverTest, AssignmentsAndValueListsStoreNull) {
    // Several assignments, then comparisons in WHERE: the SET list stores Null, the WHERE
    // part tests for it.
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_nulls SET b = :n,\r\n  c =\r\n  :n WHERE b = :n AND "
                                 "c = :k"),
                  {{"k", 20}}),
              1);
    EXPECT_EQ(Rows("b IS NULL AND c IS NULL"), 1);
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_nulls SET c = CASE WHEN b = :n THEN -1 ELSE c END")),
              3);
    EXPECT_EQ(Rows("c = -1"), 1) << "a comparison inside an assigned value still tests";

    EXPECT_EQ(Run(QStringLiteral("INSERT INTO kx_nulls (id, b, c) VALUES (:id, :b, "
                                 "coalesce(:c, 7))"),
                  {{"id", 4}}),
              1);
    EXPECT_EQ(Rows("id = 4 AND b IS NULL AND c = 7"), 1);
    EXPECT_EQ(Rows("c IS NULL"), 1);
}

KX_INSTANTIATE_DRIVER_TESTS(NullParameterDriverTest);

// A text shaped like a GUID was written unquoted, «k = {1234…}», which no data source reads.
class GuidValueDriverTest : public test::ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        if (IsSkipped())
            return;
        // The rows a statement reaches are counted by rows it matched: MariaDB counts only
        // rows whose values changed unless told to count the matched ones.
        if (MariaDb())
            connection.SetConnectionString(connectString + QStringLiteral("OPTION=2;"));
        statement.SetName(QStringLiteral("Statement1"));
        statement.SetODBCConnection(&connection);
    }
    // The records `sql` affects with the parameter p set to `value`.
    SQLLEN Run(const QString& sql, const KxVariant& value) {
        statement.SQL().SetAsString(sql);
        statement.SQL().SQLParameter().GetParameter(QStringLiteral("p"))->AssignValue(value);
        statement.SetActive(true);
        const SQLLEN affected = statement.RecordsAffected();
        statement.SetActive(false);
        return affected;
    }

    TKxOdbcStatementBase statement;
};

TEST_P(GuidValueDriverTest, TextShapedLikeAGuidIsComparedAsText) {
    const QString guid = QStringLiteral("{12345678-1234-1234-1234-123456789012}");
    connection.ExecuteDirect(QStringLiteral("CREATE TABLE kx_keys (k VARCHAR(40), n INTEGER)"));
    connection.ExecuteDirect(
        QStringLiteral("INSERT INTO kx_keys VALUES ('%1', 1), ('other', 2)").arg(guid));
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_keys SET n = n WHERE k = :p"), KxVariant(guid)), 1);
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_keys SET n = n WHERE k <> :p"), KxVariant(guid)), 1);
}

TEST_P(GuidValueDriverTest, AGuidFieldsValueFindsItsRowAsParameterAndAsRestriction) {
    if (!Postgres())
        GTEST_SKIP() << "SQLite has no GUID type";
    connection.ExecuteDirect(QStringLiteral("CREATE TABLE kx_uuids (u uuid, n INTEGER)"));
    connection.ExecuteDirect(
        QStringLiteral("INSERT INTO kx_uuids VALUES ('6b9c1ae0-4e21-4c5b-9a10-2f610b7c1d00', 1), "
                       "('00000000-0000-0000-0000-000000000002', 2)"));
    TKxOdbcRecordset recordset;
    recordset.SetODBCConnection(&connection);
    recordset.SQL().SetAsString(QStringLiteral("SELECT u, n FROM kx_uuids WHERE n = 1"));
    recordset.SetActive(true);
    ASSERT_EQ(recordset.Fields().size(), 2u);
    EXPECT_EQ(recordset.Fields()[0]->GetDataType(), fdtGUID);
    const KxVariant key = recordset.FieldValue(KxVariant(QStringLiteral("u")));
    ASSERT_TRUE(key.IsText());
    EXPECT_EQ(key.ToString().toLower(), QStringLiteral("{6b9c1ae0-4e21-4c5b-9a10-2f610b7c1d00}"));
    recordset.SetActive(false);

    // As a parameter (a detail following its master's key) ...
    EXPECT_EQ(Run(QStringLiteral("UPDATE kx_uuids SET n = n + 10 WHERE u = :p"), key), 1);
    // ... and as the restriction a cascaded deletion adds to a copy of a statement.
    statement.SQL().SetAsString(QStringLiteral("UPDATE kx_uuids SET n = n + 100"));
    KxIntf<IKxUnknown> copy;
    ASSERT_EQ(statement.CreateRestrictedCopy(QStringLiteral("u"), key, copy), hr::S_Ok);
    auto* restricted = dynamic_cast<TKxOdbcStatementBase*>(copy.get());
    ASSERT_NE(restricted, nullptr);
    restricted->SetActive(true);
    EXPECT_EQ(restricted->RecordsAffected(), 1);
    restricted->SetActive(false);
    // The key's row was updated both times, the other row never.
    const QString count = QStringLiteral("UPDATE kx_uuids SET n = n WHERE n = :p");
    EXPECT_EQ(Run(count, KxVariant(std::int32_t(111))), 1);
    EXPECT_EQ(Run(count, KxVariant(std::int32_t(2))), 1);
}

KX_INSTANTIATE_DRIVER_TESTS(GuidValueDriverTest);

} // namespace
