#include "files/MeasurementFileIo.h"

#include "files/AtomicFile.h"

#include <fstream>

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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return failed;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxFileBytes) {
        return failed;
    }
    std::string contents(static_cast<std::size_t>(size), '\0');
    in.seekg(0, std::ios::beg);
    if (!in.read(contents.data(), size)) {
        return failed;
    }
    return readMeasurementData(contents, store, texts);
}

} // namespace z5::files
