#pragma once

#include <QColor>
#include <QString>

class QPalette;

namespace kx {

class IKxUnknown;

// How the data controls show and write a field's value as text. NULL is never shown as an
// empty text: grid cells and the memo show a dimmed marker instead, whose text the user
// chooses. Copying rows as text and the batch runner have NULL conventions of their own and
// do not use this.

// The marker painted for NULL ("NULL" until set otherwise).
QString KxNullMarkerText();
// A blank text would make NULL look empty again: it sets the default marker. Every grid and
// memo that exists shows the new marker at once.
void KxSetNullMarkerText(const QString& text);
QString KxDefaultNullMarkerText();
// The colour of the marker: the palette's disabled text, so it reads as "no value" in light
// and dark themes alike.
QColor KxNullMarkerColor(const QPalette& palette);

// Whether a field of this kind holds text, so an empty text is a value of its own.
bool KxIsTextFieldKind(int dataType);
// Whether `field` (a field of a recordset) holds NULL now.
bool KxFieldHoldsNull(IKxUnknown* field);
// Writes `text` as typed into `field`: a text field takes it as it is (an empty text stays an
// empty text), any other kind reads it as a value of its kind (an empty text is NULL).
// Raises when the field refuses the text; `routine` names the caller in that message.
void KxWriteFieldText(IKxUnknown* field, const QString& text, const QString& routine);
// Writes NULL into `field`.
void KxWriteFieldNull(IKxUnknown* field, const QString& routine);

} // namespace kx
