#include "dbcore/db_field.h"
#include "dbcore/display_value_buffer.h"
#include "dbcore/recordset_attributes.h"
#include "foundation/activation_interfaces.h"
#include "foundation/exceptions.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace kx;

// Stands in for the recordset, which the fields only know through these interfaces: it
// holds one row of values, changes state when asked to edit or insert, and tells its fields
// what happened the way the recordset does (calling their sinks directly).
class RecordsetStandIn : public TKxInterfacedObject,
                         public virtual IKxGetHandle,
                         public virtual IKxGetRecordsetState,
                         public virtual IKxGetSetAttributes,
                         public virtual IKxFieldValueChangeSink,
                         public virtual IKxCanExecuteOperation,
                         public virtual IKxExecuteOperation,
                         public virtual IKxGetCount,
                         public virtual IKxGetSetPosition {
public:
    RecordsetStandIn() : TKxInterfacedObject(TKxLifetime::OwnerOwned) {}

    // RowField::CreateValueBuffer expects this value as the buffer info's statementHandle, so the
    // two must stay equal.
    std::uintptr_t GetHandle() const override { return 0x5157; }
    TKxRecordsetState GetRecordsetState() override { return state; }
    TKxRecordsetAttributes GetAttributes() const override { return attributes; }
    void SetAttributes(TKxRecordsetAttributes value) override { attributes = value; }
    // Keeps every reported field name in call order; the cancel test compares the whole list.
    void AfterFieldValueChange(const QString& fieldName) override { changed << fieldName; }
    int GetCount() const override { return count; }
    // Edit and insert are allowed only while browsing; every other operation is always allowed.
    bool CanExecuteOperation(int operation, IKxUnknown*) override {
        return (operation == roEdit || operation == roInsert) ? state == rsBrowse : true;
    }
    // The state changes before the fields are told, so each field's AfterOperation already sees
    // the new state. Cancel and apply both return to browsing, other operations keep the state,
    // and the result is always true.
    bool ExecuteOperation(int operation, IKxUnknown*) override {
        executed.push_back(operation);
        switch (operation) {
        case roEdit:
            state = rsEdit;
            break;
        case roInsert:
            state = rsInsert;
            break;
        case roCancelChanges:
        case roApplyChanges:
            state = rsBrowse;
            break;
        default:
            break;
        }
        for (TKxDBField* field : fields)
            field->AfterOperation(operation, nullptr);
        return true;
    }
    // Tells the fields that the record changed without touching g_position; tests call it after
    // editing g_rows in place to force a re-read.
    void Move() {
        for (TKxDBField* field : fields)
            field->AfterPositionChange();
    }
    std::int64_t GetPosition() const override;
    void SetPosition(std::int64_t value) override;
    // Counts only real position changes made through SetPosition; the cell tests compare it before
    // and after a read to show that the read came from a cache.
    int moves = 0;

    TKxRecordsetState state = rsBrowse;
    TKxRecordsetAttributes attributes = 0;
    // The auto-edit test sets this to 0 to get an empty recordset, where a write inserts a record
    // instead of editing one.
    int count = 3;
    QStringList changed;
    std::vector<int> executed;
    // The fields to notify, not owned; the fixtures fill it with their own members.
    std::vector<TKxDBField*> fields;
};

// The rows' values: the buffer a field creates reads the current row's value as a driver
// buffer reads its column.
std::vector<std::map<QString, KxVariant>> g_rows;
// Rows are numbered from 1: position 4 reads g_rows[3].
std::int64_t g_position = 1;

std::int64_t RecordsetStandIn::GetPosition() const {
    return g_position;
}

// Setting the current position again is not a move: nothing is counted and no field is told.
void RecordsetStandIn::SetPosition(std::int64_t value) {
    if (value == g_position)
        return;
    g_position = value;
    ++moves;
    Move();
}

