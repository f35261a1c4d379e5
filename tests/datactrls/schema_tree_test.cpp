/*
 * Tests the schema tree, which fills itself from an ODBC schema recordset. It builds top-level
 * lists of tables, views and procedures with counts in their captions, and object nodes that hold
 * their columns. SetUp connects the recordset, limits PostgreSQL to the public schema and hands
 * the recordset to the tree. It then creates four tables, a view and, on PostgreSQL only, a
 * function. TearDown clears and detaches the tree before the recordset is closed and the base
 * teardown runs. Top and Child find nodes by caption, and ColumnNames reads the ColumnName of each
 * node under an object's first child.
 */
#include "datactrls/schema_tree.h"
#include "dbcore/sql_words.h"
#include "foundation/exceptions.h"
#include "foundation/persistent_data.h"
#include "foundation/storage_helpers.h"
#include "odbc/odbc_recordset.h"
#include "odbc/odbc_schema_recordset.h"
#include "support/connected_driver_test.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>

namespace {

using namespace kx;

// The fixture owns both the schema recordset and the tree that reads from it.
class SchemaTreeTest : public test::ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        if (IsSkipped())
            return;
        recordset.SetODBCConnection(&connection);
        // The private test database holds only what the test makes; PostgreSQL's own
        // catalog lives in schemas of its own.
        if (Postgres())
            recordset.SchemaData().SetSchemaName(QStringLiteral("public"));
        // The tree reads through the recordset's IKxForwardCursor interface. A recordset without
        // schema data is refused, as ASourceWithoutSchemaDataIsRefused checks.
        tree.SetSchemaRecordset(static_cast<IKxForwardCursor*>(&recordset));
        // t1 has one NOT NULL and one nullable column for the detail lines, and v1 is a view over
        // t1, which gives four tables and one view.
        for (const char* sql :
             {"CREATE TABLE t1 (id INTEGER NOT NULL, name VARCHAR(20))",
              "CREATE TABLE t2 (x INTEGER)", "CREATE TABLE my_t (a INTEGER)",
              "CREATE TABLE myXt (b INTEGER, c INTEGER)", "CREATE VIEW v1 AS SELECT id FROM t1"})
            connection.ExecuteDirect(QString::fromLatin1(sql));
        // Only PostgreSQL gets a user function, so the procedure count is 1 there and 0 for the
        // other drivers.
        if (Postgres())
            connection.ExecuteDirect(QStringLiteral(
                "CREATE FUNCTION twice(n INTEGER) RETURNS INTEGER AS 'SELECT 2 * n' LANGUAGE sql"));
    }
    // Tears down from the tree to the connection: clear the tree, detach the recordset from it,
    // close the recordset, then run the base teardown.
    void TearDown() override {
        tree.clear();
        tree.SetSchemaRecordset(nullptr);
        recordset.SetActive(false);
        ConnectedDriverTest::TearDown();
    }
    // Returns the first top-level node whose caption starts with the prefix, or nullptr. Captions
    // such as "Tables: 4" carry a count after the name.
    QTreeWidgetItem* Top(const char* prefix) {
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            if (tree.topLevelItem(i)->text(0).startsWith(QLatin1String(prefix)))
                return tree.topLevelItem(i);
        }
        return nullptr;
    }
    // Matches captions ignoring case; a null parent or no match gives nullptr.
    static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
        for (int i = 0; parent != nullptr && i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0).compare(text, Qt::CaseInsensitive) == 0)
                return parent->child(i);
        }
        return nullptr;
    }
    // The texts of the columns listed under a table node.
    static QStringList ColumnNames(QTreeWidgetItem* table) {
        QStringList names;
        // An object's columns list is its first child. Names are lowered so comparisons do not
        // depend on the case the catalog returns.
        QTreeWidgetItem* columns = table != nullptr ? table->child(0) : nullptr;
        for (int i = 0; columns != nullptr && i < columns->childCount(); ++i)
            names << static_cast<TKxSchemaTreeNode*>(columns->child(i))->ColumnName.toLower();
        return names;
    }

    TKxOdbcSchemaRecordset recordset;
    TKxISchemaTree tree;
};

