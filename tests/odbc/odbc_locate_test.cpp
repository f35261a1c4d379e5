/*
 * Checks how a TKxOdbcRecordset finds a record by the values of its sort fields, for each driver
 * the instantiation runs. Each fixture fills a table, opens the recordset over its own ORDER BY
 * and passes a TKxNameAndValueMatchList to LocateValues, which moves to the record, or to
 * PositionOfValues, which only reports where it is. The tests then read Position or the current
 * field value. An exact term needs an equal value, while a closest term lands on the next record
 * in the sort order. The cases cover direction, case, where NULL sorts, the order of several
 * terms, a row being edited, and how many rows a search fetches.
 */
#include "dbcore/name_value_match.h"
#include "dbcore/sql_property.h"
#include "foundation/basic_interfaces.h"
#include "odbc/odbc_recordset.h"
#include "support/connected_driver_test.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace kx;

// Locating in a real result: the names A, C, E (and a NULL where a test adds one).
class OdbcLocateTest : public test::ConnectedDriverTest {
protected:
    // Skipped drivers get no table. The three rows are inserted in id order, but each test opens
    // with its own ORDER BY, so the positions it expects come from that sort.
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        if (IsSkipped())
            return;
        connection.ExecuteDirect(
            QStringLiteral("CREATE TABLE kx_l (id INTEGER PRIMARY KEY, name VARCHAR(10))"));
        connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_l VALUES (1, 'A')"));
        connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_l VALUES (2, 'C')"));
        connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_l VALUES (3, 'E')"));
        recordset.SetName(QStringLiteral("Recordset1"));
        recordset.SetODBCConnection(&connection);
    }
    // The ORDER BY text goes into the statement as it is, so it may carry DESC or a quoted name. A
    // test that reopens first calls SetActive(false).
    void Open(const QString& orderBy) {
        recordset.SQL().SetAsString(
            QStringLiteral("SELECT id, name FROM kx_l ORDER BY %1").arg(orderBy));
        recordset.SetActive(true);
    }
    // Values wraps the terms in a counted interface. Locate and PositionOfValues are handed it as
    // the IKxGetItemByIndex that LocateValues reads.
    static KxIntf<TKxNameAndValueMatchList> Values(std::vector<TNameAndValueMatch> matches) {
        return KxIntf<TKxNameAndValueMatchList>(new TKxNameAndValueMatchList(matches));
    }
    // One term on the name column. Its last member is true here; the titles fixture passes that
    // same member as its caseSensitive flag.
    static KxIntf<TKxNameAndValueMatchList> Name(const char* value, TKxMatchKind kind) {
        return Values(
            {{QStringLiteral("name"), KxVariant(QString::fromLatin1(value)), kind, true}});
    }
    // Returns what LocateValues returns: true after moving to the record found, false with the
    // position unchanged, as the first test checks.
    bool Locate(const KxIntf<TKxNameAndValueMatchList>& values) {
        return recordset.LocateValues(static_cast<IKxGetItemByIndex*>(values.get()));
    }
    // A NULL name reads as an empty QString, which the NULL tests compare against.
    QString Current() { return recordset.FieldValue(KxVariant(QStringLiteral("name"))).ToString(); }

    TKxOdbcRecordset recordset;
};

// Sorted ascending the rows are A, C, E at positions 1 to 3. D has no exact match, and its closest
// record is E, the next one after D. Z sorts past every value, so closest lands on the last record
// (3), and "0" sorts before A, so it lands on position 1.
TEST_P(OdbcLocateTest, ExactAndClosestValuesInAnAscendingOrder) {
    Open(QStringLiteral("name"));
    recordset.SetPosition(2);
    EXPECT_FALSE(Locate(Name("D", mtExact)));
    EXPECT_EQ(recordset.Position(), 2) << "not found: the recordset stays where it was";
    EXPECT_TRUE(Locate(Name("D", mtClosest)));
    EXPECT_EQ(Current(), QStringLiteral("E"));
    EXPECT_TRUE(Locate(Name("Z", mtClosest)));
    EXPECT_EQ(recordset.Position(), 3);
    EXPECT_TRUE(Locate(Name("0", mtClosest)));
    EXPECT_EQ(recordset.Position(), 1);
    EXPECT_TRUE(Locate(Name("C", mtExact)));
    EXPECT_EQ(recordset.Position(), 2);

    // The position alone, without moving.
    recordset.SetPosition(1);
    // PositionOfValues fills position without moving the recordset, and sets it to -1 when nothing
    // matches.
    std::int64_t position = 0;
    const auto c = Name("C", mtExact);
    EXPECT_TRUE(recordset.PositionOfValues(static_cast<IKxGetItemByIndex*>(c.get()), position));
    EXPECT_EQ(position, 2);
    EXPECT_EQ(recordset.Position(), 1);
    const auto d = Name("D", mtExact);
    EXPECT_FALSE(recordset.PositionOfValues(static_cast<IKxGetItemByIndex*>(d.get()), position));
    EXPECT_EQ(position, -1);
}

