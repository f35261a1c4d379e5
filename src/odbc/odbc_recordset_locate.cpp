#include "dbcore/decimal_text.h"
#include "dbcore/name_value_match.h"
#include "dbcore/record_routines.h"
#include "dbcore/record_states.h"
#include "dbcore/sort_order.h"
#include "dbcore/sql_property.h"
#include "foundation/exceptions.h"
#include "foundation/kx_lists.h"
#include "foundation/questions.h"
#include "foundation/scope_objects.h"
#include "odbc/odbc_recordset.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <optional>

// Locating: the position of the record that holds given values, by a binary search over the
// record positions of a result sorted on those fields.

namespace kx {
namespace {

// Notification kinds of a disabled period: nothing at all, or one position change when the
// period ends (bound controls refresh once).
constexpr int kSilent = 0;
constexpr int kPositionChange = 1;

QString Tr(const char* text) {
    return QCoreApplication::translate("KxOdbc", text);
}

bool IsText(const KxVariant& value) {
    return value.VarType() == varOleStr || value.VarType() == varString ||
           value.VarType() == varUString;
}

bool IsNumber(const KxVariant& value) {
    switch (value.VarType()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
    case varByte:
    case varShortInt:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
        return true;
    default:
        return false;
    }
}

} // namespace

// One sought value: the field it is compared with, its value, how texts compare, whether an
// exact match is needed, and the direction of the field's ORDER BY term.
struct TKxOdbcRecordsetBase::TLocateItem {
    QString fieldName;
    KxVariant value;
    bool caseSensitive = false;
    bool exact = true;
    bool descending = false;
    // A NUMERIC or DECIMAL field: its values are the texts of their digits, compared as the
    // numbers they are.
    bool decimal = false;
};

std::vector<TKxOdbcRecordsetBase::TLocateItem>
TKxOdbcRecordsetBase::LocateItems(IKxUnknown* values, const QString& routine) {
    const auto list = KxCheckQueryInterface<IKxGetItemByIndex>(values, routine);
    const auto count = KxCheckQueryInterface<IKxGetCount>(values, routine);
    const int size = count->GetCount();
    if (size <= 0)
        KxRaise(Tr("No Values passed to Locate"), QStringLiteral("CheckLoacteValues"), this);
    const QStringList terms = KxOrderByTerms(SQL().GetSQLOrderBy());
    std::vector<TLocateItem> items;
    for (int index = 0; index < size; ++index) {
        KxIntf<IKxUnknown> item;
        list->GetItemByIndex(index, item);
        TLocateItem located;
        located.fieldName = KxCheckQueryInterface<IKxGetName>(item.get(), routine)->GetName();
        located.value = KxCheckQueryInterface<IKxGetValue>(item.get(), routine)->GetValue();
        located.caseSensitive = KxCheckAskBoolean(item.get(), qid::CaseSensitiveMatch, routine);
        located.exact = KxCheckAskInteger(item.get(), vid::MatchKind, routine) == mtExact;
        // The i-th value belongs to the i-th term; a DESC term turns its comparison round.
        TKxSortOrder direction = soNone;
        if (index >= terms.size() || !KxTermSortsField(terms[index], located.fieldName, direction))
            KxRaise(Tr("The Recordset is not sorted by Field: '%1'").arg(located.fieldName),
                    QStringLiteral("CheckLoacteValues"), this);
        located.descending = direction == soDescending;
        const TKxOdbcField* field = FieldByName(located.fieldName);
        located.decimal = field != nullptr && field->GetDataType() == fdtNumeric;
        if (located.decimal && !located.value.IsEmptyOrNull())
            located.value = KxVariant(KxDecimalTextOfValue(located.value, routine));
        items.push_back(std::move(located));
    }
    return items;
}

// One search over the records: the sought values, the order the database sorted the records
// in, and the values of the records looked at so far (the steps of a search come back to the
// same positions, and each look is a fetch).
class TKxOdbcRecordsetBase::TLocateSearch {
public:
    TLocateSearch(TKxOdbcRecordsetBase& recordset, const std::vector<TLocateItem>& items)
        : m_recordset(recordset), m_items(items), m_count(recordset.RecordCount()),
          m_binaryText(recordset.DriverTraits().binaryTextOrder),
          m_foldedText(recordset.DriverTraits().textOrderFoldsCaseAndAccents),
          // Where NULLs stand in an ascending order is the driver's to say.
          m_nullsHigh(recordset.DriverTraits().nullCollation != SQL_NC_LOW &&
                      recordset.DriverTraits().nullCollation != SQL_NC_START) {
        // In an order by code points every capital comes before every small letter; in a
        // language's order "a" comes before "B".
        m_caseApart = TextOrder(QStringLiteral("B"), QStringLiteral("a")) < 0;
    }

