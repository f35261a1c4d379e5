#include "app/application_settings.h"
#include "app/automation_service.h"
#include "app/batch_command_line.h"
#include "app/batch_output.h"
#include "app/batch_runner.h"
#include "app/main_window.h"
#include "app/program_texts.h"
#include "dialogs/exception_dialog.h"
#include "foundation/exceptions.h"
#include "kx_version.h"
#include "odbc/odbc_environment.h"
#include "odbc/stored_passwords.h"
#include "platform/kx_application.h"
#include "platform/platform_message_box.h"
#include "platform/wait_cursor.h"

#include <QFile>
#include <QTextStream>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

void InterruptRun(int signal) {
    kx::KxInterruptScriptBatch(signal);
}

// A standard descriptor the caller closed (">&-") is taken by the next file opened, and the
// results would be written into a database or the settings. Held by a read-only /dev/null
// instead, every write to it fails, and the run says so.
void HoldClosedStandardDescriptors() {
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = open("/dev/null", O_RDONLY);
        if (held >= 0 && held != descriptor) {
            dup2(held, descriptor);
            close(held);
        }
    }
}

// kxquerolt --run …: the script without a window.
int RunBatch(int argc, char* argv[], const kx::TKxBatchOptions& options) {
    // Refused before anything is opened: the output would take the place of what the run
    // reads.
    const QString overwritten = kx::KxOutputOverwritesInput(options);
    if (!overwritten.isEmpty()) {
        std::fprintf(stderr, "kxquerolt: %s\n", qUtf8Printable(overwritten));
        return 2;
    }
    QCoreApplication batchApp(argc, argv);
    struct sigaction action {};
    action.sa_handler = InterruptRun;
    sigemptyset(&action.sa_mask);
    // Each ends the run as Ctrl+C does: the statement running is cancelled, the log says so
    // and the output is finished; killed outright, the log line of the last statement the
    // server committed could be lost.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    // A reader that went away is told by the write that failed (EPIPE), so that the run ends
    // as it decides: the connection closed, the exit code that of a closed pipe.
    std::signal(SIGPIPE, SIG_IGN);

    kx::KxSetApplicationStoreFileName(!options.settingsFile.isEmpty()
                                          ? options.settingsFile
                                          : kx::KxSettingsFileName(QCoreApplication::arguments()));
    kx::TKxBatchOutput standardOutput(STDOUT_FILENO,
                                      QCoreApplication::translate("KxQuerolt", "standard output"));
    kx::TKxBatchOutput standardError(STDERR_FILENO,
                                     QCoreApplication::translate("KxQuerolt", "standard error"));
    std::unique_ptr<kx::TKxBatchOutput> outputFile;
    if (!options.outputFile.isEmpty()) {
        try {
            outputFile = kx::TKxBatchOutput::OpenFile(options.outputFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kxquerolt: %s\n", qUtf8Printable(kx::KxExceptionMessage(e)));
            return 2;
        }
    }
    QTextStream results(outputFile ? outputFile.get() : &standardOutput);
    // Log lines stay out of machine-readable results.
    const bool logApart =
        options.format != kx::TKxResultFormat::Table || !options.outputFile.isEmpty();
    QTextStream log(logApart ? &standardError : &standardOutput);
    int result = logApart ? kx::KxRunScriptBatch(options, kx::KxApplicationStore(), results, log)
                          : kx::KxRunScriptBatch(options, kx::KxApplicationStore(), results);
    kx::KxReleaseApplicationStore();
    if (outputFile) {
        // The file takes its name only after a run that went well; a run that failed leaves
        // the name what it was and what it wrote beside it (a write that failed, nothing:
        // the space goes back to the full disk).
        if (result == 0 && !outputFile->Commit()) {
            std::fprintf(stderr, "kxquerolt: %s\n", qUtf8Printable(outputFile->FailureText()));
            result = 1;
        } else if (result != 0) {
            // Nothing written (the connection could not be opened) leaves nothing to keep.
            const bool keep = !outputFile->Failed() && outputFile->BytesWritten() > 0;
            outputFile->Abandon(keep);
            if (keep)
                std::fprintf(
                    stderr, "kxquerolt: %s\n",
                    qUtf8Printable(QCoreApplication::translate(
                                       "KxQuerolt", "the run failed: %1 was left as it was; the "
                                                    "results written are in %2")
                                       .arg(options.outputFile, outputFile->PartialFileName())));
        }
    }
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    HoldClosedStandardDescriptors();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    kx::TKxBatchOptions options;
    QString message;
    switch (kx::KxParseCommandLine(arguments, options, message, [](const QString& name) {
        return qEnvironmentVariableIsSet(name.toLocal8Bit().constData())
                   ? qEnvironmentVariable(name.toLocal8Bit().constData())
                   : QString();
    })) {
    case kx::TKxCommandLineRequest::Help:
    case kx::TKxCommandLineRequest::Version:
        std::fputs(qUtf8Printable(message), stdout);
        return 0;
    case kx::TKxCommandLineRequest::Error:
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
        return 2;
    case kx::TKxCommandLineRequest::Run:
        return RunBatch(argc, argv, options);
    case kx::TKxCommandLineRequest::Window:
        break;
    }

    kx::TKxApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kxquerolt"));
    QApplication::setApplicationVersion(QStringLiteral(KX_VERSION_STRING));

    // -regserver / -unregserver: write or remove the bus activation file and the desktop
    // entry, and end without a window.
    const kx::TKxStartMode mode = kx::KxStartMode(QApplication::arguments());
    if (mode == kx::TKxStartMode::Register || mode == kx::TKxStartMode::Unregister) {
        try {
            if (mode == kx::TKxStartMode::Register)
                kx::KxRegisterAutomationServer(QCoreApplication::applicationFilePath());
            else
                kx::KxUnregisterAutomationServer();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kxquerolt: %s\n", qUtf8Printable(kx::KxExceptionMessage(e)));
            return 1;
        }
        return 0;
    }

    kx::KxInstallPlatformMessageBox();
    kx::KxInstallPlatformWaitCursor();
    // A missing keyring is said once, in a message over the window rather than on a standard
    // error nobody reads.
    kx::TKxStoredPasswords::Instance().SetNotice(
        [](const QString& text) { kx::KxMessageBox(text, kx::svWarning, kx::mb::Ok); });
    kx::KxSetApplicationStoreFileName(kx::KxSettingsFileName(QApplication::arguments()));

    int result = 0;
    {
        // Failures that reach the event loop (any event handler, timer or deferred step) end
        // in the exception dialog rather than in a plain message box.
        kx::TKxExceptionHandlerObj exceptionHandler(&kx::KxApplicationStore());
        // The one ODBC environment of the program, for every connection the window makes.
        kx::TKxOdbcEnvironment environment;
        kx::TMainWindow window(kx::KxApplicationStore(), environment);
        // kxquerolt [--connect STRING] [--execute] [SCRIPT]
        kx::TMainWindow::TStartArguments start;
        start.script = options.scriptFile;
        start.connectionString = options.connectionString;
        start.execute = options.execute;
        start.automation = mode == kx::TKxStartMode::Automation;
        window.SetStartArguments(start);
        // Other programs reach the window on the session bus; without one it runs alone.
        kx::TKxAutomationService automation(window);
        automation.Publish();
        window.show();
        result = QApplication::exec();
    }
    kx::KxReleaseApplicationStore();
    return result;
}