TEST_P(OdbcLocateTest, ADescendingTermIsSearchedTheOtherWayRound) {
    // Sorted descending the order is E, C, A, so C is at 2 and A at 3. The next record after D in
    // that order is C, not E.
    Open(QStringLiteral("name DESC"));
    EXPECT_TRUE(Locate(Name("C", mtExact)));
    EXPECT_EQ(recordset.Position(), 2);
    EXPECT_TRUE(Locate(Name("D", mtClosest)));
    EXPECT_EQ(Current(), QStringLiteral("C")) << "between E and C in E, C, A";
    EXPECT_TRUE(Locate(Name("A", mtExact)));
    EXPECT_EQ(recordset.Position(), 3);
    recordset.SetActive(false);
    // A quoted name, as a title click writes it, is the same field.
    Open(Quoted(QStringLiteral("name")) + QStringLiteral(" DESC"));
    // The quoted column name from Quoted is taken as the same sort field, so E stays first in the
    // descending order.
    EXPECT_TRUE(Locate(Name("E", mtExact)));
    EXPECT_EQ(recordset.Position(), 1);
}

TEST_P(OdbcLocateTest, CaseSensitiveTextFollowsSQLitesByteOrder) {
    if (!Sqlite())
        GTEST_SKIP() << "the servers sort by the database's collation";
    // In byte order every capital comes before every small letter: A, C, E, b.
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_l VALUES (4, 'b')"));
    // After the insert, byte order gives A, C, E, b: the small letter sorts after every capital,
    // so b is at position 4.
    Open(QStringLiteral("name"));
    EXPECT_TRUE(Locate(Name("b", mtExact)));
    EXPECT_EQ(recordset.Position(), 4);
    EXPECT_TRUE(Locate(Name("E", mtExact)));
    EXPECT_EQ(recordset.Position(), 3);
}

TEST_P(OdbcLocateTest, NullsStandWhereTheDatabaseSortsThem) {
    // Whichever end the NULL row sorts to, an exact search for each text value must still reach
    // that value.
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_l VALUES (4, NULL)"));
    Open(QStringLiteral("name"));
    EXPECT_TRUE(Locate(Name("E", mtExact)));
    EXPECT_EQ(Current(), QStringLiteral("E"));
    EXPECT_TRUE(Locate(Name("A", mtExact)));
    EXPECT_EQ(Current(), QStringLiteral("A"));
    EXPECT_TRUE(Locate(Name("C", mtExact)));
    EXPECT_EQ(Current(), QStringLiteral("C"));
}

