/*
 * Tests the ALSA mixer at two levels: the rules that choose which mixer switches to set for the
 * playback line and the recording path, and AlsaMixer, which resolves endpoints to card names,
 * opens cards through an injected opener and applies those rules. Behind the fixture is a fake
 * sound system of three cards. Each card's CardState counts opens and closes and logs every switch
 * a FakeCard sets. The tests call the mixer in the orders the program uses, then check the logs
 * and open counts. They also check that missing cards, unplugged cards and failing resolvers are
 * absorbed without an exception.
 */
#include "audio/device/alsa/AlsaMixer.h"

#include "audio/device/alsa/MixerRules.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace z5::audio::device;
using namespace z5::audio::device::alsa;

// Element shorthands: p = playback switch, c = capture switch, x = exclusive capture switch.
MixerElement element(const std::string& name, const std::string& switches, unsigned index = 0) {
    // 'x' implies capture as well, so "px" yields an element with playback, capture and exclusive
    // all true.
    const bool exclusive = switches.find('x') != std::string::npos;
    // Aggregate initialisation in MixerElement's member order: name, index, playback switch,
    // capture switch, exclusive.
    return {name, index, switches.find('p') != std::string::npos,
            exclusive || switches.find('c') != std::string::npos, exclusive};
}

// "Name#index" of every switched element; fails the test when an action switches the wrong
// side or direction for its rule.
std::vector<std::string> switched(const std::vector<MixerElement>& elements,
                                  const std::vector<SwitchAction>& actions, SwitchSide side,
                                  bool on) {
    std::vector<std::string> names;
    for (const SwitchAction& a : actions) {
        // EXPECT rather than ASSERT, so a wrong action is reported and its name is still collected
        // for the comparison below.
        EXPECT_EQ(a.side, side);
        EXPECT_EQ(a.on, on);
        // at() throws std::out_of_range for an action whose element index lies past the list,
        // failing the test instead of reading beyond it.
        const MixerElement& e = elements.at(a.element);
        names.push_back(e.name + "#" + std::to_string(e.index));
    }
    return names;
}

// Expected "Name#index" lists for the three rules of one card; an empty list means the rule must
// produce no action at all.
struct RulesCase {
    const char* card;
    std::vector<MixerElement> elements;
    std::vector<std::string> waveOn;
    std::vector<std::string> waveOff;
    std::vector<std::string> recordOn;
};

// The cases show which elements the rules pass over. An element without the needed switch ("PCM"
// with "", volume-only "Master") is skipped. So are exclusive source selectors ("px", "x"), which
// are never switched for recording. The order of the result follows the order of the element list.
TEST(MixerRules, SwitchesTheWaveLineAndTheRecordingPathOfTypicalCards) {
    const std::vector<RulesCase> cases = {
        {"onboard HDA codec: PCM without switch, two ADCs",
         {element("Master", "p"), element("Headphone", "p"), element("Speaker", "p"),
          element("PCM", ""), element("Capture", "c"), element("Capture", "c", 1),
          element("Mic Boost", "")},
         {"Master#0"},
         {},
         {"Capture#0", "Capture#1"}},
        {"AC'97: inputs are an exclusive source selection behind the Capture switch",
         {element("Master", "p"), element("PCM", "p"), element("Line", "px"), element("Mic", "px"),
          element("Capture", "c")},
         {"Master#0", "PCM#0"},
         {"PCM#0"},
         {"Capture#0"}},
        {"USB interface: outputs and inputs named after the jacks",
         {element("Speaker", "p"), element("Headphone", "p"), element("Mic", "c"),
          element("Line", "c")},
         {"Speaker#0"},
         {},
         {"Mic#0", "Line#0"}},
        {"USB interface with two PCM outputs",
         {element("PCM", "p"), element("PCM", "p", 1), element("Mic", "c")},
         {"PCM#0", "PCM#1"},
         {"PCM#0", "PCM#1"},
         {"Mic#0"}},
        {"Master and Capture with volume only",
         {element("Master", ""), element("Front", "p"), element("Capture", ""),
          element("Line", "c"), element("Input Source", "x")},
         {"Front#0"},
         {},
         {"Line#0"}},
        {"only an exclusive source selection: nothing to switch on",
         {element("Mic", "x"), element("Line", "x")},
         {},
         {},
         {}},
        {"card without elements", {}, {}, {}, {}},
    };
    for (const RulesCase& c : cases) {
        // Labels any failure inside the loop with the card's description.
        SCOPED_TRACE(c.card);
        // Each rule is checked with the side and direction its actions must carry: playback on,
        // playback off, capture on.
        EXPECT_EQ(switched(c.elements, waveOutOnActions(c.elements), SwitchSide::Playback, true),
                  c.waveOn);
        EXPECT_EQ(switched(c.elements, waveOutOffActions(c.elements), SwitchSide::Playback, false),
                  c.waveOff);
        EXPECT_EQ(switched(c.elements, recordOnActions(c.elements), SwitchSide::Capture, true),
                  c.recordOn);
    }
}

