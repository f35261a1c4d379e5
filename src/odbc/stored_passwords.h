#pragma once

#include "odbc/password_keyring.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace kx {

// Where the passwords of stored connections go: into the desktop keyring, under an account
// made of the connection's identity and user, while the settings file keeps only that
// account's name. Without a keyring (no session bus, no Secret Service, access refused, no
// answer) the user is told once per run and the caller keeps the enciphered form in the
// settings file, as before: never plain text, never a password silently dropped.
//
// One object serves the whole program (Instance): whether the keyring answers is a fact of
// the session, so after the first failure it is not asked again — a hanging service costs
// one wait, not one per connection.
class TKxStoredPasswords {
public:
    using TNotice = std::function<void(const QString& text)>;

    explicit TKxStoredPasswords(QString service = QStringLiteral("kxquerolt"),
                                std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The object the stored connections use; Install replaces it (null: the built-in one)
    // and answers the previous one.
    static TKxStoredPasswords& Instance();
    static TKxStoredPasswords* Install(TKxStoredPasswords* passwords);

    // The keyring account of a connection: its identity (KxConnectionIdentity, else the
    // whole string) and its user (the string's UID, else `username`), as
    // "Source=<identity>;UID=<user>". `connectionString` holds no password.
    static QString Account(const QString& connectionString, const QString& username);

    // Into the keyring; false when there is none (the notice has been given) and the caller
    // keeps the password enciphered.
    bool Put(const QString& account, const QString& password);
    // From the keyring: the password, an empty text when the keyring has no such entry, and
    // nothing when there is no keyring (the notice has been given).
    std::optional<QString> Get(const QString& account);
    // Whether `account` is referenced by a stored connection whose password could not be read
    // because the keyring was unavailable: the reference must survive the next save.
    bool Unread(const QString& account) const { return m_unread.contains(account); }

    // Whether the keyring failed in this run; the reason as the keyring said it.
    bool Unavailable() const { return m_unavailable; }
    QString UnavailableReason() const { return m_reason; }

    // How the user is told that there is no keyring; by default a line on standard error.
    void SetNotice(TNotice notice);
    // The text told once per run.
    static QString UnavailableText(const QString& reason);

private:
    void MarkUnavailable();

    TKxPasswordKeyring m_keyring;
    TNotice m_notice;
    bool m_unavailable = false;
    QString m_reason;
    // What this run last stored or read per account: an unchanged password is not written
    // again at every save of the settings.
    QHash<QString, QString> m_known;
    QSet<QString> m_unread;
};

} // namespace kx
