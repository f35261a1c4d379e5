# The Debian package: `cpack -G DEB` in a build folder (scripts/package.sh uses the package
# preset) turns the install of that build into kxquerolt_<version>_<arch>.deb.

set(CPACK_PACKAGE_NAME kxquerolt)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Kx - Querolt developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
"Kx - Querolt edits and runs SQL scripts against any database with an ODBC
driver (SQLite, PostgreSQL, MariaDB and others). Its editor colours SQL as
you type and runs the current statement or every statement from there to the
end; a data grid scrolls through millions of rows without loading them and
edits rows in place; a schema tree browses the catalog; a report records every
statement with its timing, row count or error.

Scripts also run without a window (kxquerolt --run), with their results
written as a table, TSV, CSV or JSON.")
set(KX_PACKAGE_MAINTAINER
    "Seed 67125aad maintainers <maintainers@users.noreply.c-seed-67125aad.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${KX_PACKAGE_MAINTAINER}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# kxquerolt_0.1.0_amd64.deb, as Debian names its files.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt, unixODBC, zlib, OpenSSL and ICU packages (and whatever else the program comes to
# link) are read off the binary by dpkg-shlibdeps, so the list cannot fall behind the code.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The drivers the program is tested with; any other ODBC driver works as well, so none is
# required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, odbc-postgresql, odbc-mariadb")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Folders in the package are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