TEST_P(SchemaTreeTest, ListsCountTheirObjectsAndTablesTheirOwnColumns) {
    tree.Refresh(kxDefaultSchemaRootLists);
    // kxDefaultSchemaRootLists gives three top-level lists: tables, views and procedures.
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(Top("Tables")->text(0), QStringLiteral("Tables: 4"));
    EXPECT_EQ(Top("Views")->text(0), QStringLiteral("Views: 1"));
    // One function of the user's; PostgreSQL's own thousands in pg_catalog are not listed.
    QTreeWidgetItem* procedures = Top("Procedures");
    EXPECT_EQ(procedures->text(0),
              Postgres() ? QStringLiteral("Procedures: 1") : QStringLiteral("Procedures: 0"));
    if (Postgres()) {
        // The function's node has, as the first child of its first child, a parameter list with a
        // count in its caption.
        EXPECT_TRUE(procedures->child(0)->child(0)->text(0).startsWith(
            QStringLiteral("Procedure Columns: ")));
    }

    QTreeWidgetItem* t1 = Child(Top("Tables"), QStringLiteral("t1"));
    ASSERT_NE(t1, nullptr);
    ASSERT_EQ(t1->childCount(), 1);
    EXPECT_EQ(t1->child(0)->text(0), QStringLiteral("Columns: 2"));
    const QString id = t1->child(0)->child(0)->text(0);
    // A column line gives the name, the type in angle brackets, the size and the nullability. Type
    // and size vary by driver, so only the shape is matched.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^id  <[a-z0-9 ]+>  Size: \\d+   Not Null$"),
                                   QRegularExpression::CaseInsensitiveOption)
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    EXPECT_TRUE(t1->child(0)->child(1)->text(0).endsWith(QStringLiteral("Nulls Allowed")));
    // "_" is a wildcard in catalog patterns: my_t must not also show the columns of myXt.
    EXPECT_EQ(ColumnNames(Child(Top("Tables"), QStringLiteral("my_t"))),
              QStringList{QStringLiteral("a")});
    EXPECT_EQ(ColumnNames(Child(Top("Tables"), QStringLiteral("myXt"))),
              (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(ColumnNames(Child(Top("Views"), QStringLiteral("v1"))),
              QStringList{QStringLiteral("id")});
    // Refresh opens the recordset itself and leaves it inactive again afterwards.
    EXPECT_FALSE(recordset.Active()) << "the recordset is left as it was";

    // A drag carries the name only: a column its column name, a table its name.
    auto* column = t1->child(0)->child(0);
    // QTreeWidget::mimeData returns a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(tree.mimeData({column}));
    EXPECT_EQ(mime->text().toLower(), QStringLiteral("id"));
    EXPECT_EQ(static_cast<TKxSchemaTreeNode*>(t1)->ObjectName(), t1->text(0));
}

// Schemas a and b each hold a table t with different columns. With the schema name "%" both are
// listed, and each t must show only the columns of its own schema.
TEST_P(SchemaTreeTest, ASchemaOfItsOwnKeepsTablesOfOneNameApart) {
    if (Sqlite())
        GTEST_SKIP() << "SQLite3 has no schemas";
    if (MariaDb())
        GTEST_SKIP() << "MariaDB's schemas are its databases, and the tree keeps to the "
                        "session's own: a table of another one is not in it";
    for (const char* sql : {"CREATE SCHEMA a", "CREATE SCHEMA b", "CREATE TABLE a.t (x INTEGER)",
                            "CREATE TABLE b.t (y INTEGER, z INTEGER)"})
        connection.ExecuteDirect(QString::fromLatin1(sql));
    // Every schema (psqlODBC's "no restriction" lists only those on the search path).
    recordset.SchemaData().SetSchemaName(QStringLiteral("%"));
    // 1 << slTables is a bit mask that selects only the tables list.
    tree.Refresh(1 << slTables);
    QStringList seen;
    QTreeWidgetItem* tables = Top("Tables");
    for (int i = 0; i < tables->childCount(); ++i) {
        auto* node = static_cast<TKxSchemaTreeNode*>(tables->child(i));
        if (node->Caption() == QLatin1String("t"))
            seen << node->Schema + QLatin1Char(':') + ColumnNames(node).join(QLatin1Char(','));
    }
    // Sorting the "schema:columns" strings removes any dependence on the order the catalog returns
    // the tables.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a:x"), QStringLiteral("b:y,z")}));
}

TEST_P(SchemaTreeTest, EscapeStopsTheLoadWhereItIsAndAReloadWaitsForIt) {
    QTreeWidgetItem* third = nullptr;
    // Called during loading. Once the third table's columns list holds one loaded column, the
    // handler sends Escape. The third == nullptr guard makes it fire only once.
    tree.OnRowLoaded = [&] {
        QTreeWidgetItem* tables = Top("Tables");
        if (tables != nullptr && tables->childCount() == 4 && tables->child(2)->childCount() == 1 &&
            tables->child(2)->child(0)->childCount() == 1 && third == nullptr) {
            third = tables->child(2);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&tree, &escape);
        }
    };
    tree.Refresh(kxDefaultSchemaRootLists);
    ASSERT_NE(third, nullptr);
    // After Escape only the Tables list exists, the third table's count shows what had loaded, and
    // the fourth table has no sub-lists.
    EXPECT_EQ(tree.topLevelItemCount(), 1) << "no further lists";
    EXPECT_EQ(third->child(0)->text(0), QStringLiteral("Columns: 1")) << "the partial count";
    EXPECT_EQ(Top("Tables")->child(3)->childCount(), 0) << "no further sub-lists";

    // A clear asked for during a load runs when the load has stopped.
    bool clearedWhileLoading = false;
    tree.clear();
    tree.OnRowLoaded = [&] {
        if (!clearedWhileLoading) {
            clearedWhileLoading = true;
            // WhenIdle defers the clear while the load runs. During the callback the tree still
            // reports Loading and keeps its nodes; after Refresh returns, the deferred clear has
            // emptied it.
            tree.WhenIdle([this] { tree.clear(); });
            EXPECT_TRUE(tree.Loading());
            EXPECT_GT(tree.topLevelItemCount(), 0) << "nothing freed while loading";
        }
    };
    tree.Refresh(kxDefaultSchemaRootLists);
    EXPECT_TRUE(clearedWhileLoading);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_P(SchemaTreeTest, AStoredTreeComesBackAndUnknownNodeClassesAreRefused) {
    // The tables tree is stored with t1's second column as the current node, under a key in a
    // persistent-data file in the temporary directory. It is then loaded into a new tree that must
    // match it.
    tree.Refresh(1 << slTables);
    QTreeWidgetItem* t1 = Child(Top("Tables"), QStringLiteral("t1"));
    tree.setCurrentItem(t1->child(0)->child(1));
    TKxPersistentData store;
    store.SetFileName(QDir(dir.path()).filePath(QStringLiteral("tree.PRS")));
    KxOpenKey(&store, QStringLiteral("\\Schemata\\demo\\SchemaTree"), true);
    tree.StoreData(&store);

    TKxISchemaTree loaded;
    loaded.LoadData(&store);
    ASSERT_EQ(loaded.topLevelItemCount(), 1);
    EXPECT_EQ(loaded.topLevelItem(0)->text(0), QStringLiteral("Tables: 4"));
    QTreeWidgetItem* selected = loaded.currentItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->text(0), t1->child(0)->child(1)->text(0));
    auto* column = dynamic_cast<TKxSchemaTreeNode*>(selected);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->ColumnName.toLower(), QStringLiteral("name"));
    EXPECT_EQ(column->Role(), TKxSchemaNodeRole::Column);
    int nodes = 0;
    // The iterator visits every node at every level, so the two counts cover whole trees.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        ++nodes;
    int loadedNodes = 0;
    for (QTreeWidgetItemIterator it(&loaded); *it; ++it)
        ++loadedNodes;
    EXPECT_EQ(loadedNodes, nodes);

    // Builds a store whose only node, below \Bad, names a class that is not registered. \Bad is
    // then opened again without the true flag and serves as the store LoadData reads from.
    KxOpenKey(&store, QStringLiteral("\\Bad"), true);
    KxOpenKey(&store, QStringLiteral(".\\0"), true);
    store.WriteString(QStringLiteral("ClassName"), QStringLiteral("TSTNoSuchNode"));
    KxOpenKey(&store, QStringLiteral("\\Bad"), false);
    TKxISchemaTree bad;
    // try/catch is used instead of EXPECT_THROW so the exception message can be compared.
    try {
        bad.LoadData(&store);
        ADD_FAILURE() << "an unknown node class was accepted";
    } catch (const EKxException& e) {
        EXPECT_EQ(KxExceptionMessage(e),
                  QStringLiteral("Unregistered Tree Node Class: TSTNoSuchNode"));
    }
}

