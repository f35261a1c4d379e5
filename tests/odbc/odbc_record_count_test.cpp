/*
 * Checks how TKxOdbcRecordset learns its row count under the RecordCountStrategies flags, how the
 * row limit and bookmarks shape a result, and where the recordset stands after moves and
 * re-execution. CountOf closes the recordset, sets the strategies and SQL, reopens it and returns
 * RecordCount, so each call counts from a fresh open. Two tests need no driver. One traces the
 * positions KxFirstPositionNotFetched probes; the other stores TKxOdbcRecordsetProperties,
 * checking that defaults are left out, that values round-trip and that out-of-range values are
 * clamped on load.
 */
#include "dbcore/sql_property.h"
#include "foundation/persistent_data.h"
#include "foundation/storage_helpers.h"
#include "odbc/odbc_recordset.h"
#include "odbc/odbc_recordset_properties.h"
#include "support/connected_driver_test.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace kx;

// How a scrollable recordset learns its row count when the driver does not tell it.
class OdbcRecordCountTest : public test::ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        if (IsSkipped())
            return;
        connection.ExecuteDirect(QStringLiteral("CREATE TABLE kx_n (id INTEGER, grp INTEGER)"));
        // Ids 1 to 300, with grp = i % 3 taking the values 0, 1 and 2 (100 rows each).
        connection.ExecuteDirect(
            InsertSeries(QStringLiteral("kx_n"), 1, 300, QStringLiteral("i, i % 3")));
        recordset.SetName(QStringLiteral("Recordset1"));
        recordset.SetODBCConnection(&connection);
    }

    // Closing first lets the new strategies and SQL take effect on the open that follows. A count
    // of -1 means no strategy gave one.
    int CountOf(const QString& sql, TRecordCountStrategies strategies) {
        recordset.SetActive(false);
        recordset.SetRecordCountStrategies(strategies);
        recordset.SQL().SetAsString(sql);
        recordset.SetActive(true);
        return recordset.RecordCount();
    }

    TKxOdbcRecordset recordset;
};

TEST_P(OdbcRecordCountTest, EveryStrategyCountsTheSameRows) {
    const QString sql = QStringLiteral("SELECT id, grp FROM kx_n WHERE id > 10 ORDER BY id");
    // id > 10 leaves 290 rows. After counting, the recordset must still stand on its first record,
    // id 11.
    EXPECT_EQ(CountOf(sql, csUseSelectCountStatement), 290);
    EXPECT_EQ(recordset.Position(), 1) << "counting leaves the recordset where it was";
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("id"))).ToInt64(), 11);
    EXPECT_EQ(CountOf(sql, csCountByLogarithmicPositioning), 290);
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("id"))).ToInt64(), 11)
        << "the probes do not reach the fields";
    EXPECT_EQ(CountOf(sql, kxDefaultRecordCountStrategies), 290);
    EXPECT_EQ(CountOf(QStringLiteral("SELECT id FROM kx_n WHERE id < 0"),
                      csCountByLogarithmicPositioning),
              0);
    EXPECT_EQ(CountOf(sql, 0), -1) << "no strategy, no count";
    EXPECT_TRUE(recordset.IsEOF());
}

TEST_P(OdbcRecordCountTest, TheRowLimitBoundsTheCountAndTheMoves) {
    // A limit of 5 caps both the count and the last position MoveToLast can reach.
    recordset.SetMaxRecordsReturned(5);
    EXPECT_EQ(CountOf(QStringLiteral("SELECT id FROM kx_n ORDER BY id"), csUseSelectCountStatement),
              5);
    recordset.MoveToLast();
    EXPECT_EQ(recordset.Position(), 5);
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("id"))).ToInt64(), 5);
}

TEST_P(OdbcRecordCountTest, BookmarksAreAFieldOfTheirOwnBesideTheData) {
    if (MariaDb())
        GTEST_SKIP() << "MariaDB's driver has no bookmarks: it takes the attribute, yet every "
                        "bookmark it hands out is empty (SQL_BOOKMARK_PERSISTENCE 0)";
    // With bookmarks on, the bookmark is index 0 of all fields but not part of Fields(): 2 data
    // fields, 3 in all. Its display text must parse as an unsigned number.
    recordset.SetAttributes(kxDefaultRecordsetAttributes | raBookmarksEnabled);
    CountOf(QStringLiteral("SELECT id, grp FROM kx_n ORDER BY id"), kxDefaultRecordCountStrategies);
    EXPECT_EQ(recordset.Fields().size(), 2u) << "the data fields leave the bookmark out";
    EXPECT_EQ(recordset.AllFieldCount(), 3u);
    KxIntf<IKxUnknown> bookmark;
    ASSERT_EQ(recordset.GetItemByIndex(0, bookmark), hr::S_Ok);
    const QString first = KxQuery<IKxGetDisplayText>(bookmark.get())->GetDisplayText();
    bool isNumber = false;
    first.toULongLong(&isNumber);
    EXPECT_TRUE(isNumber) << first.toStdString();
    EXPECT_THROW(recordset.SetAttributes(kxDefaultRecordsetAttributes), EKxException)
        << "bookmarks cannot be switched while open";
}

