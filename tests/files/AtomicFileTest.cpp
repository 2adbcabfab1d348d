// Saving replaces a file whole or not at all: whatever fails on the way, the old file stays
// byte for byte and no temporary file is left behind.

#include "files/AtomicFile.h"

#include "files/MeasurementFileIo.h"

#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace z5;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; the tests compare this string before and after a save to
// prove the old file was left untouched.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file; binary mode keeps the bytes exactly as given, with no line-ending
// translation.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Counts every entry in the folder, not only regular files, so a leftover temporary file of any
// kind raises the count above the 1 that the target alone gives.
std::size_t filesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A store whose file is a few megabytes.
void fillStore(core::CurveStore& store) {
    // Fills slot 1 of every channel with 20000 points, x from 20 upward and y equal to the channel
    // number, so the file is large enough to cross the 200000-byte and 100000-byte limits used
    // below.
    for (int channel = 1; channel <= core::kChannelCount; ++channel) {
        core::TDatentyp& curve = *store(channel, 1);
        for (int i = 0; i < 20000; ++i) {
            curve.append(20.0f + static_cast<float>(i), static_cast<float>(channel));
        }
    }
}

// Hands the first `budget` bytes on, then fails.
class FailingSink : public files::ByteSink {
public:
    FailingSink(files::ByteSink& next, std::size_t budget) : m_next(next), m_budget(budget) {}
    // A write larger than the remaining budget is refused whole, with nothing passed on, so the
    // wrapped sink only sees complete writes; e.g. with 10 bytes left, a 20-byte write returns
    // false and the budget stays at 10.
    bool write(std::string_view bytes) override {
        if (bytes.size() > m_budget) {
            return false;
        }
        m_budget -= bytes.size();
        return m_next.write(bytes);
    }

private:
    files::ByteSink& m_next;
    std::size_t m_budget;
};

// Each test gets its own temporary folder holding meas.mdt with known text and mode 0640, the mode
// the save test then expects to find kept.
struct Folder {
    Folder() : path(dir.path().toStdString()), file(path / "meas.mdt") {
        writeText(file, "the user's old measurement");
        ::chmod(file.c_str(), 0640);
    }
    // Declared before path and file because members are built in declaration order, and the
    // constructor reads dir's path to set them.
    QTemporaryDir dir;
    fs::path path;
    fs::path file;
};

} // namespace

TEST(AtomicFile, SaveReplacesTheFileAndKeepsItsPermissions) {
    Folder folder;
    core::CurveStore store;
    fillStore(store);
    const files::SaveResult saved = files::Writevardo(folder.file, store, {}, '.');
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_TRUE(contentsOf(folder.file).starts_with("#mensoDAT;21724\r\n"));
    // Mode 0640 masked with perms::all is owner read and write plus group read.
    EXPECT_EQ(fs::status(folder.file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(filesIn(folder.path), 1u);

    core::CurveStore back;
    files::FileTexts texts;
    // Reading the file back shows the saved file is complete, not only that its first line is
    // right.
    EXPECT_EQ(files::readvardo(folder.file, back, texts).status, files::ReadStatus::Complete);
    EXPECT_EQ(back(6, 1)->eintraege, 20000u);
}

TEST(AtomicFile, AFailureOnTheWayLeavesTheOldFile) {
    Folder folder;
    const std::string old = contentsOf(folder.file);
    core::CurveStore store;
    fillStore(store);

    {
        SCOPED_TRACE("the writer's sink fails part-way");
        files::AtomicFile file(folder.file);
        ASSERT_TRUE(file.open());
        // The failing sink wraps the AtomicFile itself, so the writer's output stops after 200000
        // bytes; leaving the scope without a commit must remove the temporary file.
        FailingSink failing(file, 200000);
        EXPECT_FALSE(files::writeMeasurementFile(store, {}, '.', failing).ok);
    } // not committed: the temporary file goes
    EXPECT_EQ(contentsOf(folder.file), old);
    EXPECT_EQ(filesIn(folder.path), 1u);

    {
        SCOPED_TRACE("the disk refuses more bytes (file size limit)");
        // Going past RLIMIT_FSIZE raises SIGXFSZ, and that signal's default action ends the
        // process; with it ignored, the write fails with an error that the save must report
        // instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        // Only the soft limit is lowered, and the old limits and signal action are restored before
        // any check, so later code runs under the old limits.
        rlimit small = previous;
        small.rlim_cur = 100000;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const files::SaveResult saved = files::Writevardo(folder.file, store, {}, '.');
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, SIG_DFL);
        EXPECT_FALSE(saved.ok);
        // The error message must name the target file.
        EXPECT_NE(saved.error.find("meas.mdt"), std::string::npos) << saved.error;
    }
    EXPECT_EQ(contentsOf(folder.file), old);
    EXPECT_EQ(filesIn(folder.path), 1u);

    {
        SCOPED_TRACE("the folder does not exist");
        // With no parent folder, nothing can be created beside the target, and the error must say
        // so.
        const files::SaveResult saved =
            files::Writevardo(folder.path / "missing" / "meas.mdt", store, {}, '.');
        EXPECT_FALSE(saved.ok);
        EXPECT_NE(saved.error.find("Cannot create"), std::string::npos) << saved.error;
    }
}

TEST(AtomicFile, ReadingWhatIsNoFileGivesSyntaxError) {
    Folder folder;
    core::CurveStore store;
    files::FileTexts texts;
    // A missing path and a path that is a folder must both give SyntaxError.
    for (const fs::path& path : {folder.path / "missing.mdt", folder.path}) {
        EXPECT_EQ(files::readvardo(path, store, texts).status, files::ReadStatus::SyntaxError)
            << path;
    }
}