class RowBuffer : public TKxFieldValueBuffer {
public:
    using TKxFieldValueBuffer::TKxFieldValueBuffer;

protected:
    // A Null column sets the null flag instead of storing a value. Marking the buffer fetched
    // afterwards lets EnsureFetched skip the next read until the field drops the flag, as it does
    // after a move.
    void InternalFetchData(bool) override {
        const KxVariant value = g_rows[static_cast<std::size_t>(g_position - 1)][ColumnName()];
        if (value.IsNull()) {
            SetNullFlag(true);
        } else {
            InternalSetValue(value);
        }
        SetFetched(true);
    }
};

class RowField : public TKxDBField, public virtual IKxAccessValueBuffer {
public:
    using TKxDBField::TKxDBField;

    // Only read access is expected. A buffer that lacks the requested interface gives
    // E_NoInterface; otherwise the buffer is fetched first, so the caller receives the current
    // row's value.
    KxHResult AccessValueBuffer(int access, const KxInterfaceId& iid, KxIntf<IKxUnknown>& object,
                                int instance) override {
        EXPECT_EQ(access, vbaRead);
        TKxValueBuffer& buffer = ValueBuffer(static_cast<TKxValueBufferInstance>(instance));
        if (!iid.IsSupportedBy(&buffer))
            return hr::E_NoInterface;
        buffer.EnsureFetched(false);
        object = KxIntf<IKxUnknown>(static_cast<IKxUnknown*>(&buffer));
        return hr::S_Ok;
    }

protected:
    // Fails the test if the field passes a handle other than the one the recordset reports; the
    // buffer gets the field's data type.
    KxIntf<TKxFieldValueBuffer> CreateValueBuffer(QObject* owner,
                                                  TKxFieldBufferInfo info) override {
        EXPECT_EQ(info.statementHandle, 0x5157u);
        return KxMake<RowBuffer>(owner, GetDataType(), std::move(info));
    }
};

class DbFieldTest : public ::testing::Test {
protected:
    // NAME is column 1, a string of size 40; AMOUNT is column 2, a 64-bit integer. The single
    // row's 5000000000 does not fit in 32 bits, so reading it checks that the full 64-bit value
    // survives.
    DbFieldTest()
        : name(&recordset, Create(QStringLiteral("NAME"), 1, fdtString, 40)),
          amount(&recordset, Create(QStringLiteral("AMOUNT"), 2, fdtInt64, 8)) {
        recordset.fields = {&name, &amount};
        g_rows = {{{QStringLiteral("NAME"), KxVariant(QStringLiteral("Ada"))},
                   {QStringLiteral("AMOUNT"), KxVariant(std::int64_t{5000000000})}}};
        g_position = 1;
    }

    static TKxFieldCreateData Create(const QString& fieldName, int column, TKxFieldDataType type,
                                     std::int64_t size) {
        TKxFieldCreateData data;
        data.Name = fieldName;
        data.ColumnNumber = column;
        data.DataType = type;
        data.Size = size;
        return data;
    }

    RecordsetStandIn recordset;
    RowField name;
    RowField amount;
};

// No buffer exists before the first read; the read creates and fetches it. After a move the field
// reports the data as not fetched, and the next read finds the new Null.
TEST_F(DbFieldTest, ValuesAreReadLazilyAndFollowTheRecord) {
    EXPECT_EQ(name.ExistingValueBuffer(vbiCurrent), nullptr);
    EXPECT_EQ(name.GetValue(), KxVariant(QStringLiteral("Ada")));
    EXPECT_EQ(amount.GetDisplayText(), QStringLiteral("5000000000"));
    EXPECT_EQ(name.AskBoolean(qid::DataFetched), baTrue);

    g_rows[0][QStringLiteral("NAME")] = KxVariant::Null();
    recordset.Move();
    EXPECT_EQ(name.AskBoolean(qid::DataFetched), baFalse);
    EXPECT_TRUE(name.GetValue().IsNull());
    EXPECT_EQ(name.AskBoolean(qid::IsNull), baTrue);
}

