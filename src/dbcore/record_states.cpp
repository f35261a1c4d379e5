/*
 * Maps recordset operation ordinals to their translated names and to the state each leaves the
 * recordset in. It also runs a data operation on an object. KxExecuteDataOperation looks up the
 * operation's name (empty where there is none) and passes it to KxExecuteOperation together with
 * the routine name.
 */
#include "dbcore/record_states.h"

#include "foundation/exceptions.h"

#include <QCoreApplication>

namespace kx {

QString KxOperationDisplayName(int operation) {
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("KxDbCore", "Edit"),
        QT_TRANSLATE_NOOP("KxDbCore", "Insert"),
        QT_TRANSLATE_NOOP("KxDbCore", "Delete"),
        "", // roCancelChanges has no name of its own
        QT_TRANSLATE_NOOP("KxDbCore", "Apply changes"),
        QT_TRANSLATE_NOOP("KxDbCore", "Refresh current"),
        QT_TRANSLATE_NOOP("KxDbCore", "re-Execute"),
        QT_TRANSLATE_NOOP("KxDbCore", "Schedule re-Execute"),
        QT_TRANSLATE_NOOP("KxDbCore", "Leave modifying state"),
        QT_TRANSLATE_NOOP("KxDbCore", "Set simplest configuration"),
    };
    // The table is indexed by ordinal, so an ordinal out of range, or an entry left empty such as
    // roCancelChanges, gives an empty name and is never translated.
    if (operation < kxFirstRecordsetOperation || operation > kxLastRecordsetOperation ||
        names[operation][0] == '\0')
        return {};
    return QCoreApplication::translate("KxDbCore", names[operation]);
}

TKxRecordsetState RecordsetStateAfterOperation(int operation) {
    // Edit and Insert enter their own modifying state, and the other listed operations return to
    // browsing. Set simplest configuration has no case here, so it raises like an unknown ordinal.
    switch (operation) {
    case roEdit:
        return rsEdit;
    case roInsert:
        return rsInsert;
    case roDelete:
    case roCancelChanges:
    case roApplyChanges:
    case roRefreshCurrent:
    case roReExecuteStatement:
    case roScheduleReExecution:
    case roLeaveModifyingState:
        return rsBrowse;
    default:
        KxRaise(KxOperationNotSupportedText(operation),
                QStringLiteral("RecordsetStateAfterOperation"));
    }
}

void KxExecuteDataOperation(IKxUnknown* object, int operation, IKxUnknown* parameter,
                            const QString& routineName) {
    KxExecuteOperation(object, operation, KxOperationDisplayName(operation), parameter,
                       routineName);
}

} // namespace kx
