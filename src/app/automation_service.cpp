/*
 * Offers the main window on the D-Bus session bus as a single method that takes a connection
 * string, an SQL text and flags, and writes or removes the files that let the bus and the desktop
 * start the program. TKxAutomationService registers itself as a virtual object and claims the
 * service name in Publish; Withdraw undoes both and also runs from the destructor. handleMessage
 * filters incoming calls, refuses them while another request runs or the window cannot take one,
 * passes the arguments to TMainWindow::ExecuteAutomationRequest and turns its outcome into a reply
 * or an error reply. KxStartMode reads the start switches, and the register and unregister
 * functions manage a D-Bus service file and a desktop entry under the user's data folder.
 */
#include "app/automation_service.h"

#include "app/main_window.h"
#include "foundation/application_exception_handler.h"
#include "foundation/atomic_save.h"
#include "foundation/exceptions.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

namespace kx {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("KxAutomation", text);
}

// Shown in the program once the reply is out: the caller is not kept waiting for the user
// to read it.
void ShowLater(const QString& message) {
    // A zero timeout runs the lambda from the event loop once the current handler has returned.
    // KxRaise's exception is caught here and given to the program's handler, so the message
    // appears only after the error reply has gone out.
    QTimer::singleShot(0, [message] {
        try {
            KxRaise(message, QStringLiteral("ExecuteSQL"), nullptr);
        } catch (...) {
            KxHandleCurrentException();
        }
    });
}

QString DataFile(const QString& relativePath) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1Char('/') + relativePath;
}

void WriteFileAtomically(const QString& fileName, const QByteArray& contents) {
    // The data folders (dbus-1/services, applications) may not exist yet on a fresh account, so
    // they are created before the file is saved.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    KxSaveFile(fileName, contents, Tr("Could not write the file \"%1\": %2"),
               QStringLiteral("KxRegisterAutomationServer"));
}

// A program path as an Exec line takes it.
QString ExecPath(const QString& path) {
    // The characters the shell-like parsing of an Exec line reserves: a path with any of them
    // is written in double quotes, inside which ", `, $ and \ take a backslash.
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // A path without reserved characters is used as it stands, e.g. /usr/bin/kxquerolt. A path
    // like /opt/my app/kx$1 comes back as "/opt/my app/kx\$1", with the quotes added.
    if (std::none_of(path.begin(), path.end(), [](QChar c) { return kReserved.contains(c); }))
        return path;
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A desktop entry reads its values as strings first, where a backslash is doubled, and takes
// "%" as the start of a field code.
QString DesktopExecPath(const QString& path) {
    // The percent signs and backslashes are doubled after ExecPath has quoted the path, so the
    // backslashes it added survive the desktop entry's string pass. For example, /a$b becomes
    // "/a\$b" and then "/a\\$b", and 50% becomes 50%%.
    return ExecPath(path)
        .replace(QLatin1Char('%'), QStringLiteral("%%"))
        .replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

} // namespace

TKxAutomationService::TKxAutomationService(TMainWindow& window) : m_window(window) {}

TKxAutomationService::~TKxAutomationService() {
    Withdraw();
}

bool TKxAutomationService::Publish() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object is registered before the name is claimed, so a started caller never finds the
    // name without the object behind it.
    if (!bus.registerVirtualObject(QLatin1String(kxAutomationPath), this))
        return false;
    // This is set before the name is claimed so that Withdraw still unregisters the object when
    // registerService fails and Publish returns false.
    m_published = true;
    return bus.registerService(QLatin1String(kxAutomationService));
}

void TKxAutomationService::Withdraw() {
    // The flag makes repeated calls harmless: the destructor calls this even after an explicit
    // Withdraw.
    if (!m_published)
        return;
    m_published = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(kxAutomationService));
    bus.unregisterObject(QLatin1String(kxAutomationPath));
}

QString TKxAutomationService::introspect(const QString&) const {
    // This is the XML fragment for the single method. Its three arguments give the signature "ssi"
    // that handleMessage checks for.
    return QStringLiteral("  <interface name=\"%1\">\n"
                          "    <method name=\"%2\">\n"
                          "      <arg name=\"connectionString\" type=\"s\" direction=\"in\"/>\n"
                          "      <arg name=\"sql\" type=\"s\" direction=\"in\"/>\n"
                          "      <arg name=\"flags\" type=\"i\" direction=\"in\"/>\n"
                          "    </method>\n"
                          "  </interface>\n")
        .arg(QLatin1String(kxAutomationInterface), QLatin1String(kxAutomationMethod));
}

