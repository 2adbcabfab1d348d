#pragma once

#include "files/MeasurementFile.h"

#include <functional>
#include <string>

namespace z5::files {

struct SaveResult {
    bool ok = false;
    std::string error;         // why not, for the user
    std::vector<CutCurve> cut; // curves longer than the format holds
};

// Saves a measurement file (`Writevardo`) whole or not at all: on any error the file that
// was there stays unchanged.
SaveResult Writevardo(const std::string& path, const core::CurveStore& store,
                      const FileTexts& texts, char decimalSeparator);

// Files larger than this are no measurement files (a full store takes about 80 MB).
inline constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

// Reads a measurement file into `store` and `texts` (`readvardo`), whole or not at all: the
// file is first read into a scratch store, and only a file that read completely is taken over
// (`beforeTaking`, when given, is called just before: a question, a clearing). A file that
// cannot be opened or read, is larger than kMaxFileBytes, is damaged or cut short leaves
// `store` and `texts` as they were and gives its status (SyntaxError when it cannot be read).
ReadResult readvardo(const std::string& path, core::CurveStore& store, FileTexts& texts,
                     const std::function<void()>& beforeTaking = {});

} // namespace z5::files
