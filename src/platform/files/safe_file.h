// One way to write an output file: a temporary beside the target, renamed over it only when whole.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace files {

// An output file (a PDF, a register, a workbook, a backup) written so that the target is either
// the earlier file or the whole new one, never a piece:
//   - the target must be a regular file or not exist yet; a folder, a device node (/dev/null,
//     /dev/full), a FIFO or a link to one is refused and left alone. A link to a regular file is
//     followed: the file it points to is replaced;
//   - its folder must exist; no folder is ever made;
//   - the bytes go to a temporary in the target's folder (on Linux one without a name, so a
//     process killed half way leaves nothing behind), created with mode 0600: these files hold
//     personal data;
//   - every write is checked; commit() flushes, fsyncs, closes and renames the temporary over the
//     target in one step. Any failure removes the temporary, keeps the earlier file and says why
//     in errorText() (Russian, naming the target).
// A file that is neither committed nor discarded is discarded when the object goes.
class SafeFile : public QIODevice {
    Q_OBJECT
public:
    explicit SafeFile(const QString& target, QObject* parent = nullptr);
    ~SafeFile() override;

    // Checks the target and creates the temporary (only WriteOnly is accepted). False with
    // errorText().
    bool open(OpenMode mode = QIODevice::WriteOnly) override;
    // Puts the written bytes in the target's place. False with errorText(); the temporary is gone
    // either way.
    bool commit();
    // Drops what was written; the target stays as it was.
    void discard();

    // A path by which another writer (a library that takes a file name, a child program) can open
    // the temporary for writing, while this file is open. Its writes are not seen by failed();
    // that writer must report its own failures, and commit() still fsyncs what it wrote.
    QString temporaryPath() const;
    // True once a write has failed (a full disk): nothing more is written, commit() refuses.
    bool failed() const { return !m_error.isEmpty(); }
    QString errorText() const { return m_error; }
    // The file that will be replaced: the absolute target, a link followed.
    const QString& target() const { return m_target; }

    // Whether a file could be written at `path` (the rules above) without writing anything; the
    // reason in *error when not. For a refusal before long work starts.
    static bool checkTarget(const QString& path, QString* error = nullptr);

    bool isSequential() const override { return true; }
    void close() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool flushBuffer();
    bool writeAll(const char* data, qint64 size);
    void fail(const QString& why);
    void closeDescriptor();

    QString m_requested;
    QString m_target;
    QString m_namedTemporary; // the temporary's path when it has one (no unnamed files here)
    QByteArray m_buffer;
    int m_fd = -1;
    QString m_error;
};

// Where this program notes the hidden temporaries its writers name (on a file system without
// unnamed files, a FAT stick or a share), so that what a run killed half way left of a file
// (names and addresses) does not wait for a later save of the same name: called once at start-up,
// it removes every temporary an earlier run noted there and left, whatever file and folder it
// was for, unless a writer still at work holds it; from then on this run's temporaries are noted
// there too. The record is a file of paths, mode 0600, shared by the programs of one user.
void keepPartialFileRecord(const QString& recordPath);

// Writes `bytes` as a SafeFile; false with the reason in *error.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace files
