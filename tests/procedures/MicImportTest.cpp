// The microphone correction import: calibration tables in the layouts microphone makers ship,
// read into "mic_default.tec" and loaded back as the level and phase corrections; refused
// files that leave the old correction alone; replacing the file by another correction file;
// and the user's curves, which an import never touches.

#include "procedures/MicImport.h"

#include "core/Instrument.h"
#include "files/MeasurementFileIo.h"
#include "procedures/Corrections.h"
#include "support/FakeUi.h"
#include "support/ScriptedDialogs.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>

using namespace z5;
using procedures::kCorrectionMic;
using procedures::kCorrectionMicPhase;

namespace fs = std::filesystem;

namespace {

// The expected values of one calibration point. `degrees` is read only when a phase curve is
// checked.
struct Point {
    double hz;
    double dB;
    double degrees;
};

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program folder and, beside it, the user's folder the files are chosen from.
struct MicRig {
    // The program folder lies inside the temporary folder, and the user's files are written to the
    // temporary folder itself, so the two folders are different.
    MicRig() : program(dir.path().toStdString() + "/program"), user(dir.path().toStdString()) {
        fs::create_directories(program);
        in.Pfad[0] = program;
        // A sample rate is set here. A later start with another rate (at 601) shows that the
        // imported table does not depend on it.
        in.inidata.ActiveAudioInterface.iSamplerate = 48000;
    }
    std::string target() const { return program + "/mic_default.tec"; }
    std::string chosen(const std::string& name) const { return user + "/" + name; }

    // Writes `text` as the user's file `name` and imports it as the dialog's `type`.
    bool importText(const std::string& name, const std::string& text,
                    int type = procedures::kMicImportAnyFile) {
        writeFile(chosen(name), text);
        return choose(chosen(name), type);
    }
    bool choose(const std::string& path, int type) {
        // A single dialog answer is queued, then the button is clicked. The return value is the
        // click's result.
        dialogs.answers = {{path, type}};
        return import.sbMikDateiClick();
    }
    // A correction file of this program with a level curve of `points` in channel 1.
    void writeTec(const std::string& path, std::initializer_list<std::pair<float, float>> points) {
        core::CurveStore store;
        for (const auto& [hz, dB] : points) {
            store(1, 1)->append(hz, dB);
        }
        // A failed ASSERT inside a void helper only leaves the helper, so the test goes on to the
        // import.
        ASSERT_TRUE(files::Writevardo(path, store, {}, '.').ok);
    }
    const core::TDatentyp& slot(int kind) const { return *in.korrekturdata(kind); }
    // Only Error messages are collected. Questions and information messages are skipped.
    std::vector<std::string> errors() const {
        std::vector<std::string> texts;
        for (const auto& m : ui.messages) {
            if (m.kind == core::MsgDlgType::Error) {
                texts.push_back(m.text);
            }
        }
        return texts;
    }

