// Stored passwords and the desktop keyring. The KeyringTest cases run under
// scripts/with-test-keyring.sh (a private session bus with gnome-keyring's Secret Service);
// the NoKeyringTest cases run with no session bus at all. CTest registers both runs.
#include "app/application_settings.h"
#include "app/automation_service.h"
#include "app/connection_list.h"
#include "app/main_window.h"
#include "dialogs/connection_dialog.h"
#include "dialogs/standard_dialog.h"
#include "foundation/persistent_data.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_environment.h"
#include "odbc/password_cipher.h"
#include "odbc/password_keyring.h"
#include "odbc/stored_passwords.h"
#include "support/automation_call.h"
#include "support/file_bytes.h"
#include "support/modal_dialog.h"
#include "support/scripted_message_box.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace kx;

// The settings file of the previous version: the password enciphered in the connection's
// "Password" value, nothing else.
QByteArray PreviousVersionSettings(const QString& connectionString, const QString& user,
                                   const QString& password) {
    return QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kx-Software\\Kx - "
                          "Querolt\\ConnectionList\\0]\r\nConnectionString=%1\r\nUsername=%2\r\n"
                          "Password=%3\r\n")
        .arg(connectionString, user,
             QString::fromLatin1(KxEncipherPassword(password).toHex().toUpper()))
        .toUtf8();
}

struct TProbeResult {
    int exitCode = -1;
    std::string lines; // "<connection string>\t<password>\t<opened | error>\n" each
    QString errors;
};

// Lines as the probe writes them.
std::string Lines(const QStringList& lines) {
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString();
}

// The next start of the program, as a process of its own (stored_connection_probe).
TProbeResult Probe(const QString& settingsFile) {
    QProcess process;
    process.start(QStringLiteral(KX_PROBE), {settingsFile});
    EXPECT_TRUE(process.waitForFinished(60000));
    TProbeResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.lines = process.readAllStandardOutput().toStdString();
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Every file under `folder` whose bytes contain `text` in UTF-8, one per line.
std::string FilesHolding(const QString& folder, const QString& text) {
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        if (test::ReadBytes(file).contains(text.toUtf8()))
            found << file;
    }
    return found.join(QLatin1Char('\n')).toStdString();
}

class StoredPasswordsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = TKxStoredPasswords::Install(&passwords);
        passwords.SetNotice([this](const QString& text) { notices << text; });
        settingsFile = dir.filePath(QStringLiteral("t.PRS"));
        KxConfigureApplicationStore(store, settingsFile);
    }
    void TearDown() override { TKxStoredPasswords::Install(previous); }

    QString Database(const char* name) const {
        return QStringLiteral("Driver=SQLite3;Database=%1;").arg(dir.filePath(QLatin1String(name)));
    }
    void StoreList(const std::vector<std::pair<QString, QString>>& connections) {
        TKxConnectionList list(environment);
        for (const auto& [connectionString, password] : connections) {
            auto connection = list.Create();
            connection->SetConnectionString(connectionString);
            connection->SetUsername(QStringLiteral("ann"));
            connection->SetPassword(password);
            list.Add(std::move(connection));
        }
        list.Store(store);
        ASSERT_TRUE(store.Flush());
    }
    // Loads the list from the file and stores it again, as the window does between a start
    // and its close.
    void LoadAndSaveList() {
        TKxPersistentData next;
        KxConfigureApplicationStore(next, settingsFile);
        TKxConnectionList list(environment);
        list.Load(next);
        list.Store(next);
        ASSERT_TRUE(next.Flush());
    }
    QByteArray Settings() const { return test::ReadBytes(settingsFile); }

    QTemporaryDir dir;
    TKxStoredPasswords passwords{QStringLiteral("kxquerolt")};
    TKxStoredPasswords* previous = nullptr;
    QStringList notices;
    QString settingsFile;
    TKxPersistentData store;
    TKxOdbcEnvironment environment;
};

