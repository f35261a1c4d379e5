/*
 * Keeps the NULL marker text in one function-local static that the getter and setter share, and
 * picks how typed text is written into a field from the field's data type. Changing the marker
 * walks every widget of the application, repainting each data grid's viewport and asking each data
 * memo to show the marker again. Text fields take the text as a variant, so an empty text stays
 * "", while other kinds parse it through their string setter.
 */
#include "datactrls/cell_values.h"

#include "datactrls/data_grid.h"
#include "datactrls/data_memo.h"
#include "dbcore/field_data_type.h"
#include "dbcore/sql_interfaces.h"
#include "dbcore/value_interfaces.h"
#include "foundation/basic_interfaces.h"
#include "foundation/exceptions.h"
#include "foundation/questions.h"

#include <QApplication>
#include <QPalette>

namespace kx {
namespace {

// Built from the default on the first call, so a marker exists before any setter has run.
QString& MarkerText() {
    static QString text = KxDefaultNullMarkerText();
    return text;
}

// A field that does not answer the properties interface counts as a string field, so text is
// written to it unchanged.
int FieldKind(IKxUnknown* field) {
    const auto properties = KxQuery<IKxFieldProperties>(field);
    return properties ? properties->GetDataType() : fdtString;
}

} // namespace

QString KxDefaultNullMarkerText() {
    return QStringLiteral("NULL");
}

QString KxNullMarkerText() {
    return MarkerText();
}

void KxSetNullMarkerText(const QString& text) {
    // A marker of only spaces, such as "  ", falls back to the default; a non-blank text is kept
    // as given, untrimmed.
    const QString marker = text.trimmed().isEmpty() ? KxDefaultNullMarkerText() : text;
    // An unchanged marker returns before the walk over every widget.
    if (marker == MarkerText())
        return;
    MarkerText() = marker;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* grid = dynamic_cast<TKxIDataGrid*>(widget))
            grid->viewport()->update();
        else if (auto* memo = dynamic_cast<TKxIDataMemo*>(widget))
            memo->ShowNullMarker();
    }
}

QColor KxNullMarkerColor(const QPalette& palette) {
    return palette.color(QPalette::Disabled, QPalette::Text);
}

bool KxIsTextFieldKind(int dataType) {
    return KxIsStringKind(dataType) || KxIsMemoKind(dataType);
}

bool KxFieldHoldsNull(IKxUnknown* field) {
    const auto questions = KxQuery<IKxAskBoolean>(field);
    return questions && questions->AskBoolean(qid::IsNull) == baTrue;
}

void KxWriteFieldText(IKxUnknown* field, const QString& text, const QString& routine) {
    if (KxIsTextFieldKind(FieldKind(field))) {
        // A QString that is null would read as NULL further down: an empty text is "".
        KxCheckQueryInterface<IKxGetSetValue>(field, routine)
            ->SetValue(KxVariant(text.isNull() ? QStringLiteral("") : text));
        return;
    }
    KxCheckQueryInterface<IKxSetAsString>(field, routine)->SetAsString(text);
}

void KxWriteFieldNull(IKxUnknown* field, const QString& routine) {
    KxCheckQueryInterface<IKxGetSetValue>(field, routine)->SetValue(KxVariant::Null());
}

} // namespace kx