// Both writes reach the recordset's sink in the order made. Cancelling restores both fields to
// their values from when the edit began and clears the modified flag.
TEST_F(DbFieldTest, CancellingAnEditRestoresTheValueOfWhenEditingBegan) {
    recordset.ExecuteOperation(roEdit, nullptr);
    name.SetAsString(QStringLiteral("Grace"));
    amount.SetValue(KxVariant(std::int64_t{7}));
    EXPECT_EQ(name.GetValue(), KxVariant(QStringLiteral("Grace")));
    EXPECT_TRUE(name.GetModified());
    EXPECT_EQ(recordset.changed, (QStringList{QStringLiteral("NAME"), QStringLiteral("AMOUNT")}));

    recordset.ExecuteOperation(roCancelChanges, nullptr);
    EXPECT_EQ(name.GetValue(), KxVariant(QStringLiteral("Ada")));
    EXPECT_EQ(amount.GetValue(), KxVariant(std::int64_t{5000000000}));
    EXPECT_FALSE(name.GetModified());
    EXPECT_TRUE(name.ExistingValueBuffer(vbiSaved)->IsNull()); // the saved copy is let go
}

// A new record starts with Null values and unmodified fields. Applying keeps the last value
// written, clears the modified flag and leaves the saved buffer unfetched.
TEST_F(DbFieldTest, InsertStartsFromNullAndApplyKeepsTheNewValues) {
    recordset.ExecuteOperation(roInsert, nullptr);
    EXPECT_TRUE(name.GetValue().IsNull());
    EXPECT_FALSE(name.GetModified());
    name.SetAsString(QStringLiteral("Linus"));
    name.SetAsString(QString()); // an empty text is NULL, also for text columns
    EXPECT_TRUE(name.GetValue().IsNull());
    name.SetAsString(QStringLiteral("Linus"));

    recordset.ExecuteOperation(roApplyChanges, nullptr);
    EXPECT_EQ(name.GetValue(), KxVariant(QStringLiteral("Linus")));
    EXPECT_FALSE(name.GetModified());
    EXPECT_FALSE(name.ExistingValueBuffer(vbiSaved)->IsFetched());
}

// Writing while browsing throws from SetValue and reports no change. With raAutoEdit the field
// runs roEdit itself before writing, so the saved copy still holds the value from before the
// write.
TEST_F(DbFieldTest, WritingOutsideAModifyingStateNeedsAutoEdit) {
    try {
        name.SetValue(KxVariant(QStringLiteral("x")));
        FAIL() << "a browsing record was written";
    } catch (const EKxException& e) {
        EXPECT_EQ(e.GetMessage(), QStringLiteral("Not in Updatable State"));
        EXPECT_EQ(e.GetRoutineName(), QStringLiteral("SetValue"));
    }
    EXPECT_TRUE(recordset.changed.isEmpty());

    recordset.attributes = raAutoEdit;
    name.SetValue(KxVariant(QStringLiteral("x")));
    EXPECT_EQ(recordset.executed, (std::vector<int>{roEdit}));
    EXPECT_EQ(name.ExistingValueBuffer(vbiSaved)->GetValue(), KxVariant(QStringLiteral("Ada")));

    // An empty recordset gets a new record instead of an edited one.
    recordset.ExecuteOperation(roCancelChanges, nullptr);
    // With no rows, the same automatic step runs roInsert instead of roEdit.
    recordset.count = 0;
    recordset.executed.clear();
    amount.SetValue(KxVariant(std::int32_t{1}));
    EXPECT_EQ(recordset.executed, (std::vector<int>{roInsert}));
}

// Asking for a buffer instance that was never created gives E_Fail instead of creating it. After a
// read the current buffer exists and answers, instance 2 throws, and deactivating the field drops
// the current buffer again.
TEST_F(DbFieldTest, BufferInstancesAreReachedByNumberWithoutBeingCreated) {
    KxIntf<IKxUnknown> buffer;
    EXPECT_EQ(name.GetValueBufferIntf(vbiSaved, KxInterfaceId::Of<ILockBytes>(), buffer),
              hr::E_Fail);
    (void)name.GetValue();
    EXPECT_EQ(name.GetValueBufferIntf(vbiCurrent, KxInterfaceId::Of<ILockBytes>(), buffer),
              hr::S_Ok);
    EXPECT_TRUE(KxSupports<IKxGetDisplayText>(buffer.get()));
    EXPECT_THROW(name.GetValueBufferIntf(2, KxInterfaceId::Of<ILockBytes>(), buffer), EKxException);

    name.AfterActiveChange(false);
    EXPECT_EQ(name.ExistingValueBuffer(vbiCurrent), nullptr);
}

