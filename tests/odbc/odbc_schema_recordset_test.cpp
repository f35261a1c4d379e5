/*
 * Checks the ODBC schema recordset against a connected driver: a schema list value picks the
 * catalog call, the SchemaData restrictions (table, column, database, schema and foreign table)
 * narrow it, and the result columns are read by their 1-based position. The fixture binds one
 * named recordset to the fixture's connection. Open closes the recordset, sets the list and names,
 * and reopens it, and Column walks the result from the first row. The tests cover wildcard, escape
 * and "<None>" handling, how the type-info call reads its digits, re-reading after a name change
 * as heard by a connection-point sink, empty results, foreign keys, the read-only result and
 * failures that leave the recordset closed.
 */
#include "dbcore/record_states.h"
#include "dbcore/sql_words.h"
#include "foundation/connection_points.h"
#include "foundation/interface_connection.h"
#include "foundation/notification_sinks.h"
#include "foundation/questions.h"
#include "odbc/odbc_schema_recordset.h"
#include "support/connected_driver_test.h"
#include "support/raised.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

using namespace kx;

using test::Raised;

// Lets an expected list of names be written as a brace list of literals, e.g. Names({"a", "b"})
// gives a two-entry QStringList.
QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names)
        list << QString::fromUtf8(name);
    return list;
}

// Hears the recordset's statement changes and notes what the recordset showed at the time.
class TStatementChangeSink : public TKxInterfacedObject, public virtual IKxSQLChangeSink {
public:
    // The callback is kept and called on every AfterSQLChange, so `seen` gets one entry per
    // announcement, in the order they came.
    explicit TStatementChangeSink(std::function<QString()> current)
        : m_current(std::move(current)) {}
    void AfterSQLChange() override { seen << m_current(); }
    QStringList seen;

private:
    std::function<QString()> m_current;
};

// The recordset is a fixture member, so each test starts with a fresh one; the name filter and the
// connection come from the driver base fixture.
class OdbcSchemaRecordsetTest : public test::ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        // When the base fixture skipped the test, the recordset is left unnamed and unbound, and
        // the test body does not run.
        if (IsSkipped())
            return;
        recordset.SetName(QStringLiteral("Schema1"));
        recordset.SetODBCConnection(&connection);
    }

    void Execute(const QString& sql) { connection.ExecuteDirect(sql); }

    // Reopens the recordset on `list` with the given table pattern and column text.
    void Open(TKxSchemaList list, const QString& table,
              const QString& column = QStringLiteral("%")) {
        // Closing first means the four setters below change no open result, and the single
        // SetActive(true) runs the catalog call once with all of them in place.
        recordset.SetActive(false);
        recordset.SchemaData().SetSchemaListValue(list);
        recordset.SchemaData().SetTableName(table);
        recordset.SchemaData().SetColumnName(column);
        recordset.SetActive(true);
    }

    // The column number is passed as a variant, which the recordset takes as a position rather
    // than as a field name; the value is compared as text.
    QString Value(int column) { return recordset.FieldValue(KxVariant(column)).ToString(); }

    // The values of one result column (1-based) over every row, read from the first row on.
    QStringList Column(int column) {
        QStringList values;
        // Starts from the first row whatever the current position is, so the result does not
        // depend on where an earlier read left the cursor.
        recordset.MoveToFirst();
        // An inactive recordset or a failed fetch gives an empty list. The current row is read
        // before the EOF test, so the last row is kept: with two rows it reads row 1, moves on,
        // reads row 2, sees EOF and stops with two values.
        while (recordset.Active() && recordset.LastFetchSucceeded()) {
            values << Value(column);
            if (recordset.IsEOF())
                break;
            recordset.MoveToNext();
        }
        return values;
    }

    // Takes its list by value, so the caller's list keeps its order; it is used where the driver's
    // row order is not relied on.
    QStringList Sorted(QStringList values) {
        values.sort();
        return values;
    }

    TKxOdbcSchemaRecordset recordset;
};

