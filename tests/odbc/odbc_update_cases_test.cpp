/*
 * Edge-case tests for writing rows back through an ODBC recordset, run once per driver by the
 * instantiation at the end. SetUp builds table kx_c with four rows and an AFTER UPDATE trigger
 * that adds one to the single counter in kx_calls for every updated row. Each test drives the
 * shared `recordset` through Open, SetPosition, Field().SetValue and Apply. It then compares three
 * things: what the database holds, read by separate read-only recordsets on the same connection
 * (Scalar, StoredIds, StoredBytes); how often the trigger fired; and what `recordset` itself
 * shows. Open must run before Field or Value are used.
 */
#include "dbcore/blob_format.h"
#include "dbcore/sql_property.h"
#include "odbc/odbc_recordset.h"
#include "support/connected_driver_test.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using namespace kx;

// Edge cases of writing rows back through the recordset: what reaches the database, exactly,
// and what the recordset shows afterwards.
class OdbcUpdateCasesTest : public test::ConnectedDriverTest {
protected:
    void SetUp() override {
        // When the base fixture skips this driver there is no usable connection, so returning here
        // creates no tables and sets up no recordset.
        ConnectedDriverTest::SetUp();
        if (IsSkipped())
            return;
        // (MariaDB's TIMESTAMP is the time of the last change unless told otherwise.)
        connection.ExecuteDirect(
            QStringLiteral("CREATE TABLE kx_c (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, "
                           "memo %1, bin %2, big BIGINT, day DATE, stamp %3, opt INTEGER)")
                .arg(QLatin1String(LongTextType()), QLatin1String(BinaryType()),
                     MariaDb() ? QStringLiteral("DATETIME(3)") : QStringLiteral("TIMESTAMP")));
        // The four rows have big = id and opt = 11 * id; bin, day and stamp start NULL. Row 2 has
        // a NULL memo, which the NULL-over-NULL case relies on. Later sums depend on these values,
        // e.g. sum(big) for ids 2 to 4 is 2 + 3 + 4 = 9.
        Exec("INSERT INTO kx_c (id, name, memo, big, opt) VALUES (1, 'eins', 'erste', 1, 11)");
        Exec("INSERT INTO kx_c (id, name, memo, big, opt) VALUES (2, 'zwei', NULL, 2, 22)");
        Exec("INSERT INTO kx_c (id, name, memo, big, opt) VALUES (3, 'drei', 'dritte', 3, 33)");
        Exec("INSERT INTO kx_c (id, name, memo, big, opt) VALUES (4, 'vier', 'vierte', 4, 44)");
        // Every UPDATE that reaches a row of kx_c counts here.
        Exec("CREATE TABLE kx_calls (n INTEGER)");
        // One row only, so each trigger run adds exactly one to n, and UpdateCalls reads the total
        // with a plain SELECT.
        Exec("INSERT INTO kx_calls VALUES (0)");
        // The same row-level counting trigger in three dialects: a plpgsql function on Postgres,
        // an inline statement on MariaDB, and a BEGIN ... END body in the remaining (SQLite)
        // branch.
        if (Postgres()) {
            Exec("CREATE FUNCTION kx_count_update() RETURNS trigger AS "
                 "'BEGIN UPDATE kx_calls SET n = n + 1; RETURN NEW; END' LANGUAGE plpgsql");
            Exec("CREATE TRIGGER kx_c_updated AFTER UPDATE ON kx_c FOR EACH ROW "
                 "EXECUTE FUNCTION kx_count_update()");
        } else if (MariaDb()) {
            Exec("CREATE TRIGGER kx_c_updated AFTER UPDATE ON kx_c FOR EACH ROW "
                 "UPDATE kx_calls SET n = n + 1");
        } else {
            Exec("CREATE TRIGGER kx_c_updated AFTER UPDATE ON kx_c "
                 "BEGIN UPDATE kx_calls SET n = n + 1; END");
        }
        // Compression is off by default, so binary tests compare raw bytes; the compressed test
        // switches it on before calling Open.
        recordset.SetName(QStringLiteral("Recordset1"));
        recordset.SetODBCConnection(&connection);
        recordset.SetBlobCompressionType(ctNone);
    }