TEST_P(OdbcLocateTest, ASearchMeetsTheNullRowWhereTheDatabaseSortsIt) {
    // PostgreSQL sorts NULL after every value, SQLite before; DESC turns either round.
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_l VALUES (4, NULL)"));
    // Both lists search for NULL itself, one exact and one closest. Their last member is false.
    const auto null = Values({{QStringLiteral("name"), KxVariant::Null(), mtExact, false}});
    const auto closestNull =
        Values({{QStringLiteral("name"), KxVariant::Null(), mtClosest, false}});
    for (const char* direction : {"name", "name DESC"}) {
        SCOPED_TRACE(direction);
        Open(QString::fromLatin1(direction));
        // Walks all four positions to learn where this database put the NULL row, since it is not
        // known in advance.
        std::int64_t nullAt = 0;
        for (std::int64_t position = 1; position <= 4; ++position) {
            recordset.SetPosition(position);
            if (recordset.FieldValue(KxVariant(QStringLiteral("name"))).IsNull())
                nullAt = position;
        }
        ASSERT_TRUE(nullAt == 1 || nullAt == 4);
        // The search starts from the opposite end so that it has to move to reach the NULL row.
        const std::int64_t away = nullAt == 1 ? 4 : 1;

        recordset.SetPosition(away);
        EXPECT_TRUE(Locate(null)) << "NULL itself";
        EXPECT_EQ(recordset.Position(), nullAt);
        recordset.SetPosition(away);
        EXPECT_TRUE(Locate(closestNull));
        EXPECT_EQ(recordset.Position(), nullAt);

        // Nothing equals a value below or above every text, and the search stays put.
        recordset.SetPosition(2);
        // "0" sorts below every text and Z above, so neither has an exact match, and both failures
        // leave the recordset at position 2.
        EXPECT_FALSE(Locate(Name("0", mtExact)));
        EXPECT_FALSE(Locate(Name("Z", mtExact)));
        EXPECT_EQ(recordset.Position(), 2);
        // The closest record is the next in sort order: the NULL row where it follows.
        const bool descending = QString::fromLatin1(direction).endsWith(QLatin1String("DESC"));
        // Descending, the order is E, C, A plus NULL at one end. "0" would come after A, so the
        // closest is position 4: the NULL row when it is last, else A. Ascending, the closest is
        // A, never a leading NULL.
        EXPECT_TRUE(Locate(Name("0", mtClosest)));
        if (descending) {
            EXPECT_EQ(recordset.Position(), 4) << "after A: the NULL row or, past it, A";
            EXPECT_EQ(Current(), nullAt == 4 ? QString() : QStringLiteral("A"));
        } else {
            EXPECT_EQ(Current(), QStringLiteral("A")) << "NULL, where it comes first, is no match";
        }
        EXPECT_TRUE(Locate(Name("Z", mtClosest)));
        if (descending) {
            EXPECT_EQ(Current(), QStringLiteral("E"));
        } else {
            EXPECT_EQ(recordset.Position(), 4) << "after E: the NULL row or, past it, E";
            EXPECT_EQ(Current(), nullAt == 4 ? QString() : QStringLiteral("E"));
        }
        recordset.SetActive(false);
    }
}

TEST_P(OdbcLocateTest, TheValuesMustFollowTheOrderBy) {
    // Two terms must name the ORDER BY fields in the same order. With ORDER BY name, id the first
    // term, id, is refused and named in the message. With ORDER BY id, name, the record with id 2
    // and name C is at position 2.
    const auto both =
        Values({{QStringLiteral("id"), KxVariant(2), mtExact, false},
                {QStringLiteral("name"), KxVariant(QStringLiteral("C")), mtExact, false}});
    Open(QStringLiteral("name, id"));
    try {
        Locate(both);
        ADD_FAILURE() << "located in the wrong order";
    } catch (const EKxException& e) {
        EXPECT_EQ(e.GetMessage(), QStringLiteral("The Recordset is not sorted by Field: 'id'"));
    }
    recordset.SetActive(false);
    Open(QStringLiteral("id, name"));
    EXPECT_TRUE(Locate(both));
    EXPECT_EQ(recordset.Position(), 2);
    try {
        // An empty list raises rather than returning false.
        Locate(Values({}));
        ADD_FAILURE() << "nothing to locate was accepted";
    } catch (const EKxException& e) {
        EXPECT_EQ(e.GetMessage(), QStringLiteral("No Values passed to Locate"));
    }
}

TEST_P(OdbcLocateTest, ARowBeingTypedIsNeverAppliedByASearch) {
    Open(QStringLiteral("name"));
    // Setting a field on the first record (A) puts the recordset into rsEdit without posting. The
    // searches below are checked against that state.
    recordset.SetFieldValue(KxVariant(QStringLiteral("name")), KxVariant(QStringLiteral("Q")));
    ASSERT_EQ(recordset.GetRecordsetState(), rsEdit);
    std::int64_t position = 0;
    const auto c = Name("C", mtExact);
    // PositionOfValues still reports C at 2, by the stored order, while the row is being edited.
    EXPECT_TRUE(recordset.PositionOfValues(static_cast<IKxGetItemByIndex*>(c.get()), position));
    EXPECT_EQ(position, 2);
    // Locating does not move away from it either.
    EXPECT_FALSE(Locate(Name("E", mtExact)));
    EXPECT_EQ(recordset.GetRecordsetState(), rsEdit);
    EXPECT_EQ(recordset.Position(), 1);
    EXPECT_EQ(Current(), QStringLiteral("Q")) << "the typed value is kept";
    // Nothing was written.
    TKxOdbcRecordset reader;
    // A second recordset reads row 1 straight from the table, so the edited value Q must not have
    // been written.
    reader.SetODBCConnection(&connection);
    reader.SQL().SetAsString(QStringLiteral("SELECT name FROM kx_l WHERE id = 1"));
    reader.SetActive(true);
    EXPECT_EQ(reader.FieldValue(KxVariant(QStringLiteral("name"))).ToString(), QStringLiteral("A"));
}

