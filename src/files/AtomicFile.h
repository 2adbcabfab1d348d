#pragma once

#include "files/MeasurementFile.h"

#include <string>

namespace z5::files {

// Writes a file whole or not at all: the bytes go into a temporary file in the same folder,
// which replaces the file only when everything was written and synced. Until then, and
// after any error, the old file stays as it was.
class AtomicFile : public ByteSink {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile() override; // a temporary file not committed is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; false with `error()` set when that fails.
    bool open();
    bool write(std::string_view bytes) override;
    // Syncs, closes and renames the temporary file over the target.
    bool commit();
    // What went wrong, naming the file and the system's reason.
    const std::string& error() const { return m_error; }

private:
    bool failed(const std::string& what);
    void discard();

    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    std::string m_error;
};

} // namespace z5::files