    // The first record in sort order that holds the sought values (a closest text: that
    // begins with it), or when none does, the first record after them in sort order (the
    // last record when they sort after every record).
    std::int64_t NearestPosition() {
        // A text sought without case, in an order that keeps capitals apart from small
        // letters: the records beginning with it stand in as many runs as the text has
        // spellings, and the first of them in sort order is looked for run by run.
        if (m_caseApart) {
            for (std::size_t index = 0; index < m_items.size(); ++index) {
                const TLocateItem& item = m_items[index];
                if (item.caseSensitive || item.decimal || !IsText(item.value))
                    continue;
                const QString sought = item.value.ToString();
                std::vector<TLocateItem> spelt = m_items;
                m_deepest.clear();
                if (const auto position = FirstSpelling(spelt, index, sought, QString(), 1))
                    return *position;
                return NearestSpelling(spelt, index, sought);
            }
        }
        const std::int64_t position = std::min(LowerBound(m_items, m_items.size(), 1), m_count);
        // An order without case keeps the spellings of a text together in one run: a text
        // sought with case is the first record of that run spelt as sought.
        if (m_foldedText) {
            for (std::int64_t at = position;
                 at <= m_count && CompareAt(m_items, m_items.size(), at) == 0; ++at) {
                if (SpeltAsSought(at))
                    return at;
            }
        }
        return position;
    }

    // Whether the record at `position` holds every value sought exactly.
    bool MatchesExactly(std::int64_t position) {
        const std::vector<KxVariant>& stored = ValuesAt(position);
        for (std::size_t index = 0; index < m_items.size(); ++index) {
            const TLocateItem& item = m_items[index];
            if (item.exact && !Equal(item, stored[index]))
                return false;
        }
        return true;
    }

private:
    // Whether the record at `position` spells every text sought with case as it is sought.
    bool SpeltAsSought(std::int64_t position) {
        const std::vector<KxVariant>& stored = ValuesAt(position);
        for (std::size_t index = 0; index < m_items.size(); ++index) {
            const TLocateItem& item = m_items[index];
            if (!item.caseSensitive || item.decimal || !IsText(item.value) ||
                !IsText(stored[index]))
                continue;
            const QString sought = item.value.ToString();
            const QString value = stored[index].ToString();
            if (item.exact ? value != sought : !value.startsWith(sought))
                return false;
        }
        return true;
    }

    const std::vector<KxVariant>& ValuesAt(std::int64_t position) {
        auto found = m_values.find(position);
        if (found != m_values.end())
            return found->second;
        m_recordset.SetPosition(position);
        std::vector<KxVariant> values;
        for (const TLocateItem& item : m_items)
            values.push_back(m_recordset.FieldValue(KxVariant(item.fieldName)));
        return m_values.emplace(position, std::move(values)).first->second;
    }

    // A text as a collation without case and accents sees it: letters without their marks,
    // in one case.
    static QString Folded(const QString& text) {
        QString folded;
        const QString decomposed = text.normalized(QString::NormalizationForm_D);
        folded.reserve(decomposed.size());
        for (const QChar c : decomposed) {
            if (c.category() != QChar::Mark_NonSpacing)
                folded.append(c.toUpper());
        }
        return folded;
    }

    int TextOrder(const QString& a, const QString& b) const {
        // SQLite3 sorts by the text's bytes (UTF-8 byte order is code point order); MariaDB
        // by letters without case and accents; other databases by their collation, which
        // the locale approximates.
        const int order = m_binaryText   ? a.toUtf8().compare(b.toUtf8())
                          : m_foldedText ? QString::compare(Folded(a), Folded(b))
                                         : QString::localeAwareCompare(a, b);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }

