#include "remote/FileConfinement.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace z5::remote {

namespace {

namespace fs = std::filesystem;

// The absolute path with every existing link resolved and no trailing separator; empty when
// it cannot be resolved.
fs::path resolved(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::weakly_canonical(fs::path(path), error);
    if (error || absolute.empty()) {
        return {};
    }
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path();
    }
    return absolute;
}

} // namespace

bool remoteFileAllowed(const std::string& path, const std::string& folder, bool anywhere) {
    if (anywhere) {
        return true;
    }
    if (path.empty() || folder.empty()) {
        return false;
    }
    const fs::path file = resolved(path);
    const fs::path root = resolved(folder);
    if (file.empty() || root.empty()) {
        return false;
    }
    // Part by part, so that "/data/meas2" does not count as inside "/data/meas".
    const auto [rootEnd, fileAt] =
        std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return rootEnd == root.end() && fileAt != file.end();
}

} // namespace z5::remote