bool TKxAutomationService::handleMessage(const QDBusMessage& message,
                                         const QDBusConnection& connection) {
    // Returning false leaves the message unhandled by this object. A call without an interface
    // name is accepted, since D-Bus lets a caller omit it.
    if (message.type() != QDBusMessage::MethodCallMessage ||
        message.member() != QLatin1String(kxAutomationMethod) ||
        (!message.interface().isEmpty() &&
         message.interface() != QLatin1String(kxAutomationInterface)))
        return false;
    if (message.signature() != QLatin1String("ssi")) {
        connection.send(message.createErrorReply(
            QDBusError::InvalidArgs, Tr("ExecuteSQL takes a connection string, an SQL text and "
                                        "the flags (signature \"ssi\")")));
        return true;
    }
    // One request at a time, and none under a running script or a window still starting:
    // it would change the connection or the text the running script is read from.
    if (m_handling || !m_window.CanTakeAutomationRequest()) {
        connection.send(message.createErrorReply(
            QLatin1String(kxAutomationErrorBusy),
            m_handling
                ? Tr("Kx - Querolt is handling another request")
                : Tr("Kx - Querolt is busy: a script is running or the window is starting")));
        return true;
    }
    const QList<QVariant> arguments = message.arguments();
    // This flag is set before the window is called, so a second call that reaches this handler
    // while the request runs gets the busy reply instead of starting another request.
    m_handling = true;
    try {
        m_window.ExecuteAutomationRequest(arguments.value(0).toString(),
                                          arguments.value(1).toString(),
                                          arguments.value(2).toInt());
        m_handling = false;
        connection.send(message.createReply());
    } catch (const std::exception& e) {
        m_handling = false;
        const QString text = KxExceptionMessage(e);
        const bool cancelled = KxIsAbort(e);
        connection.send(message.createErrorReply(
            QLatin1String(cancelled ? kxAutomationErrorCancelled : kxAutomationErrorFailed), text));
        if (!cancelled)
            ShowLater(text);
    } catch (...) {
        m_handling = false;
        connection.send(
            message.createErrorReply(QLatin1String(kxAutomationErrorFailed), Tr("Unknown error")));
    }
    return true;
}

// ---- start switches and registration

TKxStartMode KxStartMode(const QStringList& arguments) {
    // Index 0 is the program and is skipped. The first recognized switch decides, with either
    // prefix and in any case: "/RegServer" gives Register. "--automation" does not match, because
    // it reads as "-automation".
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.size() < 2 ||
            (argument[0] != QLatin1Char('-') && argument[0] != QLatin1Char('/')))
            continue;
        const QString name = argument.mid(1).toLower();
        if (name == QLatin1String("automation") || name == QLatin1String("embedding"))
            return TKxStartMode::Automation;
        if (name == QLatin1String("regserver"))
            return TKxStartMode::Register;
        if (name == QLatin1String("unregserver"))
            return TKxStartMode::Unregister;
    }
    return TKxStartMode::Standalone;
}

QString KxAutomationServiceFile() {
    return DataFile(
        QStringLiteral("dbus-1/services/%1.service").arg(QLatin1String(kxAutomationService)));
}

QString KxAutomationDesktopFile() {
    return DataFile(QStringLiteral("applications/kxquerolt.desktop"));
}

void KxRegisterAutomationServer(const QString& programPath) {
    // The path is made absolute because the bus and the desktop start the program from another
    // working directory. The service file takes it as a plain Exec path, while the desktop entry
    // also needs the doubling done by DesktopExecPath, and %F hands over the files the user opens.
    const QString absolute = QFileInfo(programPath).absoluteFilePath();
    const QString program = ExecPath(absolute);
    WriteFileAtomically(KxAutomationServiceFile(),
                        QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 -automation\n")
                            .arg(QLatin1String(kxAutomationService), program)
                            .toUtf8());
    WriteFileAtomically(KxAutomationDesktopFile(),
                        QStringLiteral("[Desktop Entry]\nType=Application\nName=Kx - Querolt\n"
                                       "Comment=Edit and run SQL scripts against ODBC data "
                                       "sources\nExec=%1 %F\nIcon=kxquerolt\nTerminal=false\n"
                                       "Categories=Development;Database;\n"
                                       "MimeType=application/sql;text/x-sql;\n")
                            .arg(DesktopExecPath(absolute))
                            .toUtf8());
}

void KxUnregisterAutomationServer() {
    for (const QString& file : {KxAutomationServiceFile(), KxAutomationDesktopFile()}) {
        // A file that is already gone counts as removed; only a failed removal of an existing file
        // raises an error that names it.
        if (QFileInfo::exists(file) && !QFile::remove(file))
            KxRaise(Tr("Could not remove the file \"%1\"").arg(file),
                    QStringLiteral("KxUnregisterAutomationServer"), nullptr);
    }
}

} // namespace kx
