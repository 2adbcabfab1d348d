// The main window's file commands: save and load through the store and the chart, what the
// user is told when a file cannot be read or written, the save dialog's types, and the
// question about unsaved measurements.

#include "procedures/MeasurementFiles.h"

#include "core/Instrument.h"
#include "support/FakeDevices.h"
#include "support/FakeUi.h"
#include "support/ScriptedDialogs.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <tuple>
#include <vector>

using namespace z5;
using files::ReadStatus;

namespace {

// Members are built in declaration order, so the temporary folder exists before `folder` reads its
// path. `files` is declared last, so the instrument and the fakes it is given are built first.
struct FilesRig {
    FilesRig() : folder(dir.path().toStdString()) {
        // The lambda reads `messenbusy` at the moment the dialog is shown, which lets the save
        // test check that the flag was set during the dialog.
        dialogs.busy = [this] { return in.messenbusy; };
        // The overwrite question is turned off so that a load runs without asking. Tests that need
        // the question turn it back on.
        in.inidata.MessagesConfirmXYOverwriting = false;
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // Two curves in slots 1 and 3, the chart's texts and limits: an unsaved measurement.
    void measure() {
        // Ten points per curve. Channel 2, slot 1 runs from x = 20 to 200 with y = 0 to 4.5;
        // channel 4, slot 3 runs from 100 to 1000 at a constant −45.25.
        for (int i = 0; i < 10; ++i) {
            in.messdata(2, 1)->append(20.0f * static_cast<float>(i + 1),
                                      0.5f * static_cast<float>(i));
            in.messdata(4, 3)->append(100.0f * static_cast<float>(i + 1), -45.25f);
        }
        // A unit index other than the default is set so that the round trip also proves the unit
        // is saved.
        in.messdata(4, 3)->bEinheitIndex = 3;
        chart.chartTitle = "Crossover";
        chart.texts[2] = "woofer";
        chart.limits[1] = {{20.0f, 3.0f}, {20000.0f, 3.0f}};
        chart.limitsVisible = true;
        in.dateiinfo = "bench 2";
        // Setting the change flag marks the data as unsaved. A successful save must clear it.
        in.aenderungsflag = true;
    }

    QTemporaryDir dir;
    std::string folder;
    core::Instrument in;
    test::FakeUi ui;
    test::FakeChart chart;
    test::RecordingLog log;
    test::ScriptedDialogs dialogs;
    procedures::MeasurementFiles files{in, ui, chart, log, dialogs};
};

void writeFile(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(MeasurementFiles, SavedMeasurementsComeBackIntoStoreAndChart) {
    FilesRig saving;
    saving.measure();
    const std::string file = saving.path("crossover.mdt");
    // Besides writing the file, a save adopts the name, clears the change flag and reports on the
    // information line.
    ASSERT_TRUE(saving.files.datei_speichern(file));
    EXPECT_EQ(saving.in.dateiname, file);
    EXPECT_FALSE(saving.in.aenderungsflag);
    EXPECT_EQ(saving.ui.lastInfoLine().text, "Saved: " + file);

    // A second rig loads the file, so nothing from the saving rig's memory can make the comparison
    // pass.
    FilesRig loading;
    // A point that is not in the file. It must be gone after the load, which proves the store is
    // cleared first.
    loading.in.messdata(6, 2)->append(1.0f, 1.0f); // cleared first
    EXPECT_EQ(loading.files.datei_lesen(file, false), ReadStatus::Complete);
    EXPECT_TRUE(loading.in.messdata(6, 2)->isEmpty());
    for (const auto& [channel, slot] : {std::pair{2, 1}, std::pair{4, 3}}) {
        const core::TDatentyp& a = *saving.in.messdata(channel, slot);
        const core::TDatentyp& b = *loading.in.messdata(channel, slot);
        ASSERT_EQ(b.eintraege, a.eintraege);
        EXPECT_EQ(b.bEinheitIndex, a.bEinheitIndex);
        // Only the first `eintraege` values carry data, so the loop stops at the saved count.
        for (std::uint32_t i = 0; i < a.eintraege; ++i) {
            EXPECT_EQ(b.xx[i], a.xx[i]);
            EXPECT_EQ(b.yy[i], a.yy[i]);
        }
    }
    EXPECT_EQ(loading.chart.chartTitle, "Crossover");
    EXPECT_EQ(loading.chart.texts[2], "woofer");
    EXPECT_EQ(loading.chart.limits[1], saving.chart.limits[1]);
    EXPECT_TRUE(loading.chart.limitsVisible);
    EXPECT_EQ(loading.in.dateiinfo, "bench 2");
    EXPECT_EQ(loading.in.dateiname, file);
    // Slots 1 and 3 hold data, so the last slot the chart was told to show must be 3.
    EXPECT_EQ(loading.chart.shownSlots.back(), 3) << "the highest slot with data is shown";
    EXPECT_TRUE(loading.chart.visible[1] && loading.chart.visible[6]);
    EXPECT_TRUE(loading.ui.messages.empty());
}

// What a load may not touch when it fails: every curve, the chart's texts and limits, the name.
struct Snapshot {
    // Only the first `eintraege` x and y values are copied. Capacity beyond the count cannot make
    // two snapshots differ.
    explicit Snapshot(const FilesRig& rig)
        : title(rig.chart.chartTitle), texts(rig.chart.texts), limits(rig.chart.limits),
          name(rig.in.dateiname), info(rig.in.dateiinfo) {
        for (int channel = 1; channel <= core::kChannelCount; ++channel) {
            for (int slot = 1; slot <= core::kSlotCount; ++slot) {
                const core::TDatentyp& c = *rig.in.messdata(channel, slot);
                curves.emplace_back(c.eintraege, c.bEinheitIndex, c.sttag,
                                    std::vector<float>(c.xx.begin(), c.xx.begin() + c.eintraege),
                                    std::vector<float>(c.yy.begin(), c.yy.begin() + c.eintraege));
            }
        }
    }
    // The defaulted comparison compares every member in order, so one check covers the curves, the
    // texts, the limits, the name and the info.
    bool operator==(const Snapshot&) const = default;

    std::string title;
    decltype(test::FakeChart::texts) texts;
    decltype(test::FakeChart::limits) limits;
    std::string name;
    std::string info;
    std::vector<std::tuple<std::uint32_t, std::uint8_t, std::string, std::vector<float>,
                           std::vector<float>>>
        curves;
};

// Every failed load tells the user and changes nothing: a damaged or cut file leaves the
// store, the limit curves, the title and the file name exactly as they were, and nobody is
// asked whether to overwrite them. A remote load reports in the log and the information line.
TEST(MeasurementFiles, FailedLoadsAreReportedAndChangeNothing) {
    // A saved measurement of some size, then damaged in the ways files are damaged.
    FilesRig saving;
    // Three curves of 300 points make the file larger than 4000 bytes, so byte 2000 and the
    // half-way cut both fall inside the point data.
    for (int i = 0; i < 300; ++i) {
        saving.in.messdata(1, 1)->append(20.0f + 60.0f * i, -0.01f * i);
        saving.in.messdata(2, 1)->append(20.0f + 60.0f * i, 0.02f * i);
        saving.in.messdata(5, 2)->append(20.0f + 60.0f * i, 8.0f + 0.1f * i);
    }
    const std::string good = saving.path("good.mdt");
    ASSERT_TRUE(saving.files.datei_speichern(good));
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4000u);

    struct Case {
        const char* name;
        std::string contents;
        ReadStatus status;
        const char* reason;
    };
    const Case cases[] = {
        {"older", "#mensoDAT;21000\r\n#EOF", ReadStatus::OlderVersion, "older program version"},
        {"newer", "#mensoDAT;30000\r\n#EOF", ReadStatus::NewerVersion, "newer program version"},
        {"damaged", "#mensoDAT;21724\r\n#M1;K1;a;1;\r\n1;2\r\nx;y\r\n#EOF", ReadStatus::SyntaxError,
         "damaged at line 4"},
        {"junk at byte 2000", bytes.substr(0, 2000) + "@@junk@@" + bytes.substr(2000),
         ReadStatus::SyntaxError, "damaged at line"},
        {"cut in half", bytes.substr(0, bytes.size() / 2), ReadStatus::SyntaxError, ""},
        {"no file", "", ReadStatus::SyntaxError, "no measurement file or cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilesRig rig;
        rig.measure();
        // With the question switched on, a load that got as far as overwriting would add a second
        // message. The size check at 227 shows that no question was asked.
        rig.in.inidata.MessagesConfirmXYOverwriting = true; // it would ask before overwriting
        rig.in.dateiname = rig.path("earlier.mdt");
        const Snapshot before(rig);
        const std::string file = rig.path(std::string(c.name) + ".mdt");
        if (!c.contents.empty()) {
            writeFile(file, c.contents);
        }
        EXPECT_EQ(rig.files.datei_lesen(file, false), c.status);
        EXPECT_TRUE(Snapshot(rig) == before) << "the store, texts, limits and name as they were";
        ASSERT_EQ(rig.ui.messages.size(), 1u) << "the error only, no overwrite question";
        // `rfind(prefix, 0) == 0` holds only when the message starts with the prefix.
        EXPECT_EQ(rig.ui.messages[0].text.rfind("No measurement file: " + file + "\n", 0), 0u);
        EXPECT_NE(rig.ui.messages[0].text.find(c.reason), std::string::npos)
            << rig.ui.messages[0].text;
        ASSERT_FALSE(rig.log.entries.empty());
        // The log line ends with the returned status as an integer.
        EXPECT_EQ(rig.log.entries.back().second,
                  "MAIN_f datei_lesen Datei: Syntaxfehler " + file +
                      "  res=" + std::to_string(static_cast<int>(c.status)));
    }

    FilesRig remote;
    remote.measure();
    // Together with the `true` argument at 243, this makes a remote load. Its error goes to the
    // information line, not to a message box.
    remote.in.ddeback.online = true;
    const Snapshot before(remote);
    const std::string file = remote.path("damaged.mdt");
    writeFile(file, "#mensoDAT;21724\r\n#M1;K1;a;1;\r\n1;2\r\n2;3\r\nx;y\r\n#EOF");
    EXPECT_EQ(remote.files.datei_lesen(file, true), ReadStatus::SyntaxError) << "the true status";
    EXPECT_TRUE(remote.ui.messages.empty()) << "no box stops a remote station";
    ASSERT_FALSE(remote.ui.infoLines.empty());
    EXPECT_NE(remote.ui.lastInfoLine().text.find("damaged at line 5"), std::string::npos)
        << remote.ui.lastInfoLine().text;
    EXPECT_TRUE(Snapshot(remote) == before);

    // The undamaged file still loads, after the question.
    FilesRig loading;
    loading.measure();
    loading.in.inidata.MessagesConfirmXYOverwriting = true;
    EXPECT_EQ(loading.files.datei_lesen(good, false), ReadStatus::Complete);
    // All 300 points of channel 5, slot 2 came back, so the damaged copies were not damaged by
    // writing the good one.
    EXPECT_EQ(loading.in.messdata(5, 2)->eintraege, 300u);
    EXPECT_EQ(loading.in.dateiname, good);
}

TEST(MeasurementFiles, SaveDialogTypesAndNames) {
    struct Case {
        const char* name;
        int type;
        const char* chosen;
        const char* written; // empty: nothing written
    };
    const Case cases[] = {
        {"measurement file gets its extension", procedures::kSaveMeasurement, "meas", "meas.mdt"},
        {"an extension typed stays", procedures::kSaveMeasurement, "meas.dat", "meas.dat"},
        {"correction file", procedures::kSaveCorrection, "mic", "mic.tec"},
        {"ASCII export is not there yet", procedures::kSaveAsciiExport, "meas.mdt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilesRig rig;
        rig.measure();
        // One scripted answer: the file the user picks and the type chosen in the dialog.
        rig.dialogs.answers = {{rig.path(c.chosen), c.type}};
        rig.files.pnFileSaveClick();
        // Recorded through the `busy` lambda from the rig: the busy flag was set while the dialog
        // was open and, as 279 checks, cleared afterwards.
        EXPECT_TRUE(rig.dialogs.busyWhileShown);
        EXPECT_FALSE(rig.in.messenbusy);
        const bool saves = std::string(c.written).size() > 0;
        // When nothing should be written, `saves` is false and both sides are false whatever is on
        // disk. When a file should be written, it must exist under the extended or kept name.
        EXPECT_EQ(std::filesystem::exists(rig.path(c.written)) && saves, saves);
        // The change flag is cleared only by a real save, so the ASCII case keeps it.
        EXPECT_EQ(rig.in.aenderungsflag, !saves);
        EXPECT_EQ(rig.in.dateiname, saves ? rig.path(c.written) : "");
        if (!saves) {
            ASSERT_EQ(rig.ui.messageTexts().size(), 1u);
            EXPECT_EQ(rig.ui.messageTexts()[0], "ASCII export is not available yet.");
        }
    }

    // No answer is queued, so the dialog is cancelled. `saved == 1` proves it was still shown.
    FilesRig cancelled;
    cancelled.measure();
    cancelled.files.pnFileSaveClick();
    EXPECT_EQ(cancelled.dialogs.saved, 1);
    EXPECT_TRUE(cancelled.in.aenderungsflag);
    EXPECT_TRUE(cancelled.ui.messages.empty());

    FilesRig running;
    // While a measurement runs, neither the save dialog nor the open dialog may appear.
    running.in.messenbusy = true;
    running.files.pnFileSaveClick();
    running.files.pnFileOPenClick();
    EXPECT_EQ(running.dialogs.saved + running.dialogs.opened, 0) << "not during a measurement";
}

TEST(MeasurementFiles, AFailedSaveKeepsNameAndChangeFlag) {
    FilesRig rig;
    rig.measure();
    rig.in.dateiname = rig.path("before.mdt");
    // The folder "missing" does not exist under the temporary folder, so the write fails.
    EXPECT_FALSE(rig.files.datei_speichern(rig.path("missing/meas.mdt")));
    EXPECT_EQ(rig.in.dateiname, rig.path("before.mdt"));
    EXPECT_TRUE(rig.in.aenderungsflag);
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].kind, core::MsgDlgType::Error);
    EXPECT_NE(rig.ui.messages[0].text.find("missing/meas.mdt"), std::string::npos);
}

TEST(MeasurementFiles, ACurveLongerThanTheFormatIsSavedCutAndSaidSo) {
    FilesRig rig;
    // One point more than the format holds. The warning names the curve with its full count, which
    // the test expects to read 65536.
    for (std::uint32_t i = 0; i < files::kMaxFilePoints + 1; ++i) {
        rig.in.messdata(5, 5)->append(static_cast<float>(i), 0.0f);
    }
    // The save still succeeds. Only a warning is shown, not an error.
    ASSERT_TRUE(rig.files.datei_speichern(rig.path("long.mdt")));
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].kind, core::MsgDlgType::Warning);
    EXPECT_NE(rig.ui.messages[0].text.find("channel 5, data slot 5 (65536 points)"),
              std::string::npos)
        << rig.ui.messages[0].text;
}