// ---- with a keyring

class KeyringTest : public StoredPasswordsTest {};

TEST_F(KeyringTest, EntriesAreStoredReadBackByANewObjectReplacedAndRemoved) {
    const QString ann = TKxStoredPasswords::Account(Database("a.db"), QStringLiteral("ann"));
    const QString bob = TKxStoredPasswords::Account(Database("a.db"), QStringLiteral("bob"));
    const QString other = TKxStoredPasswords::Account(Database("b.db"), QStringLiteral("ann"));
    ASSERT_NE(ann, bob);
    ASSERT_NE(ann, other);
    {
        TKxPasswordKeyring keyring(QStringLiteral("kxquerolt"));
        ASSERT_EQ(keyring.Store(ann, QStringLiteral("pä}ss;wörd")), TKxPasswordKeyring::TResult::Ok)
            << keyring.LastError().toStdString();
        ASSERT_EQ(keyring.Store(bob, QStringLiteral("bobs")), TKxPasswordKeyring::TResult::Ok);
    }
    TKxPasswordKeyring keyring(QStringLiteral("kxquerolt"));
    QString read;
    ASSERT_EQ(keyring.Read(ann, read), TKxPasswordKeyring::TResult::Ok);
    EXPECT_EQ(read, QStringLiteral("pä}ss;wörd"));
    ASSERT_EQ(keyring.Read(bob, read), TKxPasswordKeyring::TResult::Ok);
    EXPECT_EQ(read, QStringLiteral("bobs"));
    EXPECT_EQ(keyring.Read(other, read), TKxPasswordKeyring::TResult::NotFound);
    // Another program's entries of the same name stay apart.
    EXPECT_EQ(TKxPasswordKeyring(QStringLiteral("another program")).Read(ann, read),
              TKxPasswordKeyring::TResult::NotFound);

    ASSERT_EQ(keyring.Store(ann, QStringLiteral("second")), TKxPasswordKeyring::TResult::Ok);
    ASSERT_EQ(keyring.Read(ann, read), TKxPasswordKeyring::TResult::Ok);
    EXPECT_EQ(read, QStringLiteral("second"));

    EXPECT_EQ(keyring.Remove(ann), TKxPasswordKeyring::TResult::Ok);
    EXPECT_EQ(keyring.Read(ann, read), TKxPasswordKeyring::TResult::NotFound);
    ASSERT_EQ(keyring.Read(bob, read), TKxPasswordKeyring::TResult::Ok) << "only ann's went";
    EXPECT_EQ(read, QStringLiteral("bobs"));
    EXPECT_EQ(keyring.Remove(bob), TKxPasswordKeyring::TResult::Ok);
    EXPECT_EQ(passwords.Get(bob), QString()) << "an entry that is gone reads as no password";
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
}

TEST_F(KeyringTest, TheSettingsKeepOnlyTheEntrysNameAndTheNextStartReadsThePassword) {
    StoreList({{Database("a.db"), QStringLiteral("Ge,h3im!A")},
               {Database("b.db") + QStringLiteral("UID=bert;"), QStringLiteral("Ge,h3im!B")}});
    ASSERT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
    const QByteArray settings = Settings();
    for (const char* password : {"Ge,h3im!A", "Ge,h3im!B"}) {
        EXPECT_FALSE(settings.contains(password)) << settings.toStdString();
        const QByteArray enciphered = KxEncipherPassword(QLatin1String(password)).toHex().toUpper();
        EXPECT_FALSE(settings.contains(enciphered)) << settings.toStdString();
    }
    EXPECT_FALSE(settings.contains("\nPassword=")) << settings.toStdString();
    // The user of the string names the entry, ahead of the user name field.
    EXPECT_TRUE(settings.contains("Password in Keyring=Source=" +
                                  dir.filePath(QStringLiteral("a.db")).toUtf8() + ";UID=ann\r\n"))
        << settings.toStdString();
    EXPECT_TRUE(settings.contains("Password in Keyring=Source=" +
                                  dir.filePath(QStringLiteral("b.db")).toUtf8() + ";UID=bert\r\n"))
        << settings.toStdString();

    const TProbeResult next = Probe(settingsFile);
    ASSERT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_EQ(next.lines, Lines({Database("a.db") + QStringLiteral("\tGe,h3im!A\topened"),
                                 Database("b.db") + QStringLiteral("UID=bert;") +
                                     QStringLiteral("\tGe,h3im!B\topened")}))
        << next.errors.toStdString();
    EXPECT_FALSE(next.errors.contains(QStringLiteral("keyring"))) << next.errors.toStdString();
}

