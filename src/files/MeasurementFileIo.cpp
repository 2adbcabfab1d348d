#include "files/MeasurementFileIo.h"

#include "files/AtomicFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace z5::files {

SaveResult Writevardo(const std::string& path, const core::CurveStore& store,
                      const FileTexts& texts, char decimalSeparator) {
    SaveResult result;
    AtomicFile file(path);
    if (!file.open()) {
        result.error = file.error();
        return result;
    }
    const WriteResult written = writeMeasurementFile(store, texts, decimalSeparator, file);
    result.cut = written.cut;
    result.ok = written.ok && file.commit();
    result.error = file.error();
    return result;
}

namespace {

// A file's bytes, mapped and faulted in at once rather than copied: a full store's file is
// tens of megabytes, and reading it into a fresh buffer costs twice the time of parsing it.
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
            ::close(fd);
            return;
        }
        m_size = static_cast<std::size_t>(info.st_size);
        if (m_size > 0) {
            m_data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        }
        ::close(fd);
        m_ok = m_size == 0 || m_data != MAP_FAILED;
    }
    ~MappedFile() {
        if (m_size > 0 && m_data != MAP_FAILED) {
            ::munmap(m_data, m_size);
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return m_ok; }
    std::string_view contents() const {
        return m_size == 0 ? std::string_view()
                           : std::string_view(static_cast<const char*>(m_data), m_size);
    }

private:
    void* m_data = MAP_FAILED;
    std::size_t m_size = 0;
    bool m_ok = false;
};

} // namespace

ReadResult readvardo(const std::string& path, core::CurveStore& store, FileTexts& texts,
                     const std::function<void()>& beforeTaking) {
    const MappedFile file(path);
    if (!file.ok()) {
        ReadResult failed;
        failed.status = ReadStatus::SyntaxError;
        return failed;
    }
    core::CurveStore scratch;
    FileTexts scratchTexts = texts;
    const ReadResult checked = readMeasurementData(file.contents(), scratch, scratchTexts);
    if (checked.status != ReadStatus::Complete) {
        return checked;
    }
    if (beforeTaking) {
        beforeTaking();
    }
    // The same bytes again, now into the store: the file's curves and texts replace what was
    // there, the rest stays.
    return readMeasurementData(file.contents(), store, texts);
}

} // namespace z5::files
