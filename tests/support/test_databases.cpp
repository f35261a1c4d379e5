/*
 * Provides raw ODBC helpers for test set-up, working outside the recordset classes: running one
 * statement on a connection string and collecting diagnostics. ServerTestDatabase builds on them:
 * Create connects to the server's own database and creates a uniquely named one. The destructor
 * drops that database again through the same path.
 */
#include "support/test_databases.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <sql.h>
#include <sqlext.h>

namespace kx::test {
// Reads diagnostic records from 1 upward until SQLGetDiagRec stops returning SQL_SUCCESS; state
// holds the five-character SQLSTATE plus its terminator.
QString RawDiagnostics(short type, void* handle) {
    QString text;
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1; SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message,
                                          &length) == SQL_SUCCESS;
         ++i) {
        text += QStringLiteral("%1: %2\n")
                    .arg(QString::fromUtf8(reinterpret_cast<const char*>(state)),
                         QString::fromUtf8(reinterpret_cast<const char*>(message)));
    }
    // A failure must never come back as empty text, because ExecuteRaw's callers treat empty text
    // as success.
    return text.isEmpty() ? QStringLiteral("failed without diagnostics") : text;
}

QString SqliteConnectionString(const QTemporaryDir& dir, const QString& fileName) {
    return QStringLiteral("Driver=SQLite3;Database=%1;").arg(QDir(dir.path()).filePath(fileName));
}

QString ExecuteRaw(const QString& connectionString, const QString& sql) {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    QString error;
    QByteArray connect = connectionString.toUtf8();
    QByteArray text = sql.toUtf8();

    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The ODBC version is set on the environment before the connection handle is allocated from
    // it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()),
                                        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
        error = RawDiagnostics(SQL_HANDLE_DBC, dbc);
    } else {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        // SQL_NO_DATA counts as success, as for an UPDATE or DELETE that matches no rows.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            error = RawDiagnostics(SQL_HANDLE_STMT, stmt);
        // The statement handle is freed, and the connection disconnected, only in this branch
        // where both were set up.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return error;
}

const char* ServerTestDatabase::ConnectVariable(TestServer server) {
    return server == TestServer::PostgreSQL ? kPostgresConnectVariable : kMariaDbConnectVariable;
}

std::unique_ptr<ServerTestDatabase> ServerTestDatabase::Create(TestServer server, QString* error) {
    const QString serverConnect = qEnvironmentVariable(ConnectVariable(server));
    if (serverConnect.isEmpty())
        return nullptr;
    // The process id plus a shared counter keeps names unique across test processes and across
    // calls within one, so process 4242's third call gets kx_test_4242_2.
    static QAtomicInt counter;
    const QString name = QStringLiteral("kx_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1));
    // Created with an empty name only to reach ServerConnectionString; its destructor sees the
    // empty name and drops nothing.
    auto database = std::make_unique<ServerTestDatabase>(server, serverConnect, QString());
    const QString failure = ExecuteRaw(
        database->ServerConnectionString(),
        server == TestServer::PostgreSQL
            ? QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name)
            : QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(name));
    if (!failure.isEmpty()) {
        if (error != nullptr)
            *error = failure;
        return nullptr;
    }
    return std::make_unique<ServerTestDatabase>(server, serverConnect, name);
}

// m_connectionString is built from m_serverConnect and m_name, which works because both are
// declared, and so initialised, before it.
ServerTestDatabase::ServerTestDatabase(TestServer server, QString serverConnect, QString name)
    : m_server(server), m_serverConnect(std::move(serverConnect)), m_name(std::move(name)),
      m_connectionString(m_serverConnect + QStringLiteral("Database=%1;").arg(m_name)) {}

QString ServerTestDatabase::ServerConnectionString() const {
    return m_serverConnect + (m_server == TestServer::PostgreSQL
                                  ? QStringLiteral("Database=postgres;")
                                  : QStringLiteral("Database=mysql;"));
}

// An empty name marks the helper object from Create, which owns no database to drop.
ServerTestDatabase::~ServerTestDatabase() {
    if (m_name.isEmpty())
        return;
    // WITH (FORCE) ends any session a failed test left open, so the drop cannot hang.
    ExecuteRaw(ServerConnectionString(),
               m_server == TestServer::PostgreSQL
                   ? QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name)
                   : QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
}

} // namespace kx::test
