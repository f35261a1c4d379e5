#pragma once

#include "foundation/kx_variant.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace kx {

class TKxPersistentData;

// What a parameter value is taken as: the text sent as it is typed, a number, or NULL.
enum class TKxParameterKind { Text = 0, Number = 1, Null = 2 };

// Asks for the values of the :name markers of the statements about to run, one row per
// marker: the value, what it is taken as, and the value last given for that name. OK takes
// them (a number that is none is refused on the spot); Cancel runs nothing.
class TKxParametersDialog : public QDialog {
public:
    // `previous`: the last value of each name, when it has one.
    TKxParametersDialog(const QStringList& names,
                        const std::vector<std::optional<KxVariant>>& previous,
                        QWidget* parent = nullptr);

    // The values in the order of the names (after OK).
    std::vector<std::pair<QString, KxVariant>> Values() const;
    // The edit and the kind of the row of `index`, for keyboard and tests.
    QLineEdit* ValueEdit(int index) const { return m_rows.at(index).edit; }
    QComboBox* KindBox(int index) const { return m_rows.at(index).kind; }

    void accept() override;

private:
    struct TRow {
        QString name;
        QLineEdit* edit = nullptr;
        QComboBox* kind = nullptr;
    };
    std::vector<TRow> m_rows;
    QLabel* m_problem = nullptr;
};

// The last value given for a parameter name, kept in the settings; nothing when none was.
std::optional<KxVariant> KxLoadParameterValue(TKxPersistentData& store, const QString& name);
void KxStoreParameterValue(TKxPersistentData& store, const QString& name, const KxVariant& value);

} // namespace kx
