/*
 * Tests the setup dialog's save path: reading the fields from the instrument, checking them,
 * choosing a combination line and storing everything with saveSetup. Each test builds a SetupRig.
 * The rig wires a VirtualBench's exclusive devices and callback host into a PlayRecordEngine, an
 * InterfaceSelection and AudioSetupHandlers, picks the first capture and render device, and copies
 * the resulting lines into an AudioPageChoice as the dialog would. Tests then change fields, the
 * page or stored ini values, call save, and inspect the SetupSaveResult, the ini and what
 * QueuedSetupDialogs recorded. Answers for questions must be queued in the dialogs before save is
 * called.
 */
#include "procedures/SystemSetup.h"

#include "audio/AudioSetupHandlers.h"
#include "audio/PlayRecordEngine.h"
#include "audio/device/bench/VirtualBench.h"
#include "core/Instrument.h"
#include "support/FakeDevices.h"
#include "support/FakeEngineHost.h"
#include "support/QueuedSetupDialogs.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using namespace z5;
using procedures::AudioPageChoice;
using procedures::SetupFields;

// Combination lines as the stream page lists them; selectLine compares whole strings, so the
// spacing must match the lines the handlers produce.
const std::string kLine48 = "WDM   Resolution (bit)=16  Sample rate (Hz)=48000";
const std::string kLine96 = "WDM   Resolution (bit)=16  Sample rate (Hz)=96000";
// Driver passed to onDriverSelected on the callback host page; the host page test expects this
// exact name stored as the input driver.
const std::string kBenchDriver = "z5 Virtual Bench";

// A session set up on the bench's streams at 48 kHz, calibrated, and the dialog's ports on the
// bench: what the stream page shows once its devices were chosen.
struct SetupRig {
    // The ini is set first because readSetupFields at the end copies it into fields. In these
    // tests byDriver_type 1 is the streams and 0 the callback host, and calflag 0 means nothing is
    // left to calibrate.
    SetupRig() {
        core::tinidata& ini = instrument.inidata;
        ini.ActiveAudioInterface.byDriver_type = 1;
        ini.ActiveAudioInterface.iSamplerate = 48000;
        ini.ActiveAudioInterface.iResolution = 16;
        ini.dwSystemfmax = 24000;
        ini.calflag = 0;
        // Index 1 holds the measurement folder; saving must keep it, and an empty folder field is
        // refused.
        instrument.Pfad[1] = "/home/user/Messungen";
        // The engine and the selection hold the bench's devices and host, so the bench member is
        // declared before these pointers and outlives them.
        engine = std::make_unique<audio::PlayRecordEngine>(generator, &bench.exclusiveDevices(),
                                                           &bench.callbackHost(), program);
        selection = std::make_unique<audio::InterfaceSelection>(bench.exclusiveDevices(),
                                                                bench.callbackHost());
        handlers =
            std::make_unique<audio::AudioSetupHandlers>(*selection, *engine, mixer, ini, dialogs);
        // Choosing capture 0 and render 0 yields the combination lines and the preselected one;
        // the page copies them so save sees what the dialog would show.
        const audio::InterfaceSettingsView view = handlers->onDeviceSelected(0, 0);
        page.captureIndex = 0;
        page.renderIndex = 0;
        page.captureName = selection->AudioInterfaceRecDeviceList().at(0);
        page.renderName = selection->AudioInterfacePlayDeviceList().at(0);
        page.lines = view.lines;
        page.selectedLine = view.selected;
        // Read last so the fields mirror the ini above; a test that changes the ini later must
        // read them again or save stores the old values.
        fields = procedures::readSetupFields(instrument);
    }
    // The first exact match wins; with no match the test fails but continues, and selectedLine
    // keeps its previous value.
    void selectLine(const std::string& line) {
        for (std::size_t i = 0; i < page.lines.size(); ++i) {
            if (page.lines[i] == line) {
                page.selectedLine = static_cast<int>(i);
                return;
            }
        }
        ADD_FAILURE() << "no line " << line;
    }
    // The callback host's page with the bench's driver, as it shows after a choice.
    void showHostPage() {
        // The result carries the host's input and output pairs and its own combination list. The
        // calibration mark it sets at once is reset by the host page test.
        const auto selected = handlers->onDriverSelected(kBenchDriver, true);
        page.driverName = kBenchDriver;
        page.inputPair = 0;
        page.outputPair = 0;
        // at(0) throws if the driver offers no pairs, which ends the test instead of saving an
        // empty choice.
        page.inputPairText = selected.choice.inputPairs.at(0);
        page.outputPairText = selected.choice.outputPairs.at(0);
        page.lines = selected.list.lines;
        page.selectedLine = selected.list.selected;
        // Page 0 is the callback host page and page 1 the stream page; only page 1 checks the
        // latency.
        fields.page = 0;
        // The host's current buffer size goes to save, so a stored frame size equal to it counts
        // as unchanged.
        hostFrames = bench.callbackHost().bufferFrames();
    }
    // restartMessage selects the Save + Close variant; with a changed interface it stores calflag
    // 255 instead of 254.
    procedures::SetupSaveResult save(bool restartMessage = true) {
        const procedures::SetupSavePorts ports{
            instrument, dialogs, *selection, handlers->capabilities(), 48000, hostFrames, true};
        return procedures::saveSetup(ports, fields, page, restartMessage);
    }