// What one card of the fake sound system went through.
struct CardState {
    // Incremented by FakeCard's constructor and destructor, so opened minus closed is the number
    // of live handles to this card.
    int opened = 0;
    int closed = 0;
    // While set, setSwitch fails and the fixture's opener returns nullptr for the card.
    bool unplugged = false;
    std::vector<std::string> log; // "Master#0 playback on", ...
};

// An onboard codec with Master, PCM and Capture switches; while unplugged every switch fails,
// as on a handle whose card was removed.
class FakeCard final : public MixerCard {
public:
    // The state lives in the fixture's std::map, whose element references stay valid while other
    // keys are added, so the reference is stable.
    explicit FakeCard(CardState& state) : m_state(state) { ++m_state.opened; }
    ~FakeCard() override { ++m_state.closed; }

    // Every card reports the same three elements, whatever its name.
    std::vector<MixerElement> elements() override {
        return {element("Master", "p"), element("PCM", "p"), element("Capture", "c")};
    }
    bool setSwitch(const MixerElement& e, SwitchSide side, bool on) override {
        // Fails without logging, so a log stays empty while the card is unplugged.
        if (m_state.unplugged) {
            return false;
        }
        m_state.log.push_back(e.name + "#" + std::to_string(e.index) +
                              (side == SwitchSide::Playback ? " playback" : " capture") +
                              (on ? " on" : " off"));
        return true;
    }

private:
    CardState& m_state;
};

// Render endpoints 0, 1 and capture endpoints 0, 1 on three cards; endpoint 2 of each list
// is not an ALSA card (a JACK or bench endpoint).
class AlsaMixerFixture : public ::testing::Test {
protected:
    // The three fake cards by name; the fixture's resolver and opener refer to them.
    std::map<std::string, CardState> cards{{"hw:A", {}}, {"hw:B", {}}, {"hw:C", {}}};

    CardResolver resolver() {
        // Maps render endpoints 0 and 1 to hw:A and hw:B, and capture endpoints 0 and 1 to hw:A
        // and hw:C; endpoint 2 and any index outside 0..2 give the empty string.
        return [](DataFlow flow, int index) -> std::string {
            const char* render[] = {"hw:A", "hw:B", ""};
            const char* capture[] = {"hw:A", "hw:C", ""};
            if (index < 0 || index > 2) {
                return "";
            }
            return flow == DataFlow::Render ? render[index] : capture[index];
        };
    }
    MixerCardOpener opener() {
        // Captures this, so opened cards update the fixture's states; unknown names, including the
        // empty one, and unplugged cards yield nullptr.
        return [this](const std::string& name) -> std::unique_ptr<MixerCard> {
            const auto card = cards.find(name);
            if (card == cards.end() || card->second.unplugged) {
                return nullptr;
            }
            return std::make_unique<FakeCard>(card->second);
        };
    }
    // Returns the entries and clears them, so each check sees only what happened since the
    // previous call for that card; operator[] would add a default state for an unknown name.
    std::vector<std::string> log(const std::string& card) {
        std::vector<std::string> entries = cards[card].log;
        cards[card].log.clear();
        return entries;
    }
    // Total opens over all cards, for checking that handles were reused.
    int opens() const {
        int n = 0;
        for (const auto& [name, state] : cards) {
            n += state.opened;
        }
        return n;
    }
};