TEST_P(OdbcLocateTest, ASearchReadsAboutLogTwoOfTheRows) {
    // The helper adds ids 4 to 1027, so the table holds 3 + 1024 = 1027 rows. RowFetches is read
    // before the search so that only the search's own fetches are counted.
    connection.ExecuteDirect(
        InsertSeries(QStringLiteral("kx_l"), 4, 1027, QStringLiteral("i, 'row'")));
    Open(QStringLiteral("id"));
    ASSERT_EQ(recordset.RecordCount(), 1027);
    const std::int64_t before = recordset.RowFetches();
    const auto values = Values({{QStringLiteral("id"), KxVariant(777), mtExact, false}});
    EXPECT_TRUE(Locate(values));
    EXPECT_EQ(recordset.FieldValue(KxVariant(QStringLiteral("id"))).ToInt(), 777);
    // log2(1027) is about 10: the probes, the check of the result and the final move.
    EXPECT_LE(recordset.RowFetches() - before, 14);
}

KX_INSTANTIATE_DRIVER_TESTS(OdbcLocateTest);

// A search in a film list as people keep one: about 3 500 titles, most of them capitalised,
// some written in small letters or in capitals, and a few neighbours that differ only
// after their first letters. The generated titles begin with neither A nor K, so the titles
// around "Koyaanisqatsi" and "Abrir puertas" are the ones named here.
class OdbcLocateTitlesTest : public test::ConnectedDriverTest {
protected:
    // 3492 generated titles plus the eight named ones make the 3500 rows that Open asserts.
    static constexpr int kGenerated = 3492;