    core::Instrument instrument;
    audio::bench::VirtualBench bench;
    audio::SignalGenerator generator{3};
    test::FakeEngineHost program;
    test::RecordingMixer mixer;
    test::QueuedSetupDialogs dialogs;
    // Destroyed before the bench and the fakes they refer to, since members are destroyed in
    // reverse order.
    std::unique_ptr<audio::PlayRecordEngine> engine;
    std::unique_ptr<audio::InterfaceSelection> selection;
    std::unique_ptr<audio::AudioSetupHandlers> handlers;
    AudioPageChoice page;
    SetupFields fields;
    std::size_t hostFrames = 0;
};

// Every setting is given a value that differs from the rig's, the fields are read back and saved.
// Each value must survive, apart from the normalisations the save applies: rounding and the box
// auto flag.
TEST(SystemSetup, SavingWhatWasLoadedKeepsEverySettingWithItsNormalisation) {
    SetupRig rig;
    core::Instrument& in = rig.instrument;
    core::tinidata& ini = in.inidata;
    ini.iUIDesign = 2;
    ini.setupdata = {true, false, false, 3};
    ini.Ampla.splbezug_Z = 4;
    ini.Ampla.byAutosmooth = 5;
    ini.Ampla.boDoubleSmooth = false;
    ini.MessagesConfirmXYOverwriting = false;
    ini.ZBezug = 8.25f;
    ini.dbmVbezug = 775.0f;
    ini.siMicEmV = 12.5f;
    ini.siMicVu = -6.5f;
    ini.boAkustikKanalLinks = false;
    ini.stMikKorrekturDatei = "ecm8000.txt";
    ini.LatenzDefault = 20;
    ini.siImpulsfftStart = 0.12345f;
    ini.MLS_Ordnung = 12;
    ini.MLS_Samplefmax = true;
    ini.ShotLength = 3;
    ini.Ampla.siUlspkorrProzent = 1.25f;
    ini.vu_power_ampl = 12.34f;
    ini.bokorax3MikSymIn = false;
    in.vardobox.BoxType = 1;
    in.vardobox.Auto = 1;
    // Needed because the fields were read in the rig's constructor, before the values above were
    // set.
    rig.fields = procedures::readSetupFields(in);

    const procedures::SetupSaveResult result = rig.save();
    // On failure, prints the first shown message so the refusing check is visible.
    ASSERT_TRUE(result.stored) << (rig.dialogs.shown.empty() ? "" : rig.dialogs.shown[0].second);
    EXPECT_TRUE(result.close);
    EXPECT_FALSE(result.rateChanged);
    struct Case {
        const char* name;
        // Doubles let bools, ints and floats share one EXPECT_NEAR; the 1e-5 tolerance absorbs
        // float error, such as 0.1235f read as a double.
        double stored;
        double expected;
    };
    // The four setupdata members map to y default 1, y auto 0, x auto 0 and line width 3. 0.12345
    // is stored as 0.1235. Box auto falls to 0 because the box type here is 1.
    const Case cases[] = {
        {"style", ini.iUIDesign, 2},
        {"y default", ini.setupdata.xy_y_std, 1},
        {"y auto", ini.setupdata.xy_y_auto, 0},
        {"x auto", ini.setupdata.xy_x_auto, 0},
        {"line width", ini.setupdata.xylinienbreite, 3},
        {"SPL reference", ini.Ampla.splbezug_Z, 4},
        {"smoothing", ini.Ampla.byAutosmooth, 5},
        {"smooth twice", ini.Ampla.boDoubleSmooth, 0},
        {"confirm overwrite", ini.MessagesConfirmXYOverwriting, 0},
        {"Z reference", ini.ZBezug, 8.25},
        {"mV reference", ini.dbmVbezug, 775},
        {"mic sensitivity", ini.siMicEmV, 12.5},
        {"delta Vu", ini.siMicVu, -6.5},
        {"mic left", ini.boAkustikKanalLinks, 0},
        {"latency", ini.LatenzDefault, 20},
        {"impulse start, 4 decimals", ini.siImpulsfftStart, 0.1235},
        {"MLS order", ini.MLS_Ordnung, 12},
        {"MLS at the highest rate", ini.MLS_Samplefmax, 1},
        {"speaker correction", ini.Ampla.siUlspkorrProzent, 1.25},
        {"amplifier gain, 2 decimals", ini.vu_power_ampl, 12.34},
        {"box microphone symmetric", ini.bokorax3MikSymIn, 0},
        {"box type", in.vardobox.BoxType, 1},
        {"box auto, only for type 3", in.vardobox.Auto, 0},
        {"rate", ini.ActiveAudioInterface.iSamplerate, 48000},
        {"resolution", ini.ActiveAudioInterface.iResolution, 16},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.stored, c.expected, 1e-5) << c.name;
    }
    EXPECT_EQ(ini.stMikKorrekturDatei, "ecm8000.txt");
    EXPECT_EQ(in.Pfad[1], "/home/user/Messungen");
    // The dialog passes ShotLength through without writing it, so it stays 3.
    EXPECT_EQ(ini.ShotLength, 3) << "carried by the dialog, not stored by it";
}