TEST_P(OdbcRecordCountTest, AggregatesCountAsOneRowAndShapedResultsCountWhatTheyShow) {
    EXPECT_EQ(
        CountOf(QStringLiteral("SELECT count(*), max(id) FROM kx_n"), csUseSelectCountStatement),
        1);
    // Groups, distinct rows, limits and set operations are counted as the rows they give,
    // not as the rows they are made of.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT grp FROM kx_n WHERE id <= 30 GROUP BY grp"),
                      csUseSelectCountStatement),
              3);
    // Ids 1 to 30 fall into 3 groups, and DISTINCT grp gives the same 3 values.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT DISTINCT grp FROM kx_n ORDER BY grp"),
                      csUseSelectCountStatement),
              3);
    // 300 rows with OFFSET 295 leave ids 296 to 300, so 5 rows even though the limit is 7.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT id FROM kx_n ORDER BY id LIMIT 7 OFFSET 295"),
                      csUseSelectCountStatement),
              5);
    // Ids 1 and 2 plus 299 and 300 make 4 rows.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT id FROM kx_n WHERE id < 3 UNION SELECT id FROM "
                                     "kx_n WHERE id > 298"),
                      csUseSelectCountStatement),
              4);
    // A literal that merely contains such a word is no reason to wrap.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT id, 'union' AS w FROM kx_n WHERE id <= 10"),
                      csUseSelectCountStatement),
              10);
}

TEST_P(OdbcRecordCountTest, ACountStatementThatCannotRunHandsOverToTheNextStrategy) {
    if (!Sqlite())
        GTEST_SKIP() << "the servers refuse the alias in WHERE the count statement trips on";
    // SQLite lets WHERE name a column alias; the Count(*) statement has no such alias and
    // fails, so probing counts instead of the failure reaching whoever asked.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT id AS k FROM kx_n WHERE k <= 20 ORDER BY k"),
                      csUseSelectCountStatement | csCountByLogarithmicPositioning),
              20);
    // With only the count statement allowed, its failure leaves the count at -1 instead of
    // raising.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT id AS k FROM kx_n WHERE k <= 20 ORDER BY k"),
                      csUseSelectCountStatement),
              -1)
        << "with no strategy left the count is unknown, not an error";
}

TEST_P(OdbcRecordCountTest, AnEmptyResultCountsNoRowsWithoutAsking) {
    // No strategy is needed: the first fetch found no row.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT id FROM kx_n WHERE id < 0"), 0), 0);
    // An empty result counts 0 even with no strategy, unlike the -1 for a non-empty one.
    EXPECT_TRUE(recordset.IsEOF());
}

TEST_P(OdbcRecordCountTest, TheLastRowIsReachedRightAfterOpening) {
    // Reconnects, adding UseDeclareFetch=1 for PostgreSQL. MoveToLast must then reach row 300 at
    // once, and positions must hold through SetPosition, MoveToPrevious and re-execution.
    connection.SetActive(false);
    if (Postgres())
        connection.SetConnectionString(connectString + QStringLiteral("UseDeclareFetch=1;"));
    CountOf(QStringLiteral("SELECT id FROM kx_n ORDER BY id"), kxDefaultRecordCountStrategies);
    recordset.MoveToLast();
    EXPECT_EQ(recordset.Position(), 300);
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("id"))).ToInt64(), 300);
    recordset.SetPosition(150);
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("id"))).ToInt64(), 150);
    recordset.MoveToPrevious();
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("id"))).ToInt64(), 149);
    // Re-executing keeps the position through the recordset's state holder.
    EXPECT_TRUE(recordset.ExecuteOperation(roReExecuteStatement, nullptr));
    EXPECT_EQ(recordset.Position(), 149);
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("id"))).ToInt64(), 149);
}

KX_INSTANTIATE_DRIVER_TESTS(OdbcRecordCountTest);

