// Where the remote file commands may go: inside the measurement folder and its subfolders,
// after "..", "." and symbolic links are resolved, unless every path is allowed.

#include "remote/FileConfinement.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

using namespace z5::remote;
namespace fs = std::filesystem;

namespace {

// base/meas (the measurement folder, with sub/), base/meas2, base/outside (with secret.mdt),
// base/meas/link -> base/outside, base/meas/evil.mdt -> base/outside/secret.mdt and
// base/measlink -> base/meas. Removed at the end.
class FileConfinementTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "z5confineXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        fs::create_directories(base / "meas" / "sub");
        fs::create_directories(base / "meas2");
        fs::create_directories(base / "outside");
        std::ofstream(base / "outside" / "secret.mdt") << "secret";
        std::ofstream(base / "meas" / "a.mdt") << "curves";
        fs::create_directory_symlink(base / "outside", base / "meas" / "link");
        fs::create_symlink(base / "outside" / "secret.mdt", base / "meas" / "evil.mdt");
        fs::create_directory_symlink(base / "meas", base / "measlink");
    }
    void TearDown() override { fs::remove_all(base); }

    std::string at(const std::string& relative) const { return (base / relative).string(); }

    fs::path base;
};

} // namespace

TEST_F(FileConfinementTest, DecisionTable) {
    struct Case {
        const char* path; // below the test's base folder, unless it starts with "/"
        const char* folder;
        bool anywhere;
        bool allowed;
    };
    const Case cases[] = {
        {"meas/a.mdt", "meas", false, true},
        {"meas/new.mdt", "meas", false, true}, // not there yet: a FILESAVE
        {"meas/sub/b.mdt", "meas", false, true},
        {"meas/sub/deeper/c.mdt", "meas", false, true},
        {"meas/sub/../a.mdt", "meas", false, true},
        {"meas/./a.mdt", "meas", false, true},
        {"meas/../outside/secret.mdt", "meas", false, false},
        {"meas/sub/../../outside/x.mdt", "meas", false, false},
        {"meas/nothere/../../outside/x.mdt", "meas", false, false},
        {"meas2/a.mdt", "meas", false, false}, // a name that only begins like the folder
        {"outside/x.mdt", "meas", false, false},
        {"/etc/passwd", "meas", false, false},
        {"meas/link/x.mdt", "meas", false, false}, // a folder link out
        {"meas/evil.mdt", "meas", false, false},   // a file link out
        {"meas", "meas", false, false},            // the folder is no file in it
        {"meas/sub/..", "meas", false, false},
        {"measlink/a.mdt", "meas", false, true}, // the folder reached through a link
        {"meas/a.mdt", "measlink", false, true}, // a folder setting that is a link
        {"meas/a.mdt", "meas/", false, true},
        {"", "meas", false, false},
        {"/etc/passwd", "meas", true, true},
        {"meas/../outside/secret.mdt", "meas", true, true},
    };
    for (const Case& c : cases) {
        const std::string path =
            *c.path == '/' || *c.path == '\0' ? std::string(c.path) : at(c.path);
        EXPECT_EQ(remoteFileAllowed(path, at(c.folder), c.anywhere), c.allowed)
            << c.path << " in " << c.folder << (c.anywhere ? ", anywhere" : "");
    }
}