// The page keeps capture 0 on the streams, so each case's stored driver kind and capture index
// decide whether the interface counts as new. Same gives 0, a new interface 254, and 255 with Save
// + Close or when the driver kind changes.
TEST(SystemSetup, CalibrationMarkFollowsWhatChanged) {
    struct Case {
        const char* name;
        int storedType;      // the driver kind before
        int storedCapture;   // the stored capture index before
        bool restartMessage; // Save + Close
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"same streams, same devices: nothing to calibrate", 1, 0, true, 0},
        {"another capture device: a new interface", 1, 1, false, 254},
        {"another capture device, Save + Close", 1, 1, true, 255},
        {"from the callback host to the streams", 0, 0, false, 255},
    };
    for (const Case& c : cases) {
        SetupRig rig;
        core::tinidata& ini = rig.instrument.inidata;
        // Changed after the fields were read, so these values only alter what the page is compared
        // against.
        ini.ActiveAudioInterface.byDriver_type = static_cast<std::uint8_t>(c.storedType);
        ini.SoundkartenidRec = c.storedCapture;
        rig.fields.page = 1;
        ASSERT_TRUE(rig.save(c.restartMessage).stored) << c.name;
        EXPECT_EQ(ini.calflag, c.expected) << c.name;
    }
}

TEST(SystemSetup, CalibrationMarkOnTheCallbackHostPage) {
    struct Case {
        const char* name;
        const char* storedDriver;
        bool restartMessage;
        std::uint8_t expected;
    };
    // The bench driver against the stored one: the same name leaves calflag 0, another name gives
    // 254, or 255 with Save + Close.
    const Case cases[] = {
        {"the same driver: as it was", "z5 Virtual Bench", true, 0},
        {"another driver: a new interface", "JACK default", false, 254},
        {"another driver, Save + Close", "JACK default", true, 255},
    };
    for (const Case& c : cases) {
        SetupRig rig;
        core::tinidata& ini = rig.instrument.inidata;
        ini.ActiveAudioInterface.byDriver_type = 0;
        ini.ActiveAudioInterface.stDriver_Name_In_ASIO = c.storedDriver;
        rig.showHostPage();
        // Set to the host's own size so that only the driver name can differ from the stored
        // interface.
        ini.ActiveAudioInterface.iASIOFrameSize = static_cast<int>(rig.hostFrames);
        ini.calflag = 0; // the driver choice above marks a change at once
        ASSERT_TRUE(rig.save(c.restartMessage).stored) << c.name;
        EXPECT_EQ(ini.calflag, c.expected) << c.name;
        EXPECT_EQ(ini.ActiveAudioInterface.stDriver_Name_In_ASIO, kBenchDriver);
        EXPECT_EQ(ini.ActiveAudioInterface.iASIOInId, 0);
    }
}

