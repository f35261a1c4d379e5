/*
 * Tests the search edit, position edit and count panel against a recordset over ten people in
 * kx_p, once per database driver. SetUp gives ids 1 to 10 to names already in alphabetical order,
 * so sorting by name and sorting by id give the same sequence. Open sets the SQL, by default with
 * ORDER BY name, and activates the recordset. Each control is bound with SetRecordset, either
 * before or after Open. The search edit acts only after its delay, so its tests type with Type and
 * then run the event loop with Settle for longer than that delay before reading the current name.
 */
#include "datactrls/count_panel.h"
#include "datactrls/position_edit.h"
#include "datactrls/search_edit.h"
#include "dbcore/sql_property.h"
#include "odbc/odbc_recordset.h"
#include "support/connected_driver_test.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

using namespace kx;

// The search, position and count controls over ten people sorted by name.
class RecordControlsTest : public test::ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        if (IsSkipped())
            return;
        connection.ExecuteDirect(
            QStringLiteral("CREATE TABLE kx_p (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        // names[i] goes with id i + 1, so Hill is id 7 and King is id 10.
        const char* names[] = {"Adams", "Baker", "Davis", "Evans", "Ford",
                               "Grant", "Hill",  "Irwin", "Jones", "King"};
        for (int i = 0; i < 10; ++i)
            connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_p VALUES (%1, '%2')")
                                         .arg(i + 1)
                                         .arg(QLatin1String(names[i])));
        recordset.SetODBCConnection(&connection);
    }
    // orderBy is appended to the SELECT as written; an empty string leaves the query without any
    // sort order.
    void Open(const QString& orderBy = QStringLiteral(" ORDER BY name")) {
        recordset.SQL().SetAsString(QStringLiteral("SELECT id, name FROM kx_p") + orderBy);
        recordset.SetActive(true);
    }
    // The name on the record the recordset currently stands on.
    QString Current() { return recordset.FieldValue(KxVariant(QStringLiteral("name"))).ToString(); }
    // Runs the event loop in slices of at most 10 ms until the time has passed, so timers such as
    // the search delay can fire. A single processEvents call would return before a timer falls
    // due.
    static void Settle(int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Sends each character as a key press carrying only its text. Unlike the memo test, no events
    // are processed here, so delayed work waits for Settle.
    static void Type(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &key);
        }
    }

    TKxOdbcRecordset recordset;
};

// With a 150 ms delay, "c" leaves the record on Adams until Settle has run. The search then lands
// on Davis, the first name not before "c", and ignores case. Text past every name goes to King,
// the last record.
TEST_P(RecordControlsTest, TheSearchEditMovesToWhatWasTypedAfterAPause) {
    TKxISearchEdit search;
    search.SetSearchDelay(150);
    Open();
    search.SetRecordset(static_cast<IKxGetItemByName*>(&recordset));
    EXPECT_EQ(search.HintText(), QStringLiteral("Search in column: \"name\""));
    Type(&search, QStringLiteral("c"));
    EXPECT_EQ(Current(), QStringLiteral("Adams")) << "nothing happens before the pause";
    Settle(400);
    EXPECT_EQ(Current(), QStringLiteral("Davis")) << "the first name after «c»";
    // Clearing before each new search keeps the earlier letters out of the search text.
    search.clear();
    Type(&search, QStringLiteral("baker"));
    Settle(400);
    EXPECT_EQ(Current(), QStringLiteral("Baker")) << "without regard to case";
    search.clear();
    Type(&search, QStringLiteral("z"));
    Settle(400);
    EXPECT_EQ(Current(), QStringLiteral("King")) << "past the end: the last record";

    // Activating empties the text and searches nothing.
    recordset.SetActive(false);
    // "f" is typed while the recordset is closed. Open empties the edit, so Settle has nothing to
    // search and the position stays at 1.
    Type(&search, QStringLiteral("f"));
    Open();
    EXPECT_EQ(search.text(), QString());
    Settle(300);
    EXPECT_EQ(recordset.Position(), 1);

    // A named column that is not the sort order becomes it with the first search.
    search.SetFieldName(QStringLiteral("id"));
    Type(&search, QStringLiteral("7"));
    Settle(400);
    EXPECT_EQ(recordset.SQL().GetAsString().section(QStringLiteral("ORDER BY"), 1).trimmed(),
              QStringLiteral("id ASC"));
    EXPECT_EQ(Current(), QStringLiteral("Hill"));

    // Without any sort order there is nothing to search in.
    recordset.SetActive(false);
    // Open with no ORDER BY and no field name leaves the hint on its placeholder, and "k" does not
    // move the recordset off record 1.
    search.SetFieldName(QString());
    Open(QString());
    EXPECT_EQ(search.HintText(), QStringLiteral("Search in column: \"<No sort order available>\""));
    Type(&search, QStringLiteral("k"));
    Settle(300);
    EXPECT_EQ(recordset.Position(), 1);
}