TEST_F(KeyringTest, APreviousVersionsFileOpensItsConnectionAndLosesTheEncipheredFormOnSave) {
    test::WriteBytes(settingsFile,
                     PreviousVersionSettings(Database("old.db"), QStringLiteral("ann"),
                                             QStringLiteral("0ld-Secret")));
    const TProbeResult before = Probe(settingsFile);
    ASSERT_EQ(before.exitCode, 0) << before.errors.toStdString();
    EXPECT_EQ(before.lines, Lines({Database("old.db") + QStringLiteral("\t0ld-Secret\topened")}));

    LoadAndSaveList();
    const QByteArray settings = Settings();
    EXPECT_FALSE(settings.contains("0ld-Secret"));
    EXPECT_FALSE(
        settings.contains(KxEncipherPassword(QStringLiteral("0ld-Secret")).toHex().toUpper()))
        << settings.toStdString();
    EXPECT_FALSE(settings.contains("\nPassword=")) << settings.toStdString();
    EXPECT_TRUE(settings.contains("\nPassword in Keyring=")) << settings.toStdString();
    EXPECT_TRUE(notices.isEmpty());

    const TProbeResult after = Probe(settingsFile);
    ASSERT_EQ(after.exitCode, 0) << after.errors.toStdString();
    EXPECT_EQ(after.lines, Lines({Database("old.db") + QStringLiteral("\t0ld-Secret\topened")}));

    // The previous version saves the connection again with a new password and leaves the
    // reference it does not know: its enciphered password is the newer one.
    QByteArray both = Settings();
    both.replace("Password in Keyring=",
                 "Password=" + KxEncipherPassword(QStringLiteral("N3wer")).toHex().toUpper() +
                     "\r\nPassword in Keyring=");
    test::WriteBytes(settingsFile, both);
    const TProbeResult older = Probe(settingsFile);
    EXPECT_EQ(older.lines, Lines({Database("old.db") + QStringLiteral("\tN3wer\topened")}))
        << older.errors.toStdString();
}

// The window, driven the three ways a connection string reaches it: the command line, a
// caller on the bus and the connection dialog. The password each string carries must end
// up in the keyring only: no file the program wrote holds it.
class KeyringWindowTest : public KeyringTest {
protected:
    // Calls the window's automation method with gdbus, as another program does.
    int CallOverTheBus(const QString& connectionString) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("gdbus"),
                      test::AutomationCallArguments(connectionString, QString(), 0));
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process.waitForFinished(5);
        }
        EXPECT_EQ(process.state(), QProcess::NotRunning);
        const int code = process.exitCode();
        EXPECT_EQ(code, 0) << process.readAll().toStdString();
        return code;
    }
};

