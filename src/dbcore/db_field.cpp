/*
 * Implements a recordset field that keeps two value buffers, current and saved, which are created
 * the first time they are needed. An index map gives each buffer its role, so the roles can swap
 * without copying. Edit and insert copy current into saved, cancel swaps them back, apply discards
 * saved, and a position change or refresh clears current so the next read refetches it. The
 * recordset is reached only through queried interfaces: the statement handle, the state, the
 * auto-edit attribute and the change sink.
 */
#include "dbcore/db_field.h"

#include "dbcore/field_value_text.h"
#include "dbcore/recordset_attributes.h"
#include "foundation/activation_interfaces.h"
#include "foundation/exceptions.h"

#include <QCoreApplication>
#include <utility>

namespace kx {
namespace {

// Translation context "KxDbCore".
QString Tr(const char* text) {
    return QCoreApplication::translate("KxDbCore", text);
}

} // namespace

TKxDBField::TKxDBField(IKxUnknown* recordset, TKxFieldCreateData createData, TKxLifetime lifetime)
    : TKxInterfacedPersistent(lifetime), m_recordset(recordset),
      m_createData(std::move(createData)) {}

TKxDBField::~TKxDBField() = default;

// Never creates a buffer. Returns null when the slot now mapped to this role is still empty.
TKxFieldValueBuffer* TKxDBField::ExistingValueBuffer(TKxValueBufferInstance instance) const {
    return m_slots[static_cast<std::size_t>(m_slotOfInstance[instance])].get();
}

// Creates the buffer on first use. This raises when the recordset offers no IKxGetHandle.
TKxFieldValueBuffer& TKxDBField::ValueBuffer(TKxValueBufferInstance instance) {
    KxIntf<TKxFieldValueBuffer>& slot =
        m_slots[static_cast<std::size_t>(m_slotOfInstance[instance])];
    if (!slot) {
        const KxIntf<IKxGetHandle> handle = KxCheckQueryInterface<IKxGetHandle>(
            m_recordset, QStringLiteral("TKxDBField.ValueBuffer"));
        TKxFieldBufferInfo info;
        info.statementHandle = handle->GetHandle();
        info.columnSize = m_createData.Size;
        info.columnName = m_createData.Name;
        info.columnNumber = m_createData.ColumnNumber;
        info.blankPadded = m_createData.BlankPadded;
        // The owner is the recordset cast to QObject, or nullptr when it is not one.
        slot = CreateValueBuffer(dynamic_cast<QObject*>(m_recordset), std::move(info));
    }
    return *slot;
}

KxIntf<TKxFieldValueBuffer> TKxDBField::CreateValueBuffer(QObject* owner, TKxFieldBufferInfo info) {
    return KxMake<TKxFieldValueBuffer>(owner, m_createData.DataType, std::move(info));
}

// Swaps only the role indices. After a cancel, the saved copy serves as current and the edited
// buffer becomes saved.
void TKxDBField::SwapBuffers() {
    std::swap(m_slotOfInstance[0], m_slotOfInstance[1]);
}

// Both slots are emptied. The role map is left as it is, and the next ValueBuffer call rebuilds
// whichever buffer is asked for.
void TKxDBField::FreeBuffers() {
    m_slots[0].reset();
    m_slots[1].reset();
}

// Reading may create the buffer, hence the const_cast.
KxVariant TKxDBField::GetValue() const {
    return const_cast<TKxDBField*>(this)->ValueBuffer(vbiCurrent).GetValue();
}

TKxRecordsetState TKxDBField::RecordsetState() const {
    const KxIntf<IKxGetRecordsetState> state = KxCheckQueryInterface<IKxGetRecordsetState>(
        m_recordset, QStringLiteral("TKxOdbcField.RecordsetState"));
    return state->GetRecordsetState();
}

// Does nothing unless the recordset exposes attributes with raAutoEdit set. With the bit set, it
// puts the recordset into edit.
void TKxDBField::AutoEdit() {
    const KxIntf<IKxGetSetAttributes> attributes = KxQuery<IKxGetSetAttributes>(m_recordset);
    if (attributes && (attributes->GetAttributes() & raAutoEdit) != 0)
        KxEditObject(m_recordset);
}

void TKxDBField::NotifyDataChange() {
    const KxIntf<IKxFieldValueChangeSink> sink = KxCheckQueryInterface<IKxFieldValueChangeSink>(
        m_recordset, QStringLiteral("TKxDBField.NotifyDataChange"));
    sink->AfterFieldValueChange(m_createData.Name);
}

void TKxDBField::SetValue(const KxVariant& value) {
    // Must come before the state check, so that an auto-edit recordset can enter an updatable
    // state instead of raising.
    AutoEdit();
    if (!KxIsModifyingState(RecordsetState()))
        KxRaise(Tr("Not in Updatable State"), QStringLiteral("SetValue"),
                KxObjectDescription(this));
    // The change sink is told only after the value is stored, and it is given the field's name.
    ValueBuffer(vbiCurrent).SetValue(value);
    NotifyDataChange();
}

void TKxDBField::SetAsString(const QString& text) {
    SetValue(KxFieldValueFromText(text, m_createData.DataType));
}

QString TKxDBField::GetDisplayText() {
    return ValueBuffer(vbiCurrent).GetDisplayText();
}

KxHResult TKxDBField::GetValueBufferIntf(int instance, const KxInterfaceId& iid,
                                         KxIntf<IKxUnknown>& object) {
    // Reset first, so the output is empty on every failure.
    object.reset();
    const TKxValueBufferInstance checked =
        KxCheckValueBufferInstance(instance, QStringLiteral("GetValueBufferIntf"), this);
    // Reports E_Fail rather than creating a buffer that was never used.
    TKxFieldValueBuffer* buffer = ExistingValueBuffer(checked);
    if (buffer == nullptr)
        return hr::E_Fail;
    if (!iid.IsSupportedBy(buffer))
        return hr::E_NoInterface;
    // Casts through TKxValueBuffer to reach its IKxUnknown base.
    object = KxIntf<IKxUnknown>(static_cast<IKxUnknown*>(static_cast<TKxValueBuffer*>(buffer)));
    return hr::S_Ok;
}

void TKxDBField::BeforeOperation(int, IKxUnknown*) {}

void TKxDBField::AfterOperation(int operation, IKxUnknown*) {
    switch (operation) {
    case roEdit:
    case roInsert: {
        // The current value is fetched before copying, so that saved holds the record's real data
        // and not an unfilled buffer.
        TKxFieldValueBuffer& current = ValueBuffer(vbiCurrent);
        current.EnsureFetched(false);
        ValueBuffer(vbiSaved).AssignFromIntf(static_cast<TKxValueBuffer*>(&current));
        // An insert starts from a Null, unmodified value, while saved keeps the prior record for
        // cancel.
        if (operation == roInsert) {
            current.SetValue(KxVariant::Null());
            current.SetModified(false);
        }
        break;
    }
    // After the swap, saved holds the discarded edits, which are then cleared.
    case roCancelChanges:
        SwapBuffers();
        if (TKxFieldValueBuffer* saved = ExistingValueBuffer(vbiSaved))
            saved->Clear(true);
        break;
    // Changes are kept, so the saved copy is dropped and current is marked unmodified.
    case roApplyChanges:
        if (TKxFieldValueBuffer* saved = ExistingValueBuffer(vbiSaved))
            saved->Clear(true);
        if (TKxFieldValueBuffer* current = ExistingValueBuffer(vbiCurrent))
            current->SetModified(false);
        break;
    // Clearing current makes the next read fetch the refreshed data.
    case roRefreshCurrent:
        if (TKxFieldValueBuffer* current = ExistingValueBuffer(vbiCurrent))
            current->Clear(true);
        break;
    default:
        break;
    }
}

void TKxDBField::BeforePositionChange() {}

void TKxDBField::AfterPositionChange() {
    // The new record's data is read when somebody asks for it.
    if (TKxFieldValueBuffer* current = ExistingValueBuffer(vbiCurrent))
        current->Clear(true);
}

void TKxDBField::BeforeActiveChange(bool) {}

// Deactivation frees both buffers, and reactivation creates them anew.
void TKxDBField::AfterActiveChange(bool newActive) {
    if (!newActive)
        FreeBuffers();
}

// Value-state questions go to the current buffer, creating it if needed. Signed and AutoIncrement
// come from the creation data, and anything else answers baUnknown.
int TKxDBField::AskBoolean(int id) {
    switch (id) {
    case qid::DataFetched:
    case qid::DisplayTextCached:
    case qid::IsNull:
        return ValueBuffer(vbiCurrent).AskBoolean(id);
    case qid::Signed:
        return KxBooleanAnswer(m_createData.Signed);
    case qid::AutoIncrement:
        return KxBooleanAnswer(m_createData.AutoIncrementing);
    default:
        return baUnknown;
    }
}

int TKxDBField::AskInteger(int id) {
    switch (id) {
    case vid::ColumnSize:
        // Clamped. Example: a size of 4294967296 answers 2147483647.
        return static_cast<int>(std::min<std::int64_t>(m_createData.Size, INT_MAX));
    case vid::DisplayLength:
        return GetDisplayLength();
    case vid::DefaultColumnWidth:
        return GetColumnWidth();
    default:
        return kxUnsupportedValue;
    }
}

bool TKxDBField::GetModified() const {
    return const_cast<TKxDBField*>(this)->ValueBuffer(vbiCurrent).GetModified();
}

void TKxDBField::SetModified(bool value) {
    ValueBuffer(vbiCurrent).SetModified(value);
}

int TKxDBField::GetColumnWidth() const {
    return KxDefaultColumnWidth(m_createData.DataType, m_createData.Size);
}

int TKxDBField::GetDisplayLength() const {
    return KxDisplayLength(m_createData.DataType, m_createData.Size);
}

} // namespace kx
