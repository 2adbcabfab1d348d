// Impulse curves through WAV files: what the export writes (the curve's own rate, y / 100 as
// float samples), what the import stores (time in ms, % of full scale, the impulse unit),
// the question before replacing a curve, files that cannot be read, and the names offered.

#include "procedures/ImpulseWavFiles.h"

#include "core/Instrument.h"
#include "files/ImpulseWav.h"
#include "procedures/ImpulseAcquisition.h"
#include "support/FakeDevices.h"
#include "support/FakeUi.h"

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>

using namespace z5;

namespace {

// Every test reads and writes the impulse slot of this one channel.
constexpr int kChannel = 3;

// Names the files the test lines up; cancelled when none is left.
struct QueuedWavDialogs : procedures::WavFileDialogs {
    // Paths handed out one per dialog in queue order; an empty queue makes the dialog return
    // nullopt, which the code under test sees as a cancel.
    std::deque<std::string> answers;
    // Records the name offered to the save dialog so the naming rule can be checked.
    std::string proposedName;
    std::string folder;
    // Samples messenbusy at the moment a dialog is shown, so a test can tell the instrument was
    // marked busy during the dialog and compare with its state afterwards.
    bool busyWhileShown = false;
    // Set by WavRig; while null, busyWhileShown stays false.
    const core::Instrument* instrument = nullptr;

    std::optional<std::string> saveWavFile(const std::string& in,
                                           const std::string& name) override {
        proposedName = name;
        return next(in);
    }
    std::optional<std::string> openWavFile(const std::string& in) override { return next(in); }

private:
    // folder and the busy state are recorded before the queue is checked, so they are captured on
    // a cancel too.
    std::optional<std::string> next(const std::string& in) {
        folder = in;
        busyWhileShown = instrument != nullptr && instrument->messenbusy;
        if (answers.empty()) {
            return std::nullopt;
        }
        std::string path = answers.front();
        answers.pop_front();
        return path;
    }
};

struct WavRig {
    WavRig() {
        // The measurement folder points at the temporary directory, which the export test expects
        // the dialog to open in.
        instrument.Pfad[1] = dir.path().toStdString();
        dialogs.instrument = &instrument;
    }
    std::string path(const std::string& name) const {
        return dir.path().toStdString() + "/" + name;
    }
    core::TDatentyp& curve() { return *instrument.messdata(kChannel, core::kSlotImpulse); }
    // An impulse curve as a measurement leaves it: `n` points at `rate`, a spike of `peak` %
    // at 1 ms and a small tail.
    void measured(int rate, std::size_t n, float peak) {
        // x is written in ms as i / rate, the same axis impulseCurveFromSamples produces, so the
        // export can read the rate back from it.
        curve().clear(procedures::kImpulseUnit);
        for (std::size_t i = 0; i < n; ++i) {
            // The tail alternates between +0.01 and -0.01 %, which the export writes as samples of
            // +-0.0001.
            const float tail = i % 2 == 0 ? 0.01f : -0.01f;
            curve().append(static_cast<float>(1000.0 * static_cast<double>(i) / rate),
                           i == static_cast<std::size_t>(rate / 1000) ? peak : tail);
        }
    }

    QTemporaryDir dir;
    core::Instrument instrument;
    test::FakeUi ui;
    test::FakeChart chart;
    QueuedWavDialogs dialogs;
    // Declared last, so it is constructed after the instrument, ui, chart and dialogs it is given,
    // members being initialised in declaration order.
    procedures::ImpulseWavFiles files{instrument, ui, chart, dialogs};
};

} // namespace

TEST(ImpulseWavFiles, ExportWritesTheCurveAtItsOwnRate) {
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        WavRig rig;
        rig.measured(rate, 4096, 80.0f);
        rig.chart.texts[kChannel] = "IS";
        rig.dialogs.answers = {rig.path("IS.wav")};

        ASSERT_TRUE(rig.files.exportImpulse(kChannel));
        EXPECT_EQ(rig.dialogs.proposedName, "IS.wav") << "the channel's text";
        EXPECT_EQ(rig.dialogs.folder, rig.instrument.Pfad[1]) << "the measurement folder";
        // Busy while the dialog is open, cleared again once the export returns.
        EXPECT_TRUE(rig.dialogs.busyWhileShown);
        EXPECT_FALSE(rig.instrument.messenbusy);

        const files::WavRead read = files::readImpulseWav(rig.path("IS.wav"));
        ASSERT_TRUE(read.signal) << read.error;
        EXPECT_EQ(read.signal->sampleRate, rate);
        ASSERT_EQ(read.signal->samples.size(), 4096u);
        const std::size_t peak = static_cast<std::size_t>(rate / 1000);
        EXPECT_FLOAT_EQ(read.signal->samples[peak], 0.8f) << "80 % of full scale";
        // peak + 1 is an odd index at both rates (49, 45), so it holds the -0.01 % tail.
        EXPECT_FLOAT_EQ(read.signal->samples[peak + 1], -0.0001f);
    }
}

