/*
 * Implements a value buffer for one grid cell. Its row is the column's first visible position plus
 * a fixed row offset, and before every read it moves the recordset's shared position to that row.
 * The cache flags decide which parts the cell keeps, the display text and/or the value. A fetch
 * operation fills the flagged parts, NeedsData reports which of them are missing, and assignment
 * copies only those parts when cells move between rows. The field itself is looked up by name
 * through the column on each access.
 */
#include "dbcore/display_value_buffer.h"

#include "foundation/exceptions.h"

namespace kx {
namespace {

// Routine name used in the errors raised by these lookups.
const QString kCheckGetFieldIntf = QStringLiteral("CheckGetFieldIntf");

QString ColumnFieldName(IKxUnknown* column) {
    return KxCheckQueryInterface<IKxGetName>(column, QStringLiteral("TKxDisplayValueBuffer.Create"))
        ->GetName();
}

// Looks up the column's field by the column's own name and reads its data type. This raises when
// either lookup fails.
TKxFieldDataType ColumnFieldType(IKxUnknown* column) {
    const KxIntf<IKxGetItemByName> fields =
        KxCheckQueryInterface<IKxGetItemByName>(column, kCheckGetFieldIntf);
    return KxCheckGetItemByName<IKxFieldProperties>(fields.get(), ColumnFieldName(column),
                                                    kCheckGetFieldIntf)
        ->GetDataType();
}

} // namespace

// Construction raises unless the column provides a name and a field with that name.
TKxDisplayValueBuffer::TKxDisplayValueBuffer(IKxUnknown* column, std::int64_t rowOffset,
                                             unsigned cacheFlags)
    : TKxValueBuffer(nullptr, ColumnFieldType(column)), m_column(column), m_rowOffset(rowOffset),
      m_cacheFlags(cacheFlags), m_fieldName(ColumnFieldName(column)) {}

// Resolves the field again on each call instead of holding it.
template <class T> KxIntf<T> TKxDisplayValueBuffer::FieldInterface() const {
    const KxIntf<IKxGetItemByName> fields =
        KxCheckQueryInterface<IKxGetItemByName>(m_column, kCheckGetFieldIntf);
    return KxCheckGetItemByName<T>(fields.get(), m_fieldName, kCheckGetFieldIntf);
}

// Changes the position of the recordset shared by all cells. Example: first visible position 100
// and row offset 3 move it to 103.
void TKxDisplayValueBuffer::SynchronizePosition() {
    const KxIntf<IKxDisplayValueColumn> column = KxCheckQueryInterface<IKxDisplayValueColumn>(
        m_column, QStringLiteral("SynchronizePosition"));
    const KxIntf<IKxGetSetPosition> position = column->GetRecordsetPosition();
    KxCheckPointer(position.get(), QStringLiteral("The Position Source"),
                   KxObjectDescription::OfInterface(m_column),
                   QStringLiteral("SynchronizePosition"));
    // Raises first when the column has no position source.
    position->SetPosition(column->GetFirstVisiblePosition() + m_rowOffset);
}

// The flag argument is not used.
void TKxDisplayValueBuffer::InternalFetchData(bool) {
    SynchronizePosition();
    // Filling the value must not drop a display text cached a moment ago for the same row.
    const bool textValid = DisplayTextValid();
    const QString text = textValid ? TKxValueBuffer::GetDisplayText() : QString();
    // The bytes are read from the field's current buffer in read mode.
    if (DataType() == fdtBinary) {
        // Binary values are copied as bytes: a variant would not carry a long value.
        const KxIntf<IKxAccessValueBuffer> access = FieldInterface<IKxAccessValueBuffer>();
        KxIntf<IKxUnknown> bytes;
        KxCheckHR(
            access->AccessValueBuffer(vbaRead, KxInterfaceId::Of<ILockBytes>(), bytes, vbiCurrent),
            KxObjectDescription::OfInterface(m_column), QStringLiteral("InternalFetchData"));
        TKxValueBuffer::AssignFromIntf(bytes.get());
    } else {
        // A Null sets only the null flag and stores no value.
        const KxVariant value = FieldInterface<IKxGetValue>()->GetValue();
        if (value.IsNull())
            SetNullFlag(true);
        else
            InternalSetValue(value);
    }
    // A cached copy is not an edit.
    SetModified(false);
    // Marked fetched only after the modified flag is cleared, so that a completed fetch never
    // shows as an edit.
    SetFetched(true);
    if (textValid)
        SetCachedDisplayText(text);
}

// Only a missing text triggers positioning and a read. A cached text is returned without touching
// the recordset.
QString TKxDisplayValueBuffer::GetDisplayText() {
    if (!DisplayTextValid()) {
        SynchronizePosition();
        SetCachedDisplayText(FieldInterface<IKxGetDisplayText>()->GetDisplayText());
        // Asked after the text: reading it fetched the value.
        const KxIntf<IKxGetItemByName> fields =
            KxCheckQueryInterface<IKxGetItemByName>(m_column, kCheckGetFieldIntf);
        KxIntf<IKxUnknown> field;
        fields->GetItemByName(m_fieldName, field);
        const auto questions = KxQuery<IKxAskBoolean>(field);
        // False both when the field cannot answer and when it answers anything but baTrue.
        m_displayNull = questions && questions->AskBoolean(qid::IsNull) == baTrue;
    }
    return TKxValueBuffer::GetDisplayText();
}

// Only opFetchData is handled here: the text is filled before the value, each only when its flag
// is set.
bool TKxDisplayValueBuffer::ExecuteOperation(int operation, IKxUnknown* parameter) {
    if (operation != opFetchData)
        return TKxValueBuffer::ExecuteOperation(operation, parameter);
    if ((m_cacheFlags & dcfCacheDisplayText) != 0)
        (void)GetDisplayText();
    if ((m_cacheFlags & dcfCacheValue) != 0)
        EnsureFetched(false);
    return true;
}

int TKxDisplayValueBuffer::AskBoolean(int id) {
    if (id != qid::NeedsData)
        return TKxValueBuffer::AskBoolean(id);
    // Example: with only the text flag set and the text cached, the answer is false even though
    // the value was never fetched.
    const bool needsText = (m_cacheFlags & dcfCacheDisplayText) != 0 && !DisplayTextValid();
    const bool needsValue = (m_cacheFlags & dcfCacheValue) != 0 && !IsFetched();
    return KxBooleanAnswer(needsText || needsValue);
}

void TKxDisplayValueBuffer::AssignFromIntf(IKxUnknown* source) {
    // Only what this cell caches is taken over (cells move between rows when the grid
    // scrolls).
    if ((m_cacheFlags & dcfCacheValue) != 0)
        TKxValueBuffer::AssignFromIntf(source);
    // The old text is dropped even when the source has none to give, so no text from the previous
    // row survives.
    if ((m_cacheFlags & dcfCacheDisplayText) != 0) {
        ClearDisplayCache();
        if (KxCheckAskBoolean(source, qid::DisplayTextCached, QStringLiteral("AssignFromIntf"))) {
            SetCachedDisplayText(
                KxCheckQueryInterface<IKxGetDisplayText>(source, QStringLiteral("AssignFromIntf"))
                    ->GetDisplayText());
            // Another display cell passes on its own null flag. Any other source is asked IsNull,
            // which raises when it cannot answer.
            const auto* cell = dynamic_cast<const TKxDisplayValueBuffer*>(source);
            m_displayNull = cell != nullptr ? cell->DisplaysNull()
                                            : KxCheckAskBoolean(source, qid::IsNull,
                                                                QStringLiteral("AssignFromIntf"));
        }
    }
}

} // namespace kx