// Two tables and one view: the table list must leave out the view, and the view list must hold
// only the view.
TEST_P(OdbcSchemaRecordsetTest, TablePatternsAndTheNoneValue) {
    Execute(QStringLiteral("CREATE TABLE kx_alpha (id INTEGER)"));
    Execute(QStringLiteral("CREATE TABLE kx_beta (id INTEGER)"));
    Execute(QStringLiteral("CREATE VIEW kx_gamma AS SELECT id FROM kx_alpha"));
    const QStringList tables{QStringLiteral("kx_alpha"), QStringLiteral("kx_beta")};

    Open(slTables, QStringLiteral("%"));
    EXPECT_EQ(recordset.Position(), 1);
    EXPECT_EQ(recordset.RecordCount(), 2);
    EXPECT_EQ(Sorted(Column(3)), tables) << "every table, and only tables";
    Open(slViews, QStringLiteral("%"));
    EXPECT_EQ(Column(3), QStringList{QStringLiteral("kx_gamma")});
    // The C++ literal holds the text kx\_a%, whose escaped underscore matches only a literal
    // underscore, so of the two tables only kx_alpha matches.
    Open(slTables, QStringLiteral("kx\\_a%"));
    EXPECT_EQ(Column(3), QStringList{QStringLiteral("kx_alpha")});

    // "<None>" in any case is no restriction at all; the empty text is a pattern of its own.
    Open(slTables, QStringLiteral("<none>"));
    EXPECT_EQ(Sorted(Column(3)), tables);
    Open(slTables, QString());
    if (!Sqlite())
        EXPECT_EQ(Sorted(Column(3)), tables) << "the servers' drivers take it as none";
    else
        EXPECT_TRUE(Column(3).isEmpty()) << "SQLite3's driver: an empty pattern matches no name";
    // A result with no rows still leaves the recordset open.
    EXPECT_TRUE(recordset.Active());
}

// With slTypeInfo the column text gives the data type code to ask for. Column 2 of the type-info
// result is the type code, so each result is compared with the codes of the unrestricted list.
TEST_P(OdbcSchemaRecordsetTest, TypeInfoAsksForTheTypeTheDigitsOfColumnNameForm) {
    Open(slTypeInfo, QString(), QString());
    const QStringList allTypes = Column(2);
    ASSERT_GT(allTypes.size(), 5) << "no digit: every type";
    // Repeats a code as often as it occurs in the full list, so the expectation is the full list
    // filtered to that code; if "4" occurs twice, typesOf("4") is {"4", "4"}.
    const auto typesOf = [&](const QString& code) {
        return QStringList(allTypes.count(code), code);
    };

    // The blanks around the digits are allowed: " 4 " asks for the same type as "4".
    Open(slTypeInfo, QString(), QStringLiteral(" 4 "));
    const QStringList integers = Column(2);
    EXPECT_FALSE(integers.isEmpty());
    EXPECT_EQ(integers, typesOf(QStringLiteral("4")));
    Open(slTypeInfo, QString(), QStringLiteral("4"));
    EXPECT_EQ(Column(2), integers);
    // Both drivers are the ANSI builds, which offer no wide types: the list is empty there,
    // but it must be the list of -9, not of 9 (a date type on both).
    Open(slTypeInfo, QString(), QStringLiteral("-9"));
    EXPECT_EQ(Column(2), typesOf(QStringLiteral("-9")));
    EXPECT_TRUE(recordset.Active());
}