    void Exec(const char* sql) { connection.ExecuteDirect(QString::fromUtf8(sql)); }
    // Deactivating first lets a test call Open again. ORDER BY id makes positions 1 to 4 match ids
    // 1 to 4, so SetPosition(2) shows row id 2 until rows are inserted or deleted.
    void Open() {
        recordset.SetActive(false);
        recordset.SQL().SetAsString(QStringLiteral(
            "SELECT id, name, memo, bin, big, day, stamp, opt FROM kx_c ORDER BY id"));
        recordset.SetActive(true);
        ASSERT_TRUE(recordset.IsUpdatable());
    }
    // A missing column is reported with its name through EXPECT_NE, so the failure says which
    // field lookup went wrong.
    TKxOdbcField& Field(const char* name) {
        TKxOdbcField* field = recordset.FieldByName(QString::fromLatin1(name));
        EXPECT_NE(field, nullptr) << name;
        return *field;
    }
    KxVariant Value(const char* name) { return Field(name).GetValue(); }
    void Apply() { ASSERT_TRUE(recordset.ExecuteOperation(roApplyChanges, nullptr)); }
    // Walks from the first row and stops on a match, a failed fetch or EOF. Because IsEOF is
    // already true on the last row, the loop condition still compares that row's id before
    // stopping. Example: with ids 2 and 4 left, MoveToId(4) checks id 2, moves once, and stops on
    // 4.
    void MoveToId(std::int64_t id) {
        recordset.MoveToFirst();
        while (recordset.LastFetchSucceeded() && Value("id").ToInt64() != id && !recordset.IsEOF())
            recordset.MoveToNext();
        ASSERT_TRUE(recordset.LastFetchSucceeded() && Value("id").ToInt64() == id)
            << "no row " << id;
    }

    // The first value of a query, read by a recordset of its own (Null when no row).
    KxVariant Scalar(const QString& sql) {
        // A recordset of its own, forward-only and read-only, leaves the position and buffers of
        // `recordset` alone. It is destroyed on return, so each check reads fresh from the
        // database.
        TKxOdbcRecordset check;
        check.SetODBCConnection(&connection);
        check.SetCursorType(ctUnidirectional);
        check.SetUpdateStrategy(usReadOnly);
        check.SQL().SetAsString(sql);
        check.SetActive(true);
        if (!check.LastFetchSucceeded())
            return KxVariant::Null();
        // The first column of the first row; later rows are ignored.
        return check.Fields().front()->GetValue();
    }
    std::int64_t Number(const QString& sql) { return Scalar(sql).ToInt64(); }
    // The length of a text in characters (MariaDB's length() counts bytes).
    QString CharLength() const {
        // Used to compare against QString::size for texts whose characters all lie in the Basic
        // Multilingual Plane, where UTF-16 units and characters agree.
        return MariaDb() ? QStringLiteral("char_length") : QStringLiteral("length");
    }
    // A value as the database writes it as text.
    QString AsText(const QString& column) const {
        // Postgres and MariaDB use CAST; the remaining (SQLite) branch concatenates with an empty
        // text to get the value as text.
        return Postgres()  ? QStringLiteral("CAST(%1 AS TEXT)").arg(column)
               : MariaDb() ? QStringLiteral("CAST(%1 AS CHAR)").arg(column)
                           : QStringLiteral("'' || %1").arg(column);
    }
    std::int64_t UpdateCalls() { return Number(QStringLiteral("SELECT n FROM kx_calls")); }
    // The bytes the database holds in a binary column, independent of how the recordset
    // reads them: as hexadecimal text (a computed text far longer than its declared size).
    QByteArray StoredBytes(const char* column, int id) {
        // Reading the column as hex text avoids the recordset's own binary handling, including
        // decompression. The hex text is twice as long as the data, which is why the long-text
        // test below matters.
        const QString hex =
            Postgres() ? QStringLiteral("encode(%1, 'hex')") : QStringLiteral("lower(hex(%1))");
        const KxVariant text = Scalar(QStringLiteral("SELECT %1 FROM kx_c WHERE id = %2")
                                          .arg(hex.arg(QString::fromLatin1(column)))
                                          .arg(id));
        // fromHex turns the hexadecimal pairs back into bytes, so the result can be compared
        // directly with the QByteArray written.
        return QByteArray::fromHex(text.ToString().toLatin1());
    }
    std::int64_t StoredLength(const char* column, int id) {
        // octet_length on Postgres and length elsewhere both count bytes of the binary value, not
        // characters.
        return Number(
            QStringLiteral("SELECT %1(%2) FROM kx_c WHERE id = %3")
                .arg(Postgres() ? QStringLiteral("octet_length") : QStringLiteral("length"),
                     QString::fromLatin1(column))
                .arg(id));
    }
    // The ids of the rows the recordset shows, walking it from the first to the last.
    // (IsEOF is true on the last row already.)
    std::vector<std::int64_t> VisibleIds() {
        // Three exits: a failed fetch, EOF on the row just recorded, or a MoveToNext that leaves
        // the position unchanged. The last one keeps the walk from looping forever if a move past
        // the end does not fail.
        std::vector<std::int64_t> ids;
        recordset.MoveToFirst();
        while (recordset.LastFetchSucceeded()) {
            ids.push_back(Value("id").ToInt64());
            const std::int64_t position = recordset.Position();
            if (recordset.IsEOF())
                break;
            recordset.MoveToNext();
            if (recordset.Position() == position)
                break;
        }
        return ids;
    }
    // Reads the ids straight from the table, so deletes can be checked apart from what the
    // recordset caches or shows.
    std::vector<std::int64_t> StoredIds() {
        std::vector<std::int64_t> ids;
        TKxOdbcRecordset check;
        check.SetODBCConnection(&connection);
        check.SetCursorType(ctUnidirectional);
        check.SetUpdateStrategy(usReadOnly);
        check.SQL().SetAsString(QStringLiteral("SELECT id FROM kx_c ORDER BY id"));
        check.SetActive(true);
        while (check.LastFetchSucceeded()) {
            ids.push_back(check.Fields().front()->GetValue().ToInt64());
            check.MoveToNext();
        }
        return ids;
    }

