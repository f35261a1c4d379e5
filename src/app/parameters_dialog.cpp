/*
 * Builds the dialog that asks for the values of a statement's :name parameters, and keeps each
 * value in the settings between runs. The constructor lays out one row per name, with a line edit
 * and a Text/Number/NULL combo, each filled from the previous value. accept() refuses to close
 * while a Number row fails KxParseParameterNumber. Values() then turns each row into a KxVariant
 * in name order. KxStoreParameterValue and KxLoadParameterValue write and read one value under the
 * \ParameterValues key path, with a tag so that its kind comes back with it.
 */
#include "app/parameters_dialog.h"

#include "dbcore/sql_parameters.h"
#include "foundation/persistent_data.h"
#include "foundation/storage_helpers.h"
#include "foundation/storage_interfaces.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace kx {
namespace {

// Translates under one fixed context, so every string of this dialog shares one translation group.
QString Tr(const char* text) {
    return QCoreApplication::translate("KxParametersDialog", text);
}

// The key path that both the load and the store functions open before they read or write a value
// by parameter name.
const QString kValuesKey = QStringLiteral("\\ParameterValues");

// Only the variant's string types count as text; KindOf takes every other non-empty type as a
// number.
bool IsTextValue(const KxVariant& value) {
    const int type = value.VarType();
    return type == varOleStr || type == varString || type == varUString;
}

// Gives the kind shown in the combo and used for the stored tag: empty or null gives Null, a
// string type gives Text, anything else gives Number.
TKxParameterKind KindOf(const KxVariant& value) {
    if (value.IsEmptyOrNull())
        return TKxParameterKind::Null;
    return IsTextValue(value) ? TKxParameterKind::Text : TKxParameterKind::Number;
}

// A number as the user would type it again: "." and no grouping, all digits.
QString NumberText(const KxVariant& value) {
    // Floating values get the shortest digits that read back to the same double, so 0.1 stays
    // "0.1" rather than a long expansion; other types use the variant's own text.
    if (value.VarType() == varDouble || value.VarType() == varSingle)
        return QString::number(value.ToDouble(), 'g', QLocale::FloatingPointShortest);
    return value.ToString();
}

} // namespace

// `previous` may be shorter than `names`; a missing entry, like a nullopt one, gives an empty Text
// row.
TKxParametersDialog::TKxParametersDialog(const QStringList& names,
                                         const std::vector<std::optional<KxVariant>>& previous,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ParametersDialog"));
    setWindowTitle(Tr("Parameters"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr("The statement has parameters. Give their values:"), this));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(Tr("Parameter"), this), 0, 0);
    grid->addWidget(new QLabel(Tr("Value"), this), 0, 1);
    grid->addWidget(new QLabel(Tr("Taken as"), this), 0, 2);
    for (int i = 0; i < names.size(); ++i) {
        TRow row;
        row.name = names[i];
        auto* label = new QLabel(QLatin1Char(':') + names[i], this);
        row.edit = new QLineEdit(this);
        // The object names carry the row index, so each edit and combo can be found by it.
        row.edit->setObjectName(QStringLiteral("ParameterValue%1").arg(i));
        row.edit->setMinimumWidth(260);
        label->setBuddy(row.edit);
        row.kind = new QComboBox(this);
        row.kind->setObjectName(QStringLiteral("ParameterKind%1").arg(i));
        // The items are added in the enum's order (Text 0, Number 1, NULL 2), so a combo index and
        // a TKxParameterKind convert into each other by a plain cast.
        row.kind->addItems({Tr("Text"), Tr("Number"), Tr("NULL")});
        // What was given last time comes back, as what it was taken as; a new name starts as
        // an empty text, which is a value like any other, never NULL by itself.
        const std::optional<KxVariant> last =
            i < static_cast<int>(previous.size()) ? previous[i] : std::nullopt;
        TKxParameterKind kind = TKxParameterKind::Text;
        // A stored NULL leaves the edit empty and disabled; a Number goes through NumberText, so
        // 2.5 shows as "2.5".
        if (last) {
            kind = KindOf(*last);
            if (kind == TKxParameterKind::Text)
                row.edit->setText(last->ToString());
            else if (kind == TKxParameterKind::Number)
                row.edit->setText(NumberText(*last));
        }
        row.kind->setCurrentIndex(static_cast<int>(kind));
        row.edit->setEnabled(kind != TKxParameterKind::Null);
        // The lambda captures the edit pointer and not the row, because the local row is copied
        // into m_rows and then goes out of scope.
        QLineEdit* edit = row.edit;
        // Choosing NULL disables the edit without clearing it, so switching back keeps what was
        // typed.
        connect(row.kind, &QComboBox::currentIndexChanged, this, [edit](int index) {
            edit->setEnabled(index != static_cast<int>(TKxParameterKind::Null));
        });
        // Row i sits on grid row i + 1, under the header labels.
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(row.edit, i + 1, 1);
        grid->addWidget(row.kind, i + 1, 2);
        m_rows.push_back(row);
    }
    layout->addLayout(grid);
    // Stays hidden until accept() meets a value that is no number.
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("ParameterProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00020"));
    m_problem->hide();
    layout->addWidget(m_problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Tr("Run"));
    // accept is virtual, so the OK button reaches the override and its number check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The first value is focused and selected, so typing replaces the last value at once.
    if (!m_rows.empty()) {
        m_rows.front().edit->setFocus();
        m_rows.front().edit->selectAll();
    }
}