TEST_P(OdbcSchemaRecordsetTest, ChangingANameReReadsAtOnceFromTheFirstRow) {
    for (const char* table : {"kx_a1", "kx_a2", "kx_b1", "kx_b2"})
        Execute(QStringLiteral("CREATE TABLE %1 (id INTEGER)").arg(QLatin1String(table)));
    // The pattern matches kx_a1 and kx_a2; moving to the second row shows that a later re-read
    // starts again at row 1.
    Open(slTables, QStringLiteral("kx\\_a%"));
    recordset.MoveToNext();
    ASSERT_EQ(recordset.Position(), 2);
    const auto sink = KxMake<TStatementChangeSink>(
        [this] { return recordset.Active() ? Value(3) : QStringLiteral("inactive"); });
    KxIntf<IConnectionPoint> point;
    ASSERT_EQ(recordset.FindConnectionPoint(IKxSQLChangeSink::IID, point), hr::S_Ok);
    std::uint32_t cookie = 0;
    // The cookie from Advise is what Unadvise takes at the end of the test.
    ASSERT_EQ(point->Advise(sink.get(), &cookie), hr::S_Ok);

    // Through the published property, as the schema tree and the property editor reach it.
    const auto schemaData = KxGetPropertyIntf<IKxSchemaDataProperties>(
        static_cast<IKxGetItemByName*>(&recordset), QStringLiteral("SchemaData"));
    ASSERT_TRUE(schemaData);
    // Changing a name on an open recordset re-runs the call: the position is back at 1 and the
    // first row now belongs to the new pattern.
    schemaData->SetTableName(QStringLiteral("kx\\_b%"));
    EXPECT_TRUE(recordset.Active());
    EXPECT_EQ(recordset.Position(), 1);
    EXPECT_EQ(Value(3), QStringLiteral("kx_b1"));
    EXPECT_EQ(sink->seen, QStringList{QStringLiteral("kx_b1")})
        << "the change is announced once, after the new result is there";

    // With re-execution off, the name changes but the open result stays as it was.
    recordset.SchemaData().SetReExecuteAfterPropertyValueChange(false);
    schemaData->SetTableName(QStringLiteral("kx\\_a%"));
    EXPECT_EQ(Value(3), QStringLiteral("kx_b1")) << "no re-reading when switched off";
    recordset.SchemaData().SetReExecuteAfterPropertyValueChange(true);
    // Closed before the change, so the check below shows that the change does not open the
    // recordset.
    recordset.SetActive(false);
    schemaData->SetTableName(QStringLiteral("kx\\_b2"));
    EXPECT_FALSE(recordset.Active()) << "an inactive recordset stays inactive";
    recordset.SetActive(true);
    EXPECT_EQ(Column(3), QStringList{QStringLiteral("kx_b2")});
    // Counts every announcement the sink heard since Advise, over all the steps above.
    EXPECT_EQ(sink->seen.size(), 3);
    EXPECT_EQ(point->Unadvise(cookie), hr::S_Ok);
}

// Both calls find nothing, yet the recordset opens: a keyless table has no primary-key rows, and
// no table matches kx\_nothing%.
TEST_P(OdbcSchemaRecordsetTest, CallsThatFindNothingGiveAnEmptyOpenResult) {
    Execute(QStringLiteral("CREATE TABLE kx_keyless (id INTEGER)"));
    Open(slPrimaryKeys, QStringLiteral("kx_keyless"));
    EXPECT_TRUE(recordset.Active());
    EXPECT_EQ(recordset.RecordCount(), 0);
    EXPECT_TRUE(recordset.IsEOF());
    // The primary-key call's result has six columns even when it has no rows.
    EXPECT_EQ(recordset.Fields().size(), 6u) << "the result columns are there all the same";
    Open(slColumns, QStringLiteral("kx\\_nothing%"));
    EXPECT_TRUE(recordset.Active());
    EXPECT_EQ(recordset.RecordCount(), 0);
    EXPECT_TRUE(Column(4).isEmpty());
}

TEST_P(OdbcSchemaRecordsetTest, AnEscapedNameMatchesOnlyItself) {
    Execute(QStringLiteral("CREATE TABLE my_t (a INTEGER, b INTEGER)"));
    Execute(QStringLiteral("CREATE TABLE myxt (c INTEGER)"));
    // The escape comes from the connection; without a connection there is none, as the end of the
    // test shows.
    const QString escape = recordset.GetSearchPatternEscape();
    ASSERT_FALSE(escape.isEmpty()) << "both drivers name an escape";
    EXPECT_EQ(escape, connection.SearchPatternEscape());

    Open(slColumns, QStringLiteral("my_t"));
    // Unescaped, my_t also matches myxt, so column c shows up beside a and b.
    EXPECT_EQ(Sorted(Column(4)), Names({"a", "b", "c"})) << "unescaped, _ is a wildcard";
    Open(slColumns, KxEscapeSearchPattern(QStringLiteral("my_t"), escape));
    EXPECT_EQ(Sorted(Column(4)), Names({"a", "b"}));
    // Column 3 is the table name, given once per column row, so my_t appears twice.
    EXPECT_EQ(Column(3), Names({"my_t", "my_t"}));

    TKxOdbcSchemaRecordset unconnected;
    EXPECT_TRUE(unconnected.GetSearchPatternEscape().isEmpty());
}