// NAME's display length equals its column size of 40. An unknown value id, here 99, answers
// kxUnsupportedValue, and GetPosition gives the column number 2.
TEST_F(DbFieldTest, QuestionsAnswerTheColumnsProperties) {
    EXPECT_EQ(name.AskInteger(vid::ColumnSize), 40);
    EXPECT_EQ(name.AskInteger(vid::DisplayLength), 40);
    EXPECT_EQ(name.AskInteger(vid::DefaultColumnWidth), 180);
    EXPECT_EQ(amount.AskInteger(vid::DisplayLength), 20);
    EXPECT_EQ(amount.AskInteger(99), kxUnsupportedValue);
    EXPECT_EQ(amount.AskBoolean(qid::Signed), baTrue);
    EXPECT_EQ(amount.AskBoolean(qid::AutoIncrement), baFalse);
    EXPECT_EQ(amount.GetPosition(), 2);
    EXPECT_EQ(amount.GetName(), QStringLiteral("AMOUNT"));
}

// Stands in for a grid column over the recordset's field NAME, AMOUNT or DATA.
class ColumnStandIn : public TKxInterfacedObject,
                      public virtual IKxGetName,
                      public virtual IKxGetItemByName,
                      public virtual IKxDisplayValueColumn {
public:
    // Stands for a grid column named after the field it shows.
    ColumnStandIn(RecordsetStandIn& recordset, QString field)
        : TKxInterfacedObject(TKxLifetime::OwnerOwned), m_recordset(recordset),
          m_field(std::move(field)) {}
    QString GetName() const override { return m_field; }
    // Compares names exactly against the recordset's fields. A missing name gives E_InvalidArg,
    // which the cell's constructor turns into the EHrException checked below.
    KxHResult GetItemByName(const QString& name, KxIntf<IKxUnknown>& item) override {
        for (TKxDBField* field : m_recordset.fields) {
            if (field->GetName() == name) {
                item = KxIntf<IKxUnknown>(static_cast<IKxUnknown*>(field));
                return hr::S_Ok;
            }
        }
        return hr::E_InvalidArg;
    }
    KxIntf<IKxGetSetPosition> GetRecordsetPosition() override {
        return KxIntf<IKxGetSetPosition>(&m_recordset);
    }
    std::int64_t GetFirstVisiblePosition() override { return firstVisible; }

    // The recordset position of the grid's top row; a cell reads the row at this position plus its
    // own offset.
    std::int64_t firstVisible = 1;

private:
    RecordsetStandIn& m_recordset;
    QString m_field;
};

class DisplayValueBufferTest : public DbFieldTest {
protected:
    // Adds DATA, a binary column 3 with size 0. It builds five rows, where row r holds "row r", r
    // times 10, and r bytes of 'x'.
    DisplayValueBufferTest() : data(&recordset, Create(QStringLiteral("DATA"), 3, fdtBinary, 0)) {
        recordset.fields.push_back(&data);
        g_rows.clear();
        for (int row = 1; row <= 5; ++row) {
            g_rows.push_back(
                {{QStringLiteral("NAME"), KxVariant(QStringLiteral("row %1").arg(row))},
                 {QStringLiteral("AMOUNT"), KxVariant(std::int64_t{row * 10})},
                 {QStringLiteral("DATA"), KxVariant(QByteArray(row, 'x'))}});
        }
    }
    RowField data;
};