    void SetUp() override {
        ConnectedDriverTest::SetUp();
        if (IsSkipped())
            return;
        connection.ExecuteDirect(
            QStringLiteral("CREATE TABLE kx_titles (id INTEGER PRIMARY KEY, title VARCHAR(80))"));
        // These eight titles are the only ones beginning with A or K (or Á). No generated title
        // starts with those letters, even in small letters or after the "the " prefix.
        QStringList titles = {
            QStringLiteral("Koyaanisqatsi"),     QStringLiteral("Know Your Rights"),
            QStringLiteral("Kubrick Stare"),     QStringLiteral("koyaanisqatsi remix"),
            QStringLiteral("Abril despedaçado"), QStringLiteral("Abrir puertas"),
            QStringLiteral("abrir la puerta"),   QStringLiteral("Ábaco")};
        const QStringList first = {
            QStringLiteral("Blue"),     QStringLiteral("Silent"),   QStringLiteral("Broken"),
            QStringLiteral("Crimson"),  QStringLiteral("Distant"),  QStringLiteral("Electric"),
            QStringLiteral("Frozen"),   QStringLiteral("Golden"),   QStringLiteral("Hidden"),
            QStringLiteral("Iron"),     QStringLiteral("Lost"),     QStringLiteral("Midnight"),
            QStringLiteral("Northern"), QStringLiteral("Open"),     QStringLiteral("Paper"),
            QStringLiteral("Quiet"),    QStringLiteral("Restless"), QStringLiteral("Secret"),
            QStringLiteral("Tender"),   QStringLiteral("Urban"),    QStringLiteral("Velvet"),
            QStringLiteral("Wild"),     QStringLiteral("Yellow"),   QStringLiteral("Zero")};
        const QStringList second = {
            QStringLiteral("River"),   QStringLiteral("Garden"),  QStringLiteral("Summer"),
            QStringLiteral("Machine"), QStringLiteral("Letters"), QStringLiteral("Horizon"),
            QStringLiteral("Harbor"),  QStringLiteral("Voices"),  QStringLiteral("Mirror"),
            QStringLiteral("Storm"),   QStringLiteral("Season"),  QStringLiteral("Streets"),
            QStringLiteral("Dreams"),  QStringLiteral("Lights"),  QStringLiteral("Road")};
        // A fixed seed for this linear congruential step makes every run build the same titles.
        // Bits from 8 up and from 16 up choose the two words, and i % 97 + 1 adds a number from 1
        // to 97.
        std::uint32_t seed = 20260513;
        for (int i = 0; i < kGenerated; ++i) {
            seed = seed * 1103515245u + 12345u;
            QString title = QStringLiteral("%1 %2 %3")
                                .arg(first[static_cast<int>((seed >> 8) % first.size())],
                                     second[static_cast<int>((seed >> 16) % second.size())])
                                .arg(i % 97 + 1);
            // The first matching test wins. For example i = 35 becomes small letters (a multiple
            // of 5), i = 14 becomes capitals, and i = 22 gets the "the " prefix.
            if (i % 5 == 0)
                title = title.toLower();
            else if (i % 7 == 0)
                title = title.toUpper();
            else if (i % 11 == 0)
                title = QStringLiteral("the ") + title;
            titles.append(title);
        }
        // Rows are inserted 200 to a statement, with ids following list order from 1. The titles
        // are put into the literal directly, and none of them contains a quote.
        for (qsizetype start = 0; start < titles.size(); start += 200) {
            QStringList rows;
            for (qsizetype i = start; i < std::min<qsizetype>(start + 200, titles.size()); ++i)
                rows.append(QStringLiteral("(%1, '%2')").arg(i + 1).arg(titles[i]));
            connection.ExecuteDirect(
                QStringLiteral("INSERT INTO kx_titles VALUES %1").arg(rows.join(QLatin1Char(','))));
        }
        recordset.SetODBCConnection(&connection);
    }
    void Open(const char* direction) {
        // Sorting is by title only, in the direction given. Each test reads the expected
        // neighbours from this database's own order.
        recordset.SQL().SetAsString(
            QStringLiteral("SELECT id, title FROM kx_titles ORDER BY title %1")
                .arg(QLatin1String(direction)));
        recordset.SetActive(true);
        ASSERT_EQ(recordset.RecordCount(), kGenerated + 8);
    }
    // As the search edit asks: the closest title, without case.
    QString Search(const QString& text, bool caseSensitive = false) {
        // One closest term on title. The call must succeed, and the title of the record it landed
        // on is returned.
        const KxIntf<TKxNameAndValueMatchList> values(new TKxNameAndValueMatchList(
            {{QStringLiteral("title"), KxVariant(text), mtClosest, caseSensitive}}));
        EXPECT_TRUE(recordset.LocateValues(static_cast<IKxGetItemByIndex*>(values.get())));
        return Title();
    }
    QString Title() { return recordset.FieldValue(KxVariant(QStringLiteral("title"))).ToString(); }
    // Every title in the order the database sorted them.
    QStringList TitlesInOrder() {
        // Visits every position in turn, so afterwards the recordset stands on the last record.
        QStringList titles;
        for (std::int64_t position = 1; position <= recordset.RecordCount(); ++position) {
            recordset.SetPosition(position);
            titles.append(Title());
        }
        return titles;
    }

    TKxOdbcRecordset recordset;
};

TEST_P(OdbcLocateTitlesTest, ASearchLandsOnTheFirstTitleBeginningWithItInEitherDirection) {
    // Case-sensitive searches use the byte order of the literal beginnings. Case-free ones land on
    // the first title in the database's order that begins with the text.
    Open("ASC");
    EXPECT_EQ(Search(QStringLiteral("Koyaan")), QStringLiteral("Koyaanisqatsi"));
    EXPECT_EQ(Search(QStringLiteral("Know")), QStringLiteral("Know Your Rights"));
    // MariaDB sorts without case: "abrir la puerta" comes before "Abrir puertas" there.
    EXPECT_EQ(Search(QStringLiteral("Abrir")),
              MariaDb() ? QStringLiteral("abrir la puerta") : QStringLiteral("Abrir puertas"));
    EXPECT_EQ(Search(QStringLiteral("Abrir"), true), QStringLiteral("Abrir puertas"));
    EXPECT_EQ(Search(QStringLiteral("Abril")), QStringLiteral("Abril despedaçado"));
    EXPECT_EQ(Search(QStringLiteral("Koyaan"), true), QStringLiteral("Koyaanisqatsi"));
    recordset.SetActive(false);

    Open("DESC");
    EXPECT_EQ(Search(QStringLiteral("Know")), QStringLiteral("Know Your Rights"));
    EXPECT_EQ(Search(QStringLiteral("Abril")), QStringLiteral("Abril despedaçado"));
    EXPECT_EQ(Search(QStringLiteral("Koyaan"), true), QStringLiteral("Koyaanisqatsi"))
        << "not the title after it";
    EXPECT_EQ(Search(QStringLiteral("Abrir"), true), QStringLiteral("Abrir puertas"));
    EXPECT_EQ(Search(QStringLiteral("Kubrick Stare"), true), QStringLiteral("Kubrick Stare"))
        << "the whole title";
}