// The database name restricts the catalog part of the call and the schema name the schema part;
// both take effect on the open recordset without an Open.
TEST_P(OdbcSchemaRecordsetTest, ColumnsAreRestrictedByDatabaseAndSchema) {
    if (Sqlite())
        GTEST_SKIP() << "the SQLite3 driver knows no schemas";
    if (MariaDb()) {
        // MariaDB's schemas are its databases, and its catalogs too: two more of them, each
        // with a table t; without a database named the session's own is meant, which has none.
        QString error;
        // Each Create makes a fresh database on the server; error holds the message when either
        // one fails.
        const auto a = test::ServerTestDatabase::Create(test::TestServer::MariaDB, &error);
        const auto b = test::ServerTestDatabase::Create(test::TestServer::MariaDB, &error);
        ASSERT_TRUE(a && b) << error.toStdString();
        ASSERT_EQ(test::ExecuteRaw(a->ConnectionString(), QStringLiteral("CREATE TABLE t (x INT)")),
                  QString());
        ASSERT_EQ(test::ExecuteRaw(b->ConnectionString(),
                                   QStringLiteral("CREATE TABLE t (y INT, z INT)")),
                  QString());
        recordset.SchemaData().SetDatabaseName(a->Name());
        Open(slColumns, QStringLiteral("t"));
        EXPECT_EQ(Column(4), QStringList{QStringLiteral("x")});
        EXPECT_EQ(Column(1), QStringList{a->Name()});
        // Setting the database name on the open recordset re-reads at once, so Column sees b's
        // table t.
        recordset.SchemaData().SetDatabaseName(b->Name());
        EXPECT_EQ(Sorted(Column(4)), Names({"y", "z"}));
        recordset.SchemaData().SetDatabaseName(QStringLiteral("<None>"));
        EXPECT_TRUE(Column(4).isEmpty()) << "not every database's t";
        return;
    }
    Execute(QStringLiteral("CREATE SCHEMA kx_a"));
    Execute(QStringLiteral("CREATE SCHEMA kx_b"));
    Execute(QStringLiteral("CREATE TABLE kx_a.t (x INTEGER)"));
    Execute(QStringLiteral("CREATE TABLE kx_b.t (y INTEGER, z INTEGER)"));
    recordset.SchemaData().SetDatabaseName(pg->Name());

    // Schema names are patterns too: kx\_a is escaped, while kx% below matches both schemas.
    recordset.SchemaData().SetSchemaName(QStringLiteral("kx\\_a"));
    Open(slColumns, QStringLiteral("t"));
    EXPECT_EQ(Column(4), QStringList{QStringLiteral("x")});
    EXPECT_EQ(Column(1), QStringList{pg->Name()});
    EXPECT_EQ(Column(2), QStringList{QStringLiteral("kx_a")});
    recordset.SchemaData().SetSchemaName(QStringLiteral("kx\\_b"));
    EXPECT_EQ(Sorted(Column(4)), Names({"y", "z"}));
    recordset.SchemaData().SetSchemaName(QStringLiteral("kx%"));
    EXPECT_EQ(Sorted(Column(4)), Names({"x", "y", "z"}));
    // Without a schema psqlODBC lists only what the search path shows, which holds neither.
    recordset.SchemaData().SetSchemaName(QStringLiteral("<None>"));
    EXPECT_TRUE(Column(4).isEmpty());
    Execute(QStringLiteral("SET search_path TO kx_b"));
    // Closing and reopening runs the call again, so the changed search path takes effect.
    recordset.SetActive(false);
    recordset.SetActive(true);
    EXPECT_EQ(Sorted(Column(4)), Names({"y", "z"}));
}

