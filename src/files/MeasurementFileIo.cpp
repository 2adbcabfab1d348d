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

ReadResult readvardo(const std::string& path, core::CurveStore& store, FileTexts& texts) {
    ReadResult failed;
    failed.status = ReadStatus::SyntaxError;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
        ::close(fd);
        return failed;
    }
    if (info.st_size == 0) {
        ::close(fd);
        return readMeasurementData({}, store, texts);
    }
    // Mapped and faulted in at once rather than copied: a full store's file is tens of
    // megabytes, and reading it into a fresh buffer costs twice the time of parsing it.
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        return failed;
    }
    const ReadResult result =
        readMeasurementData(std::string_view(static_cast<const char*>(mapped), size), store, texts);
    ::munmap(mapped, size);
    return result;
}

} // namespace z5::files
