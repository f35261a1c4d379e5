#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kx::test {

// A connection string for a fresh SQLite database file inside `dir`, opened through the
// SQLite3 ODBC driver. The file is created by the driver on first connect.
QString SqliteConnectionString(const QTemporaryDir& dir,
                               const QString& fileName = QStringLiteral("test.db"));

// Names of the environment variables that carry the connection strings of the PostgreSQL
// and MariaDB test servers started by scripts/with-test-databases.sh (without a Database key).
inline constexpr const char* kPostgresConnectVariable = "KX_TEST_PG_CONNECT";
inline constexpr const char* kMariaDbConnectVariable = "KX_TEST_MARIADB_CONNECT";

enum class TestServer { PostgreSQL, MariaDB };

// A database of its own on a test server, created for one test and dropped again when the
// object goes away, so tests never see each other's tables.
class ServerTestDatabase {
public:
    // Answers null when no such test server runs (the caller skips); a server that is there
    // but refuses the CREATE DATABASE also answers null, with its diagnostics in `error`.
    static std::unique_ptr<ServerTestDatabase> Create(TestServer server, QString* error);

    ServerTestDatabase(TestServer server, QString serverConnect, QString name);
    ServerTestDatabase(const ServerTestDatabase&) = delete;
    ServerTestDatabase& operator=(const ServerTestDatabase&) = delete;
    ~ServerTestDatabase();

    const QString& ConnectionString() const { return m_connectionString; }
    const QString& Name() const { return m_name; }
    // The server's own database, shared by every test.
    QString ServerConnectionString() const;
    // The variable that announces this server, for skip messages.
    static const char* ConnectVariable(TestServer server);

private:
    TestServer m_server;
    QString m_serverConnect;
    QString m_name;
    QString m_connectionString;
};

// The PostgreSQL test server's database, as most server tests use it.
class PostgresTestDatabase {
public:
    static std::unique_ptr<ServerTestDatabase> Create(QString* error) {
        return ServerTestDatabase::Create(TestServer::PostgreSQL, error);
    }
};

// The diagnostic records of a handle as "STATE: message" lines, for failure messages.
QString RawDiagnostics(short handleType, void* handle);

// Runs one statement on a connection string through the raw call interface; answers the
// driver's diagnostics on failure, an empty text on success. For test set-up only.
QString ExecuteRaw(const QString& connectionString, const QString& sql);

} // namespace kx::test