// A line at another rate asks once before anything is stored. Yes stores the rate, half of it as
// dwSystemfmax (96000 gives 48000), calflag 255 and the other fields. No stores nothing and keeps
// the dialog open.
TEST(SystemSetup, ANewRateIsAskedForBeforeAnythingIsStored) {
    for (const bool yes : {false, true}) {
        SetupRig rig;
        core::tinidata& ini = rig.instrument.inidata;
        rig.selectLine(kLine96);
        rig.fields.micSensitivity = "20";
        // The queued answer is consumed by the rate question during save.
        rig.dialogs.answers.push_back(yes ? core::kButtonYes : core::kButtonNo);
        // Snapshot of the audio settings, compared after a No to prove they are untouched.
        const procedures::AudioSnapshot before = procedures::takeAudioSnapshot(ini);

        const procedures::SetupSaveResult result = rig.save();
        ASSERT_EQ(rig.dialogs.questions.size(), 1u);
        EXPECT_NE(rig.dialogs.questions[0].find("Apply the new sample rate now?"),
                  std::string::npos);
        EXPECT_TRUE(result.rateChanged);
        EXPECT_EQ(result.stored, yes);
        EXPECT_EQ(result.close, yes);
        EXPECT_FALSE(result.quitAfterSetup) << "the streams reopen at the new rate";
        if (yes) {
            EXPECT_EQ(ini.ActiveAudioInterface.iSamplerate, 96000);
            EXPECT_EQ(ini.dwSystemfmax, 48000u);
            EXPECT_EQ(ini.calflag, 255) << "another rate needs a new calibration";
            EXPECT_FLOAT_EQ(ini.siMicEmV, 20.0f);
        } else {
            EXPECT_TRUE(procedures::takeAudioSnapshot(ini) == before) << "No keeps the old rate";
            EXPECT_FLOAT_EQ(ini.siMicEmV, 10.0f) << "nothing else is stored either";
        }
    }
}

// Each case puts one bad text into one field through a member pointer. Save must refuse, show one
// message naming the field, and store neither the field nor the style and confirm flags changed
// alongside it.
TEST(SystemSetup, AWrongFieldIsNamedAndNothingIsStored) {
    struct Case {
        const char* control;
        std::string SetupFields::*field;
        const char* text;
        const char* named; // what the message names
    };
    const Case cases[] = {
        {"edMICe", &SetupFields::micSensitivity, "0", "Microphone sensitivity"},
        {"edMICe", &SetupFields::micSensitivity, "-3", "Microphone sensitivity"},
        {"edMICe", &SetupFields::micSensitivity, "20000", "Microphone sensitivity"},
        {"edMICe", &SetupFields::micSensitivity, "abc", "Microphone sensitivity"},
        {"edMicOffset", &SetupFields::micDeltaVu, "x", "Delta Vu"},
        {"Edlatenz", &SetupFields::latency, "abc", "Latency"},
        {"Edlatenz", &SetupFields::latency, "-1", "Latency"},
        {"Edlatenz", &SetupFields::latency, "100", "Latency"}, // the shortest step at 48 kHz
        {"edZOhm", &SetupFields::referenceOhm, "?", "Z (Ohm)"},
        {"edUlspKorr", &SetupFields::speakerCorrection, "", "Loudspeaker correction"},
        {"pfadmessen", &SetupFields::measurementFolder, "", "measurement file path"},
    };
    for (const Case& c : cases) {
        SetupRig rig;
        core::Instrument& in = rig.instrument;
        // The style and confirm flag are changed in the fields, so the defaults still in the ini
        // afterwards show that nothing was stored.
        rig.fields.style = 2;
        rig.fields.confirmOverwrite = false;
        rig.fields.*c.field = c.text;
        const procedures::AudioSnapshot before = procedures::takeAudioSnapshot(in.inidata);

        const procedures::SetupSaveResult result = rig.save();
        EXPECT_FALSE(result.stored) << c.control << " " << c.text;
        EXPECT_FALSE(result.close) << c.control;
        ASSERT_EQ(rig.dialogs.shown.size(), 1u) << c.control;
        EXPECT_NE(rig.dialogs.shown[0].second.find(c.named), std::string::npos)
            << rig.dialogs.shown[0].second;
        // checkSetupFields reports the first wrong field's control name. With 100 as the latency
        // limit, 100 is refused and 99 passes, as the next test shows.
        EXPECT_EQ(procedures::checkSetupFields(rig.fields, 100)->control, c.control);
        EXPECT_EQ(in.inidata.iUIDesign, 1) << c.control << ": the style was not stored";
        EXPECT_TRUE(in.inidata.MessagesConfirmXYOverwriting) << c.control;
        EXPECT_TRUE(procedures::takeAudioSnapshot(in.inidata) == before) << c.control;
    }
}