// With endpoints (1, 1), playback goes to hw:B and recording to hw:C, and hw:A (endpoint 0 of both
// lists) is left untouched.
TEST_F(AlsaMixerFixture, SwitchesTheWaveLineOnTheRenderCardAndRecordingOnTheCaptureCard) {
    AlsaMixer mixer(resolver(), true, opener());
    mixer.ReloadWin10AllMixerData();
    mixer.SetWin10ActiveMixer(1, 1);

    // The calling order around a measurement.
    mixer.WDMMixerEnabled(1);
    mixer.ReloadAllMixerData();
    mixer.WaveOutEinDLL();
    // Both MMPlayOn calls, with arguments 0 and 1, each give one identical "Capture#0 capture on"
    // entry on the capture card.
    mixer.MMPlayOn(0);
    mixer.MMPlayOn(1);
    // Only PCM is switched off again; Master stays on, as the second log entry list shows.
    mixer.WaveOutAusDLL();
    mixer.WDMMixerEnabled(0);

    EXPECT_EQ(log("hw:B"), (std::vector<std::string>{"Master#0 playback on", "PCM#0 playback on",
                                                     "PCM#0 playback off"}));
    EXPECT_EQ(log("hw:C"),
              (std::vector<std::string>{"Capture#0 capture on", "Capture#0 capture on"}));
    EXPECT_TRUE(log("hw:A").empty());
}

TEST_F(AlsaMixerFixture, ReloadReleasesTheOldCardsAndOpensTheActiveOnes) {
    AlsaMixer mixer(resolver(), true, opener());
    // Render and capture endpoint 0 both resolve to hw:A, which is opened only once.
    mixer.ReloadAllMixerData(); // render and capture endpoint 0: one card
    EXPECT_EQ(cards["hw:A"].opened, 1);

    mixer.SetWin10ActiveMixer(1, 1);
    mixer.ReloadWin10AllMixerData();
    // Reloading after selecting (1, 1) closes the hw:A handle and leaves exactly one live handle
    // each on hw:B and hw:C.
    EXPECT_EQ(cards["hw:A"].closed, 1);
    EXPECT_EQ(cards["hw:B"].opened - cards["hw:B"].closed, 1);
    EXPECT_EQ(cards["hw:C"].opened - cards["hw:C"].closed, 1);

    // Switching uses the handles the reload opened.
    mixer.WaveOutEinDLL();
    mixer.MMPlayOn(0);
    // Three opens in all: hw:A once, then hw:B and hw:C once each; the switching opened nothing
    // new.
    EXPECT_EQ(opens(), 3);
}

TEST_F(AlsaMixerFixture, DisabledAccessOpensAndSwitchesNothing) {
    // The second argument false disables mixer access from the start.
    AlsaMixer mixer(resolver(), false, opener());
    const auto everything = [&] {
        mixer.ReloadAllMixerData();
        mixer.ReloadWin10AllMixerData();
        mixer.WaveOutEinDLL();
        mixer.MMPlayOn(0);
        mixer.WaveOutAusDLL();
    };
    everything();
    // The endpoints chosen while disabled are the ones switched once access is allowed.
    mixer.SetWin10ActiveMixer(1, 1);
    everything();
    EXPECT_EQ(opens(), 0);

    mixer.WDMMixerEnabled(1);
    mixer.WaveOutEinDLL();
    mixer.MMPlayOn(0);
    // Two playback switches (Master, PCM) on hw:B and one capture switch on hw:C.
    EXPECT_EQ(log("hw:B").size(), 2u);
    EXPECT_EQ(log("hw:C").size(), 1u);

    // Disabling again silences every operation, the reloads included.
    mixer.WDMMixerEnabled(0);
    everything();
    EXPECT_TRUE(log("hw:B").empty());
    EXPECT_TRUE(log("hw:C").empty());
}

