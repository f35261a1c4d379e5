#include "odbc/odbc_direct_statement.h"
#include "odbc/odbc_field_reader.h"
#include "support/connected_driver_test.h"
#include "support/raised.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace kx;
using test::Raised;

const QString kReadToItsEnd = QStringLiteral(
    "The value of column 2 was read to its end already; the driver cannot give it again "
    "before the row is fetched anew");

// The field reader on a real result: one row whose text is longer than a first chunk, with
// a number at every tenth character so that any part of it put in the wrong place shows.
class OdbcFieldReaderTest : public test::ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        if (IsSkipped())
            return;
        for (int i = 0; text.size() < 20000; ++i)
            text += QStringLiteral("%1|").arg(i, 9, 10, QLatin1Char('0')).toUtf8();
        connection.ExecuteDirect(QStringLiteral("CREATE TABLE kx_r (id INTEGER, body TEXT)"));
        connection.ExecuteDirect(
            QStringLiteral("INSERT INTO kx_r VALUES (1, '%1')").arg(QString::fromLatin1(text)));
        statement.SetODBCConnection(&connection);
        ASSERT_EQ(statement.Execute(QStringLiteral("SELECT id, body FROM kx_r")), 2);
        reader = std::make_unique<TKxOdbcFieldReader>(&statement, connection.DriverTraits());
        reader->SetStatement(statement.OdbcHandle());
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(statement.OdbcHandle())));
        reader->NewRow();
    }
    void TearDown() override {
        reader.reset();
        statement.Close();
        ConnectedDriverTest::TearDown();
    }
    // Reads the body into `target` (kept between reads, as a value buffer keeps its block).
    TKxOdbcFieldReader::TKxReadResult Read(std::uint64_t limit = 0, std::uint64_t firstBytes = 0) {
        return reader->Read(
            2, SQL_C_CHAR,
            [this](std::uint64_t bytes) {
                if (target.size() < bytes)
                    target.resize(static_cast<std::size_t>(bytes));
                return static_cast<void*>(target.data());
            },
            QStringLiteral("ReadBody"), limit, firstBytes);
    }
    QByteArray Target(std::uint64_t bytes) const {
        return QByteArray(target.data(), static_cast<qsizetype>(bytes));
    }

    QByteArray text;
    TKxOdbcDirectStatement statement;
    std::unique_ptr<TKxOdbcFieldReader> reader;
    std::vector<char> target;
};

TEST_P(OdbcFieldReaderTest, AValueReadToItsEndCannotBeReadAgainOnTheSameRow) {
    const auto whole = Read();
    ASSERT_TRUE(whole.complete);
    EXPECT_EQ(Target(whole.bytes), text);
    const EKxException again = Raised([&] { Read(); });
    EXPECT_EQ(again.GetMessage(), kReadToItsEnd);
    EXPECT_EQ(again.GetRoutineName(), QStringLiteral("ReadBody"));
    EXPECT_EQ(Raised([&] {
                  reader->RemainingLength(2, SQL_C_CHAR, QStringLiteral("Length"));
              }).GetMessage(),
              kReadToItsEnd);
    EXPECT_EQ(Raised([&] { reader->Skip(2, SQL_C_CHAR, 10, QStringLiteral("Skip")); }).GetMessage(),
              kReadToItsEnd);
}

TEST_P(OdbcFieldReaderTest, AReadThatStoppedPartWayIsContinuedOnlyAfterItsOwnBytes) {
    const auto start = Read(1000);
    ASSERT_FALSE(start.complete);
    ASSERT_EQ(start.bytes, 1000u);
    EXPECT_EQ(Target(1000), text.left(1000));
    // A read that would put the rest of the value at the start of the target raises: the
    // driver gives the bytes after the first thousand, not the value from its start.
    EXPECT_EQ(Raised([&] { Read(); }).GetMessage(), kReadToItsEnd);
    EXPECT_EQ(Raised([&] { Read(0, 500); }).GetMessage(), kReadToItsEnd);
    // Continued after the bytes the target holds, the value is whole and in order.
    const auto rest = Read(0, 1000);
    ASSERT_TRUE(rest.complete);
    EXPECT_EQ(Target(rest.bytes), text);
}

TEST_P(OdbcFieldReaderTest, AColumnReadInBetweenLeavesAPartlyReadValueWhole) {
    ASSERT_FALSE(Read(1000).complete);
    // Another column is read: SQLite3's driver keeps the place of the body, psqlODBC starts
    // it over. Either way the reader hands over the whole value, never a value joined from
    // two places.
    std::int32_t id = 0;
    reader->Read(
        1, SQL_C_SLONG, [&id](std::uint64_t) { return static_cast<void*>(&id); },
        QStringLiteral("ReadId"));
    EXPECT_EQ(id, 1);
    const auto rest = Read(0, 1000);
    ASSERT_TRUE(rest.complete);
    EXPECT_EQ(Target(rest.bytes), text);
    EXPECT_EQ(Raised([&] { Read(); }).GetMessage(), kReadToItsEnd);
}

KX_INSTANTIATE_DRIVER_TESTS(OdbcFieldReaderTest);

} // namespace