TEST_F(KeyringWindowTest, APasswordInAConnectionStringReachesNoFileTheProgramWrote) {
    const QString commandLine = Database("cli.db") + QStringLiteral("Pwd=Cmd1ine-Pw;");
    const QString bus = Database("bus.db") + QStringLiteral("PASSWORD={Bus;Pw}}2};");
    const QString dialog = Database("dlg.db") + QStringLiteral("pwd=Dia1og-Pw;");
    {
        TMainWindow window(store, environment);
        TKxAutomationService service(window);
        ASSERT_TRUE(service.Publish()) << "no session bus: run under scripts/with-test-keyring.sh";
        TMainWindow::TStartArguments start;
        start.connectionString = commandLine;
        window.SetStartArguments(start);
        window.FirstActivation();
        ASSERT_EQ(window.Connections().Count(), 1);

        CallOverTheBus(bus);
        ASSERT_EQ(window.Connections().Count(), 2);

        test::WhenModalDialogShows<TKxConnectionDlg>([&](TKxConnectionDlg& shown) {
            shown.findChild<QComboBox*>(QStringLiteral("ComboBoxDSN"))->setEditText(dialog);
            shown.Button(sbOk)->click();
        });
        window.NewConnection();
        ASSERT_EQ(window.Connections().Count(), 3);
        // Used this session with the password as given.
        EXPECT_EQ(window.CurrentConnection()->ConnectionString(), dialog);

        QCloseEvent close;
        QCoreApplication::sendEvent(&window, &close);
        ASSERT_TRUE(close.isAccepted());
    }
    ASSERT_TRUE(store.Flush());
    ASSERT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();

    // Every file written here and in the home folder the keyring wrapper made for this run
    // (the keyring's own file is encrypted with its unlock password).
    QStringList folders{dir.path()};
    if (QDir::homePath() != QDir::rootPath())
        folders << QDir::homePath();
    for (const QString& folder : folders) {
        for (const char* password : {"Cmd1ine-Pw", "Bus;Pw}2", "Bus;Pw}}2", "Dia1og-Pw"}) {
            EXPECT_EQ(FilesHolding(folder, QLatin1String(password)), "")
                << password << " in " << folder.toStdString();
        }
    }
    const QByteArray settings = Settings();
    EXPECT_FALSE(settings.contains("\nPassword=")) << settings.toStdString();

    // The next start has the connections without the password pairs, and each password from
    // the keyring.
    const TProbeResult next = Probe(settingsFile);
    ASSERT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_EQ(next.lines, Lines({Database("cli.db") + QStringLiteral("\tCmd1ine-Pw\topened"),
                                 Database("bus.db") + QStringLiteral("\tBus;Pw}2\topened"),
                                 Database("dlg.db") + QStringLiteral("\tDia1og-Pw\topened")}));
}

// ---- without a keyring: no session bus

class NoKeyringTest : public StoredPasswordsTest {};

TEST_F(NoKeyringTest, OneWarningAndThePasswordsStayEnciphered) {
    StoreList({{Database("a.db"), QStringLiteral("N0-Keyring-A")},
               {Database("b.db") + QStringLiteral("PWD={N0-Keyring-B};"), QString()}});
    ASSERT_EQ(notices.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("No desktop keyring is available")))
        << notices[0].toStdString();
    EXPECT_TRUE(passwords.Unavailable());

    const QByteArray settings = Settings();
    EXPECT_FALSE(settings.contains("N0-Keyring")) << settings.toStdString();
    EXPECT_FALSE(settings.contains("Password in Keyring")) << settings.toStdString();
    for (const char* password : {"N0-Keyring-A", "N0-Keyring-B"}) {
        EXPECT_TRUE(settings.contains(
            "\nPassword=" + KxEncipherPassword(QLatin1String(password)).toHex().toUpper() + "\r\n"))
            << password;
    }
    // A second save says nothing more, and the next start reads them back.
    LoadAndSaveList();
    EXPECT_EQ(notices.size(), 1);
    const TProbeResult next = Probe(settingsFile);
    ASSERT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_EQ(next.lines, Lines({Database("a.db") + QStringLiteral("\tN0-Keyring-A\topened"),
                                 Database("b.db") + QStringLiteral("\tN0-Keyring-B\topened")}));
}

