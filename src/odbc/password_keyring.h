#pragma once

#include <QString>
#include <chrono>
#include <memory>

namespace QKeychain {
class Job;
}

namespace kx {

// The desktop's keyring (the Secret Service: GNOME Keyring, KWallet, KeePassXC …) reached
// through QtKeychain, as plain calls that answer when the keyring has.
//
// QtKeychain only offers jobs that report through a signal. Each call here starts one and
// waits for it in a local event loop that leaves out user input (the window keeps painting,
// no click starts anything underneath), for at most the timeout: a service that hangs must
// not hold the window. A job that outlives its wait deletes itself whenever it ends. Calls
// are made on the application's thread only; elsewhere, or without an application object,
// the keyring counts as unavailable.
class TKxPasswordKeyring {
public:
    enum class TResult {
        Ok,
        NotFound,    // the keyring answered: no such entry
        Unavailable, // no keyring, no session bus, access refused, an error or no answer in time
    };

    // `service` groups this program's entries in the keyring.
    explicit TKxPasswordKeyring(QString service,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10));

    TResult Store(const QString& account, const QString& password);
    // The password is set only for Ok.
    TResult Read(const QString& account, QString& password);
    TResult Remove(const QString& account);

    // Why the last call answered Unavailable, as the keyring (or the wait) said it.
    QString LastError() const { return m_lastError; }

private:
    TResult Run(std::unique_ptr<QKeychain::Job> job, QString* password);

    QString m_service;
    std::chrono::milliseconds m_timeout;
    QString m_lastError;
};

} // namespace kx
