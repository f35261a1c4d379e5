/*
 * Ties one result column to its ODBC value buffers. Buffers are TODBCFieldValueBuffer objects
 * built on the row-access object the field was given, and the field keeps the current one bound
 * and refetched as the recordset activates, moves, runs operations and swaps buffers. Reads and
 * writes reach a buffer only through AccessValueBuffer, which first moves the row into editing for
 * a write and refuses rows that are not in a modifying state.
 */
#include "odbc/odbc_field.h"

#include "foundation/exceptions.h"

#include <QCoreApplication>

namespace kx {

TKxOdbcField::TKxOdbcField(IKxUnknown* recordset, IKxOdbcRowAccess* row,
                           TKxFieldCreateData createData)
    : TKxDBField(recordset, std::move(createData)), m_row(row) {}

TKxOdbcField::~TKxOdbcField() = default;

KxIntf<TKxFieldValueBuffer> TKxOdbcField::CreateValueBuffer(QObject* owner,
                                                            TKxFieldBufferInfo info) {
    return KxIntf<TKxFieldValueBuffer>(
        new TODBCFieldValueBuffer(m_row, owner, GetDataType(), std::move(info)));
}

TODBCFieldValueBuffer& TKxOdbcField::CurrentBuffer() {
    return static_cast<TODBCFieldValueBuffer&>(ValueBuffer(vbiCurrent));
}

// Clears object first, so a raise or an unsupported interface leaves it empty. A write calls
// AutoEdit before checking the row state, so a browsing row becomes editable first. A write to a
// large-kind value prepares the buffer for writing instead of fetching it, so its old content is
// not read.
KxHResult TKxOdbcField::AccessValueBuffer(int access, const KxInterfaceId& iid,
                                          KxIntf<IKxUnknown>& object, int instance) {
    const QString routine = QStringLiteral("AccessValueBuffer");
    object.reset();
    if (access != vbaRead && access != vbaWrite)
        KxRaise(KxUnknownValueText(access, QStringLiteral("TKxValueBufferAccessMode")), routine,
                KxObjectDescription(this));
    const TKxValueBufferInstance which =
        KxCheckValueBufferInstance(instance, routine, KxObjectDescription(this));
    auto& buffer = static_cast<TODBCFieldValueBuffer&>(ValueBuffer(which));
    if (access == vbaWrite) {
        AutoEdit();
        if (!KxIsModifyingState(m_row->RowState()))
            KxRaise(QCoreApplication::translate("KxDbCore", "Not in Updatable State"), routine,
                    KxObjectDescription(this));
    }
    if (access == vbaRead || !KxIsLargeKind(GetDataType())) {
        buffer.EnsureFetched(false);
    } else {
        buffer.PrepareForWriting();
    }
    if (!iid.IsSupportedBy(static_cast<TKxValueBuffer*>(&buffer)))
        return hr::E_NoInterface;
    object = KxIntf<IKxUnknown>(static_cast<IKxUnknown*>(static_cast<TKxValueBuffer*>(&buffer)));
    return hr::S_Ok;
}

// Only activation binds and refetches the current buffer; deactivation is left to the base class.
void TKxOdbcField::AfterActiveChange(bool newActive) {
    TKxDBField::AfterActiveChange(newActive);
    if (!newActive)
        return;
    TODBCFieldValueBuffer& current = CurrentBuffer();
    current.BindBuffer(true);
    current.Refetch(true);
}

void TKxOdbcField::AfterPositionChange() {
    // Only a buffer that already exists is refetched: ExistingValueBuffer gives null for one never
    // created, and a move creates none.
    if (TKxFieldValueBuffer* current = ExistingValueBuffer(vbiCurrent))
        static_cast<TODBCFieldValueBuffer*>(current)->Refetch(true);
}

void TKxOdbcField::AfterOperation(int operation, IKxUnknown* parameter) {
    switch (operation) {
    case roEdit:
    case roInsert:
    case roCancelChanges:
        TKxDBField::AfterOperation(operation, parameter);
        break;
    case roApplyChanges: {
        TKxDBField::AfterOperation(operation, parameter);
        // A long value of this row whose start was read already is still what it was.
        TODBCFieldValueBuffer& current = CurrentBuffer();
        if (KxIsLargeKind(GetDataType()) && !current.IsFetched() && !current.FirstReadDone())
            current.ReadFirstData();
        break;
    }
    case roRefreshCurrent:
        CurrentBuffer().Refetch(true);
        break;
    default:
        break;
    }
}

void TKxOdbcField::SwapBuffers() {
    // The buffer that is current before the swap is unbound first, and the buffer that is current
    // after it is bound, so only the new current buffer is left bound by this swap.
    if (TKxFieldValueBuffer* current = ExistingValueBuffer(vbiCurrent))
        static_cast<TODBCFieldValueBuffer*>(current)->BindBuffer(false);
    TKxDBField::SwapBuffers();
    CurrentBuffer().BindBuffer(true);
}

} // namespace kx