    // The recordset under test, configured in SetUp and opened by Open; every test edits through
    // this one object.
    TKxOdbcRecordset recordset;
};

// Lines that differ from each other, with CR LF, umlauts, Cyrillic and CJK: a piece cut,
// repeated or re-encoded anywhere shows.
QString LongMemo(int minimumChars) {
    // Each pass appends one numbered line, so the result reaches at least minimumChars and may
    // exceed it by up to one line. All characters are in the Basic Multilingual Plane, so size()
    // equals the character count the database reports.
    QString text;
    for (int line = 0; text.size() < minimumChars; ++line)
        text += QStringLiteral("Zeile %1: Grüße, Привет, 你好 — Ende\r\n").arg(line);
    return text;
}

// Every seventh 64-byte block gets (i * 31) % 251, which varies byte by byte. All other bytes hold
// (i / 512) % 5, constant over each 512-byte stretch. Example: i = 5 gives 155, and i = 600 falls
// in block 9 (9 % 7 = 2), so it gets 1.
QByteArray Picture(int size) {
    QByteArray bytes(size, '\0');
    // Runs compress, the varying part keeps it from compressing to nothing.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i / 64) % 7 == 0 ? (i * 31) % 251 : (i / 512) % 5);
    return bytes;
}

// Counts UPDATEs through the trigger: an unchanged edit, a real change, an unchanged re-edit, and
// values set equal to what row 2 holds (opt 22, memo NULL) should leave the counter at 0, 1, 1 and
// 1. Only the name change makes it 2.
TEST_P(OdbcUpdateCasesTest, AnEditWithoutChangesSendsNothing) {
    Open();
    recordset.SetPosition(2);
    ASSERT_TRUE(recordset.ExecuteOperation(roEdit, nullptr));
    EXPECT_EQ(recordset.GetRecordsetState(), rsEdit);
    Apply();
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);
    EXPECT_EQ(UpdateCalls(), 0) << "no UPDATE reached the table";
    // A real change is sent, and the trigger sees it.
    recordset.SetPosition(1);
    ASSERT_TRUE(recordset.ExecuteOperation(roEdit, nullptr));
    Field("opt").SetValue(KxVariant(12));
    Apply();
    EXPECT_EQ(UpdateCalls(), 1) << "the trigger counts positioned updates";
    EXPECT_EQ(Number(QStringLiteral("SELECT opt FROM kx_c WHERE id = 1")), 12);
    // And editing again without a change after that still sends nothing.
    ASSERT_TRUE(recordset.ExecuteOperation(roEdit, nullptr));
    Apply();
    EXPECT_EQ(UpdateCalls(), 1);
    // Nor does typing a value over with the one it has, NULL over NULL included; a change
    // beside such a value sends the change.
    recordset.SetPosition(2);
    Field("opt").SetValue(KxVariant(22));
    Field("memo").SetValue(KxVariant::Null());
    Apply();
    EXPECT_EQ(UpdateCalls(), 1);
    Field("opt").SetValue(KxVariant(22));
    Field("name").SetValue(KxVariant(QStringLiteral("deux")));
    Apply();
    EXPECT_EQ(UpdateCalls(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM kx_c WHERE id = 2")).ToString(),
              QStringLiteral("deux"));
}