TEST(ImpulseWavFiles, ImportStoresTheFileAndAsksBeforeReplacing) {
    WavRig rig;
    const std::vector<float> samples = {0.0f, 0.5f, -0.25f, 0.125f};
    ASSERT_EQ(files::writeImpulseWav(rig.path("room.wav"), samples, 44100), "");
    rig.dialogs.answers = {rig.path("room.wav")};

    ASSERT_TRUE(rig.files.importImpulse(kChannel));
    EXPECT_TRUE(rig.ui.messages.empty()) << "an empty curve is replaced without a question";
    const core::TDatentyp& c = rig.curve();
    ASSERT_EQ(c.eintraege, 4u);
    EXPECT_EQ(c.bEinheitIndex, procedures::kImpulseUnit);
    // Times come from 1000 * i / 44100 ms, rounded once to float.
    EXPECT_EQ(c.xx[1], static_cast<float>(1000.0 / 44100)) << "ms";
    EXPECT_EQ(c.xx[3], static_cast<float>(3000.0 / 44100));
    EXPECT_EQ(c.yy[1], 50.0f) << "% of full scale";
    EXPECT_EQ(c.yy[2], -25.0f);
    // The channel text is the file name without its folder and .wav extension.
    EXPECT_EQ(rig.chart.texts[kChannel], "room");
    EXPECT_TRUE(rig.instrument.aenderungsflag);

    // The curve holds data now: No keeps it.
    ASSERT_EQ(files::writeImpulseWav(rig.path("other.wav"), std::vector<float>{0.9f}, 48000), "");
    rig.dialogs.answers = {rig.path("other.wav")};
    // No is the reply to the question asked before replacing a curve that already holds data.
    rig.ui.answers = {core::kButtonNo};
    EXPECT_FALSE(rig.files.importImpulse(kChannel));
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].text, rig.instrument.texts.text(165));
    EXPECT_EQ(rig.curve().eintraege, 4u);
    EXPECT_EQ(rig.curve().yy[1], 50.0f);

    // Answering Yes replaces the four points with the single sample of other.wav, 0.9 read as 90
    // %.
    rig.dialogs.answers = {rig.path("other.wav")};
    rig.ui.answers = {core::kButtonYes};
    EXPECT_TRUE(rig.files.importImpulse(kChannel));
    ASSERT_EQ(rig.curve().eintraege, 1u);
    EXPECT_FLOAT_EQ(rig.curve().yy[0], 90.0f);
}

TEST(ImpulseWavFiles, UnreadableFileIsNamedAndChangesNothing) {
    WavRig rig;
    rig.measured(48000, 1000, 50.0f);
    // Starts like a RIFF/WAVE header but holds no readable chunks.
    std::ofstream(rig.path("broken.wav"), std::ios::binary) << "RIFF1234WAVEnot really";
    // One corrupt file and one that does not exist; each must raise one error naming the file and
    // leave the 1000-point curve and the busy flag as they were.
    for (const char* name : {"broken.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        rig.ui.messages.clear();
        rig.dialogs.answers = {rig.path(name)};
        EXPECT_FALSE(rig.files.importImpulse(kChannel));
        ASSERT_EQ(rig.ui.messages.size(), 1u);
        EXPECT_EQ(rig.ui.messages[0].kind, core::MsgDlgType::Error);
        EXPECT_NE(rig.ui.messages[0].text.find(name), std::string::npos) << rig.ui.messages[0].text;
        EXPECT_EQ(rig.curve().eintraege, 1000u);
        // Index 48 holds the 50 % spike at 48000 Hz.
        EXPECT_EQ(rig.curve().yy[48], 50.0f);
        EXPECT_FALSE(rig.instrument.messenbusy);
    }
}

TEST(ImpulseWavFiles, ShortCurveOrCancelWritesNothing) {
    WavRig rig;
    // 249 points is one short of a curve with data; 250 below is the first length accepted.
    rig.measured(48000, 249, 50.0f);
    rig.dialogs.answers = {rig.path("short.wav")};
    EXPECT_FALSE(rig.files.exportImpulse(kChannel));
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_EQ(rig.ui.messages[0].text, "Selected channel without data");
    // The path is still queued, so no save dialog was opened.
    EXPECT_EQ(rig.dialogs.answers.size(), 1u) << "no dialog for a curve without data";

    rig.measured(48000, 250, 50.0f);
    // With the queue empty both the save and the open dialog cancel.
    rig.dialogs.answers.clear(); // cancelled
    EXPECT_FALSE(rig.files.exportImpulse(kChannel));
    EXPECT_FALSE(rig.files.importImpulse(kChannel));
    EXPECT_EQ(rig.curve().eintraege, 250u);
    // Neither the refused short curve nor the cancelled export left a file behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(rig.path("short.wav"))));
}

TEST(ImpulseWavFiles, OfferedNameIsAFileNameOfTheChannelText) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"IS", 1, "IS.wav"},
        {"IS(2) toff 2,00 ms: valid from 500 Hz", 4, "IS(2) toff 2,00 ms_ valid from 500 Hz.wav"},
        {"a/b\\c*?", 2, "a_b_c__.wav"},
        {"", 5, "impulse5.wav"},
        {" .. ", 6, "impulse6.wav"},
    };
    for (const auto& [text, channel, name] : cases) {
        EXPECT_EQ(procedures::impulseWavName(text, channel), name) << '"' << text << '"';
    }
}
