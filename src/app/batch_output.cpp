#include "app/batch_output.h"

#include "app/batch_command_line.h"
#include "dbcore/connection_string.h"
#include "foundation/exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {
namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("KxQuerolt", text);
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Where `fileName` leads: the file a link ends at, or, for a name that does not exist yet,
// the name inside its folder's real path (the SQLite driver creates its database on connect).
QString ResolvedPath(const QString& fileName) {
    const QFileInfo info(fileName);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + QLatin1Char('/') + info.fileName();
}

// Whether both names lead to one file: the same path after links, or one file under two
// names (a hard link).
bool SameFile(const QString& a, const QString& b) {
    if (ResolvedPath(a) == ResolvedPath(b))
        return true;
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

TKxBatchOutput::TKxBatchOutput(int descriptor, QString name)
    : m_descriptor(descriptor), m_name(std::move(name)) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

TKxBatchOutput::TKxBatchOutput(int descriptor, QString name, QString target, QString temporary)
    : m_descriptor(descriptor), m_name(std::move(name)), m_target(std::move(target)),
      m_temporary(std::move(temporary)), m_ownsDescriptor(true) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

std::unique_ptr<TKxBatchOutput> TKxBatchOutput::OpenFile(const QString& fileName) {
    const QString shown = QStringLiteral("\"%1\"").arg(fileName);
    const auto fail = [&](int error) {
        KxRaise(Tr("Could not write to %1: %2").arg(shown, SystemReason(error)),
                QStringLiteral("OpenOutput"), nullptr);
    };
    const QString target = ResolvedPath(fileName);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe: written as it is, there is nothing to put in its place.
        const int descriptor = ::open(targetName.constData(), O_WRONLY | O_CLOEXEC);
        if (descriptor < 0)
            fail(errno);
        auto output = std::unique_ptr<TKxBatchOutput>(new TKxBatchOutput(descriptor, shown));
        output->m_ownsDescriptor = true;
        return output;
    }
    // The file is replaced, not written into: whether it may be written at all is still its
    // own mode's say.
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        fail(errno);
    QByteArray pattern = targetName + ".writing-XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        // The file itself may be writable: the folder is what refuses.
        const int error = errno;
        KxRaise(Tr("Could not write to %1: the file is written beside it first, and no file "
                   "can be created in %2: %3")
                    .arg(shown, QFileInfo(target).absolutePath(), SystemReason(error)),
                QStringLiteral("OpenOutput"), nullptr);
    }
    // The mode the file had, or the one a new file gets; mkostemp makes it private.
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(descriptor, mode) != 0) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(pattern.constData());
        fail(error);
    }
    return std::unique_ptr<TKxBatchOutput>(
        new TKxBatchOutput(descriptor, shown, target, QFile::decodeName(pattern)));
}

TKxBatchOutput::~TKxBatchOutput() {
    if (!m_temporary.isEmpty())
        Abandon(false);
    CloseDescriptor();
}

bool TKxBatchOutput::ClosedReader() const {
    return m_error == EPIPE;
}

QString TKxBatchOutput::FailureText() const {
    return Tr("Could not write to %1: %2").arg(m_name, SystemReason(m_error));
}

void TKxBatchOutput::Fail(int error) {
    if (m_error == 0)
        m_error = error;
}

void TKxBatchOutput::CloseDescriptor() {
    if (m_ownsDescriptor && m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

qint64 TKxBatchOutput::readData(char*, qint64) {
    return -1;
}

qint64 TKxBatchOutput::writeData(const char* data, qint64 size) {
    // After a failure the output is cut off: writing on would leave a gap in it.
    if (Failed() || m_descriptor < 0)
        return -1;
    qint64 written = 0;
    while (written < size) {
        const ssize_t n =
            ::write(m_descriptor, data + written, static_cast<size_t>(size - written));
        if (n > 0) {
            written += n;
            m_written += n;
            continue;
        }
        if (n < 0 && errno == EINTR) // a signal came (Ctrl+C is handled between statements)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor another program made non-blocking: wait until it takes more.
            pollfd ready{m_descriptor, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        Fail(n < 0 ? errno : ENOSPC);
        return -1;
    }
    return written;
}

bool TKxBatchOutput::Commit() {
    if (m_temporary.isEmpty())
        return !Failed();
    if (Failed()) {
        Abandon(false);
        return false;
    }
    // A write the system took may still fail on its way to the disk (a full disk over NFS
    // says so only here); the file takes the name only once it is all there.
    if (::fsync(m_descriptor) != 0 && errno != EINVAL)
        Fail(errno);
    if (!Failed() && ::close(m_descriptor) != 0)
        Fail(errno);
    else if (Failed())
        ::close(m_descriptor);
    m_descriptor = -1;
    if (!Failed() && ::rename(QFile::encodeName(m_temporary).constData(),
                              QFile::encodeName(m_target).constData()) != 0)
        Fail(errno);
    if (Failed()) {
        Abandon(false);
        return false;
    }
    m_temporary.clear();
    return true;
}

void TKxBatchOutput::Abandon(bool keep) {
    if (m_temporary.isEmpty())
        return;
    CloseDescriptor();
    const QByteArray temporary = QFile::encodeName(m_temporary);
    if (!keep ||
        ::rename(temporary.constData(), QFile::encodeName(PartialFileName()).constData()) != 0)
        ::unlink(temporary.constData());
    m_temporary.clear();
}

QString TKxBatchOutput::PartialFileName() const {
    return m_target.isEmpty() ? QString() : m_target + QStringLiteral(".partial");
}

QString KxOutputOverwritesInput(const TKxBatchOptions& options) {
    if (options.outputFile.isEmpty())
        return {};
    if (options.scriptFile != QLatin1String("-") &&
        SameFile(options.outputFile, options.scriptFile))
        return Tr("--output %1 is the script: writing the results there would destroy it")
            .arg(options.outputFile);
    // A database file: the SQLite driver's, or any driver's a data source name hides.
    const QString driver =
        KxConnectionStringValue(options.connectionString, QStringLiteral("Driver"));
    const QString database =
        KxConnectionStringValue(options.connectionString, QStringLiteral("Database"));
    if (database.isEmpty() ||
        (!driver.isEmpty() && !driver.contains(QLatin1String("sqlite"), Qt::CaseInsensitive)))
        return {};
    // Its journal files hold committed work too, until SQLite moves it into the database.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        if (SameFile(options.outputFile, database + QLatin1String(suffix)))
            return Tr("--output %1 is the database file %2 of the connection: writing the "
                      "results there would destroy it")
                .arg(options.outputFile, database + QLatin1String(suffix));
    }
    return {};
}

} // namespace kx