// Roughly three million characters through one field. The test checks the character count, that
// SQLite stores text rather than a blob, the full content, that the name column is untouched, and
// what the recordset shows before and after moving away and back.
TEST_P(OdbcUpdateCasesTest, ALongMemoIsStoredExactly) {
    Open();
    recordset.SetPosition(3);
    const QString memo = LongMemo(3 * 1024 * 1024);
    Field("memo").SetValue(KxVariant(memo));
    Apply();
    EXPECT_EQ(Number(QStringLiteral("SELECT %1(memo) FROM kx_c WHERE id = 3").arg(CharLength())),
              memo.size());
    if (Sqlite()) {
        EXPECT_EQ(Scalar(QStringLiteral("SELECT typeof(memo) FROM kx_c WHERE id = 3")).ToString(),
                  QStringLiteral("text"));
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT memo FROM kx_c WHERE id = 3")).ToString(), memo);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM kx_c WHERE id = 3")).ToString(),
              QStringLiteral("drei"));
    // The recordset shows what was stored, also after reading the row again.
    EXPECT_EQ(Value("memo").ToString(), memo);
    // Moving to the first row and back to 3 makes the recordset read row 3 again instead of
    // showing the buffer it just wrote.
    recordset.MoveToFirst();
    recordset.SetPosition(3);
    EXPECT_EQ(Value("id").ToInt64(), 3);
    EXPECT_EQ(Value("memo").ToString(), memo);
}

// ctFastest is set before Open. The stored bytes should be the compressed-blob header followed by
// a zlib stream, and under a quarter of the 204800 input bytes, i.e. below 51200.
TEST_P(OdbcUpdateCasesTest, ACompressedBinaryValueIsStoredAsHeaderAndZlibBody) {
    recordset.SetBlobCompressionType(ctFastest);
    Open();
    recordset.SetPosition(2);
    const QByteArray picture = Picture(200 * 1024);
    Field("bin").SetValue(KxVariant(picture));
    Apply();

    const QByteArray stored = StoredBytes("bin", 2);
    ASSERT_GT(stored.size(), static_cast<qsizetype>(kxCompressedBlobHeaderSize));
    const TKxCompressedBlobHeader header = KxCompressedBlobHeader();
    EXPECT_EQ(stored.left(kxCompressedBlobHeaderSize),
              QByteArray(reinterpret_cast<const char*>(header.data()), header.size()));
    EXPECT_LT(stored.size(), picture.size() / 4) << "the body is compressed";
    // The body is a zlib stream of the original bytes (qUncompress wants the length first).
    QByteArray body(4, '\0');
    // qUncompress expects a 4-byte big-endian length of the uncompressed data in front of the zlib
    // stream, so that prefix is built here from picture.size().
    qToBigEndian<quint32>(static_cast<quint32>(picture.size()), body.data());
    body += stored.mid(kxCompressedBlobHeaderSize);
    EXPECT_EQ(qUncompress(body), picture);

    EXPECT_EQ(StoredLength("bin", 2), stored.size());
    // StoredSize should report the compressed size in the database, not the 204800 bytes the value
    // has once unpacked.
    EXPECT_EQ(Field("bin").CurrentBuffer().StoredSize(), stored.size())
        << "the field knows the size the value takes in the database";
    EXPECT_EQ(Value("bin").ToBytes(), picture);
    // Read again from the database: unpacked to the same bytes, the same stored size.
    recordset.MoveToFirst();
    recordset.SetPosition(2);
    ASSERT_EQ(Value("id").ToInt64(), 2);
    EXPECT_EQ(Value("bin").ToBytes(), picture);
    EXPECT_EQ(Field("bin").CurrentBuffer().StoredSize(), stored.size());
}

// With compression off, 71680 bytes should be stored byte for byte, with the database length, the
// field's stored size and the re-read value all equal to the input.
TEST_P(OdbcUpdateCasesTest, WithoutCompressionABinaryValueIsStoredAsItIs) {
    Open();
    recordset.SetPosition(2);
    const QByteArray picture = Picture(70 * 1024);
    Field("bin").SetValue(KxVariant(picture));
    Apply();
    EXPECT_EQ(StoredBytes("bin", 2).size(), picture.size());
    EXPECT_EQ(StoredBytes("bin", 2), picture);
    EXPECT_EQ(StoredLength("bin", 2), picture.size());
    EXPECT_EQ(Field("bin").CurrentBuffer().StoredSize(), picture.size());
    recordset.MoveToFirst();
    recordset.SetPosition(2);
    EXPECT_EQ(Value("bin").ToBytes(), picture);
}

