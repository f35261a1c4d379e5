/*
 * Tests how recordset operations map to the states that follow them, which operations have display
 * names, and the message KxExecuteDataOperation throws when an operation fails.
 */
#include "dbcore/record_states.h"
#include "foundation/exceptions.h"
#include "foundation/interfaced_object.h"

#include <gtest/gtest.h>

namespace {

using namespace kx;

TEST(RecordStatesTest, StateAfterEachRecordsetOperation) {
    EXPECT_EQ(RecordsetStateAfterOperation(roEdit), rsEdit);
    EXPECT_EQ(RecordsetStateAfterOperation(roInsert), rsInsert);
    // Relies on every operation from roDelete through roLeaveModifyingState being contiguous in
    // the enumeration.
    for (int op = roDelete; op <= roLeaveModifyingState; ++op)
        EXPECT_EQ(RecordsetStateAfterOperation(op), rsBrowse) << op;
    // Operations outside the recordset's own set, including -1, throw with their number in the
    // message.
    for (int op : {int(roSetSimplestConfiguration), int(opClear), int(goRebuildContextMenu), -1}) {
        try {
            RecordsetStateAfterOperation(op);
            ADD_FAILURE() << op;
        } catch (const EKxException& e) {
            EXPECT_EQ(e.GetMessage(),
                      QStringLiteral("Operation not supported, Ord(Operation): %1").arg(op));
            EXPECT_EQ(e.GetRoutineName(), QStringLiteral("RecordsetStateAfterOperation"));
        }
    }
    EXPECT_TRUE(KxIsModifyingState(rsInsert));
    EXPECT_FALSE(KxIsModifyingState(rsBrowse));
}

TEST(RecordStatesTest, DisplayNames) {
    EXPECT_EQ(KxOperationDisplayName(roReExecuteStatement), QStringLiteral("re-Execute"));
    EXPECT_EQ(KxOperationDisplayName(roLeaveModifyingState),
              QStringLiteral("Leave modifying state"));
    // Some operations have no display name and answer an empty string.
    EXPECT_EQ(KxOperationDisplayName(roCancelChanges), QString());
    EXPECT_EQ(KxOperationDisplayName(opClear), QString());
}

class TFailingRecordset : public TKxInterfacedObject, public virtual IKxExecuteOperation {
public:
    TFailingRecordset() : TKxInterfacedObject(TKxLifetime::OwnerOwned) {}
    // Always fails, so the helper must report the failure.
    bool ExecuteOperation(int, IKxUnknown*) override { return false; }
};

TEST(RecordStatesTest, DataOperationsReportTheirDisplayName) {
    TFailingRecordset recordset;
    try {
        // The message uses the operation's number and its own display name, not the "Post" passed
        // in.
        KxExecuteDataOperation(&recordset, roApplyChanges, nullptr, QStringLiteral("Post"));
        ADD_FAILURE();
    } catch (const EKxException& e) {
        EXPECT_EQ(e.GetMessage(),
                  QStringLiteral("Failed to execute operation (4) \"Apply changes\""));
    }
}

} // namespace