    // The sought value against the record's in ascending order; a closest text is level with
    // every text it begins (without case only where the order does not keep case apart).
    int Order(const TLocateItem& item, const KxVariant& stored) const {
        const bool soughtNull = item.value.IsNull() || item.value.IsEmpty();
        const bool storedNull = stored.IsNull() || stored.IsEmpty();
        if (soughtNull || storedNull) {
            if (soughtNull && storedNull)
                return 0;
            return soughtNull == m_nullsHigh ? 1 : -1;
        }
        if (item.decimal)
            return KxCompareDecimalText(item.value.ToString(), stored.ToString());
        if (IsText(item.value) && IsText(stored)) {
            const QString sought = item.value.ToString();
            const QString value = stored.ToString();
            const bool ignoreCase = !item.caseSensitive && !m_caseApart;
            if (!item.exact &&
                value.startsWith(sought, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive))
                return 0;
            // Where the order tells neither case nor accents apart, neither does a beginning
            // (a text sought with case is then told apart within its run).
            if (!item.exact && m_foldedText && Folded(value).startsWith(Folded(sought)))
                return 0;
            return TextOrder(sought, value);
        }
        if (IsNumber(item.value) && IsNumber(stored)) {
            const double a = item.value.ToDouble();
            const double b = stored.ToDouble();
            return a < b ? -1 : a > b ? 1 : 0;
        }
        return QString::compare(item.value.ToString(), stored.ToString());
    }

    bool Equal(const TLocateItem& item, const KxVariant& stored) const {
        const bool soughtNull = item.value.IsNull() || item.value.IsEmpty();
        const bool storedNull = stored.IsNull() || stored.IsEmpty();
        if (soughtNull || storedNull)
            return soughtNull && storedNull;
        if (!item.decimal && IsText(item.value) && IsText(stored))
            return QString::compare(item.value.ToString(), stored.ToString(),
                                    item.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) ==
                   0;
        return Order(item, stored) == 0;
    }

    // The first `count` sought values against the record at `position`, in sort order.
    int CompareAt(const std::vector<TLocateItem>& items, std::size_t count, std::int64_t position) {
        const std::vector<KxVariant>& stored = ValuesAt(position);
        for (std::size_t index = 0; index < count; ++index) {
            const int order = Order(items[index], stored[index]);
            if (order != 0)
                return items[index].descending ? -order : order;
        }
        return 0;
    }

