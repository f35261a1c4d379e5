#pragma once

#include <QIODevice>
#include <QString>
#include <memory>

namespace kx {

struct TKxBatchOptions;

// Where a batch run writes its results and its log: standard output, standard error, or the
// file --output names. Every write goes straight to the descriptor (the text stream above
// buffers) and is checked, a short write or an interrupted one is continued; the first
// failure is kept with the system's reason, later writes are dropped, and the run asks
// Failed() to end itself: an output cut off by a full disk or a closed reader is never
// reported as a run that went well.
//
// A file is written to a temporary file beside it ("FILE.writing-XXXXXX") and takes its place
// only at Commit, after everything reached the disk: the file the name had stays whole until
// then, whatever the run does. A name that is not a regular file (a device such as /dev/null,
// a named pipe) is written to directly, as nothing can be put in its place.
class TKxBatchOutput final : public QIODevice {
public:
    // An open descriptor, named `name` in messages ("standard output"); not closed here.
    TKxBatchOutput(int descriptor, QString name);
    // --output FILE; raises when the file cannot be created.
    static std::unique_ptr<TKxBatchOutput> OpenFile(const QString& fileName);
    // A file neither committed nor abandoned is removed.
    ~TKxBatchOutput() override;
    TKxBatchOutput(const TKxBatchOutput&) = delete;
    TKxBatchOutput& operator=(const TKxBatchOutput&) = delete;

    const QString& Name() const { return m_name; }
    bool Failed() const { return m_error != 0; }
    // The errno of the first failure, 0 while there was none.
    int Error() const { return m_error; }
    // The reader of a pipe went away (EPIPE): no one is left to tell.
    bool ClosedReader() const;
    // The bytes written so far.
    qint64 BytesWritten() const { return m_written; }
    // "Could not write to FILE: No space left on device".
    QString FailureText() const;

    // The run is over: a file is flushed to the disk, closed and renamed over its name.
    // Answers false when any of it failed (Failed() then says why).
    bool Commit();
    // The run failed: a file's name keeps what it had. What was written is kept as
    // PartialFileName() when `keep`, else removed.
    void Abandon(bool keep);
    // "FILE.partial" for a file that is replaced at Commit, empty otherwise.
    QString PartialFileName() const;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    TKxBatchOutput(int descriptor, QString name, QString target, QString temporary);
    void Fail(int error);
    void CloseDescriptor();

    int m_descriptor;
    QString m_name;
    // A file replaced at Commit: its (link-resolved) path and the temporary file's.
    QString m_target;
    QString m_temporary;
    bool m_ownsDescriptor = false;
    int m_error = 0;
    qint64 m_written = 0;
};

// Why --output may not be written to, or an empty text: a name that is (after links, or as
// another link to the same file) the script or a database file the connection string names
// (the SQLite driver's Database= and its journal files). Written over, the run would destroy
// what it reads.
QString KxOutputOverwritesInput(const TKxBatchOptions& options);

} // namespace kx
