/*
 * Implements an ODBC recordset. Statement attributes are set before execution, and one field is
 * created per described column, plus a bookmark field when bookmarks are on. Rows are fetched one
 * at a time into the fields' bound buffers, while a 1-based position is kept beside the driver's
 * cursor. Record counts are worked out lazily, trying the driver's count, then a SELECT Count(*)
 * on a copy of the statement, then positional probing. Moves tell sinks and fields before and
 * after each fetch. A result executed elsewhere can be adopted; it is then neither updatable nor
 * re-executed.
 */
#include "odbc/odbc_recordset.h"

#include "dbcore/sql_property.h"
#include "dbcore/sql_words.h"
#include "foundation/interface_connection.h"
#include "foundation/scope_objects.h"
#include "foundation/temp_cursor.h"
#include "foundation/trace.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_diagnostics.h"
#include "odbc/odbc_sql_types.h"
#include "odbc/odbc_state_holders.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

namespace kx {
namespace {

// Returned by GetItemByIndex when no field reports the asked position.
constexpr KxHResult kDispEBadIndex = static_cast<KxHResult>(0x8002000Bu);

QString Tr(const char* text) {
    return QCoreApplication::translate("KxOdbc", text);
}

// Field names compare without regard to the case of A to Z only, as the drivers' own
// identifiers do.
bool SameFieldName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        // Subtracting 32 maps 'a'..'z' onto 'A'..'Z'; every other code unit, non-ASCII letters
        // included, compares unchanged, so "é" and "É" differ.
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Accepts 0 through last inclusive, treating the enum as running contiguously from 0; anything
// outside raises an error naming the type and the value. The setters below call it as a check and
// discard the result.
template <class T>
T CheckedEnum(int value, int last, const char* typeName, IKxUnknown* object,
              const QString& routine) {
    if (value < 0 || value > last)
        KxRaise(KxUnknownPropertyValueText(QString::fromLatin1(typeName), value), routine,
                KxObjectDescription::OfInterface(object));
    return static_cast<T>(value);
}

// Any strategy not listed, the read-only one among them, gives SQL_CONCUR_READ_ONLY.
SQLULEN ConcurrencyOf(TUpdateStrategy strategy) {
    switch (strategy) {
    case usMinimalLock:
        return SQL_CONCUR_LOCK;
    case usCompareRecordVersionBeforeWrite:
        return SQL_CONCUR_ROWVER;
    case usCompareValuesBeforeWrite:
        return SQL_CONCUR_VALUES;
    default:
        return SQL_CONCUR_READ_ONLY;
    }
}

// ctUnidirectional and any other value not listed give a forward-only cursor.
SQLULEN CursorTypeOf(TKxCursorType type) {
    switch (type) {
    case ctStatic:
        return SQL_CURSOR_STATIC;
    case ctKeyset:
        return SQL_CURSOR_KEYSET_DRIVEN;
    case ctDynamic:
        return SQL_CURSOR_DYNAMIC;
    default:
        return SQL_CURSOR_FORWARD_ONLY;
    }
}

SQLULEN SensitivityOf(TCursorSensitivity sensitivity) {
    switch (sensitivity) {
    case csInsensitive:
        return SQL_INSENSITIVE;
    case csReflectChanges:
        return SQL_SENSITIVE;
    default:
        return SQL_UNSPECIFIED;
    }
}

SQLULEN SimulationOf(TPositionedUpdateSimulation simulation) {
    switch (simulation) {
    case pusTryUniqueUpdate:
        return SQL_SC_TRY_UNIQUE;
    case pusGuaranteeUniqueUpdate:
        return SQL_SC_UNIQUE;
    default:
        return SQL_SC_NON_UNIQUE;
    }
}

} // namespace

// Finds the lowest position that cannot be fetched, assuming every position below some limit
// fetches and none from it on. The upper bound doubles from 256 while fetches succeed and it is
// below INT_MAX, then a binary search narrows [low, high]. For 10 rows: 256 fails; 128, 64, 32 and
// 16 fail; 8 succeeds; 12 fails; 10 succeeds; 11 fails; 10 again succeeds with low equal to
// middle, so the loop stops and 11 is returned.
std::int64_t KxFirstPositionNotFetched(const std::function<bool(std::int64_t)>& fetches) {
    std::int64_t high = 256;
    while (high < INT_MAX && fetches(high))
        high *= 2;
    std::int64_t low = 1;
    // The first position that cannot be fetched lies in [low, high].
    while (low < high) {
        const std::int64_t middle = (low + high) / 2;
        if (fetches(middle)) {
            // When high is low + 1, the middle is low itself; a success there means high is the
            // answer, and without the break the loop would repeat forever.
            if (low == middle)
                break;
            low = middle;
        } else {
            high = middle;
        }
    }
    // An empty result ends with high at 1, so the caller's count is 0.
    return high;
}

TKxOdbcRecordsetBase::TKxOdbcRecordsetBase(QObject* owner, TKxLifetime lifetime)
    : TKxOdbcStatementBase(owner, lifetime),
      m_cascaded(
          std::make_unique<TKxCascadedContentsProperties>(static_cast<IKxGetItemByName*>(this))) {
    // Registers the four sink kinds this recordset notifies, so clients can connect to them.
    AddConnectionPoint(KxInterfaceId::Of<IKxPositionChangeSink>());
    AddConnectionPoint(KxInterfaceId::Of<IKxOperationSink>());
    AddConnectionPoint(KxInterfaceId::Of<IKxFieldValueChangeSink>());
    AddConnectionPoint(KxInterfaceId::Of<IKxValidateFieldValuesSink>());
}

TKxOdbcRecordsetBase::~TKxOdbcRecordsetBase() {
    // Set before closing so DoBeforeActiveChange swallows a failure to leave the modifying state
    // instead of throwing out of the destructor.
    m_destroying = true;
    CloseBeforeDestroy();
}

TKxOdbcConnection& TKxOdbcRecordsetBase::CheckedOdbcConnection() const {
    TKxOdbcConnection* connection = ODBCConnection();
    if (connection == nullptr)
        KxRaise(Tr("The %1 Property must be set before the Component can be activated")
                    .arg(QStringLiteral("ODBCConnection")),
                QStringLiteral("Connection"), KxObjectDescription(this));
    return *connection;
}

const TKxOdbcDriverTraits& TKxOdbcRecordsetBase::DriverTraits() const {
    return CheckedOdbcConnection().DriverTraits();
}

// m_reader exists only from OpenResult until FreeHandle; outside that span this raises.
TKxOdbcFieldReader& TKxOdbcRecordsetBase::FieldReader() {
    if (!m_reader)
        KxRaise(Tr("The %1 can only be used when the Object is Active")
                    .arg(QStringLiteral("FieldReader")),
                QStringLiteral("FieldReader"), KxObjectDescription(this));
    return *m_reader;
}

// ---- properties

void TKxOdbcRecordsetBase::CheckInactiveProperty(const QString& name) {
    CheckIsInactive(name);
}

void TKxOdbcRecordsetBase::SetAttributes(TKxRecordsetAttributes value) {
    // XOR keeps the bits that change: only changing a bookmark bit requires the recordset to be
    // inactive, so other attribute bits may change while it is active.
    const TKxRecordsetAttributes changed = value ^ m_attributes;
    if (changed & raBookmarksEnabled)
        CheckInactiveProperty(QStringLiteral("raBookmarksEnabled Attribute"));
    if (changed & raExposeBookmarkColumn)
        CheckInactiveProperty(QStringLiteral("raExposeBookmarkColumn Attribute"));
    m_attributes = value;
}

void TKxOdbcRecordsetBase::SetUpdateStrategy(TUpdateStrategy value) {
    CheckedEnum<TUpdateStrategy>(value, usCompareValuesBeforeWrite, "TUpdateStrategy", this,
                                 QStringLiteral("SetUpdateStrategy"));
    // Setting the current value again is a no-op even while active; only an actual change requires
    // the recordset to be inactive.
    if (value == m_updateStrategy)
        return;
    CheckInactiveProperty(QStringLiteral("UpdateStrategy ") + Tr("Property"));
    m_updateStrategy = value;
}

void TKxOdbcRecordsetBase::SetPositionedUpdateSimulation(TPositionedUpdateSimulation value) {
    CheckedEnum<TPositionedUpdateSimulation>(value, pusGuaranteeUniqueUpdate,
                                             "TPositionedUpdateSimulation", this,
                                             QStringLiteral("SetPositionedUpdateSimulation"));
    // Unlike the update strategy and cursor type, this, the sensitivity, keyset size, row limit
    // and field size are stored and passed to the statement at once, with no inactive check.
    m_simulation = value;
    SetStatementAttribute(SQL_ATTR_SIMULATE_CURSOR, SimulationOf(value),
                          "SetODBCPositionedUpdateSimulation");
}

void TKxOdbcRecordsetBase::SetCursorSensitivity(TCursorSensitivity value) {
    CheckedEnum<TCursorSensitivity>(value, csReflectChanges, "TCursorSensitivity", this,
                                    QStringLiteral("SetCursorSensitivity"));
    m_sensitivity = value;
    SetStatementAttribute(SQL_ATTR_CURSOR_SENSITIVITY, SensitivityOf(value),
                          "SetODBCCursorSensitivity");
}

void TKxOdbcRecordsetBase::SetCursorType(TKxCursorType value) {
    CheckedEnum<TKxCursorType>(value, ctDynamic, "TKxCursorType", this,
                               QStringLiteral("SetCursorType"));
    if (value == m_cursorType)
        return;
    CheckInactiveProperty(QStringLiteral("CursorType ") + Tr("Property"));
    m_cursorType = value;
}

void TKxOdbcRecordsetBase::SetKeysetSize(std::uint32_t value) {
    m_keysetSize = value;
    SetStatementAttribute(SQL_ATTR_KEYSET_SIZE, value, "SetODBCKeysetSize");
}

void TKxOdbcRecordsetBase::SetMaxRecordsReturned(std::uint32_t value) {
    m_maxRecords = value;
    SetStatementAttribute(SQL_ATTR_MAX_ROWS, value, "SetODBCMaxRecordsReturned");
}

void TKxOdbcRecordsetBase::SetMaxFieldDataSize(std::uint32_t value) {
    m_maxFieldDataSize = value;
    SetStatementAttribute(SQL_ATTR_MAX_LENGTH, value, "SetODBCMaxFieldDataSize");
}

void TKxOdbcRecordsetBase::SetBlobCompressionType(TKxCompressionType value) {
    CheckedEnum<TKxCompressionType>(value, ctMaximum, "TKxCompressionType", this,
                                    QStringLiteral("SetBlobCompressionType"));
    if (value == m_compression)
        return;
    CheckInactiveProperty(QStringLiteral("BlobCompressionType ") + Tr("Property"));
    m_compression = value;
}

void TKxOdbcRecordsetBase::Assign(const TKxOdbcRecordsetBase& source) {
    // Goes through the setters, so each one's range and inactive checks apply to this object; the
    // base statement properties are assigned first.
    TKxOdbcStatementBase::Assign(source);
    SetAttributes(source.m_attributes);
    SetUpdateStrategy(source.m_updateStrategy);
    SetPositionedUpdateSimulation(source.m_simulation);
    SetCursorSensitivity(source.m_sensitivity);
    SetCursorType(source.m_cursorType);
    SetKeysetSize(source.m_keysetSize);
    SetMaxRecordsReturned(source.m_maxRecords);
    SetMaxFieldDataSize(source.m_maxFieldDataSize);
    SetBlobCompressionType(source.m_compression);
    SetRecordCountStrategies(source.m_countStrategies);
    m_cascaded->Assign(source.m_cascaded.get());
}

bool TKxOdbcRecordsetBase::FindPublishedProperty(const QString& name,
                                                 KxIntf<IKxUnknown>& value) const {
    // This one name is matched regardless of case; every other name goes to the base class.
    if (name.compare(QStringLiteral("CascadedContentsProperties"), Qt::CaseInsensitive) == 0) {
        value = KxIntf<IKxUnknown>(static_cast<IKxCascadedContents*>(m_cascaded.get()));
        return true;
    }
    return TKxOdbcStatementBase::FindPublishedProperty(name, value);
}

// ---- opening and closing

void TKxOdbcRecordsetBase::ApplyStatementAttributes() {
    TKxOdbcStatementBase::ApplyStatementAttributes();
    // Each attribute only when it differs from the driver's default.
    if (m_updateStrategy != usReadOnly)
        SetStatementAttribute(SQL_ATTR_CONCURRENCY, ConcurrencyOf(m_updateStrategy),
                              "SetODBCUpdateStrategy");
    if (m_sensitivity != csUnspecified)
        SetStatementAttribute(SQL_ATTR_CURSOR_SENSITIVITY, SensitivityOf(m_sensitivity),
                              "SetODBCCursorSensitivity");
    if (m_cursorType != ctUnidirectional)
        SetStatementAttribute(SQL_ATTR_CURSOR_TYPE, CursorTypeOf(m_cursorType),
                              "SetODBCCursorType");
    if (m_keysetSize != 0)
        SetStatementAttribute(SQL_ATTR_KEYSET_SIZE, m_keysetSize, "SetODBCKeysetSize");
    if (m_maxRecords != 0)
        SetStatementAttribute(SQL_ATTR_MAX_ROWS, m_maxRecords, "SetODBCMaxRecordsReturned");
    if (m_maxFieldDataSize != 0)
        SetStatementAttribute(SQL_ATTR_MAX_LENGTH, m_maxFieldDataSize, "SetODBCMaxFieldDataSize");
    // With escape sequences off, SQL_NOSCAN tells the driver not to scan the text for them.
    if (!UseSQLEscapeSequences())
        SetStatementAttribute(SQL_ATTR_NOSCAN, SQL_NOSCAN_ON, "SetODBCUseSQLEscapeSequences");
    // Variable-length bookmarks are requested, the kind the bookmark field built in CreateFields
    // describes.
    if (m_attributes & raBookmarksEnabled)
        SetStatementAttribute(SQL_ATTR_USE_BOOKMARKS, SQL_UB_VARIABLE, "SetODBCBookmarksEnabled");
    if (m_simulation != pusAllowNonUniqueUpdate)
        SetStatementAttribute(SQL_ATTR_SIMULATE_CURSOR, SimulationOf(m_simulation),
                              "SetODBCPositionedUpdateSimulation");
    ApplyAdoptedStatementAttributes();
}

void TKxOdbcRecordsetBase::ApplyAdoptedStatementAttributes() {
    // One row per fetch, and the driver writes that row's status into m_rowStatus, whose address
    // it keeps, so the member must stay in place while the statement lives.
    SetStatementAttribute(SQL_ATTR_ROW_ARRAY_SIZE, 1, "SetODBCRowArraySize");
    CheckOdbcResult(SQLSetStmtAttr(OdbcHandle(), SQL_ATTR_ROW_STATUS_PTR, &m_rowStatus, 0), this,
                    QStringLiteral("SetODBCRowStatusPtr"));
}

void TKxOdbcRecordsetBase::AdoptExecutedResult(TKxOdbcHandle handle, const QString& sqlText) {
    // Closing first frees any current result; the executed handle is then taken over and the
    // activation that follows opens it.
    SetActive(false);
    // The text is what the result came from; setting it while inactive schedules nothing.
    SQL().SetAsString(sqlText);
    AdoptExecutedHandle(std::move(handle));
    SetActive(true);
}

void TKxOdbcRecordsetBase::ResetState() {
    TKxOdbcStatementBase::ResetState();
    // Back to the state before any fetch: position 0, count unknown (-1), no fetch result and no
    // fetch error.
    m_position = 0;
    m_recordCount = -1;
    m_firstFetchFoundNoRow = false;
    m_lastFetchResult = 0;
    m_fetchErrorText.clear();
    m_rowStatus = 0;
}

void TKxOdbcRecordsetBase::APIExecuteSQL(const QString& text) {
    // The base execution runs inside OpenResult, after the field reader is created and before the
    // granted cursor type is read.
    OpenResult([this, &text] { TKxOdbcStatementBase::APIExecuteSQL(text); });
}

void TKxOdbcRecordsetBase::OpenResult(const std::function<void()>& execute) {
    // The reader is created and given the handle before execution, so it exists when fields are
    // built. After execution, the cursor type the driver actually granted is read, as a driver may
    // grant a different one than asked. Fields are then built from the result's columns. A
    // forward-only request is recorded as forward-only whatever the driver reports.
    ResetState();
    m_reader =
        std::make_unique<TKxOdbcFieldReader>(static_cast<IKxGetItemByName*>(this), DriverTraits());
    m_reader->SetStatement(OdbcHandle());
    execute();
    m_adoptedResult = OpeningAdoptedHandle();
    SQLULEN granted = SQL_CURSOR_FORWARD_ONLY;
    CheckOdbcResult(SQLGetStmtAttr(OdbcHandle(), SQL_ATTR_CURSOR_TYPE, &granted, 0, nullptr), this,
                    QStringLiteral("APIExecuteSQL"));
    m_grantedCursorType = m_cursorType == ctUnidirectional ? SQL_CURSOR_FORWARD_ONLY : granted;
    CreateFields();
    SetRecordsetState(rsBrowse);
}

void TKxOdbcRecordsetBase::DoBeforeActiveChange(bool newActive) {
    // Deactivating applies or discards pending changes first; during destruction a failure there
    // is swallowed so closing goes on.
    if (!newActive) {
        try {
            LeaveModifyingState();
        } catch (...) {
            if (!m_destroying)
                throw;
        }
    }
    TKxOdbcStatementBase::DoBeforeActiveChange(newActive);
}

void TKxOdbcRecordsetBase::DoAfterActiveChange(bool newActive) {
    // Runs only when activation took effect. Buffers are bound before the first fetch so it fills
    // them with row 1, and fields hear of activation only after it. m_firstFetchFoundNoRow lets
    // RecordCount answer 0 for an empty result without counting.
    if (newActive && GetActive()) {
        for (const auto& field : m_allFields)
            field->CurrentBuffer().BindBuffer(true);
        Move(SQL_FETCH_NEXT, 0, false, QStringLiteral("NotifyAfterActiveChange"));
        m_position = 1;
        m_firstFetchFoundNoRow = m_lastFetchResult == SQL_NO_DATA;
        for (const auto& field : m_allFields)
            field->AfterActiveChange(true);
    }
    TKxOdbcStatementBase::DoAfterActiveChange(newActive);
}

void TKxOdbcRecordsetBase::ClearFields() {
    // Fields hear of deactivation before they are destroyed; m_dataFields holds raw pointers into
    // m_allFields, so both lists are emptied together.
    for (const auto& field : m_allFields)
        field->AfterActiveChange(false);
    m_dataFields.clear();
    m_allFields.clear();
}

void TKxOdbcRecordsetBase::FreeHandle() {
    // Stops scheduled re-execution and clears fields before touching the handle. For an adopted
    // result, later results are drained with SQLMoreResults and those with columns counted.
    // OnAdoptedResultClosed hears how many were discarded: 2 when a batch produced three row sets.
    // The cursor is then closed and the reader dropped before the base class frees the handle.
    ReExecutionTimer().Stop();
    ClearFields();
    if (m_adoptedResult && OdbcHandle() != nullptr) {
        // Reading on discards the result shown; it is closing now anyway.
        int further = 0;
        for (SQLRETURN rc = SQLMoreResults(OdbcHandle()); SQL_SUCCEEDED(rc);
             rc = SQLMoreResults(OdbcHandle())) {
            SQLSMALLINT columns = 0;
            if (SQL_SUCCEEDED(SQLNumResultCols(OdbcHandle(), &columns)) && columns > 0)
                ++further;
        }
        m_adoptedResult = false;
        if (further > 0 && OnAdoptedResultClosed)
            OnAdoptedResultClosed(further);
    }
    // Cleared also when there was no handle to drain.
    m_adoptedResult = false;
    if (Executed() && OdbcHandle() != nullptr) {
        TKxTempCursor waitCursor;
        // Nothing can be done about a cursor that does not close; the handle goes next.
        (void)SQLCloseCursor(OdbcHandle());
    }
    m_reader.reset();
    TKxOdbcStatementBase::FreeHandle();
}

// ---- fields

int TKxOdbcRecordsetBase::ODBCFieldCount() {
    // Asks the driver each time rather than counting fields, so columns that CreateFields skipped
    // are included.
    CheckIsActive(QStringLiteral("ODBCFieldCount ") + Tr("Property"));
    SQLSMALLINT count = 0;
    CheckOdbcResult(SQLNumResultCols(OdbcHandle(), &count), this,
                    QStringLiteral("GetODBCFieldCount"));
    return count;
}

// Builds a field description from SQLColAttribute, raising on any attribute value outside the set
// ODBC defines rather than mapping it to a guess. Column 0 is the bookmark: its type is taken as
// SQL_BINARY without asking the driver.
TKxFieldCreateData TKxOdbcRecordsetBase::DescribeColumn(SQLUSMALLINT column,
                                                        TKxCompressionType compression) {
    const QString routine = QStringLiteral("CreateFields");
    const SQLHSTMT statement = OdbcHandle();
    const auto number = [&](SQLUSMALLINT field) {
        SQLLEN value = 0;
        CheckOdbcResult(SQLColAttribute(statement, column, field, nullptr, 0, nullptr, &value),
                        this, routine);
        return value;
    };
    TKxFieldCreateData data;
    data.ColumnNumber = column;
    SQLCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    // Passing one byte less than the zero-initialised array keeps a zero after the name even when
    // the driver fills the length it was given; a longer name comes back truncated.
    CheckOdbcResult(SQLColAttribute(statement, column, SQL_DESC_NAME, name, sizeof name - 1,
                                    &nameLength, nullptr),
                    this, routine);
    data.Name = QString::fromUtf8(reinterpret_cast<const char*>(name));

    switch (number(SQL_DESC_UNSIGNED)) {
    case SQL_FALSE:
        data.Signed = true;
        break;
    case SQL_TRUE:
        data.Signed = false;
        break;
    default:
        KxRaise(KxUnknownPropertyValueText(QStringLiteral("Signed"), 0), routine, this);
    }
    SQLSMALLINT sqlType = SQL_BINARY;
    if (column != 0)
        sqlType =
            KxDescribedSqlType(statement, column, DriverTraits().decimalsByTypeName, this, routine);
    data.DataType = KxFieldDataTypeOfSqlType(sqlType, data.Signed);
    // When the driver's integer columns hold 64 bits, every integer kind widens to fdtInt64 or
    // fdtUInt64 by signedness.
    if (KxIsIntegerKind(data.DataType) && DriverTraits().integerColumnsHold64Bits)
        data.DataType = data.Signed ? fdtInt64 : fdtUInt64;
    // Only fixed-length character types are marked blank-padded.
    data.BlankPadded = sqlType == SQL_CHAR || sqlType == SQL_WCHAR;

    const SQLLEN nullable = number(SQL_DESC_NULLABLE);
    if (nullable != SQL_NO_NULLS && nullable != SQL_NULLABLE && nullable != SQL_NULLABLE_UNKNOWN)
        KxRaise(KxUnknownPropertyValueText(QStringLiteral("NullValuesAllowed"),
                                           static_cast<int>(nullable)),
                routine, this);
    data.NullValuesAllowed = nullable != SQL_NO_NULLS;

    const SQLLEN autoUnique = number(SQL_DESC_AUTO_UNIQUE_VALUE);
    if (autoUnique != SQL_FALSE && autoUnique != SQL_TRUE)
        KxRaise(KxUnknownPropertyValueText(QStringLiteral("AutoIncrementing"),
                                           static_cast<int>(autoUnique)),
                routine, this);
    data.AutoIncrementing = autoUnique == SQL_TRUE;
    data.BlobCompressionType = compression;

    // An auto-incrementing integer column is made read-only without asking the driver about
    // updatability.
    if (KxIsIntegerKind(data.DataType) && data.AutoIncrementing) {
        data.Updatable = false;
    } else {
        const SQLLEN updatable = number(SQL_DESC_UPDATABLE);
        if (updatable == SQL_ATTR_READONLY)
            data.Updatable = false;
        else if (updatable == SQL_ATTR_WRITE || updatable == SQL_ATTR_READWRITE_UNKNOWN)
            data.Updatable = true;
        else
            KxRaise(KxUnknownPropertyValueText(QStringLiteral("Updatable"),
                                               static_cast<int>(updatable)),
                    routine, this);
    }
    // The octet length is optional: a failing call leaves Size at its default, and a negative
    // answer becomes 0.
    SQLLEN size = 0;
    if (SQL_SUCCEEDED(
            SQLColAttribute(statement, column, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &size)))
        data.Size = std::max<SQLLEN>(size, 0);
    return data;
}

void TKxOdbcRecordsetBase::CreateFields() {
    // The bookmark field, when present, is first in m_allFields but never in m_dataFields, so name
    // lookups and the data field count skip it. OnCreateField sees each column's description
    // before its field is made.
    m_dataFields.clear();
    m_allFields.clear();
    auto* self = static_cast<IKxGetItemByName*>(this);
    // An adopted result was executed without bookmarks.
    if ((m_attributes & raBookmarksEnabled) && !m_adoptedResult) {
        TKxFieldCreateData bookmark;
        try {
            bookmark = DescribeColumn(0, ctNone);
        } catch (const EODBCError&) {
            // Drivers that fetch bookmarks but cannot describe column 0 (SQLite3's) get the
            // shape ODBC defines for it: a read-only binary value of the driver's bookmark
            // length, at most 8 bytes with variable bookmarks there.
            bookmark = TKxFieldCreateData{};
            bookmark.DataType = fdtBinary;
            bookmark.NullValuesAllowed = false;
            bookmark.Updatable = false;
            bookmark.Signed = false;
            bookmark.Size = 8;
        }
        m_allFields.push_back(std::make_unique<TKxOdbcField>(self, this, std::move(bookmark)));
    }
    const int count = ODBCFieldCount();
    for (int column = 1; column <= count; ++column) {
        // A column that cannot be described (an interval, say) gets no field; the others
        // stay usable.
        try {
            TKxFieldCreateData data =
                DescribeColumn(static_cast<SQLUSMALLINT>(column), m_compression);
            if (OnCreateField)
                OnCreateField(this, data.Name, data);
            m_allFields.push_back(std::make_unique<TKxOdbcField>(self, this, std::move(data)));
            m_dataFields.push_back(m_allFields.back().get());
        } catch (const std::exception& e) {
            KxTrace(QString::fromUtf8(e.what()), TKxTraceCategory::Exception);
        }
    }
}

TKxOdbcField* TKxOdbcRecordsetBase::FieldByName(const QString& name) const {
    // Searches data fields only, so the bookmark field cannot be found by name; if two names
    // differ only in A-Z case, the first wins.
    for (TKxOdbcField* field : m_dataFields) {
        if (SameFieldName(field->GetName(), name))
            return field;
    }
    return nullptr;
}

KxHResult TKxOdbcRecordsetBase::GetItemByName(const QString& name, KxIntf<IKxUnknown>& item) {
    item.reset();
    TKxOdbcField* field = FieldByName(name);
    if (field == nullptr)
        return hr::DISP_E_UnknownName;
    item = KxIntf<IKxUnknown>(static_cast<IKxGetName*>(field));
    return hr::S_Ok;
}

KxHResult TKxOdbcRecordsetBase::GetItemByIndex(int index, KxIntf<IKxUnknown>& item) {
    item.reset();
    // Matches the position each field reports rather than its place in m_allFields; FillNameList
    // treats position 0 as the bookmark field.
    for (const auto& field : m_allFields) {
        if (field->GetPosition() == index) {
            item = KxIntf<IKxUnknown>(static_cast<IKxGetName*>(field.get()));
            return hr::S_Ok;
        }
    }
    return kDispEBadIndex;
}

KxIntf<IKxGetSetValue> TKxOdbcRecordsetBase::FieldItem(const KxVariant& index) {
    const QString routine = QStringLiteral("FieldValue");
    // Text indexes look up by name and numeric ones by position; any other variant kind raises,
    // and so does an item without IKxGetSetValue.
    if (!GetActive())
        KxRaise(Tr("The %1 can only be used when the Object is Active")
                    .arg(QStringLiteral("FieldValue ") + Tr("Property")),
                routine, this);
    KxIntf<IKxUnknown> item;
    if (index.IsText())
        KxCheckHR(GetItemByName(index.ToString(), item), this, routine);
    else if (index.IsNumeric())
        KxCheckHR(GetItemByIndex(static_cast<int>(index.ToInt64()), item), this, routine);
    else
        KxRaise(KxUnsupportedIndexTypeText(index.VarType()), routine, this);
    return KxCheckQueryInterface<IKxGetSetValue>(item.get(), routine);
}

KxVariant TKxOdbcRecordsetBase::FieldValue(const KxVariant& index) {
    return FieldItem(index)->GetValue();
}

void TKxOdbcRecordsetBase::SetFieldValue(const KxVariant& index, const KxVariant& value) {
    FieldItem(index)->SetValue(value);
}

// ---- moving

bool TKxOdbcRecordsetBase::Scrollable() const {
    // Both the requested cursor type and the one the driver granted must allow scrolling.
    return m_cursorType != ctUnidirectional && KxIsScrollableCursor(m_grantedCursorType);
}

int TKxOdbcRecordsetBase::ComputeRecordCount() {
    // Tries the enabled strategies in order: the driver's count, Count(*) on a copy, then
    // positional probing. Each runs only while the count is still -1, and Count(*) never runs for
    // an adopted result. Example: a row limit of 100 on a 250-row result gives a Count(*) of 250,
    // clamped to 100.
    int count = -1;
    if (m_countStrategies & csUseCountFromODBCDriver)
        count = DriverRecordCount();
    if (count == -1 && (m_countStrategies & csUseSelectCountStatement) &&
        CountsWithSelectStatement() && !m_adoptedResult) {
        // A text the copy cannot run leaves the count to the next strategy.
        try {
            count = SelectCountRecordCount();
        } catch (const EKxException& e) {
            KxTrace(e.GetMessage(), TKxTraceCategory::Exception);
            count = -1;
        }
    }
    // Probing moves the cursor and fills the bound buffers: never while they hold a row
    // being typed. The count stays unknown until the row is applied or cancelled.
    if (count == -1 && (m_countStrategies & csCountByLogarithmicPositioning) &&
        !KxIsModifyingState(GetRecordsetState()))
        count = LogarithmicRecordCount();
    // The counting statement knows nothing of the row limit the driver applies to this one.
    if (count > 0 && m_maxRecords != 0)
        count = static_cast<int>(std::min<std::int64_t>(count, m_maxRecords));
    return count;
}

int TKxOdbcRecordsetBase::DriverRecordCount() {
    SQLLEN count = 0;
    // Drivers that do not know say 0 or fail; both mean "ask somebody else".
    if (!SQL_SUCCEEDED(SQLGetDiagField(SQL_HANDLE_STMT, OdbcHandle(), 0, SQL_DIAG_CURSOR_ROW_COUNT,
                                       &count, SQL_IS_INTEGER, nullptr)) ||
        count <= 0)
        return -1;
    // Any positive driver count is taken as it is, clamped to INT_MAX.
    return static_cast<int>(std::min<SQLLEN>(count, INT_MAX));
}

int TKxOdbcRecordsetBase::SelectCountRecordCount() {
    // A select list of only min, max, avg, count or sum calls gives 1 without running anything:
    // "Max(a), Count(*)" splits into two items, both aggregates. Otherwise a copy of the statement
    // is put into its simplest configuration and its text rewritten. It is then opened and its
    // first column read, and the copy is deactivated on every path, errors included.
    const QString routine = QStringLiteral("ComputeRecordCount");
    // A list of aggregates alone gives one row, whatever the table holds.
    static const QStringList aggregates{QStringLiteral("min"), QStringLiteral("max"),
                                        QStringLiteral("avg"), QStringLiteral("count"),
                                        QStringLiteral("sum")};
    const QStringList items =
        SQL().GetSQLSelectedFields().split(QRegularExpression(QStringLiteral("[,;]")));
    // An item counts as an aggregate only if it contains '(' and the word before the first '(' is
    // one of the names: "amount" or "sum_total" fails.
    const bool onlyAggregates = std::all_of(items.begin(), items.end(), [](const QString& item) {
        const QString word = item.section(QLatin1Char('('), 0, 0).trimmed();
        return item.contains(QLatin1Char('(')) && aggregates.contains(word, Qt::CaseInsensitive);
    });
    if (onlyAggregates)
        return 1;

    KxIntf<IKxUnknown> copy;
    KxCheckHR(CreateCopyQI(copy), this, routine);
    const auto close = [&copy] {
        if (const auto active = KxQuery<IKxGetSetActive>(copy.get()))
            active->SetActive(false);
    };
    try {
        KxIntf<IKxUnknown> sql;
        KxCheckHR(KxGetPropertyIntf(copy.get(), QStringLiteral("SQL"),
                                    KxInterfaceId::Of<IKxSqlStatementParts>(), sql),
                  this, routine);
        const auto parts = KxCheckQueryInterface<IKxSqlStatementParts>(sql.get(), routine);
        KxCheckQueryInterface<IKxExecuteOperation>(copy.get(), routine)
            ->ExecuteOperation(roSetSimplestConfiguration, nullptr);
        if (CountsOnlyAsSubquery()) {
            // Groups, distinct rows, limits and set operations change what a row is: the
            // statement is counted as it stands.
            KxCheckQueryInterface<IKxSetAsString>(sql.get(), routine)
                ->SetAsString(QStringLiteral("SELECT Count(*) FROM (%1) kx_counted")
                                  .arg(KxStripChars(SQL().GetAsString(), u" \t\n\r;")));
        } else {
            // Only the select list is replaced and grouping, ordering and FOR UPDATE OF cleared;
            // the FROM and WHERE parts stay, so the count covers the same rows.
            parts->SetSQLSelectedFields(QStringLiteral("Count(*)"));
            parts->SetSQLGroupBy(QString());
            parts->SetSQLOrderBy(QString());
            parts->SetSQLForUpdateOf(QString());
        }
        KxCheckQueryInterface<IKxGetSetActive>(copy.get(), routine)->SetActive(true);
        KxVariant value;
        {
            // The field belongs to the copy: let go of it before the copy closes.
            KxIntf<IKxUnknown> field;
            KxCheckHR(KxCheckQueryInterface<IKxGetItemByIndex>(copy.get(), routine)
                          ->GetItemByIndex(1, field),
                      this, routine);
            value = KxCheckQueryInterface<IKxGetSetValue>(field.get(), routine)->GetValue();
        }
        close();
        // A null count reads as 0, and any value is clamped to 0..INT_MAX.
        return value.IsNull()
                   ? 0
                   : static_cast<int>(std::clamp<std::int64_t>(value.ToInt64(), 0, INT_MAX));
    } catch (...) {
        close();
        throw;
    }
}

bool TKxOdbcRecordsetBase::CountsOnlyAsSubquery() const {
    // A GROUP BY part, a select list starting with DISTINCT, or one of the listed words standing
    // alone in the text sends the count through a subquery. "SELECT 'top' FROM t" is counted by
    // replacing its select list, while "SELECT TOP 5 a FROM t" is counted as a subquery.
    if (!SQL().GetSQLGroupBy().trimmed().isEmpty())
        return true;
    if (KxFirstWord(SQL().GetSQLSelectedFields())
            .compare(QStringLiteral("DISTINCT"), Qt::CaseInsensitive) == 0)
        return true;
    // Words inside quoted literals and identifiers do not count.
    static const QRegularExpression quoted(QStringLiteral(R"('[^']*'|"[^"]*")"));
    static const QRegularExpression shaping(
        QStringLiteral(R"(\b(LIMIT|OFFSET|FETCH|UNION|INTERSECT|EXCEPT|TOP)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = SQL().GetAsString();
    text.replace(quoted, QStringLiteral(" "));
    return shaping.match(text).hasMatch();
}

int TKxOdbcRecordsetBase::LogarithmicRecordCount() {
    // Probing moves the driver's cursor; the fields are told a position change runs, so no
    // probe reaches them, and the current row is fetched again at the end.
    m_fetchErrorText.clear();
    auto* self = static_cast<IKxGetItemByName*>(this);
    // Sink notifications stay off while the disabler lives. The count is the first unfetchable
    // position minus one, so 11 gives 10 rows.
    const KxIntf<TKxNotificationDisabler> disabler(new TKxNotificationDisabler(self, 0, 0));
    for (const auto& field : m_allFields)
        field->BeforePositionChange();
    const SQLHSTMT statement = OdbcHandle();
    const auto fetches = [statement](std::int64_t row) {
        return SQL_SUCCEEDED(
            SQLFetchScroll(statement, SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(row)));
    };
    const int count =
        static_cast<int>(std::min<std::int64_t>(KxFirstPositionNotFetched(fetches) - 1, INT_MAX));
    // Stored, so the fetch result reflects the return to the current row rather than the last
    // failed probe.
    m_lastFetchResult =
        SQLFetchScroll(statement, SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(m_position));
    m_reader->NewRow();
    for (const auto& field : m_allFields) {
        // A field whose refetch fails is traced, so the count is still returned.
        try {
            field->AfterPositionChange();
        } catch (const std::exception& e) {
            KxTrace(QString::fromUtf8(e.what()), TKxTraceCategory::Exception);
        }
    }
    return count;
}

int TKxOdbcRecordsetBase::RecordCount() {
    if (!GetActive())
        return -1;
    // Computed once and kept in m_recordCount until ResetState sets it back to -1. A forward-only
    // cursor reports only 1 or 0, by whether the last fetch found a row.
    if (m_recordCount == -1) {
        // A result whose first fetch found no row is empty: nothing to count.
        if (m_firstFetchFoundNoRow)
            m_recordCount = 0;
        else if (Scrollable())
            m_recordCount = ComputeRecordCount();
        else
            m_recordCount = LastFetchSucceeded() ? 1 : 0;
    }
    return m_recordCount;
}

int TKxOdbcRecordsetBase::GetCount() const {
    // The const_cast lets a const caller trigger the count, which may fetch and stores its result.
    return const_cast<TKxOdbcRecordsetBase*>(this)->RecordCount();
}

bool TKxOdbcRecordsetBase::IsBOF() const {
    // BOF holds at positions 0 and 1, so MoveToFirst and MoveToPrevious do nothing on the first
    // row.
    return m_position < 2;
}

bool TKxOdbcRecordsetBase::IsEOF() const {
    // On a forward-only cursor EOF is known only from a failed fetch; on a scrollable one it is
    // reached at the last counted row, as at position 10 of 10.
    if (!Scrollable())
        return !LastFetchSucceeded();
    return m_position >= GetCount();
}

void TKxOdbcRecordsetBase::BeforePositionChange() {
    // The recordset's own event comes before the sinks here and after them in AfterPositionChange,
    // so it brackets the sink notifications.
    if (OnBeforePositionChange && CanCallEvents())
        OnBeforePositionChange(this);
    NotifySinks(IKxPositionChangeSink::IID, KxCallSinkBeforePositionChange);
}

void TKxOdbcRecordsetBase::AfterPositionChange() {
    NotifySinks(IKxPositionChangeSink::IID, KxCallSinkAfterPositionChange);
    if (OnAfterPositionChange && CanCallEvents())
        OnAfterPositionChange(this);
}

void TKxOdbcRecordsetBase::Move(SQLSMALLINT orientation, std::int64_t offset, bool notify,
                                const QString&) {
    // Only SQL_FETCH_NEXT works on a forward-only cursor; other orientations return without a
    // fetch or a notification.
    if (orientation != SQL_FETCH_NEXT && !Scrollable())
        return;
    if (notify) {
        // Changes are applied (or discarded) before anybody hears of the move: a failing
        // apply stops the move, and no sink is left waiting for an "after".
        LeaveModifyingState();
        BeforePositionChange();
        for (const auto& field : m_allFields)
            field->BeforePositionChange();
    }
    // Clamped to 1..max(count, 1): row 15 of 10 fetches row 10, and any row of an empty or
    // uncounted result fetches row 1.
    if (orientation == SQL_FETCH_ABSOLUTE)
        offset = std::clamp<std::int64_t>(offset, 1, std::max(RecordCount(), 1));
    const SQLHSTMT statement = OdbcHandle();
    // With a row limit the driver's last row may lie beyond it (psqlODBC keeps the whole
    // result for a keyset cursor), so the last row is fetched by its number.
    SQLSMALLINT fetchOrientation = orientation;
    // Example: with a limit of 100 on a 250-row keyset, the last row is fetched as absolute row
    // 100 and the position becomes 100.
    if (orientation == SQL_FETCH_LAST && m_maxRecords != 0) {
        fetchOrientation = SQL_FETCH_ABSOLUTE;
        offset = RecordCount();
    }
    // A forward-only cursor uses SQLFetch, which takes no offset.
    m_lastFetchResult =
        Scrollable() ? SQLFetchScroll(statement, fetchOrientation, static_cast<SQLLEN>(offset))
                     : SQLFetch(statement);
    // Counts every fetch attempt, successful or not.
    ++m_rowFetches;
    m_reader->NewRow();
    if (SQL_SUCCEEDED(m_lastFetchResult) || m_lastFetchResult == SQL_NO_DATA) {
        // The end of the data is no error; a record some drivers leave behind from an earlier
        // call (SQLite3's 01S02 of the cursor attributes) must not read as one.
        m_fetchErrorText.clear();
    } else {
        const TSQLErrorDesc record =
            ReadDiagRecord(SQL_HANDLE_STMT, statement, 1, m_lastFetchResult);
        // Only a diagnostic record with a SQLSTATE is kept as text; otherwise the error text stays
        // empty.
        m_fetchErrorText = record.SQLState.isEmpty() ? QString() : FormatDiagRecord(record);
    }
    // The position follows the requested orientation whatever the fetch returned, so a next that
    // found no row still increments it.
    switch (orientation) {
    case SQL_FETCH_NEXT:
        ++m_position;
        break;
    case SQL_FETCH_FIRST:
        m_position = 1;
        break;
    case SQL_FETCH_LAST:
        m_position = RecordCount();
        // Without a count the driver may still know which row it is on, or how many it has.
        if (m_position < 0)
            m_position = CurrentRowNumber();
        if (m_position < 0)
            m_position = DriverRecordCount();
        break;
    case SQL_FETCH_PRIOR:
        --m_position;
        break;
    case SQL_FETCH_ABSOLUTE:
        m_position = offset;
        break;
    default:
        break;
    }
    if (notify) {
        for (const auto& field : m_allFields)
            field->AfterPositionChange();
        AfterPositionChange();
    }
}

// Gives the driver's 1-based number of the current row, or -1; values above INT_MAX, the unknown
// marker among them, also give -1.
std::int64_t TKxOdbcRecordsetBase::CurrentRowNumber() const {
    SQLULEN row = 0;
    if (!SQL_SUCCEEDED(
            SQLGetStmtAttr(OdbcHandle(), SQL_ATTR_ROW_NUMBER, &row, SQL_IS_UINTEGER, nullptr)))
        return -1;
    // 0 and SQL_ROW_NUMBER_UNKNOWN (-2 as a signed number) mean the driver does not know.
    if (row == 0 || row > static_cast<SQLULEN>(INT_MAX))
        return -1;
    return static_cast<std::int64_t>(row);
}

void TKxOdbcRecordsetBase::GuardedMove(SQLSMALLINT orientation, std::int64_t offset,
                                       const QString& routineName) {
    // Public moves pass through here: the recordset must be active, moves toward an edge already
    // reached are ignored, and an absolute move on an empty or uncounted result does nothing.
    // SetPosition(15) with 10 rows moves to row 10.
    CheckIsActive(routineName);
    switch (orientation) {
    case SQL_FETCH_NEXT:
    case SQL_FETCH_LAST:
        if (IsEOF())
            return;
        break;
    case SQL_FETCH_FIRST:
    case SQL_FETCH_PRIOR:
        if (IsBOF())
            return;
        break;
    case SQL_FETCH_ABSOLUTE:
        if (RecordCount() <= 0)
            return;
        offset = std::clamp<std::int64_t>(offset, 1, RecordCount());
        break;
    default:
        break;
    }
    Move(orientation, offset, true, routineName);
}

void TKxOdbcRecordsetBase::MoveToNext() {
    GuardedMove(SQL_FETCH_NEXT, 0, QStringLiteral("MoveToNext"));
}

void TKxOdbcRecordsetBase::MoveToPrevious() {
    GuardedMove(SQL_FETCH_PRIOR, 0, QStringLiteral("MoveToPrevious"));
}

void TKxOdbcRecordsetBase::MoveToFirst() {
    GuardedMove(SQL_FETCH_FIRST, 0, QStringLiteral("MoveToFirst"));
}

void TKxOdbcRecordsetBase::MoveToLast() {
    GuardedMove(SQL_FETCH_LAST, 0, QStringLiteral("MoveToLast"));
}

void TKxOdbcRecordsetBase::SetPosition(std::int64_t value) {
    // Asking for the current position again causes no fetch and no notifications.
    if (value != m_position)
        GuardedMove(SQL_FETCH_ABSOLUTE, value, QStringLiteral("SetPosition"));
}

void TKxOdbcRecordsetBase::RefreshRecord() {
    // Re-reads row 1 of the one-row rowset, the current row, without changing locks, between the
    // before and after notifications; the fields refetch in their AfterOperation.
    TKxTempCursor waitCursor;
    BeforeOperation(roRefreshCurrent, nullptr);
    CheckOdbcResult(SQLSetPos(OdbcHandle(), 1, SQL_REFRESH, SQL_LOCK_NO_CHANGE), this,
                    QStringLiteral("RefreshRecord"));
    m_reader->NewRow();
    AfterOperation(roRefreshCurrent, nullptr);
}

// ---- questions and operations

bool TKxOdbcRecordsetBase::IsUpdatable() {
    // The read-only strategy or an adopted result makes the recordset non-updatable, whatever the
    // base class says.
    return TKxOdbcStatementBase::IsUpdatable() && m_updateStrategy != usReadOnly &&
           !m_adoptedResult;
}

int TKxOdbcRecordsetBase::AskBoolean(int id) {
    switch (id) {
    case qid::CanModify:
        return KxBooleanAnswer(IsUpdatable());
    case qid::DriverRecordsetFlag: {
        SQLULEN value = 0;
        const bool known =
            OdbcHandle() != nullptr &&
            SQL_SUCCEEDED(SQLGetStmtAttr(OdbcHandle(), 11000, &value, SQL_IS_UINTEGER, nullptr));
        return KxBooleanAnswer(known && value == 1);
    }
    case qid::ConfirmDelete:
        return KxBooleanAnswer((m_attributes & raConfrimDeletions) != 0);
    case qid::ActiveAndScrollable:
        // Uses the requested cursor type, not the granted one that Scrollable also checks.
        return KxBooleanAnswer(GetActive() && m_cursorType != ctUnidirectional);
    default:
        // Unknown ids answer baUnknown rather than false.
        return baUnknown;
    }
}

int TKxOdbcRecordsetBase::AskInteger(int id) {
    switch (id) {
    case vid::DataFieldCount:
        // The bookmark field is not in m_dataFields, so it is not counted here.
        return static_cast<int>(m_dataFields.size());
    case vid::CursorType:
        return m_cursorType;
    default:
        // Any other id answers kxUnsupportedValue.
        return kxUnsupportedValue;
    }
}

bool TKxOdbcRecordsetBase::CanExecuteOperation(int operation, IKxUnknown* parameter) {
    // Editing and deleting need an updatable, browsing recordset with at least one row, so an
    // unknown count of -1 forbids them; inserting needs no row. Re-execution is refused for an
    // adopted result.
    const TKxRecordsetState state = GetRecordsetState();
    switch (operation) {
    case roEdit:
    case roDelete:
        return IsUpdatable() && state == rsBrowse && RecordCount() > 0;
    case roInsert:
        return IsUpdatable() && state == rsBrowse;
    case roRefreshCurrent:
        return state == rsBrowse && RecordCount() > 0;
    case roCancelChanges:
    case roApplyChanges:
    case roLeaveModifyingState:
        return GetActive() && KxIsModifyingState(state);
    case roSetSimplestConfiguration:
        return !GetActive();
    case roReExecuteStatement:
    case roScheduleReExecution:
        return !m_adoptedResult && TKxOdbcStatementBase::CanExecuteOperation(operation, parameter);
    default:
        return false;
    }
}

bool TKxOdbcRecordsetBase::ExecuteOperation(int operation, IKxUnknown* parameter) {
    // Every operation is checked first, so a disallowed one returns false without raising.
    if (!CanExecuteOperation(operation, parameter))
        return false;
    switch (operation) {
    case roEdit:
    case roInsert:
        DoOperation(operation, parameter, nullptr);
        return true;
    case roCancelChanges:
        CancelChanges();
        return true;
    case roApplyChanges:
        ApplyChanges();
        return true;
    case roDelete:
        Delete();
        return true;
    case roLeaveModifyingState:
        LeaveModifyingState();
        return true;
    case roRefreshCurrent:
        RefreshRecord();
        return true;
    case roSetSimplestConfiguration:
        // The simplest configuration is forward-only and read-only; SelectCountRecordCount
        // requests it for its counting copy.
        SetCursorType(ctUnidirectional);
        SetUpdateStrategy(usReadOnly);
        return true;
    default:
        return TKxOdbcStatementBase::ExecuteOperation(operation, parameter);
    }
}

void TKxOdbcRecordsetBase::BeforeOperation(int operation, IKxUnknown* parameter) {
    // The recordset's event and the base class come first and the fields last; AfterOperation
    // reverses this, so fields update before anyone hears that the operation ended.
    if (OnBeforeOperation && CanCallEvents())
        OnBeforeOperation(this, operation);
    TKxOdbcStatementBase::BeforeOperation(operation, parameter);
    for (const auto& field : m_allFields)
        field->BeforeOperation(operation, parameter);
}

void TKxOdbcRecordsetBase::AfterOperation(int operation, IKxUnknown* parameter) {
    for (const auto& field : m_allFields)
        field->AfterOperation(operation, parameter);
    TKxOdbcStatementBase::AfterOperation(operation, parameter);
    if (OnAfterOperation && CanCallEvents())
        OnAfterOperation(this, operation);
}

void TKxOdbcRecordsetBase::AfterFieldValueChange(const QString& fieldName) {
    NotifySinks(IKxFieldValueChangeSink::IID, KxCallSinkAfterFieldValueChange,
                {KxVariant(fieldName)});
    if (OnAfterFieldValueChange && CanCallEvents())
        OnAfterFieldValueChange(this, fieldName);
}

void TKxOdbcRecordsetBase::FillNameList(int listKind, IKxUnknown* target) {
    const KxIntf<IKxNameListTarget> names = KxQuery<IKxNameListTarget>(target);
    // Only list kind 1 is filled, and only for a target with IKxNameListTarget. Notifications stay
    // off while the disabler lives. The bookmark field at position 0 is listed only with
    // raExposeBookmarkColumn.
    if (!names || listKind != 1)
        return;
    auto* self = static_cast<IKxGetItemByName*>(this);
    const KxIntf<TKxNotificationDisabler> disabler(new TKxNotificationDisabler(self, 0, 0));
    const KxIntf<TKxActiveKeeper> keeper(new TKxActiveKeeper(self, true));
    for (const auto& field : m_allFields) {
        const bool bookmark = field->GetPosition() == 0;
        if (bookmark && (m_attributes & raExposeBookmarkColumn) == 0)
            continue;
        names->AddName(self, listKind, field->GetName());
    }
}

KxIntf<IKxUnknown> TKxOdbcRecordsetBase::CreateStateHolder() {
    return KxIntf<IKxUnknown>(static_cast<IKxAssignToIntf*>(
        KxCreateStateHolder<TKxOdbcRecordsetState>(static_cast<IKxGetItemByName*>(this)).get()));
}

void TKxOdbcRecordsetBase::RestoreState(IKxUnknown* holder) {
    // The holder is asked to assign itself to this recordset, so any object with IKxAssignToIntf
    // is accepted.
    KxCheckQueryInterface<IKxAssignToIntf>(holder, QStringLiteral("RestoreState"))
        ->AssignToIntf(static_cast<IKxGetItemByName*>(this));
}

// ---- TKxOdbcRecordset

void TKxOdbcRecordset::CheckPreparedSQLStatement(const QString& text) {
    // An empty text is refused first; otherwise only a text whose first word is SELECT, in any
    // case, is accepted.
    KxCheckSQLNotEmpty(text, this, QStringLiteral("CheckPreparedSQLStatement"));
    // A result executed elsewhere is opened whatever its first word; it is never executed
    // here, which is what the SELECT rule keeps from happening.
    if (!OpeningAdoptedHandle() &&
        KxFirstWord(text).compare(QStringLiteral("SELECT"), Qt::CaseInsensitive) != 0)
        KxRaise(Tr("Only SQL SELECT Statements can be executed with this Component."),
                QStringLiteral("CheckPreparedSQLStatement"), this);
}

KxIntf<TKxOdbcStatementBase> TKxOdbcRecordset::CreateSameClass() const {
    // The new recordset has no owner object and manages its own lifetime.
    return KxIntf<TKxOdbcStatementBase>(new TKxOdbcRecordset(nullptr, TKxLifetime::SelfOwned));
}

QString TKxOdbcRecordsetBase::SortFieldText(const QString& fieldName) {
    // A name such as «Unit Price» or «order» must be quoted to be a column in the ORDER BY;
    // a plain identifier stays as it is, as people write it.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    TKxOdbcConnection* connection = ODBCConnection();
    // A plain identifier, a missing or inactive connection, or an empty quote character leaves the
    // name unquoted.
    if (plain.match(fieldName).hasMatch() || connection == nullptr || !connection->Active())
        return fieldName;
    const QString quote = connection->IdentifierQuoteChar().trimmed();
    if (quote.isEmpty())
        return fieldName;
    // Quote characters inside the name are doubled: with a double quote, Unit "A" becomes "Unit
    // ""A""".
    return quote + QString(fieldName).replace(quote, quote + quote) + quote;
}

} // namespace kx