TEST(MeasurementFiles, OpenDialogTypes) {
    FilesRig saving;
    saving.measure();
    const std::string file = saving.path("a.mdt");
    ASSERT_TRUE(saving.files.datei_speichern(file));

    // Both the measurement type and the correction type load the same measurement file into the
    // store: 10 points in channel 2, slot 1.
    for (const int type : {procedures::kOpenMeasurement, procedures::kOpenCorrection}) {
        FilesRig rig;
        rig.dialogs.answers = {{file, type}};
        rig.files.pnFileOPenClick();
        EXPECT_EQ(rig.in.messdata(2, 1)->eintraege, 10u) << type;
        EXPECT_EQ(rig.in.dateiname, file);
        EXPECT_FALSE(rig.in.messenbusy);
    }
    FilesRig ascii;
    // A point that the unavailable ASCII import must leave in place.
    ascii.in.messdata(1, 1)->append(1.0f, 1.0f);
    ascii.dialogs.answers = {{file, procedures::kOpenAsciiTab}};
    ascii.files.pnFileOPenClick();
    EXPECT_EQ(ascii.in.messdata(1, 1)->eintraege, 1u) << "nothing changed";
    EXPECT_EQ(ascii.ui.messageTexts(),
              std::vector<std::string>{"ASCII import is not available yet."});
}

