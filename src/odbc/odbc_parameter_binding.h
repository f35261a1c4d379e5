#pragma once

#include "foundation/basic_interfaces.h"
#include "foundation/kx_variant.h"

#include <QByteArray>
#include <sql.h>
#include <sqlext.h>
#include <vector>

namespace kx {

// The values bound to the "?" markers of one statement execution. The driver reads them
// during execution, from buffers this object keeps until the next Bind, Reset or its end.
//
// Text is bound as UTF-8 characters, whole numbers as 64-bit integers, other numbers as
// doubles, Null as a null character parameter; nothing of a value is ever read as SQL.
class TKxOdbcParameterBinding {
public:
    // Binds `values` in order to the markers of `handle` (after dropping any earlier
    // binding); `object` is the statement named when a call fails.
    void Bind(SQLHSTMT handle, const std::vector<KxVariant>& values, IKxUnknown* object);
    // Drops the bindings of `handle`, if this object made any.
    void Reset(SQLHSTMT handle);
    bool Bound() const { return m_bound; }

private:
    struct TSlot {
        QByteArray text;
        SQLBIGINT integer = 0;
        double real = 0;
        SQLLEN indicator = 0;
    };
    std::vector<TSlot> m_slots;
    bool m_bound = false;
};

} // namespace kx