// Needs no Open, since it only reads. It checks that the 20000-character text joined to "eins" by
// Concat comes back whole. On SQLite, hex(zeroblob(10000)) gives 10000 pairs of "00", and
// replacing each pair with "xy" matches repeat('xy', 10000) elsewhere.
TEST_P(OdbcUpdateCasesTest, AComputedTextLongerThanItsDeclaredSizeReadsWhole) {
    // What the checks of this suite rely on: the long hexadecimal texts they read back.
    const QString tail = QStringLiteral("xy").repeated(10000);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 FROM kx_c WHERE id = 1")
                         .arg(Concat(QStringLiteral("name"),
                                     Sqlite() ? QStringLiteral("replace(hex(zeroblob(10000)), "
                                                               "'00', 'xy')")
                                              : QStringLiteral("repeat('xy', 10000)"))))
                  .ToString(),
              QStringLiteral("eins") + tail);
}

// One edit of row 1 covering each kind of value: an integer set to NULL, an empty text, 5000000000
// (above the 32-bit limit of 2147483647), Cyrillic, CJK and umlauts, a leap-day date, and a
// timestamp with milliseconds.
TEST_P(OdbcUpdateCasesTest, EveryKindOfValueIsStoredExactly) {
    Open();
    recordset.SetPosition(1);
    const QString name = QStringLiteral("Привет 世界 ÄÖÜ");
    Field("opt").SetValue(KxVariant::Null());
    Field("memo").SetValue(KxVariant(QString()));
    Field("big").SetValue(KxVariant(std::int64_t{5000000000}));
    Field("name").SetValue(KxVariant(name));
    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 14, 15, 678));
    Field("day").SetValue(KxVariant::FromDateTime(KxToDateTime(QDateTime(QDate(2024, 2, 29), {}))));
    Field("stamp").SetValue(KxVariant::FromDateTime(KxToDateTime(stamp)));
    Apply();

    EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM kx_c WHERE id = 1 AND opt IS NULL")), 1);
    // Some databases treat an empty text as NULL, so both conditions are checked.
    EXPECT_EQ(Number(QStringLiteral(
                  "SELECT count(*) FROM kx_c WHERE id = 1 AND memo IS NOT NULL AND memo = ''")),
              1)
        << "an empty text stays empty, not NULL";
    EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM kx_c WHERE id = 1 AND big = 5000000000")),
              1);
    EXPECT_EQ(Number(QStringLiteral("SELECT big FROM kx_c WHERE id = 1")), 5000000000);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM kx_c WHERE id = 1")).ToString(), name);
    EXPECT_EQ(Number(QStringLiteral("SELECT %1(name) FROM kx_c WHERE id = 1").arg(CharLength())),
              name.size());
    // SQLite has no typed DATE or TIMESTAMP comparison here, so its values are formatted with
    // date() and strftime, where %f gives seconds with three decimals.
    if (!Sqlite()) {
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM kx_c WHERE id = 1 AND "
                                        "day = DATE '2024-02-29' AND "
                                        "stamp = TIMESTAMP '2024-02-29 13:14:15.678'")),
                  1);
    } else {
        EXPECT_EQ(Scalar(QStringLiteral("SELECT date(day) FROM kx_c WHERE id = 1")).ToString(),
                  QStringLiteral("2024-02-29"));
        EXPECT_EQ(Scalar(QStringLiteral(
                             "SELECT strftime('%Y-%m-%d %H:%M:%f', stamp) FROM kx_c WHERE id = 1"))
                      .ToString(),
                  QStringLiteral("2024-02-29 13:14:15.678"));
    }
    // The other rows are untouched.
    EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM kx_c WHERE opt IS NULL")), 1);
    EXPECT_EQ(Number(QStringLiteral("SELECT sum(big) FROM kx_c WHERE id > 1")), 9);

    // A recordset of its own reads the same values.
    TKxOdbcRecordset check;
    check.SetODBCConnection(&connection);
    check.SetUpdateStrategy(usReadOnly);
    check.SQL().SetAsString(
        QStringLiteral("SELECT name, memo, big, day, stamp, opt FROM kx_c WHERE id = 1"));
    check.SetActive(true);
    ASSERT_TRUE(check.LastFetchSucceeded());
    const auto value = [&check](const char* column) {
        return check.FieldByName(QString::fromLatin1(column))->GetValue();
    };
    EXPECT_EQ(value("name").ToString(), name);
    EXPECT_FALSE(value("memo").IsNull());
    EXPECT_EQ(value("memo").ToString(), QString());
    EXPECT_EQ(value("big").ToInt64(), 5000000000);
    EXPECT_EQ(KxFromDateTime(value("day").ToDouble()).date(), QDate(2024, 2, 29));
    EXPECT_EQ(KxFromDateTime(value("stamp").ToDouble()), stamp);
    EXPECT_TRUE(value("opt").IsNull());
}

