#pragma once
// Where a writer's bytes go. A regular file, or a name not yet taken, is written beside its
// target under a temporary name and renamed over it by commit(): a failed write leaves an
// existing file as it was and nothing behind. Standard output ("-", /dev/stdout) and anything
// that is not a regular file (a device such as /dev/null, a FIFO) are written in place: renaming
// over them would replace the device or pipe with a plain file.
#include <QFileDevice>
#include <QString>
#include <memory>

namespace plenvor {

class OutputFile {
  public:
    // Opens the target for writing. Throws WriteError with the reason alone (our words and the
    // system's, see system_reason.h), for instance for a socket or a folder.
    explicit OutputFile(const QString& path);
    ~OutputFile();  // an uncommitted temporary file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    QFileDevice& device();
    // Whether the bytes go straight to the target (no rename, so no size to check afterwards).
    bool in_place() const;
    // Flushes the bytes to the disk and closes the device, keeping the temporary file for
    // commit(): for a caller that prepares many files and puts them in place together. Throws
    // WriteError with the reason alone.
    void close();
    // close() where not done yet, then puts the file in place. Throws WriteError with the reason
    // alone.
    void commit();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plenvor