// TableName is the primary-key side and ForeignTableName the foreign-key side. In the foreign-key
// result, column 3 is the primary-key table, column 7 the foreign-key table and column 8 the
// foreign-key column.
TEST_P(OdbcSchemaRecordsetTest, ForeignKeysTakeThePrimaryKeySideFromTableName) {
    Execute(QStringLiteral("CREATE TABLE kx_parent (id INTEGER PRIMARY KEY)"));
    Execute(QStringLiteral(
        "CREATE TABLE kx_child (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES kx_parent(id))"));
    Execute(QStringLiteral("CREATE TABLE kx_other (id INTEGER PRIMARY KEY)"));
    // Set before Open, so the first call names only the primary-key side and finds every table
    // that refers to kx_parent.
    recordset.SchemaData().SetForeignTableName(QStringLiteral("<None>"));
    Open(slForeignKeys, QStringLiteral("kx_parent"));
    EXPECT_EQ(Column(7), QStringList{QStringLiteral("kx_child")});
    EXPECT_EQ(Column(8), QStringList{QStringLiteral("parent")});
    // These two changes re-read one after the other; after the second only the foreign side is
    // named, and kx_child refers to kx_parent alone.
    recordset.SchemaData().SetForeignTableName(QStringLiteral("kx_child"));
    recordset.SchemaData().SetTableName(QStringLiteral("<None>"));
    EXPECT_EQ(Column(3), QStringList{QStringLiteral("kx_parent")});
    // kx_child does not refer to kx_other, so naming both sides finds nothing.
    recordset.SchemaData().SetTableName(QStringLiteral("kx_other"));
    EXPECT_TRUE(Column(3).isEmpty());
}

TEST_P(OdbcSchemaRecordsetTest, ACatalogResultCannotBeChanged) {
    Execute(QStringLiteral("CREATE TABLE kx_t (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
    // Even with an update strategy that allows changes, the catalog result stays read-only.
    recordset.SetUpdateStrategy(usMinimalLock);
    Open(slColumns, QStringLiteral("kx_t"));
    ASSERT_EQ(recordset.RecordCount(), 2);
    EXPECT_FALSE(recordset.IsUpdatable());
    EXPECT_EQ(recordset.AskBoolean(qid::CanModify), baFalse);
    for (const int operation : {roEdit, roInsert, roDelete})
        EXPECT_FALSE(recordset.CanExecuteOperation(operation, nullptr)) << operation;
    EXPECT_FALSE(recordset.ExecuteOperation(roEdit, nullptr));
    EXPECT_THROW(recordset.SetFieldValue(KxVariant(QStringLiteral("COLUMN_NAME")),
                                         KxVariant(QStringLiteral("changed"))),
                 EKxException);
    // The failed edit and the thrown SetFieldValue leave the recordset browsing, with the rows
    // read back unchanged.
    EXPECT_EQ(recordset.GetRecordsetState(), rsBrowse);
    EXPECT_EQ(Sorted(Column(4)), Names({"id", "name"}));
}

TEST_P(OdbcSchemaRecordsetTest, FailuresNameTheirRoutineAndLeaveTheRecordsetClosed) {
    // A value one past the last schema list is refused before any call is made; the message names
    // the enumeration type.
    recordset.SchemaData().SetSchemaListValue(static_cast<TKxSchemaList>(kxLastSchemaList + 1));
    const EKxException unknown = Raised([&] { recordset.SetActive(true); });
    EXPECT_EQ(unknown.GetRoutineName(), QStringLiteral("InternalExecute"));
    EXPECT_TRUE(unknown.GetMessage().contains(QStringLiteral("TKxSchemaList")))
        << unknown.GetMessage().toStdString();
    EXPECT_FALSE(recordset.Active());

    // Neither table named: ODBC refuses the call (HY009).
    recordset.SchemaData().SetSchemaListValue(slForeignKeys);
    recordset.SchemaData().SetTableName(QStringLiteral("<None>"));
    recordset.SchemaData().SetForeignTableName(QStringLiteral("<None>"));
    // ADD_FAILURE records the case where SetActive returns without raising; the catch checks that
    // the error names the ODBC routine.
    try {
        recordset.SetActive(true);
        ADD_FAILURE() << "nothing was raised";
    } catch (const EODBCError& e) {
        EXPECT_EQ(e.GetRoutineName(), QStringLiteral("SQLForeignKeys"));
    }
    EXPECT_FALSE(recordset.Active());
    // With valid settings the same recordset opens again, so a failure leaves nothing behind that
    // blocks the next activation.
    recordset.SchemaData().SetSchemaListValue(slTables);
    recordset.SchemaData().SetTableName(QStringLiteral("%"));
    recordset.SetActive(true);
    EXPECT_TRUE(recordset.Active()) << "the same component opens after a failure";
}

} // namespace

// The TEST_P cases above run only once this macro instantiates the parameterized fixture.
KX_INSTANTIATE_DRIVER_TESTS(OdbcSchemaRecordsetTest);