// The timestamp is set by SQL and confirmed as text before the recordset opens, so a later change
// means the unrelated edit of opt rewrote it, for example by losing the milliseconds.
TEST_P(OdbcUpdateCasesTest, EditingAnotherColumnKeepsTimestampsToTheMillisecond) {
    Exec("UPDATE kx_c SET day = '2024-02-29', stamp = '2024-02-29 13:14:15.678' WHERE id = 2");
    const QString stored =
        QStringLiteral("SELECT %1 FROM kx_c WHERE id = 2").arg(AsText(QStringLiteral("stamp")));
    ASSERT_EQ(Scalar(stored).ToString(), QStringLiteral("2024-02-29 13:14:15.678"));
    Open();
    recordset.SetPosition(2);
    Field("opt").SetValue(KxVariant(23));
    Apply();
    EXPECT_EQ(Number(QStringLiteral("SELECT opt FROM kx_c WHERE id = 2")), 23);
    // (SQLite3's driver writes every column back, the timestamp among them.)
    EXPECT_EQ(Scalar(stored).ToString(), QStringLiteral("2024-02-29 13:14:15.678"));
    EXPECT_EQ(
        Scalar(
            QStringLiteral("SELECT %1 FROM kx_c WHERE id = 2").arg(AsText(QStringLiteral("day"))))
            .ToString(),
        QStringLiteral("2024-02-29"));
}

// Setting name to NULL breaks NOT NULL, so the apply throws. The recordset should stay in rsEdit
// with the typed long memo and binary kept, and neither the table nor the trigger counter should
// change. After the name is corrected, one apply should store everything and fire exactly one
// UPDATE, with big still 3.
TEST_P(OdbcUpdateCasesTest, AFailedApplyKeepsTypedLongValuesAndTheRetryStoresThem) {
    Open();
    recordset.SetPosition(3);
    const QString memo = LongMemo(6 * 1024);
    const QByteArray picture = Picture(5000);
    Field("memo").SetValue(KxVariant(memo));
    Field("bin").SetValue(KxVariant(picture));
    Field("name").SetValue(KxVariant::Null());
    EXPECT_THROW(recordset.ExecuteOperation(roApplyChanges, nullptr), EKxException) << "NOT NULL";
    EXPECT_EQ(recordset.GetRecordsetState(), rsEdit);
    EXPECT_EQ(Value("memo").ToString(), memo);
    EXPECT_EQ(Value("bin").ToBytes(), picture);
    EXPECT_TRUE(Value("name").IsNull());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT memo FROM kx_c WHERE id = 3")).ToString(),
              QStringLiteral("dritte"))
        << "nothing was stored";
    EXPECT_EQ(UpdateCalls(), 0);

    Field("name").SetValue(KxVariant(QStringLiteral("DREI")));
    Apply();
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM kx_c WHERE id = 3")).ToString(),
              QStringLiteral("DREI"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT memo FROM kx_c WHERE id = 3")).ToString(), memo);
    EXPECT_EQ(StoredBytes("bin", 3), picture);
    EXPECT_EQ(Number(QStringLiteral("SELECT big FROM kx_c WHERE id = 3")), 3);
    EXPECT_EQ(UpdateCalls(), 1) << "one UPDATE, not a half-applied one before it";
}

// id 9 sorts after 1 to 4, so the new row is expected at position 5 and the count goes from 4 to
// 5. MoveToLast followed by an edit of opt must reach row 9, and the count of 99s shows that row 4
// was not edited as well.
TEST_P(OdbcUpdateCasesTest, AnInsertedRowIsShownAndCounted) {
    Open();
    ASSERT_EQ(recordset.RecordCount(), 4);
    ASSERT_TRUE(recordset.ExecuteOperation(roInsert, nullptr));
    Field("id").SetValue(KxVariant(9));
    Field("name").SetValue(KxVariant(QStringLiteral("neun")));
    Field("big").SetValue(KxVariant(std::int64_t{-9000000000}));
    Apply();
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);
    EXPECT_EQ(recordset.RecordCount(), 5);
    EXPECT_EQ(recordset.Position(), 5) << "the new row, the last by id";
    EXPECT_EQ(Value("id").ToInt64(), 9);
    EXPECT_EQ(Value("name").ToString(), QStringLiteral("neun"));
    EXPECT_EQ(Value("big").ToInt64(), -9000000000);
    EXPECT_TRUE(Value("memo").IsNull());
    EXPECT_TRUE(Value("opt").IsNull());
    EXPECT_EQ(VisibleIds(), (std::vector<std::int64_t>{1, 2, 3, 4, 9}));
    // The new row is the one edited next, not its neighbour.
    recordset.MoveToLast();
    Field("opt").SetValue(KxVariant(99));
    Apply();
    EXPECT_EQ(Number(QStringLiteral("SELECT opt FROM kx_c WHERE id = 9")), 99);
    EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM kx_c WHERE opt = 99")), 1);
}