    QTemporaryDir dir;
    std::string program;
    std::string user;
    core::Instrument in;
    test::FakeUi ui;
    test::RecordingLog log;
    test::ScriptedDialogs dialogs;
    procedures::Corrections corrections{in, ui, log};
    procedures::MicImport import{in, ui, log, corrections, dialogs};
};

void expectCurve(const core::TDatentyp& curve, const std::vector<Point>& points, bool phase) {
    ASSERT_EQ(curve.eintraege, points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        // The file keeps two decimals (and a float seven digits).
        EXPECT_NEAR(curve.xx[i], points[i].hz, 0.005 + points[i].hz * 1e-7);
        // The y tolerance of 0.0051 allows rounding to two decimals plus float slack. For example,
        // 12.5 is exact, and −3.1245 is at most 0.0055 away from any two-decimal value.
        EXPECT_NEAR(curve.yy[i], phase ? points[i].degrees : points[i].dB, 0.0051);
    }
}

struct LayoutCase {
    const char* name;
    const char* file;
    int type;
    std::string text;
    std::vector<Point> points;
    bool withPhase;
};

// The layouts mix tab, comma, blank and semicolon separators, decimal commas, exponents (2e1 = 20,
// −1.5e−1 = −0.15), CRLF, LF and lone-CR line ends, and quoted or '*' comment lines. In the last
// case, lines of words that contain numbers still give no points: only "31.5 −0.4", "63 −0.2" and
// "125 0" count.
const LayoutCase kLayouts[] = {
    {"tab separated with phase, quoted and '*' comments",
     "dayton.txt",
     procedures::kMicImportDayton,
     "\"Sens Factor =-.83dB, SERNO: 3001234\"\r\n"
     "* Freq(Hz)\tSPL(dB)\tPhase(degrees)\r\n"
     "10.054\t-3.1245\t12.5\r\n"
     "1000.0\t0.0\t-0.25\r\n"
     "20158.1\t2.75\t-45.125\r\n",
     {{10.054, -3.1245, 12.5}, {1000.0, 0.0, -0.25}, {20158.1, 2.75, -45.125}},
     true},
    {"tab separated level only, Sonarworks header",
     "sonarworks.txt",
     procedures::kMicImportSonarworks,
     "* Sonarworks measurement microphone calibration\n"
     "* Serial: 12345\n"
     "Hz\tdB\n"
     "20\t-0.5\n"
     "1000\t0\n"
     "20000\t1.5\n",
     {{20.0, -0.5, 0.0}, {1000.0, 0.0, 0.0}, {20000.0, 1.5, 0.0}},
     false},
    {"comma separated, no spaces",
     "mic.csv",
     procedures::kMicImportCsv,
     "freq,level\n20.0,-1.2\n200.5,0.25\n2000,-0.125\n",
     {{20.0, -1.2, 0.0}, {200.5, 0.25, 0.0}, {2000.0, -0.125, 0.0}},
     false},
    {"blank separated with phase, decimal commas",
     "umik.txt",
     procedures::kMicImportTxt,
     "\"miniDSP calibration file\"\n"
     "  20,00    -0,75   3,5\n"
     "  100      -0,1    1\n"
     "  10000    0,5     -10\n",
     {{20.0, -0.75, 3.5}, {100.0, -0.1, 1.0}, {10000.0, 0.5, -10.0}},
     true},
    {"semicolon separated, exponents, lone CR lines",
     "export.txt",
     procedures::kMicImportAnyFile,
     "f;dB\r2e1;-1.5e-1\r1.5E3;2.5E-1\r",
     {{20.0, -0.15, 0.0}, {1500.0, 0.25, 0.0}},
     false},
    {"junk lines between the points",
     "junk.txt",
     procedures::kMicImportAnyFile,
     "Calibration certificate\n"
     "\n"
     "Microphone: ECM8000 #42 (measured 2023-04-01)\n"
     "// frequency  level\n"
     "# generated by a spreadsheet\n"
     "31.5 -0.4\n"
     "---------------\n"
     "Frequency Response:\n"
     "63 -0.2\n"
     "125 0\n"
     "end of data\n",
     {{31.5, -0.4, 0.0}, {63.0, -0.2, 0.0}, {125.0, 0.0, 0.0}},
     false},
};

} // namespace

TEST(MicImport, CalibrationTablesOfCommonLayoutsBecomeTheMicrophoneCorrection) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        MicRig rig;
        ASSERT_TRUE(rig.importText(c.file, c.text, c.type));
        // The dialog opens in the program folder that `Pfad[0]` names.
        EXPECT_EQ(rig.dialogs.lastFolder, rig.program);
        ASSERT_FALSE(rig.ui.messages.empty());
        EXPECT_EQ(rig.ui.messages.back().kind, core::MsgDlgType::Information);
        EXPECT_EQ(rig.ui.messages.back().text, "Import completed");
        EXPECT_TRUE(rig.errors().empty());
        // A successful import clears the flag that asks for a microphone import.
        EXPECT_FALSE(rig.in.inidata.boMikKorrImportErforderlich);

        // The import loaded both corrections again.
        expectCurve(rig.slot(kCorrectionMic), c.points, false);
        if (c.withPhase) {
            expectCurve(rig.slot(kCorrectionMicPhase), c.points, true);
        } else {
            // No phase column: the phase correction is the neutral curve.
            EXPECT_EQ(rig.slot(kCorrectionMicPhase).eintraege, 4u);
            EXPECT_EQ(rig.slot(kCorrectionMicPhase).yy[1], 0.0f);
        }

        // The file holds the level in channel 1 and the phase in channel 2, nothing else.
        core::CurveStore stored;
        files::FileTexts texts;
        ASSERT_EQ(files::readvardo(rig.target(), stored, texts).status,
                  files::ReadStatus::Complete);
        for (int channel = 1; channel <= core::kChannelCount; ++channel) {
            for (int slot = 1; slot <= core::kSlotCount; ++slot) {
                // A point-carrying slot is expected only in slot 1: channel 1 always, and channel
                // 2 only when the table had a phase column.
                const bool expected = slot == 1 && (channel == 1 || (channel == 2 && c.withPhase));
                EXPECT_EQ(stored(channel, slot)->eintraege > 0, expected)
                    << "channel " << channel << " slot " << slot;
            }
        }

        // A later start loads the same curves from the file.
        core::Instrument later;
        later.Pfad[0] = rig.program;
        later.inidata.ActiveAudioInterface.iSamplerate = 96000; // a table has no sample rate
        procedures::Corrections corrections{later, rig.ui, rig.log};
        ASSERT_TRUE(corrections.LadeKorrektur(kCorrectionMic));
        expectCurve(*later.korrekturdata(kCorrectionMic), c.points, false);
        // Loading the phase correction succeeds only when the file holds a phase curve.
        EXPECT_EQ(corrections.LadeKorrektur(kCorrectionMicPhase), c.withPhase);
    }
}