TEST(MeasurementFiles, OfferToSaveAtTheEnd) {
    struct Case {
        const char* name;
        core::DlgButton answer;
        // When no file name is known, Yes has to go through the save dialog before anything is
        // written.
        bool named;       // a file name is known
        bool dialogSaves; // the save dialog gives a name (when asked)
        bool result;
        bool saved;
    };
    const Case cases[] = {
        {"No: go on unsaved", core::kButtonNo, true, false, true, false},
        {"Abort: stay", core::kButtonAbort, true, false, false, false},
        {"Yes: saved to the known name", core::kButtonYes, true, false, true, true},
        {"Yes without a name: the dialog", core::kButtonYes, false, true, true, true},
        {"Yes, dialog cancelled: stay", core::kButtonYes, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilesRig rig;
        rig.measure();
        if (c.named) {
            rig.in.dateiname = rig.path("known.mdt");
        }
        if (c.dialogSaves) {
            // The chosen name has no extension, as a user might type it.
            rig.dialogs.answers = {{rig.path("chosen"), procedures::kSaveMeasurement}};
        }
        // The first queued button answers the "Save the data?" question.
        rig.ui.answers = {c.answer};
        EXPECT_EQ(rig.files.offerToSave(), c.result);
        EXPECT_EQ(rig.ui.messages.at(0).text, "Save the data?");
        EXPECT_EQ(rig.ui.messages.at(0).buttons,
                  core::kButtonYes | core::kButtonNo | core::kButtonAbort);
        // A save is proven by the change flag being cleared.
        EXPECT_EQ(!rig.in.aenderungsflag, c.saved);
    }
}