TEST_F(AlsaMixerFixture, ACardThatWentAwayIsOpenedAfreshWhenItIsBack) {
    AlsaMixer mixer(resolver(), true, opener());
    // No endpoint was selected, so endpoint 0 (hw:A) is opened on first use and Master and PCM are
    // switched.
    mixer.WaveOutEinDLL();
    EXPECT_EQ(log("hw:A").size(), 2u);

    cards["hw:A"].unplugged = true;
    mixer.WaveOutEinDLL(); // fails on the stale handle, which is released
    mixer.WaveOutEinDLL(); // cannot be opened
    EXPECT_TRUE(log("hw:A").empty());
    // Only the stale handle was closed; the failed open created no card object.
    EXPECT_EQ(cards["hw:A"].closed, 1);

    cards["hw:A"].unplugged = false;
    mixer.WaveOutEinDLL();
    EXPECT_EQ(log("hw:A").size(), 2u);
    // The card is opened a second time rather than reusing the released handle.
    EXPECT_EQ(cards["hw:A"].opened, 2);
}

// Every operation in the orders the program calls them, on one mixer.
void runEveryOperation(Mixer& mixer) {
    mixer.ReloadWin10AllMixerData();
    mixer.SetWin10ActiveMixer(0, 0);
    mixer.WDMMixerEnabled(1);
    mixer.ReloadAllMixerData();
    mixer.WaveOutEinDLL();
    mixer.MMPlayOn(0);
    mixer.MMPlayOn(255);
    mixer.WaveOutAusDLL();
    mixer.WDMMixerEnabled(0);
    mixer.SetWin10ActiveMixer(-1, 7);
    mixer.WDMMixerEnabled(1);
    mixer.WaveOutEinDLL();
    mixer.WaveOutAusDLL();
}

TEST_F(AlsaMixerFixture, EndpointsWithoutCardAndFailingResolversDoNothing) {
    AlsaMixer noCard(resolver(), true, opener());
    // Endpoint 2 of both lists resolves to the empty string, so no card is opened and nothing is
    // switched.
    noCard.SetWin10ActiveMixer(2, 2);
    noCard.ReloadAllMixerData();
    noCard.WaveOutEinDLL();
    noCard.MMPlayOn(0);
    noCard.WaveOutAusDLL();
    EXPECT_EQ(opens(), 0);

    // Every resolver call throws; the mixer must swallow the exception in each operation.
    AlsaMixer throwing([](DataFlow, int) -> std::string { throw std::runtime_error("gone"); }, true,
                       opener());
    EXPECT_NO_THROW(runEveryOperation(throwing));
    AlsaMixer unresolved(nullptr, true, opener());
    EXPECT_NO_THROW(runEveryOperation(unresolved));
    // None of the three mixers opened a card.
    EXPECT_EQ(opens(), 0);
}

// Without a sound card (as on the build machines) the alsa-lib side opens nothing and every
// operation returns quietly.
TEST(AlsaMixer, WithoutASoundCardEveryOperationIsANoOp) {
    // Empty names and names of cards the system does not have give no handle.
    EXPECT_EQ(openAlsaMixerCard(""), nullptr);
    EXPECT_EQ(openAlsaMixerCard("hw:CARD=z5none"), nullptr);

    for (const char* card : {"", "hw:CARD=z5none"}) {
        SCOPED_TRACE(card);
        for (const bool enabled : {true, false}) {
            // Built without an opener argument, once with access enabled and once disabled.
            AlsaMixer mixer([card](DataFlow, int) { return std::string(card); }, enabled);
            EXPECT_NO_THROW(runEveryOperation(mixer));
        }
    }
}

} // namespace