    // The first position from `from` on whose record does not sort before the first `count`
    // values; one past the last record when every record does.
    std::int64_t LowerBound(const std::vector<TLocateItem>& items, std::size_t count,
                            std::int64_t from) {
        std::int64_t lo = from;
        std::int64_t hi = m_count + 1;
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (CompareAt(items, count, mid) > 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    // Where a text sought without case stands when no record begins with it: after the
    // longest beginning some record has, spelt as that record spells it. Where no record
    // begins even with its first character, that character is spelt as the records around
    // the place it would take (capitals among capitals, small letters among small ones).
    std::int64_t NearestSpelling(std::vector<TLocateItem>& items, std::size_t varied,
                                 const QString& sought) {
        TLocateItem& item = items[varied];
        item.exact = m_items[varied].exact;
        const auto at = [&](const QString& text) {
            item.value = KxVariant(text);
            return std::min(LowerBound(items, items.size(), 1), m_count);
        };
        if (!m_deepest.isEmpty() || sought.isEmpty())
            return at(m_deepest + sought.mid(m_deepest.size()));
        const QList<QChar> spellings = Spellings(sought.front(), item.descending);
        for (const QChar c : spellings) {
            const std::int64_t position = at(c + sought.mid(1));
            const QString there = ValuesAt(position)[varied].ToString();
            if (!there.isEmpty() && there.front().isUpper() == c.isUpper() &&
                there.front().isLower() == c.isLower())
                return position;
        }
        return at(spellings.front() + sought.mid(1));
    }

    // The spellings of one character, in the order the term sorts them.
    QList<QChar> Spellings(QChar c, bool descending) const {
        QList<QChar> spellings{c};
        if (!c.isSurrogate()) {
            for (const QChar other : {c.toUpper(), c.toLower()}) {
                if (!spellings.contains(other))
                    spellings.append(other);
            }
        }
        std::sort(spellings.begin(), spellings.end(), [&](QChar a, QChar b) {
            const int order = TextOrder(QString(a), QString(b));
            return descending ? order > 0 : order < 0;
        });
        return spellings;
    }

    // The first record in sort order holding a spelling of `sought` in item `varied` that
    // begins with `prefix`, from position `from` on: character by character, each spelling
    // in sort order, following only the spellings some record begins with.
    std::optional<std::int64_t> FirstSpelling(std::vector<TLocateItem>& items, std::size_t varied,
                                              const QString& sought, const QString& prefix,
                                              std::int64_t from) {
        TLocateItem& item = items[varied];
        if (prefix.size() == sought.size()) {
            item.value = KxVariant(prefix);
            item.exact = m_items[varied].exact;
            const std::int64_t position = LowerBound(items, items.size(), from);
            if (position <= m_count && CompareAt(items, items.size(), position) == 0)
                return position;
            return std::nullopt;
        }
        for (const QChar c : Spellings(sought[prefix.size()], item.descending)) {
            const QString longer = prefix + c;
            item.value = KxVariant(longer);
            item.exact = false;
            const std::int64_t position = LowerBound(items, varied + 1, from);
            if (position > m_count || CompareAt(items, varied + 1, position) != 0)
                continue;
            if (longer.size() > m_deepest.size())
                m_deepest = longer;
            if (const auto found = FirstSpelling(items, varied, sought, longer, position))
                return found;
        }
        return std::nullopt;
    }

    TKxOdbcRecordsetBase& m_recordset;
    const std::vector<TLocateItem>& m_items;
    const std::int64_t m_count;
    const bool m_binaryText;
    const bool m_foldedText;
    const bool m_nullsHigh;
    bool m_caseApart = false;
    // The longest beginning of a text sought without case that some record has, spelt as
    // the first such record in sort order spells it.
    QString m_deepest;
    std::map<std::int64_t, std::vector<KxVariant>> m_values;
};

bool TKxOdbcRecordsetBase::SearchParked(IKxUnknown* values, const QString& routine,
                                        std::int64_t& position, bool stay) {
    const std::vector<TLocateItem> items = LocateItems(values, routine);
    if (!Active() || RecordCount() == 0) {
        position = -1;
        return false;
    }
    // The search moves the cursor with the row being typed parked in a state holder, as
    // painting does: a half-typed row is never applied by a search, and comes back after it.
    const bool modifying = KxIsModifyingState(GetRecordsetState());
    const KxIntf<TKxNotificationDisabler> quiet(new TKxNotificationDisabler(
        static_cast<IKxGetItemByName*>(this), stay ? kPositionChange : kSilent,
        stay ? kPositionChange : kSilent));
    const KxIntf<IKxUnknown> holder = CreateStateHolder();
    bool found = false;
    try {
        if (modifying)
            ExecuteOperation(roCancelChanges, nullptr);
        TLocateSearch search(*this, items);
        position = search.NearestPosition();
        found = search.MatchesExactly(position);
    } catch (...) {
        RestoreState(holder.get());
        throw;
    }
    // Moving on is for a found record, and never away from a row being typed.
    if (!found || !stay || modifying)
        RestoreState(holder.get());
    else
        SetPosition(position);
    if (!found)
        position = -1;
    return found && (!stay || !modifying);
}

bool TKxOdbcRecordsetBase::PositionOfValues(IKxUnknown* values, std::int64_t& position) {
    return SearchParked(values, QStringLiteral("PositionOfValues"), position, false);
}

bool TKxOdbcRecordsetBase::LookupValues(const QString& condition, IKxUnknown* values) {
    // A lookup runs a copy of the statement: never one whose result was adopted.
    if (m_adoptedResult)
        return false;
    return KxLookupValues(static_cast<IKxGetItemByName*>(this), values, condition, false);
}

bool TKxOdbcRecordsetBase::LocateValues(IKxUnknown* values) {
    std::int64_t position = -1;
    return SearchParked(values, QStringLiteral("LocateValues"), position, true);
}

} // namespace kx