TEST_F(NoKeyringTest, AKeyringReferenceSurvivesARunWithoutTheKeyringThatSaysSoOnce) {
    // Written where a keyring was: two connections whose passwords are in it.
    const QString section = QStringLiteral(
        "[HKEY_CURRENT_USER\\Software\\Kx-Software\\Kx - Querolt\\ConnectionList\\%1]"
        "\r\nConnectionString=%2\r\nUsername=ann\r\nPassword in Keyring=%3\r\n");
    const QString a = Database("a.db");
    const QString b = Database("b.db");
    test::WriteBytes(settingsFile,
                     (section.arg(0).arg(a, TKxStoredPasswords::Account(a, QStringLiteral("ann"))) +
                      section.arg(1).arg(b, TKxStoredPasswords::Account(b, QStringLiteral("ann"))))
                         .toUtf8());

    // The next start, as its own process with the default notice: one line on standard
    // error for both connections, which open without their passwords.
    const TProbeResult next = Probe(settingsFile);
    ASSERT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_EQ(next.lines,
              Lines({a + QStringLiteral("\t\topened"), b + QStringLiteral("\t\topened")}));
    EXPECT_EQ(next.errors.count(QStringLiteral("kxquerolt: No desktop keyring is available")), 1)
        << next.errors.toStdString();

    // Saved by a run that could not read them, the references stay for a run that can.
    LoadAndSaveList();
    EXPECT_EQ(notices.size(), 1);
    const QByteArray settings = Settings();
    EXPECT_EQ(settings.count("\nPassword in Keyring=Source="), 2) << settings.toStdString();
    EXPECT_FALSE(settings.contains("\nPassword=")) << settings.toStdString();
}

// ---- a keyring that never answers

// Takes the Secret Service's name on the bus and swallows every call: a keyring daemon that
// hangs. Messages are handled on this thread, so they arrive while the keyring call waits.
class TSilentSecretService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override {
        ++calls;
        return true; // handled, and never answered
    }
    int calls = 0;
};

class HangingKeyringTest : public StoredPasswordsTest {};

TEST_F(HangingKeyringTest, CostsOneShortWaitThatKeepsTheWindowPaintingThenTheEncipheredForm) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
    TSilentSecretService service;
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/"), &service, QDBusConnection::SubPath));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.secrets")));

    TKxStoredPasswords waiting(QStringLiteral("kxquerolt"), std::chrono::milliseconds(1500));
    waiting.SetNotice([this](const QString& text) { notices << text; });
    TKxStoredPasswords::Install(&waiting);
    // Stands for the window's painting: it must go on while the keyring is waited for.
    int ticks = 0;
    QTimer paint;
    QObject::connect(&paint, &QTimer::timeout, [&ticks] { ++ticks; });
    paint.start(20);

    QElapsedTimer clock;
    clock.start();
    StoreList({{Database("a.db"), QStringLiteral("Hang1ng-A")},
               {Database("b.db"), QStringLiteral("Hang1ng-B")}});
    const qint64 waited = clock.elapsed();
    // One wait for the first password; the second is not even tried.
    EXPECT_GE(waited, 1400);
    EXPECT_LT(waited, 6000);
    EXPECT_GT(service.calls, 0) << "the keyring was never asked";
    EXPECT_GE(ticks, 20) << "events stopped during the wait";
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("did not answer within 1.5 seconds")))
        << notices[0].toStdString();

    const QByteArray settings = Settings();
    for (const char* password : {"Hang1ng-A", "Hang1ng-B"}) {
        EXPECT_FALSE(settings.contains(password));
        EXPECT_TRUE(settings.contains(
            "\nPassword=" + KxEncipherPassword(QLatin1String(password)).toHex().toUpper() + "\r\n"))
            << password;
    }
    // Reading costs no second wait either.
    clock.restart();
    EXPECT_EQ(waiting.Get(TKxStoredPasswords::Account(Database("a.db"), QStringLiteral("ann"))),
              std::nullopt);
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_EQ(notices.size(), 1);
    TKxStoredPasswords::Install(&passwords);
}

} // namespace
