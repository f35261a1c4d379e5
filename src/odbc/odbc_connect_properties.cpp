/*
 * Moves a connection's settings between a properties object, a connection and a settings storage.
 * AssignFromObj and AssignToObj copy the same nine fields, one way or the other. LoadData and
 * StoreData turn them into named values: integers are clamped on the way in, and the two byte sets
 * are dropped from storage when they hold their defaults. The password is written in only one
 * form, either a keyring account name or the enciphered bytes. LoadData tries the enciphered bytes
 * first and the keyring second.
 */
#include "odbc/odbc_connect_properties.h"

#include "dbcore/connection_string.h"
#include "foundation/exceptions.h"
#include "odbc/odbc_connection.h"
#include "odbc/password_cipher.h"
#include "odbc/stored_passwords.h"

#include <algorithm>

namespace kx {
namespace {

// These are the names the values are stored under. LoadData and StoreData share them, so renaming
// one leaves values stored under the old name unread.
const QString kConnectionString = QStringLiteral("ConnectionString");
const QString kCursorOrigin = QStringLiteral("Cursor Origin");
const QString kUsername = QStringLiteral("Username");
// The enciphered password: what older versions wrote, and what is written where no keyring
// is available.
const QString kPassword = QStringLiteral("Password");
// The keyring account that holds the password (never the password itself).
const QString kPasswordInKeyring = QStringLiteral("Password in Keyring");
const QString kTimeoutForLogin = QStringLiteral("Timeout for Login");
const QString kTimeoutForStatements = QStringLiteral("Timeout for Statements");
const QString kAccessMode = QStringLiteral("Access Mode");
const QString kTransactionIsolation = QStringLiteral("Transaction Isolation");
const QString kAttributes = QStringLiteral("Attributes");

// Any read that does not return exactly one byte gives the default, so a missing value reads as
// the default.
std::uint8_t ReadSet(IKxBinaryStorage& storage, const QString& name, std::uint8_t defaultValue) {
    std::uint8_t value = defaultValue;
    return storage.ReadBinary(name, &value, 1, false) == 1 ? value : defaultValue;
}

// A value equal to its default is deleted instead of written, so ReadSet's fallback brings it back
// unchanged.
void WriteSet(IKxBinaryStorage& binary, IKxKeyValueDirectory& directory, const QString& name,
              std::uint8_t value, std::uint8_t defaultValue) {
    if (value == defaultValue)
        directory.DeleteValue(name);
    else
        binary.WriteBinary(name, QByteArray(1, static_cast<char>(value)));
}

} // namespace

QString TKxOdbcConnectProperties::GetName() const {
    return ExtractDataSourceName(ConnectionString);
}

void TKxOdbcConnectProperties::AssignFromObj(IKxUnknown* source) {
    // Another properties object is copied field by field and a connection is read through its
    // getters. Any other source raises.
    if (const auto* other = dynamic_cast<TKxOdbcConnectProperties*>(source)) {
        AccessMode = other->AccessMode;
        Username = other->Username;
        Password = other->Password;
        ConnectionString = other->ConnectionString;
        TimeoutForStatements = other->TimeoutForStatements;
        TimeoutForLogin = other->TimeoutForLogin;
        CursorOrigin = other->CursorOrigin;
        TransactionIsolation = other->TransactionIsolation;
        Attributes = other->Attributes;
        return;
    }
    const auto* connection = dynamic_cast<TKxOdbcConnection*>(source);
    if (connection == nullptr)
        KxRaiseNoInterface(IKxAssignFromObj::IID, KxObjectDescription(source),
                           QStringLiteral("TKxOdbcConnectProperties.AssignFromObj"),
                           "TKxOdbcConnectProperties.AssignFromObj");
    AccessMode = connection->AccessMode();
    Username = connection->Username();
    Password = connection->Password();
    ConnectionString = connection->ConnectionString();
    TimeoutForStatements = connection->TimeoutForStatements();
    TimeoutForLogin = connection->TimeoutForLogin();
    CursorOrigin = connection->CursorOrigin();
    TransactionIsolation = connection->TransactionIsolation();
    Attributes = connection->Attributes();
}

void TKxOdbcConnectProperties::AssignToObj(IKxUnknown* destination) {
    // The setters skip unchanged values but raise on an active connection for most properties
    // (access mode, connection string, timeouts, cursor origin). So assigning a changed value to
    // an open connection fails partway, with the earlier fields already set.
    auto* connection = dynamic_cast<TKxOdbcConnection*>(destination);
    if (connection == nullptr)
        KxRaiseNoInterface(IKxAssignToObj::IID, KxObjectDescription(destination),
                           QStringLiteral("TKxOdbcConnectProperties.AssignToObj"),
                           "TKxOdbcConnectProperties.AssignToObj");
    connection->SetAccessMode(AccessMode);
    connection->SetUsername(Username);
    connection->SetPassword(Password);
    connection->SetConnectionString(ConnectionString);
    connection->SetTimeoutForStatements(TimeoutForStatements);
    connection->SetTimeoutForLogin(TimeoutForLogin);
    connection->SetCursorOrigin(CursorOrigin);
    connection->SetTransactionIsolation(TransactionIsolation);
    connection->SetAttributes(Attributes);
}

void TKxOdbcConnectProperties::LoadData(IKxUnknown* storage) {
    const QString routine = QStringLiteral("TKxOdbcConnectProperties.LoadData");
    const auto values = KxCheckQueryInterface<IKxValueStorage>(storage, routine);
    const auto binary = KxCheckQueryInterface<IKxBinaryStorage>(storage, routine);

    ConnectionString = values->ReadString(kConnectionString, {});
    // An out-of-range stored number is clamped rather than rejected: 5 reads as 2, and -1 as 0.
    CursorOrigin =
        static_cast<TCursorOrigin>(std::clamp(values->ReadInteger(kCursorOrigin, 0), 0, 2));
    Username = values->ReadString(kUsername, {});
    // Cleared first, so a read that fails or finds nothing leaves no password from an earlier
    // load.
    Password.clear();
    bool enciphered = false;
    try {
        const int size = binary->BinarySize(kPassword);
        if (size > 0) {
            QByteArray stored(size, '\0');
            // A short read leaves `enciphered` false and the password empty, so the keyring
            // reference below is tried instead.
            enciphered = binary->ReadBinary(kPassword, stored.data(), size, false) == size;
            if (enciphered)
                Password = KxDecipherPassword(stored);
        }
    } catch (const std::exception& e) {
        KxTraceException(e, true); // a password that cannot be read is simply not there
    }
    // This version writes either the enciphered form or the keyring reference. Both together
    // means an older version saved its enciphered password later: that one is the newer.
    const QString account = values->ReadString(kPasswordInKeyring, {});
    // When the keyring has no entry for the account, the password stays empty.
    if (!enciphered && !account.isEmpty())
        Password = TKxStoredPasswords::Instance().Get(account).value_or(QString());
    // A negative stored timeout becomes 0 before the unsigned cast. The defaults, 30 and 0, match
    // the header's and those StoreData passes.
    TimeoutForLogin =
        static_cast<std::uint32_t>(std::max(0, values->ReadInteger(kTimeoutForLogin, 30)));
    TimeoutForStatements =
        static_cast<std::uint32_t>(std::max(0, values->ReadInteger(kTimeoutForStatements, 0)));
    // Clamped to the two access modes, 0 and 1.
    AccessMode = static_cast<TAccessMode>(std::clamp(values->ReadInteger(kAccessMode, 0), 0, 1));
    TransactionIsolation = ReadSet(*binary, kTransactionIsolation, kxDefaultTransactionIsolation);
    Attributes = ReadSet(*binary, kAttributes, kxDefaultConnectionAttributes);
}

void TKxOdbcConnectProperties::StoreData(IKxUnknown* storage) {
    const QString routine = QStringLiteral("TKxOdbcConnectProperties.StoreData");
    const auto values = KxCheckQueryInterface<IKxValueStorage>(storage, routine);
    const auto binary = KxCheckQueryInterface<IKxBinaryStorage>(storage, routine);
    const auto directory = KxCheckQueryInterface<IKxKeyValueDirectory>(storage, routine);

    // A password typed into the connection string (the dialog, --connect, a caller on the
    // bus) is stored like the one of the password field, never as part of the string. The
    // string's own wins, as it does when connecting.
    QString connectionString = ConnectionString;
    QString password = KxTakeConnectionStringPassword(connectionString);
    if (password.isEmpty())
        password = Password;
    values->WriteText(kConnectionString, connectionString, QString());
    values->WriteInteger(kCursorOrigin, CursorOrigin, 0);
    values->WriteText(kUsername, Username, QString());
    TKxStoredPasswords& passwords = TKxStoredPasswords::Instance();
    // The account is taken from the string without its password, together with the user name.
    // LoadData reads the stored account name back instead of working it out again, so later
    // changes to either do not lose the entry.
    const QString account = TKxStoredPasswords::Account(connectionString, Username);
    // Each of the three branches leaves at most one form of the password in storage. An empty
    // password removes the enciphered bytes. A keyring write that succeeds stores only the
    // account. One that fails stores only the enciphered bytes.
    if (password.isEmpty()) {
        directory->DeleteValue(kPassword);
        // A password the keyring could not give this run is still there: keep pointing at it.
        values->WriteText(kPasswordInKeyring, passwords.Unread(account) ? account : QString(),
                          QString());
    } else if (passwords.Put(account, password)) {
        values->WriteText(kPasswordInKeyring, account, QString());
        directory->DeleteValue(kPassword);
    } else {
        binary->WriteBinary(kPassword, KxEncipherPassword(password));
        directory->DeleteValue(kPasswordInKeyring);
    }
    // The third argument is the same default LoadData reads with, so writing and reading a default
    // give back the same value.
    values->WriteInteger(kTimeoutForLogin, static_cast<int>(TimeoutForLogin), 30);
    values->WriteInteger(kTimeoutForStatements, static_cast<int>(TimeoutForStatements), 0);
    values->WriteInteger(kAccessMode, AccessMode, 0);
    // The isolation set and the attributes are deleted from storage when they equal their defaults
    // (see WriteSet).
    WriteSet(*binary, *directory, kTransactionIsolation, TransactionIsolation,
             kxDefaultTransactionIsolation);
    WriteSet(*binary, *directory, kAttributes, Attributes, kxDefaultConnectionAttributes);
}

} // namespace kx