// A plain recordset has no schema data, so SetSchemaRecordset throws.
TEST_P(SchemaTreeTest, ASourceWithoutSchemaDataIsRefused) {
    TKxOdbcRecordset plain;
    EXPECT_THROW(tree.SetSchemaRecordset(static_cast<IKxForwardCursor*>(&plain)), EKxException);
}

// Instantiates the parameterised tests, one run for each driver parameter.
KX_INSTANTIATE_DRIVER_TESTS(SchemaTreeTest);

// These checks need no driver. The detail line's last argument follows ODBC's nullability codes: 0
// gives "Not Null" and 2, unknown, gives "Nulls?". An empty size shows as NULL.
TEST(SchemaTreeNodesTest, DetailLinesAndNames) {
    EXPECT_EQ(KxSchemaColumnDetail(QStringLiteral("ID"), QStringLiteral("INTEGER"),
                                   QStringLiteral("4"), 0),
              QStringLiteral("ID  <INTEGER>  Size: 4   Not Null"));
    EXPECT_EQ(KxSchemaColumnDetail(QStringLiteral("N"), QStringLiteral("TEXT"), QString(), 2),
              QStringLiteral("N  <TEXT>  Size: NULL   Nulls?"));
    EXPECT_EQ(KxFindSchemaNodeClass(QStringLiteral("TSTTableNode"))->role,
              TKxSchemaNodeRole::Object);
    EXPECT_EQ(KxFindSchemaNodeClass(QStringLiteral("TSTNoSuchNode")), nullptr);
    // With the caption "  orders <x>", ObjectName drops the leading spaces and the angle-bracket
    // part and leaves "orders". Table nodes count as data objects; procedure nodes do not.
    TKxSchemaTreeNode table(KxSchemaObjectNodeClass(slTables));
    table.SetCaption(QStringLiteral("  orders <x>"));
    EXPECT_EQ(table.ObjectName(), QStringLiteral("orders"));
    EXPECT_TRUE(table.IsDataObject());
    TKxSchemaTreeNode procedure(KxSchemaObjectNodeClass(slProcedures));
    EXPECT_FALSE(procedure.IsDataObject());
}

} // namespace
