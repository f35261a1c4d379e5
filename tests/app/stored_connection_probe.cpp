// The next start of the program, as far as stored connections go: opens a settings file as
// the program does, loads its connection list and tries each connection. One line per
// connection on standard output: "<connection string>\t<password>\t<opened | the error>".
// The keyring tests run it as a process of its own, so that what it finds came from the file
// and the keyring, not from anything the test process still holds.
#include "app/application_settings.h"
#include "app/connection_list.h"
#include "foundation/exceptions.h"
#include "foundation/persistent_data.h"
#include "odbc/odbc_connection.h"
#include "odbc/odbc_environment.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: stored_connection_probe SETTINGS_FILE\n");
        return 2;
    }
    kx::TKxPersistentData store;
    kx::KxConfigureApplicationStore(store, QString::fromLocal8Bit(argv[1]));
    kx::TKxOdbcEnvironment environment;
    kx::TKxConnectionList connections(environment);
    connections.Load(store);
    for (int index = 0; index < connections.Count(); ++index) {
        kx::TKxOdbcConnection* connection = connections.At(index);
        QString outcome = QStringLiteral("opened");
        try {
            connection->SetActive(true);
            connection->SetActive(false);
        } catch (const std::exception& e) {
            outcome = kx::KxExceptionMessage(e).simplified();
        }
        std::printf("%s\t%s\t%s\n", qUtf8Printable(connection->ConnectionString()),
                    qUtf8Printable(connection->Password()), qUtf8Printable(outcome));
    }
    return 0;
}