// With no count strategies RecordCount is -1. An insert must not turn that into a number. A delete
// returns false rather than throwing and removes nothing. Setting csUseSelectCountStatement
// afterwards makes the count 5, and the following delete lowers it to 4 and shows the next row.
TEST_P(OdbcUpdateCasesTest, AnUnknownCountStaysUnknownAfterInsertAndDelete) {
    recordset.SetRecordCountStrategies(0);
    Open();
    ASSERT_EQ(recordset.RecordCount(), -1);
    ASSERT_TRUE(recordset.ExecuteOperation(roInsert, nullptr));
    Field("id").SetValue(KxVariant(9));
    Field("name").SetValue(KxVariant(QStringLiteral("neun")));
    Apply();
    EXPECT_EQ(recordset.RecordCount(), -1) << "not 0 + 1";
    EXPECT_EQ(StoredIds(), (std::vector<std::int64_t>{1, 2, 3, 4, 9}));
    // Without a count a delete is refused (it needs a known, non-empty result), and a
    // refused delete deletes nothing.
    recordset.SetActive(false);
    recordset.SetActive(true);
    ASSERT_TRUE(recordset.LastFetchSucceeded());
    EXPECT_FALSE(recordset.ExecuteOperation(roDelete, nullptr));
    EXPECT_EQ(recordset.RecordCount(), -1);
    EXPECT_EQ(StoredIds(), (std::vector<std::int64_t>{1, 2, 3, 4, 9}));
    // With a strategy the count is known and maintained: the delete takes it down by one.
    recordset.SetRecordCountStrategies(csUseSelectCountStatement);
    EXPECT_EQ(recordset.RecordCount(), 5);
    ASSERT_EQ(Value("id").ToInt64(), 1);
    ASSERT_TRUE(recordset.ExecuteOperation(roDelete, nullptr));
    EXPECT_EQ(recordset.RecordCount(), 4);
    EXPECT_EQ(StoredIds(), (std::vector<std::int64_t>{2, 3, 4, 9}));
    EXPECT_EQ(Value("id").ToInt64(), 2) << "the deleted row is not shown";
}

// With an unknown count the position of the new row cannot be checked against a number, so only a
// successful fetch showing id 9 at some valid position is required.
TEST_P(OdbcUpdateCasesTest, AfterAnInsertWithAnUnknownCountTheNewRowIsShown) {
    recordset.SetRecordCountStrategies(0);
    Open();
    ASSERT_TRUE(recordset.ExecuteOperation(roInsert, nullptr));
    Field("id").SetValue(KxVariant(9));
    Field("name").SetValue(KxVariant(QStringLiteral("neun")));
    Apply();
    EXPECT_TRUE(recordset.LastFetchSucceeded());
    EXPECT_EQ(Value("id").ToInt64(), 9);
    EXPECT_GE(recordset.Position(), 1);
}

// The count is first asked for after both changes: 4 rows, plus 1 inserted, minus 1 deleted gives
// 4.
TEST_P(OdbcUpdateCasesTest, ACountNotAskedForYetIsRightAfterInsertAndDelete) {
    Open(); // the default strategies, but nobody asked for the count
    ASSERT_TRUE(recordset.ExecuteOperation(roInsert, nullptr));
    Field("id").SetValue(KxVariant(9));
    Field("name").SetValue(KxVariant(QStringLiteral("neun")));
    Apply();
    recordset.SetPosition(2);
    ASSERT_TRUE(recordset.ExecuteOperation(roDelete, nullptr));
    EXPECT_EQ(recordset.RecordCount(), 4);
    EXPECT_EQ(VisibleIds(), (std::vector<std::int64_t>{1, 3, 4, 9}));
}