// Checks the rows in order and stops at the first Number row whose text does not parse; it names
// that row, selects its text and leaves the dialog open. Text and NULL rows are never checked.
void TKxParametersDialog::accept() {
    for (const TRow& row : m_rows) {
        KxVariant number;
        if (row.kind->currentIndex() == static_cast<int>(TKxParameterKind::Number) &&
            !KxParseParameterNumber(row.edit->text(), number)) {
            m_problem->setText(Tr("The value of :%1 is no number (write it like 42, -3.5 or "
                                  "1e6), or take it as text")
                                   .arg(row.name));
            m_problem->show();
            row.edit->setFocus();
            row.edit->selectAll();
            return;
        }
    }
    QDialog::accept();
}

// Each row becomes a value by its combo index: NULL gives a null variant, Number gives the parse
// of the text, and Text gives the text itself, so an empty text stays an empty string and not
// NULL.
std::vector<std::pair<QString, KxVariant>> TKxParametersDialog::Values() const {
    std::vector<std::pair<QString, KxVariant>> values;
    for (const TRow& row : m_rows) {
        KxVariant value;
        switch (static_cast<TKxParameterKind>(row.kind->currentIndex())) {
        case TKxParameterKind::Null:
            value = KxVariant::Null();
            break;
        case TKxParameterKind::Number:
            KxParseParameterNumber(row.edit->text(), value);
            break;
        case TKxParameterKind::Text:
            value = KxVariant(row.edit->text());
            break;
        }
        values.emplace_back(row.name, value);
    }
    return values;
}

// Stored as "T:" + text, "N:" + number or "NULL", so what a value was taken as comes back
// with it.
std::optional<KxVariant> KxLoadParameterValue(TKxPersistentData& store, const QString& name) {
    // There is no previous value when the keeper cannot open the values key, when the store has no
    // string storage, or when the name was never written.
    const TKxKeyPathKeeper keeper(&store, kValuesKey, false);
    const auto strings = KxQuery<IKxStringStorage>(&store);
    if (!keeper.Opened() || !strings || !strings->ValueExists(name))
        return std::nullopt;
    // "T:abc" gives the text "abc", "N:42" gives the parsed number and "NULL" gives a null;
    // anything else, including an "N:" text that does not parse, gives nothing.
    const QString stored = strings->ReadString(name, QString());
    if (stored == QLatin1String("NULL"))
        return KxVariant::Null();
    if (stored.startsWith(QLatin1String("T:")))
        return KxVariant(stored.mid(2));
    KxVariant number;
    if (stored.startsWith(QLatin1String("N:")) && KxParseParameterNumber(stored.mid(2), number))
        return number;
    return std::nullopt;
}

void KxStoreParameterValue(TKxPersistentData& store, const QString& name, const KxVariant& value) {
    const TKxKeyPathKeeper keeper(&store, kValuesKey, true);
    const auto strings = KxQuery<IKxStringStorage>(&store);
    if (!strings)
        return;
    QString stored;
    // The tag follows KindOf, so an empty variant is stored as "NULL" and a double 2.5 as "N:2.5",
    // which loading parses back.
    switch (KindOf(value)) {
    case TKxParameterKind::Null:
        stored = QStringLiteral("NULL");
        break;
    case TKxParameterKind::Number:
        stored = QStringLiteral("N:") + NumberText(value);
        break;
    case TKxParameterKind::Text:
        stored = QStringLiteral("T:") + value.ToString();
        break;
    }
    strings->WriteString(name, stored);
}

} // namespace kx