TEST_P(OdbcLocateTitlesTest, WithoutCaseTheFirstSpellingInSortOrderIsFound) {
    // Both spellings begin with the text; which comes first is the order's to say, and the
    // search lands on that one, not on the one typed.
    Open("ASC");
    QStringList order = TitlesInOrder();
    // firstOf takes the first title in the database's own order that begins with the text,
    // ignoring case. Whichever spelling sorts first is therefore the expected result.
    const auto firstOf = [&order](const QString& text) {
        for (const QString& title : order) {
            if (title.startsWith(text, Qt::CaseInsensitive))
                return title;
        }
        return QString();
    };
    for (const char* text : {"Koyaan", "koyaan", "KOYAAN", "abrir", "Abrir", "know y", "ába"})
        EXPECT_EQ(Search(QString::fromUtf8(text)), firstOf(QString::fromUtf8(text))) << text;
    recordset.SetActive(false);
    Open("DESC");
    order = TitlesInOrder();
    for (const char* text : {"Koyaan", "koyaan", "KOYAAN", "abrir", "Abrir", "know y", "ába"})
        EXPECT_EQ(Search(QString::fromUtf8(text)), firstOf(QString::fromUtf8(text))) << text;
}

TEST_P(OdbcLocateTitlesTest, EveryGeneratedTitleIsFoundByItsBeginningInEitherDirection) {
    for (const char* direction : {"ASC", "DESC"}) {
        Open(direction);
        const QStringList order = TitlesInOrder();
        // Samples every 157th position from 3 upward. Each sample yields two search texts: its
        // first six characters as stored and its first nine in small letters.
        for (qsizetype i = 3; i < order.size(); i += 157) {
            // The first letters as typed, and in small letters.
            for (const QString& text : {order[i].left(6), order[i].left(9).toLower()}) {
                // The expected record is the first title in this order that begins with the text
                // in any case. Its index plus one must equal the position the search reports.
                const auto first = std::find_if(order.begin(), order.end(), [&](const QString& t) {
                    return t.startsWith(text, Qt::CaseInsensitive);
                });
                ASSERT_NE(first, order.end());
                EXPECT_EQ(Search(text), *first) << direction << " " << text.toStdString();
                EXPECT_EQ(recordset.Position(), first - order.begin() + 1);
            }
        }
        recordset.SetActive(false);
    }
}

TEST_P(OdbcLocateTitlesTest, ATitleNobodyHasLandsOnTheNextInSortOrder) {
    Open("ASC");
    // "Kox" sorts between "Know Your Rights" and "Koyaanisqatsi", "Koz" after it.
    EXPECT_EQ(Search(QStringLiteral("Kox"), true), QStringLiteral("Koyaanisqatsi"));
    // "Koz" sorts after every title beginning with "Ko", so the next title is "Kubrick Stare" with
    // case and without.
    EXPECT_EQ(Search(QStringLiteral("Koz"), true), QStringLiteral("Kubrick Stare"));
    EXPECT_EQ(Search(QStringLiteral("Koz")), QStringLiteral("Kubrick Stare"));
    EXPECT_EQ(Search(QStringLiteral("Abrio"), true),
              MariaDb() ? QStringLiteral("abrir la puerta") : QStringLiteral("Abrir puertas"));
    recordset.SetActive(false);
    Open("DESC");
    // Descending, the closest record for a missing text is the one after it in descending order:
    // "Kox" lands on "Know Your Rights", which is below it.
    EXPECT_EQ(Search(QStringLiteral("Kox"), true), QStringLiteral("Know Your Rights"));
    EXPECT_EQ(Search(QStringLiteral("Koz"), true),
              MariaDb() ? QStringLiteral("koyaanisqatsi remix") : QStringLiteral("Koyaanisqatsi"));
    // Without case the small letters come first going down: after the longest beginning a
    // title has ("ko"), spelt as the first such title spells it.
    EXPECT_EQ(Search(QStringLiteral("Koz")), QStringLiteral("koyaanisqatsi remix"));
    EXPECT_EQ(Search(QStringLiteral("Abrj"), true), QStringLiteral("Abrir puertas"));
}

KX_INSTANTIATE_DRIVER_TESTS(OdbcLocateTitlesTest);

} // namespace