// The cell at offset 2 below first-visible row 2 moves the recordset to position 4 and reads "row
// 4".
TEST_F(DisplayValueBufferTest, ACellReadsItsRowBelowTheFirstVisibleOne) {
    ColumnStandIn column(recordset, QStringLiteral("NAME"));
    column.firstVisible = 2;
    const auto cell =
        KxMake<TKxDisplayValueBuffer>(&column, 2, dcfCacheDisplayText | dcfCacheValue);
    EXPECT_EQ(cell->DataType(), fdtString);
    EXPECT_EQ(cell->AskBoolean(qid::NeedsData), baTrue);
    EXPECT_TRUE(cell->ExecuteOperation(opFetchData, nullptr));
    EXPECT_EQ(g_position, 4);
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("row 4"));
    EXPECT_EQ(cell->GetValue(), KxVariant(QStringLiteral("row 4")));
    EXPECT_EQ(cell->AskBoolean(qid::NeedsData), baFalse);
    EXPECT_FALSE(cell->GetModified());

    // Cached: moving the recordset elsewhere changes nothing until the cell is invalidated.
    recordset.SetPosition(1);
    // Taken after the move to position 1, so any further move during the read below would show in
    // the count.
    const int moves = recordset.moves;
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("row 4"));
    EXPECT_EQ(recordset.moves, moves);
    // The new offset takes effect only after the invalidate: 2 + 0 reads position 2, "row 2".
    cell->SetPosition(0);
    cell->ExecuteOperation(opInvalidate, nullptr);
    EXPECT_EQ(cell->GetDisplayText(), QStringLiteral("row 2"));
}

// With the default first-visible row 1, offset 2 reads position 3, whose value is 3 bytes. The
// scrolled cell at offset 1 would read position 2, but it takes over textCell's cached text, so it
// shows "row 1" without moving the recordset.
TEST_F(DisplayValueBufferTest, BinaryCellsCopyTheBytesAndCellsMoveTheirCache) {
    ColumnStandIn column(recordset, QStringLiteral("DATA"));
    const auto cell = KxMake<TKxDisplayValueBuffer>(&column, 2, dcfCacheValue);
    EXPECT_EQ(cell->GetValue(), KxVariant(QByteArray("xxx")));
    EXPECT_EQ(cell->GetDataSize(), 3u);

    ColumnStandIn names(recordset, QStringLiteral("NAME"));
    const auto textCell = KxMake<TKxDisplayValueBuffer>(&names, 0, dcfCacheDisplayText);
    EXPECT_EQ(textCell->GetDisplayText(), QStringLiteral("row 1"));
    const auto scrolled = KxMake<TKxDisplayValueBuffer>(&names, 1, dcfCacheDisplayText);
    scrolled->AssignFromIntf(static_cast<TKxValueBuffer*>(textCell.get()));
    const int moves = recordset.moves;
    EXPECT_EQ(scrolled->GetDisplayText(), QStringLiteral("row 1")); // taken over, not read
    EXPECT_EQ(recordset.moves, moves);
}

// A column whose name matches no field fails while the cell is being built, and the message names
// the missing item.
TEST_F(DisplayValueBufferTest, AColumnWithoutItsFieldIsAClearError) {
    ColumnStandIn column(recordset, QStringLiteral("MISSING"));
    try {
        (void)KxMake<TKxDisplayValueBuffer>(&column, 0, dcfCacheValue);
        FAIL() << "a cell was made for a field that does not exist";
    } catch (const EHrException& e) {
        EXPECT_TRUE(e.GetMessage().startsWith(QStringLiteral("Unable to get interface ")));
        EXPECT_TRUE(e.GetMessage().contains(QStringLiteral("for item \"MISSING\"")));
        EXPECT_EQ(e.GetRoutineName(), QStringLiteral("CheckGetFieldIntf"));
    }
}

// A null object gives false; an object without the editing interface throws.
TEST(KxEditObjectTest, NullAndMissingInterfaces) {
    EXPECT_FALSE(KxEditObject(nullptr));
    const auto plain = KxMake<TKxMemoryLockBytes>();
    EXPECT_THROW(KxEditObject(plain.get()), EKxException);
    EXPECT_TRUE(KxIsEmpty(plain.get()));
}

} // namespace
