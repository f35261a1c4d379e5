#pragma once

#include "app/automation_service.h"

#include <QString>
#include <QStringList>

namespace kx::test {

// The arguments of `gdbus call` for the window's automation method, as another program
// gives them: the connection string, the statements and the flags.
inline QStringList AutomationCallArguments(const QString& connection, const QString& sql,
                                           int flags) {
    return {QStringLiteral("call"),
            QStringLiteral("--session"),
            QStringLiteral("--dest"),
            QLatin1String(kxAutomationService),
            QStringLiteral("--object-path"),
            QLatin1String(kxAutomationPath),
            QStringLiteral("--method"),
            QStringLiteral("%1.%2").arg(QLatin1String(kxAutomationInterface),
                                        QLatin1String(kxAutomationMethod)),
            connection,
            sql,
            QString::number(flags)};
}

} // namespace kx::test