TEST_P(RecordControlsTest, TheSearchEditSearchesAColumnWhoseNameHoldsTheQuote) {
    // A name holding the database's own identifier quote.
    const QString name = MariaDb() ? QStringLiteral("a`b") : QStringLiteral("a\"b");
    const QString quoted = Quoted(name);
    connection.ExecuteDirect(
        QStringLiteral("CREATE TABLE kx_q (id INTEGER PRIMARY KEY, %1 VARCHAR(20))").arg(quoted));
    connection.ExecuteDirect(QStringLiteral("INSERT INTO kx_q SELECT id, name FROM kx_p"));
    recordset.SQL().SetAsString(QStringLiteral("SELECT id, %1 FROM kx_q").arg(quoted));
    recordset.SetActive(true);
    TKxISearchEdit search;
    search.SetSearchDelay(50);
    search.SetRecordset(static_cast<IKxGetItemByName*>(&recordset));
    const auto current = [&] { return recordset.FieldValue(KxVariant(name)).ToString(); };
    // As a title click sorts: the name quoted, its quote doubled.
    recordset.SetFieldSortOrder(name, soDescending, true, true);
    // The ORDER BY holds the quoted name followed by DESC, and the first record is King, the last
    // name alphabetically.
    EXPECT_EQ(recordset.SQL().GetAsString().section(QStringLiteral("ORDER BY"), 1).trimmed(),
              quoted + QStringLiteral(" DESC"));
    EXPECT_EQ(current(), QStringLiteral("King")) << "the server sorted by the column";
    // The search edit takes its column from the sort order set on the recordset and keeps the
    // unquoted name.
    EXPECT_EQ(search.SearchColumn(), name);
    EXPECT_EQ(search.HintText(), QStringLiteral("Search in column: \"%1\"").arg(name));
    Type(&search, QStringLiteral("da"));
    Settle(200);
    // In the descending order "da" still finds Davis, while "c" goes to Baker, the first name at
    // or below it.
    EXPECT_EQ(current(), QStringLiteral("Davis"));
    search.clear();
    Type(&search, QStringLiteral("c"));
    Settle(200);
    EXPECT_EQ(current(), QStringLiteral("Baker")) << "after «c» going down";
}

// Before Open the edit is disabled and CheckedValue gives 0 for any number. Once ten records are
// open it clamps into 1..10, so 0 becomes 1 and 25 becomes 10.
TEST_P(RecordControlsTest, ThePositionEditShowsMovesAndKeepsWithinTheRecords) {
    TKxIPositionEdit position;
    position.SetRecordset(static_cast<IKxGetItemByName*>(&recordset));
    EXPECT_FALSE(position.isEnabled()) << "closed";
    EXPECT_EQ(position.CheckedValue(5), 0);
    Open();
    EXPECT_TRUE(position.isEnabled());
    EXPECT_EQ(position.value(), 1);
    EXPECT_EQ(position.HintText(), QStringLiteral("Record Position: [1 .. 10]"));
    EXPECT_EQ(position.CheckedValue(0), 1);
    EXPECT_EQ(position.CheckedValue(25), 10);

    // Sets a number in the spin box's inner line edit and sends Return to the position edit, which
    // moves the recordset.
    const auto enter = [&](const QString& number) {
        position.findChild<QLineEdit*>()->setText(number);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&position, &key);
    };
    enter(QStringLiteral("7"));
    EXPECT_EQ(recordset.Position(), 7);
    // 99 is past the last record, so the recordset moves to 10 and the edit shows 10.
    enter(QStringLiteral("99"));
    EXPECT_EQ(recordset.Position(), 10);
    EXPECT_EQ(position.value(), 10) << "shows where the recordset got to";
    recordset.SetPosition(3);
    EXPECT_EQ(position.value(), 3) << "follows the recordset";

    // Leaving the edit brings a number within the records without moving.
    position.findChild<QLineEdit*>()->setText(QStringLiteral("25"));
    // The focus-out is sent directly. The display clamps 25 to 10 while the recordset stays on
    // record 3.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(&position, &out);
    EXPECT_EQ(position.value(), 10);
    EXPECT_EQ(recordset.Position(), 3);

    // A forward-only result cannot be moved to a number.
    recordset.SetActive(false);
    // The cursor type is changed while the recordset is closed. After Open the edit stays
    // disabled.
    recordset.SetCursorType(ctUnidirectional);
    Open();
    EXPECT_FALSE(position.isEnabled());
}

// Before Open the count is unknown, so the panel shows "?" or the text given to
// SetDisplayStrForNegativeCount. After Open it shows 10.
TEST_P(RecordControlsTest, TheCountPanelShowsTheCountWhenItCanHaveChanged) {
    TKxICountPanel count;
    count.SetRecordset(static_cast<IKxGetItemByName*>(&recordset));
    EXPECT_EQ(count.text(), QStringLiteral("Count: ?"));
    count.SetDisplayStrForNegativeCount(QStringLiteral("unknown"));
    EXPECT_EQ(count.text(), QStringLiteral("Count: unknown"));
    Open();
    EXPECT_EQ(count.text(), QStringLiteral("Count: 10"));
    count.SetDisplayTextFormatString(QStringLiteral("Rows: %s"));
    EXPECT_EQ(count.text(), QStringLiteral("Rows: 10"));
    // A format needs exactly one %s. A %d, a second %s or a stray % each throw, and the format set
    // before stays in place.
    for (const char* wrong : {"Rows: %d", "%s of %s", "100% %s"}) {
        EXPECT_THROW(count.SetDisplayTextFormatString(QString::fromLatin1(wrong)), EKxException)
            << wrong;
    }
    EXPECT_EQ(count.DisplayTextFormatString(), QStringLiteral("Rows: %s"));

    // Inserting does not count yet; applying does.
    recordset.ExecuteOperation(roInsert, nullptr);
    recordset.SetFieldValue(KxVariant(QStringLiteral("id")), KxVariant(11));
    recordset.SetFieldValue(KxVariant(QStringLiteral("name")), KxVariant(QStringLiteral("Lee")));
    EXPECT_EQ(count.text(), QStringLiteral("Rows: 10"));
    recordset.ExecuteOperation(roApplyChanges, nullptr);
    EXPECT_EQ(count.text(), QStringLiteral("Rows: 11"));
}

// Instantiates the parameterised tests, one run for each driver parameter.
KX_INSTANTIATE_DRIVER_TESTS(RecordControlsTest);

} // namespace