// A bad latency counts only on page 1, and there 99 stays below the limit of 100.
TEST(SystemSetup, TheLatencyCountsOnlyOnTheStreamPage) {
    SetupRig rig;
    rig.fields.latency = "abc";
    rig.fields.page = 0;
    EXPECT_FALSE(procedures::checkSetupFields(rig.fields, 100).has_value());
    rig.fields.page = 1;
    rig.fields.latency = "99";
    EXPECT_FALSE(procedures::checkSetupFields(rig.fields, 100).has_value());
}

// The combination list is checked before any field. A line marked with "*" asks question 318: Yes
// closes without saving, No stays. No chosen line shows 319 and sets no_soundkarte. An empty list
// expects message number 0.
TEST(SystemSetup, TheCombinationListDecidesFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int selected;
        unsigned answer;
        bool stored;
        bool close;
        int message; // shown or asked
    };
    const std::string marked = "*WDM   Resolution (bit)=24  Sample rate (Hz)=48000";
    const Case cases[] = {
        {"no lines", {}, -1, core::kButtonYes, false, false, 0},
        {"a marked line, close without saving",
         {kLine48, marked},
         1,
         core::kButtonYes,
         false,
         true,
         318},
        {"a marked line, stay", {kLine48, marked}, 1, core::kButtonNo, false, false, 318},
        {"no line chosen", {kLine48}, -1, core::kButtonYes, false, false, 319},
    };
    for (const Case& c : cases) {
        SetupRig rig;
        rig.page.lines = c.lines;
        rig.page.selectedLine = c.selected;
        rig.dialogs.answers.push_back(c.answer);
        const procedures::SetupSaveResult result = rig.save();
        EXPECT_EQ(result.stored, c.stored) << c.name;
        EXPECT_EQ(result.close, c.close) << c.name;
        // A question takes precedence over a shown message; -1 means neither happened.
        const int number = !rig.dialogs.asked.empty()   ? rig.dialogs.asked[0]
                           : !rig.dialogs.shown.empty() ? rig.dialogs.shown[0].first
                                                        : -1;
        EXPECT_EQ(number, c.message) << c.name;
        // Only the unchosen-line case marks the sound card as missing.
        EXPECT_EQ(rig.instrument.fehler.no_soundkarte, c.message == 319) << c.name;
    }
}

// A marked 192 kHz line that the bench cannot run is refused with message 323, without a question,
// and marks the sound card as missing.
TEST(SystemSetup, AnUnsupportedFirstLineIsRefusedAsTheDeviceCannotRunIt) {
    SetupRig rig;
    rig.page.lines = {"*WDM   Resolution (bit)=24  Sample rate (Hz)=192000"};
    rig.page.selectedLine = 0;
    const procedures::SetupSaveResult result = rig.save();
    EXPECT_FALSE(result.stored);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].first, 323);
    EXPECT_TRUE(rig.instrument.fehler.no_soundkarte);
}

// interfaceLineFormat reads the resolution and rate from a line, with or without the leading "*".
// It returns no value when either number is absent or not numeric.
TEST(SystemSetup, LineFormats) {
    EXPECT_EQ(audio::interfaceLineFormat(kLine96)->rate, 96000);
    EXPECT_EQ(audio::interfaceLineFormat("*ASIO  Resolution (bit)=24  Sample rate (Hz)=44100")
                  ->resolution,
              24);
    EXPECT_FALSE(audio::interfaceLineFormat("no audio interface").has_value());
    EXPECT_FALSE(
        audio::interfaceLineFormat("WDM Resolution (bit)=  Sample rate (Hz)=x").has_value());
}

} // namespace