// Deletes the middle row, then the first, the last and the only one left. After each delete the
// position should be min(old position, rows left). For example, deleting id 3 at position 3 leaves
// 3 rows, and position 3 now shows id 4.
TEST_P(OdbcUpdateCasesTest, ADeletedRowIsNeverShownAgain) {
    Open();
    // The middle, the first, the last, and the only row left.
    const struct {
        std::int64_t id;
        std::vector<std::int64_t> left;
    } steps[] = {{3, {1, 2, 4}}, {1, {2, 4}}, {4, {2}}, {2, {}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        MoveToId(step.id);
        const std::int64_t position = recordset.Position();
        ASSERT_TRUE(recordset.ExecuteOperation(roDelete, nullptr));
        EXPECT_EQ(StoredIds(), step.left);
        const int count = static_cast<int>(step.left.size());
        EXPECT_EQ(recordset.RecordCount(), count);
        if (count > 0) {
            EXPECT_EQ(recordset.Position(), std::min<std::int64_t>(position, count));
            ASSERT_TRUE(recordset.LastFetchSucceeded());
            EXPECT_NE(Value("id").ToInt64(), step.id);
            // The row shown now is the one an edit reaches.
            const std::int64_t shown = Value("id").ToInt64();
            // The value 1000 * rows left + shown id gives 3004, 2002 and 1002 in turn. Each is a
            // real change, so exactly three trigger runs are counted at the end.
            const int value = static_cast<int>(1000 * count + shown); // new at every step
            Field("opt").SetValue(KxVariant(value));
            Apply();
            EXPECT_EQ(Number(QStringLiteral("SELECT opt FROM kx_c WHERE id = %1").arg(shown)),
                      value);
        } else {
            // Once the table is empty there is no current row, so only EOF and a failed fetch are
            // expected.
            EXPECT_TRUE(recordset.IsEOF());
            EXPECT_FALSE(recordset.LastFetchSucceeded());
        }
        EXPECT_EQ(VisibleIds(), step.left);
        EXPECT_EQ(recordset.RecordCount(), count);
    }
    EXPECT_EQ(UpdateCalls(), 3);
}

// Another connection deletes rows 2 and 3 while the recordset shows them.
void DeleteBehindTheRecordsetsBack(TKxOdbcEnvironment& environment, const QString& connectString) {
    TKxOdbcConnection other;
    other.SetName(QStringLiteral("Connection2"));
    other.SetODBCEnvironment(&environment);
    other.SetConnectionString(connectString);
    other.ExecuteDirect(QStringLiteral("DELETE FROM kx_c WHERE id IN (2, 3)"));
}

// Row 2 is gone from the table while the recordset still shows it. An UPDATE that matches nothing
// should throw and keep the edit state and the typed name. The two remaining rows and a counter of
// 0 show that nothing else was written.
TEST_P(OdbcUpdateCasesTest, EditingARowAnotherConnectionDeletedRaises) {
    Open();
    recordset.SetPosition(2);
    ASSERT_EQ(Value("id").ToInt64(), 2);
    DeleteBehindTheRecordsetsBack(environment, connectString);
    Field("name").SetValue(KxVariant(QStringLiteral("gelöscht")));
    EXPECT_THROW(recordset.ExecuteOperation(roApplyChanges, nullptr), EKxException)
        << "an update that reached no row is no success";
    EXPECT_EQ(recordset.GetRecordsetState(), rsEdit) << "the typed value is kept";
    EXPECT_EQ(Value("name").ToString(), QStringLiteral("gelöscht"));
    EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM kx_c")), 2);
    EXPECT_EQ(UpdateCalls(), 0);
}

// The recordset should not lower its count of 4 for a delete that matched no row; the table holds
// only ids 1 and 4.
TEST_P(OdbcUpdateCasesTest, DeletingARowAnotherConnectionDeletedRaises) {
    Open();
    recordset.SetPosition(3);
    ASSERT_EQ(Value("id").ToInt64(), 3);
    DeleteBehindTheRecordsetsBack(environment, connectString);
    EXPECT_THROW(recordset.ExecuteOperation(roDelete, nullptr), EKxException)
        << "a delete that reached no row is no success";
    EXPECT_EQ(recordset.RecordCount(), 4) << "the count is left as it was";
    EXPECT_EQ(StoredIds(), (std::vector<std::int64_t>{1, 4}));
}

// Runs every test of this fixture once for each driver the macro supplies; drivers the base
// fixture skips create nothing in SetUp.
KX_INSTANTIATE_DRIVER_TESTS(OdbcUpdateCasesTest);

} // namespace