TEST(MicImport, ARefusedFileLeavesTheCorrectionFileAndTheLoadedCurve) {
    struct Refused {
        const char* name;
        std::string text;
        const char* reason; // part of the error
    };
    const std::vector<Refused> cases = {
        {"not ascending", "20 -1\n1000 0\n500 0.5\n", "Line 3"},
        {"one point", "* header\n1000 0\n", "only one calibration point"},
        {"no points", "Frequency Level\nnone measured\n", "no calibration points"},
        {"phase on some lines only", "20 -1 5\n1000 0\n", "Line 2 has no phase"},
        {"a frequency of zero", "0 -1\n1000 0\n", "Line 1"},
        {"frequencies the file cannot keep apart", "10.001 0\n10.004 0.1\n1000 0\n",
         "points 1 and 2 lie closer than 0.01 Hz"},
        {"a frequency the file keeps as 0", "0.004 0\n1000 0\n", "below 0.01 Hz"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        MicRig rig;
        // A good import first, so each refusal must leave a real, existing correction in place.
        ASSERT_TRUE(rig.importText("good.txt", "20\t-2\n20000\t2\n"));
        const std::string before = readFile(rig.target());
        // The messages of the good import are cleared, so the counts below see only the refusal.
        rig.ui.messages.clear();

        EXPECT_FALSE(rig.importText("bad.txt", c.text));
        ASSERT_EQ(rig.errors().size(), 1u);
        const std::string error = rig.errors().front();
        // The error names the chosen file in angle brackets.
        EXPECT_NE(error.find("<" + rig.chosen("bad.txt") + ">"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(rig.ui.messages.size(), 1u) << "no completion message";
        // The target file is byte for byte as before, and the loaded level curve at 639 is still
        // the good one.
        EXPECT_EQ(readFile(rig.target()), before);
        expectCurve(rig.slot(kCorrectionMic), {{20.0, -2.0, 0.0}, {20000.0, 2.0, 0.0}}, false);
        EXPECT_EQ(rig.log.entries.back().first, core::MsgDlgType::Error);
    }
}

TEST(MicImport, FilesThatCannotBeTablesAreRefusedBeforeReading) {
    MicRig rig;
    // Larger than any calibration table: a sparse file, nothing is written to disk.
    const std::string huge = rig.chosen("huge.txt");
    writeFile(huge, "20 0\n");
    // The size is grown past the limit without writing data. The first error must mention 16 MiB.
    fs::resize_file(huge, procedures::kMaxMicTableBytes + 1);
    EXPECT_FALSE(rig.choose(huge, procedures::kMicImportTxt));
    EXPECT_FALSE(rig.choose(rig.chosen("missing.txt"), procedures::kMicImportTxt));

    const auto errors = rig.errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("larger than 16 MiB"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("missing.txt"), std::string::npos) << errors[1];
    EXPECT_FALSE(fs::exists(rig.target()));
    // Neither refusal created the target, and the flag that asks for an import stays set.
    EXPECT_TRUE(rig.in.inidata.boMikKorrImportErforderlich);
}

TEST(MicImport, TheUsersCurvesStayAndAStaleSecondChannelIsNoPhaseCorrection) {
    MicRig rig;
    // A measurement in the first two channels of slot 1, as a user leaves it.
    for (int i = 1; i <= 5; ++i) {
        rig.in.messdata(1, 1)->append(100.0f * static_cast<float>(i), 90.0f);
        rig.in.messdata(2, 1)->append(100.0f * static_cast<float>(i), -30.0f);
    }
    rig.in.messdata(4, 3)->append(50.0f, 7.0f);
    rig.in.aenderungsflag = true;

    ASSERT_TRUE(rig.importText("level.txt", "20 -1\n1000 0\n20000 1\n"));

    EXPECT_EQ(rig.in.messdata(1, 1)->eintraege, 5u);
    EXPECT_EQ(rig.in.messdata(1, 1)->yy[4], 90.0f);
    EXPECT_EQ(rig.in.messdata(2, 1)->eintraege, 5u);
    EXPECT_EQ(rig.in.messdata(4, 3)->eintraege, 1u);
    // An import leaves the change flag and every measured curve alone.
    EXPECT_TRUE(rig.in.aenderungsflag);
    // The phase correction is neutral, not the user's -30 of channel 2.
    EXPECT_FALSE(rig.corrections.LadeKorrektur(kCorrectionMicPhase));
    EXPECT_EQ(rig.slot(kCorrectionMicPhase).yy[0], 0.0f);
}

TEST(MicImport, TheDialogComesOnlyWhenNoMeasurementRunsAndCancelChangesNothing) {
    MicRig rig;
    rig.in.messenbusy = true;
    // While busy, the click returns before the dialog is shown, so the dialog counter stays 0.
    EXPECT_FALSE(rig.import.sbMikDateiClick());
    EXPECT_EQ(rig.dialogs.micImports, 0);

    rig.in.messenbusy = false;
    // The dialog is shown once, but with no queued answer it counts as cancelled: no message and
    // no file.
    EXPECT_FALSE(rig.import.sbMikDateiClick()); // no answer lined up: cancelled
    EXPECT_EQ(rig.dialogs.micImports, 1);
    EXPECT_TRUE(rig.ui.messages.empty());
    EXPECT_FALSE(fs::exists(rig.target()));
}

TEST(MicImport, ACorrectionFileOfThisProgramReplacesTheOldOneWhichIsKept) {
    MicRig rig;
    ASSERT_TRUE(rig.importText("old.txt", "20 -2\n20000 2\n"));
    const std::string old = readFile(rig.target());
    const std::string chosen = rig.chosen("ecm8000.TEC"); // the case of the extension is free
    rig.writeTec(chosen, {{10.0f, 1.0f}, {1000.0f, 0.0f}, {40000.0f, -3.0f}});
    // The flag is set again so that the replacement can be seen to clear it.
    rig.in.inidata.boMikKorrImportErforderlich = true;
    rig.ui.messages.clear();

    // No button answer is queued, and the replacement still goes ahead. Declining needs an
    // explicit No, as at 804.
    ASSERT_TRUE(rig.choose(chosen, procedures::kMicImportTec));
    EXPECT_EQ(readFile(rig.target()), readFile(chosen));
    expectCurve(rig.slot(kCorrectionMic),
                {{10.0, 1.0, 0.0}, {1000.0, 0.0, 0.0}, {40000.0, -3.0, 0.0}}, false);
    EXPECT_FALSE(rig.in.inidata.boMikKorrImportErforderlich);

    // The old file, byte for byte, under a name with the time.
    std::vector<fs::path> backups;
    // Backups are found by the prefix of the target's name followed by an underscore.
    for (const auto& entry : fs::directory_iterator(rig.program)) {
        if (entry.path().filename().string().starts_with("mic_default.tec_")) {
            backups.push_back(entry.path());
        }
    }
    ASSERT_EQ(backups.size(), 1u);
    const std::string backup = backups[0].filename().string();
    // The pattern is day, month and two-digit year separated by spaces, then hour_minute_second,
    // as `backupName` builds it at 825.
    EXPECT_TRUE(
        std::regex_match(backup, std::regex(R"(mic_default\.tec_\d\d \d\d \d\d \d\d_\d\d_\d\d)")))
        << backup;
    EXPECT_EQ(readFile(backups[0].string()), old);

    ASSERT_EQ(rig.ui.messages.size(), 2u);
    EXPECT_EQ(rig.ui.messages[0].text, "Overwrite mic. correction file?");
    EXPECT_EQ(rig.ui.messages[0].buttons, core::kButtonYes | core::kButtonNo);
    EXPECT_EQ(rig.ui.messages[1].kind, core::MsgDlgType::Information);
    // The information message names the backup file that was actually created.
    EXPECT_EQ(rig.ui.messages[1].text,
              "Done. Mic. correction file <mic_default.tec> replaced. Previous master mic. file "
              "saved in file <" +
                  backup + ">");
}

TEST(MicImport, ACorrectionFileIsRefusedWhenItCannotOrMustNotReplaceTheOldOne) {
    struct Refused {
        const char* name;
        // Each case writes its own file into the user folder and returns its path, or returns a
        // path to the program's own file.
        std::function<std::string(MicRig&)> prepare; // returns the chosen file
        bool asked;                                  // the question came before the refusal
        const char* error;
    };
    const std::vector<Refused> cases = {
        {"not a .tec name",
         [](MicRig& rig) {
             const std::string path = rig.chosen("mic.txt");
             rig.writeTec(path, {{20.0f, 0.0f}, {2000.0f, 1.0f}});
             return path;
         },
         false, "Wrong TEC file format"},
        {"a damaged file",
         [](MicRig& rig) {
             const std::string path = rig.chosen("damaged.tec");
             rig.writeTec(path, {{20.0f, 0.0f}, {2000.0f, 1.0f}});
             const std::string bytes = readFile(path);
             // Only the first half of a valid correction file is kept.
             writeFile(path, bytes.substr(0, bytes.size() / 2));
             return path;
         },
         false, "no correction file"},
        {"a text table named .tec",
         [](MicRig& rig) {
             const std::string path = rig.chosen("table.tec");
             writeFile(path, "20 0\n2000 1\n");
             return path;
         },
         false, "no correction file"},
        {"no level curve",
         [](MicRig& rig) {
             const std::string path = rig.chosen("empty.tec");
             // A correction file with no points, so it has no level curve in channel 1.
             rig.writeTec(path, {});
             return path;
         },
         false, "no correction file"},
        {"the program's own file", [](MicRig& rig) { return rig.target(); }, true,
         "Error mic. correction file. File is blocked: mic_default.tec"},
        {"the program's own file by another way",
         [](MicRig& rig) { return rig.program + "/../program/mic_default.tec"; }, true,
         "Error mic. correction file. File is blocked: mic_default.tec"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        MicRig rig;
        ASSERT_TRUE(rig.importText("old.txt", "20 -2\n20000 2\n"));
        const std::string old = readFile(rig.target());
        const std::string chosen = c.prepare(rig);
        rig.ui.messages.clear();

        EXPECT_FALSE(rig.choose(chosen, procedures::kMicImportTec));
        // Only the blocked-file cases get the overwrite question before the refusal, which makes
        // two messages there.
        ASSERT_EQ(rig.ui.messages.size(), c.asked ? 2u : 1u);
        EXPECT_EQ(rig.ui.messages.front().text == "Overwrite mic. correction file?", c.asked);
        ASSERT_EQ(rig.errors().size(), 1u);
        EXPECT_NE(rig.errors().front().find(c.error), std::string::npos) << rig.errors().front();
        EXPECT_EQ(readFile(rig.target()), old);
        // The program folder still holds only the target, so no backup was made.
        EXPECT_EQ(std::distance(fs::directory_iterator(rig.program), fs::directory_iterator()), 1)
            << "no backup";
        expectCurve(rig.slot(kCorrectionMic), {{20.0, -2.0, 0.0}, {20000.0, 2.0, 0.0}}, false);
    }
}

TEST(MicImport, DecliningTheQuestionOrAFirstCorrectionFile) {
    MicRig rig;
    const std::string chosen = rig.chosen("first.tec");
    rig.writeTec(chosen, {{20.0f, 0.5f}, {20000.0f, -0.5f}});

    // Answering No to the question leaves no target file behind.
    rig.ui.answers = {core::kButtonNo};
    EXPECT_FALSE(rig.choose(chosen, procedures::kMicImportTec));
    EXPECT_FALSE(fs::exists(rig.target()));

    // Nothing to keep: the message names no backup.
    rig.ui.messages.clear();
    // With no earlier file there is nothing to back up. The message leaves out the backup part,
    // and the folder holds one file.
    ASSERT_TRUE(rig.choose(chosen, procedures::kMicImportTec));
    EXPECT_EQ(readFile(rig.target()), readFile(chosen));
    EXPECT_EQ(rig.ui.messages.back().text,
              "Done. Mic. correction file <mic_default.tec> replaced.");
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.program), fs::directory_iterator()), 1);
}

TEST(MicImport, TheBackupNameCarriesDayMonthYearAndTime) {
    std::tm time{};
    time.tm_mday = 5;
    // `tm_mon` counts from 0, so 2 is written as "03". `tm_year` counts from 1900, so 124 is
    // written as its last two digits, "24".
    time.tm_mon = 2; // March
    time.tm_year = 124;
    time.tm_hour = 14;
    time.tm_min = 7;
    time.tm_sec = 9;
    EXPECT_EQ(procedures::MicImport::backupName(time), "mic_default.tec_05 03 24 14_07_09");
}
