/*
 * Binds a list of variant values to the parameter markers of an ODBC statement handle. Bind first
 * drops any earlier binding through Reset and sizes the slot vector once. It then fills, for each
 * value, the slot member that matches its variant kind, passes that member's address to
 * SQLBindParameter and checks each return code. A value of any other kind, or a double that is not
 * finite, raises an error carrying its 1-based number. The slots live until the next Bind or
 * Reset, which is as long as the driver may read them.
 */
#include "odbc/odbc_parameter_binding.h"

#include "foundation/exceptions.h"
#include "odbc/odbc_error.h"

#include <QCoreApplication>
#include <cmath>

namespace kx {

namespace {

// Never returns: the raise always names BindParameters as the routine, whichever method called it.
[[noreturn]] void RaiseNotBindable(int number, IKxUnknown* object) {
    KxRaise(QCoreApplication::translate("KxOdbc", "The value of parameter %1 cannot be sent to "
                                                  "the data source")
                .arg(number),
            QStringLiteral("BindParameters"), object);
}

} // namespace

void TKxOdbcParameterBinding::Reset(SQLHSTMT handle) {
    // Only a binding this object made is dropped, so calling Reset twice, or before any Bind,
    // makes no driver call.
    if (!m_bound)
        return;
    SQLFreeStmt(handle, SQL_RESET_PARAMS);
    m_slots.clear();
    m_bound = false;
}

void TKxOdbcParameterBinding::Bind(SQLHSTMT handle, const std::vector<KxVariant>& values,
                                   IKxUnknown* object) {
    Reset(handle);
    // An empty list leaves nothing bound and m_bound false, so the next Reset makes no driver call
    // either.
    if (values.empty())
        return;
    // Sized once: the driver keeps the addresses of the buffers until execution.
    m_slots.assign(values.size(), TSlot{});
    m_bound = true;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const KxVariant& value = values[i];
        TSlot& slot = m_slots[i];
        // ODBC numbers parameters from 1: the value at index 0 binds to marker 1.
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        switch (value.VarType()) {
        case varNull:
        case varEmpty:
            slot.indicator = SQL_NULL_DATA;
            // With SQL_NULL_DATA in the indicator the driver reads no data buffer, so a null
            // pointer serves, with a nominal column size of 1.
            rc = SQLBindParameter(handle, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                                  nullptr, 0, &slot.indicator);
            break;
        case varSmallint:
        case varInteger:
        case varByte:
        case varShortInt:
        case varWord:
        case varLongWord:
        case varInt64:
            slot.integer = value.ToInt64();
            rc = SQLBindParameter(handle, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &slot.integer, 0, nullptr);
            break;
        case varSingle:
        case varDouble:
            slot.real = value.ToDouble();
            // NaN and infinities are raised rather than bound.
            if (!std::isfinite(slot.real))
                RaiseNotBindable(number, object);
            rc = SQLBindParameter(handle, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                  &slot.real, 0, nullptr);
            break;
        case varOleStr:
        case varString:
        case varUString: {
            // As the statement text goes: UTF-8 through the narrow interface, which every
            // driver takes (psqlODBC's ANSI build knows no wide parameters).
            slot.text = value.ToString().toUtf8();
            // The indicator holds the byte length, not the character count: "é1" gives 3 bytes.
            // The buffer length passed is one more, covering the terminating zero that QByteArray
            // keeps after its data.
            slot.indicator = static_cast<SQLLEN>(slot.text.size());
            // A column size of at least 1: some drivers refuse 0 for an empty text.
            const SQLULEN size = std::max<SQLULEN>(1, static_cast<SQLULEN>(slot.text.size()));
            rc = SQLBindParameter(handle, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0,
                                  slot.text.data(), slot.indicator + 1, &slot.indicator);
            break;
        }
        default:
            RaiseNotBindable(number, object);
        }
        CheckOdbcResult(rc, object, QStringLiteral("SQLBindParameter"));
    }
}

} // namespace kx