// The callback reports whether a position exists, and the result minus one is the row count. For 5
// rows, probes halve from 256 (failing) down to 4 (succeeding), then search between 4 and 8: 6
// fails and 5 succeeds. The first position not fetched is 6, giving 5.
TEST(RecordCountProbingTest, ProbesDoubleFromTwoHundredFiftySixThenSearchBelow) {
    const auto probe = [](std::int64_t rows, std::vector<std::int64_t>& probes) {
        return KxFirstPositionNotFetched([&](std::int64_t position) {
                   probes.push_back(position);
                   return position <= rows;
               }) -
               1;
    };
    std::vector<std::int64_t> probes;
    EXPECT_EQ(probe(5, probes), 5);
    EXPECT_EQ(probes, (std::vector<std::int64_t>{256, 128, 64, 32, 16, 8, 4, 6, 5, 5}));
    probes.clear();
    EXPECT_EQ(probe(0, probes), 0);
    probes.clear();
    EXPECT_EQ(probe(256, probes), 256);
    // When 256 exists, the next probe doubles to 512. A million rows take 34 probes in all.
    EXPECT_EQ(probes.front(), 256);
    EXPECT_EQ(probes[1], 512);
    probes.clear();
    EXPECT_EQ(probe(1000000, probes), 1000000);
    EXPECT_EQ(probes.size(), 34u);
}

TEST(OdbcRecordsetPropertiesTest, StoredSettingsSkipDefaultsRoundTripAndLoadClamped) {
    QTemporaryDir dir;
    TKxPersistentData store;
    store.SetFileName(QDir(dir.path()).filePath(QStringLiteral("r.PRS")));
    KxOpenKey(&store, QStringLiteral("\\Recordset"), true);
    const auto fileBytes = [&store] {
        store.Flush();
        QFile file(store.FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    TKxOdbcRecordsetProperties defaults(false, TKxLifetime::OwnerOwned);
    // A properties object left at its defaults stores none of these keys.
    defaults.StoreData(&store);
    for (const char* key : {"Cursor Type", "Update Strategy", "Attributes", "Count Strategies",
                            "BLOB Compression Type", "Keyset Size"})
        EXPECT_FALSE(fileBytes().contains(key)) << key;

    TKxOdbcRecordset recordset;
    recordset.SetCursorType(ctUnidirectional);
    recordset.SetUpdateStrategy(usReadOnly);
    recordset.SetAttributes(raAutoEdit | raBookmarksEnabled);
    recordset.SetRecordCountStrategies(csCountByLogarithmicPositioning);
    recordset.SetMaxRecordsReturned(50);
    TKxOdbcRecordsetProperties properties(false, TKxLifetime::OwnerOwned);
    // The recordset's settings are copied into the properties and then stored. Attributes is
    // written as two hexadecimal digits ("12"), and so is Count Strategies ("04").
    properties.AssignFromObj(&recordset);
    properties.StoreData(&store);
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(bytes.contains("Cursor Type=0")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("Attributes=12")) << "one byte, hexadecimal";
    EXPECT_TRUE(bytes.contains("Count Strategies=04"));

    TKxOdbcRecordsetProperties loaded(false, TKxLifetime::OwnerOwned);
    loaded.LoadData(&store);
    TKxOdbcRecordset copy;
    // Loading and assigning to a fresh recordset must restore every value that was set, including
    // the limit of 50.
    loaded.AssignToObj(&copy);
    EXPECT_EQ(copy.CursorType(), ctUnidirectional);
    EXPECT_EQ(copy.UpdateStrategy(), usReadOnly);
    EXPECT_EQ(copy.Attributes(), raAutoEdit | raBookmarksEnabled);
    EXPECT_EQ(copy.RecordCountStrategies(), csCountByLogarithmicPositioning);
    EXPECT_EQ(copy.MaxRecordsReturned(), 50u);

    // The stored values are overwritten out of range. On load, 9 becomes ctDynamic and -4 becomes
    // usReadOnly, while the setter itself throws for an invalid cursor type.
    store.WriteString(QStringLiteral("Cursor Type"), QStringLiteral("9"));
    store.WriteString(QStringLiteral("Update Strategy"), QStringLiteral("-4"));
    loaded.LoadData(&store);
    EXPECT_EQ(loaded.CursorType, ctDynamic) << "a stored value outside the range is clamped";
    EXPECT_EQ(loaded.UpdateStrategy, usReadOnly);
    EXPECT_THROW(copy.SetCursorType(static_cast<TKxCursorType>(7)), EKxException);
}

} // namespace
