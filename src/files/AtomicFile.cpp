/*
 * Implements AtomicFile with POSIX calls. open creates a uniquely named temporary file beside the
 * target, write appends to it, and commit syncs it, closes it, renames it over the target and then
 * syncs the folder. Every failure passes through failed, which records the message and calls
 * discard to close the descriptor and unlink the temporary; the destructor calls discard as well,
 * so an object dropped before commit removes its temporary.
 */
#include "files/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace z5::files {

namespace {

// The folder to sync after the rename: "a/b" gives "a", "/x" gives "/", and "x" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

AtomicFile::AtomicFile(std::string path) : m_path(std::move(path)) {}

AtomicFile::~AtomicFile() {
    discard();
}

// errno is read here, before discard's close and unlink can overwrite it.
bool AtomicFile::failed(const std::string& what) {
    m_error = what + " \"" + m_path + "\": " + std::strerror(errno);
    discard();
    return false;
}

void AtomicFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

bool AtomicFile::open() {
    discard();
    // Created as any new file is (0666 less the umask), then given the old file's permissions.
    static std::atomic<unsigned> serial{0};
    // With O_EXCL an existing name fails with EEXIST, and the next serial is tried, up to 100
    // names; any other error ends the search.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        std::string name = m_path + ".part-" + std::to_string(::getpid()) + "-" +
                           std::to_string(serial.fetch_add(1));
        m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporary = std::move(name);
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (m_fd < 0) {
        return failed("Cannot create");
    }
    struct stat old {};
    // When the target does not exist yet, stat fails and the temporary keeps its creation mode.
    if (::stat(m_path.c_str(), &old) == 0 && ::fchmod(m_fd, old.st_mode & 07777) != 0) {
        return failed("Cannot create");
    }
    return true;
}

bool AtomicFile::write(std::string_view bytes) {
    if (m_fd < 0) {
        errno = EBADF;
        return failed("Cannot write");
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failed("Cannot write");
        }
        // A partial write leaves the rest in `bytes`, and the loop writes it next.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool AtomicFile::commit() {
    if (m_fd < 0) {
        errno = EBADF;
        return failed("Cannot write");
    }
    if (::fsync(m_fd) != 0) {
        return failed("Cannot write");
    }
    // m_fd is cleared before close so that failed's discard does not close the same descriptor a
    // second time.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        return failed("Cannot write");
    }
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        return failed("Cannot replace");
    }
    // Cleared so that discard does not unlink the name, which now belongs to the target.
    m_temporary.clear();
    // The rename itself survives a power cut once the folder is synced.
    const int folder = ::open(folderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace z5::files
