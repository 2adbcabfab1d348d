#pragma once

#include <string>

// Where the remote file commands may read and write: plain C++ on the file system. Any thread.
namespace z5::remote {

// Whether `path` names a file inside `folder` or one of its subfolders once ".", "..", and
// symbolic links of the parts that exist are resolved (so "../x" and a link that leads out
// are outside). The folder itself is no file inside it. With `anywhere` every path is allowed.
// A path that cannot be resolved (no permission to look) is outside.
bool remoteFileAllowed(const std::string& path, const std::string& folder, bool anywhere);

} // namespace z5::remote
