#include "procedures/ThieleSmallRun.h"

#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/NumberFormat.h"
#include "core/ProcedureRegistry.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"
#include "procedures/ImpedanceResponse.h"
#include "procedures/SteppedSineSweep.h"
#include "settings/NumberText.h"

#include <algorithm>
#include <cmath>

namespace z5::procedures {

namespace {

constexpr std::uint32_t kPointsPerDecade = 90; // both runs, whatever the Z slider says
constexpr double kLowestResonanceHz = 15.0;
constexpr std::uint32_t kLowestSecondRunHz = 10;
// The Re estimate reads the impedance at these frequencies and takes the lowest.
constexpr std::uint32_t kReProbesHz[] = {100, 150, 200, 300, 500, 700, 1000};

std::string text(const core::Instrument& in, const std::string& english) {
    return in.texts.translate(english, 0);
}

std::string fixed(double value, int decimals) {
    return core::formatFixedForUser(value, decimals);
}

// A value as typed: the fewest decimals from `fewest` up to `most` that show it exactly.
std::string asTyped(double value, int fewest, int most) {
    int decimals = fewest;
    while (decimals < most) {
        const double scale = std::pow(10.0, decimals);
        if (std::abs(std::round(value * scale) - value * scale) < 1e-6) {
            break;
        }
        ++decimals;
    }
    return fixed(value, decimals);
}

std::string decimalsNote(const core::Instrument& in, int decimals, const char* unit) {
    return "\n" + text(in, "The field keeps") + " " + std::to_string(decimals) + " " +
           text(in, "decimals") + " (" + fixed(std::pow(10.0, -decimals), decimals) + " " + unit +
           ")";
}

} // namespace

TypedNumber readTypedNumber(const std::string& typed, int decimals) {
    // Read with more decimals than any field holds; what rounding to the field's would change
    // is a value the field cannot hold.
    constexpr int kReadDecimals = 9;
    TypedNumber number;
    const std::optional<double> exact = settings::readFieldNumber(typed, kReadDecimals);
    const std::optional<double> held = settings::readFieldNumber(typed, decimals);
    if (!exact || !held) {
        return number;
    }
    if (std::abs(*exact - *held) > 1e-9 * std::max(1.0, std::abs(*exact))) {
        number.tooFine = true;
        return number;
    }
    number.value = *held;
    return number;
}

ThieleSmallRun::ThieleSmallRun(ProcedureContext context, ImpedanceResponse& impedance,
                               Arrange arrange)
    : m_context(context), m_impedance(impedance), m_arrange(std::move(arrange)) {}

void ThieleSmallRun::arrange(ThsSetup setup, const ThsInputs& inputs) {
    if (m_arrange) {
        m_arrange(setup, inputs);
    }
}

bool ThieleSmallRun::fail(const std::string& message) {
    core::FehlerMeldung(m_context.ui, text(m_context.instrument, message));
    return false;
}

std::optional<TypedNumber> ThieleSmallRun::readField(const std::string& typed, int decimals,
                                                     const char* message, const char* unit) {
    const TypedNumber number = readTypedNumber(typed, decimals);
    if (number.tooFine) {
        fail(text(m_context.instrument, message) +
             decimalsNote(m_context.instrument, decimals, unit));
        return std::nullopt;
    }
    return number;
}

// The panel's inputs in the order the measurement checks them, each as typed. Sd may be given
// as a cone diameter; the field keeps what the user typed.
std::optional<ThieleSmallRun::Inputs> ThieleSmallRun::readInputs() {
    core::PanelState& panel = m_context.instrument.panel;
    const auto inRange = [](double value, FieldRange range) {
        return value >= range.lowest && value <= range.highest;
    };
    Inputs inputs;
    inputs.values.closedBox = panel.lcr;
    const std::optional<TypedNumber> volume =
        readField(panel.editvolc1, kVolumeDecimals, "Volume input wrong", "dm3");
    if (!volume) {
        return std::nullopt;
    }
    inputs.values.boxLitres = volume->value.value_or(0.0);
    inputs.volumeText = asTyped(inputs.values.boxLitres, 2, kVolumeDecimals);
    // Text that is no number is refused even when the box is not used ("x" was taken as 0).
    if (!volume->value || (panel.lcr && !inRange(inputs.values.boxLitres, kBoxRangeLitres)) ||
        (!panel.lcr && inputs.values.boxLitres != 0.0 &&
         !inRange(inputs.values.boxLitres, kBoxRangeLitres))) {
        fail(rangeText("Volume input wrong", kBoxRangeLitres, "dm3"));
        return std::nullopt;
    }
    const std::optional<TypedNumber> re =
        readField(panel.ree, kReDecimals, "Input DC resistor Re wrong", "Ohm");
    if (!re) {
        return std::nullopt;
    }
    // A field left at 0 asks for Re from the free-air curve (a first start measures).
    inputs.estimateRe = re->value && *re->value == 0.0;
    if (!inputs.estimateRe && (!re->value || !inRange(*re->value, kReRangeOhms))) {
        // Without a DC resistance there is no Q: the measured minimum is no substitute for it
        // ("Rdc=" gives an estimate the user can accept).
        if (!re->value) {
            panel.ree = "0";
        }
        fail(rangeText("Input DC resistor Re wrong", kReRangeOhms, "Ohm"));
        return std::nullopt;
    }
    inputs.values.Re = *re->value;
    const std::optional<TypedNumber> mass =
        readField(panel.masse, kMassDecimals, "Input mass wrong", "g");
    if (!mass) {
        return std::nullopt;
    }
    inputs.values.massGrams = mass->value.value_or(0.0);
    inputs.massText = asTyped(inputs.values.massGrams, 1, kMassDecimals);
    inputs.freeAirOnly = !panel.lcr && inputs.values.massGrams == 0.0;
    if (!mass->value ||
        (!panel.lcr && !inputs.freeAirOnly && !inRange(inputs.values.massGrams, kMassRangeGrams))) {
        fail(rangeText("Input mass wrong", kMassRangeGrams, "g"));
        return std::nullopt;
    }
    const std::optional<TypedNumber> sd = readField(
        panel.sdr, kSdDecimals, "Input Sd / diameter wrong", panel.mtyp == 0 ? "cm2" : "cm");
    if (!sd) {
        return std::nullopt;
    }
    // No Sd yet: the free-air parameters are measured, the ones that need the cone are not.
    inputs.freeAirOnly = inputs.freeAirOnly || (sd->value && *sd->value == 0.0);
    if (!sd->value) {
        fail(rangeText("Input Sd / diameter wrong", kSdRangeCm2, "cm2"));
        return std::nullopt;
    }
    inputs.values.SdCm2 =
        panel.mtyp == 0 ? *sd->value : coneAreaFromDiameter(*sd->value, panel.mtyp == 1);
    // The range holds for the cone area, however it was given.
    if (*sd->value != 0.0 && !inRange(inputs.values.SdCm2, kSdRangeCm2)) {
        fail(rangeText("Input Sd / diameter wrong", kSdRangeCm2, "cm2"));
        return std::nullopt;
    }
    return inputs;
}

std::string ThieleSmallRun::rangeText(const char* message, FieldRange range,
                                      const char* unit) const {
    const core::Instrument& in = m_context.instrument;
    return text(in, message) + " (" + asTyped(range.lowest, 0, 2) + " .. " +
           asTyped(range.highest, 0, 2) + " " + unit + ")";
}

// Before the second run: the free-air curve must hold the resonance with both crossings of
// sqrt(Zmax Re) (a curve that starts above fa is the lower frequency's fault, not the test
// mass's), and Re must not lie above its lowest |Z|.
bool ThieleSmallRun::freeAirCurveUsable(const Inputs& inputs, std::uint32_t fmin) {
    const core::TDatentyp& freeAir =
        *m_context.instrument.messdata(1, core::modeInfo(core::kModeZ)->slot);
    const ReCheck re = checkReAgainstMinimum(inputs.values.Re, freeAir);
    if (!re.log.empty()) {
        m_context.log.InsertLogEntry(re.ok ? core::MsgDlgType::Warning : core::MsgDlgType::Error,
                                     re.log);
    }
    if (!re.ok) {
        return fail(re.error);
    }
    if (!re.warning.empty()) {
        m_context.ui.showInfoLine(text(m_context.instrument, re.warning), core::InfoColour::Yellow);
    }
    const PeakAnalysis crossings = AnalyseImp2(freeAir, inputs.values.Re, false);
    if (crossings.faMissing) {
        return fail(lowerCrossingMissing(fmin));
    }
    return true;
}

bool ThieleSmallRun::estimateReFromFreeAir(Inputs& inputs) {
    if (!inputs.estimateRe) {
        return true;
    }
    core::Instrument& in = m_context.instrument;
    const ImpedanceFit fit =
        fitFreeAirImpedance(*in.messdata(1, core::modeInfo(core::kModeZ)->slot));
    if (!fit.ok) {
        return fail("Input DC resistor Re wrong");
    }
    inputs.values.Re = fit.Re + in.inidata.iROffset10Hz / 1000.0;
    in.panel.ree = fixed(inputs.values.Re, kReDecimals);
    m_context.log.InsertLogEntry(core::MsgDlgType::Information,
                                 "THS: Re from the free-air curve " + in.panel.ree + " Ohm");
    return true;
}

bool ThieleSmallRun::showFreeAirParameters() {
    core::Instrument& in = m_context.instrument;
    const ImpedanceFit fit =
        fitFreeAirImpedance(*in.messdata(1, core::modeInfo(core::kModeZ)->slot));
    if (!fit.ok) {
        return fail("Error impedance measurement");
    }
    // The textbook relations of the impedance's parts: Qes = Qms Re / Res. What needs the
    // cone's area or mass stays 0.
    core::THSTyp& d = in.thsdata;
    d = core::THSTyp{};
    d.fms = static_cast<float>(fit.fs);
    d.Qms = static_cast<float>(fit.Qms);
    d.Qes = static_cast<float>(fit.Qms * fit.Re / fit.Res);
    d.Qts = d.Qms * d.Qes / (d.Qms + d.Qes);
    d.Re = static_cast<float>(fit.Re);
    d.Le = static_cast<float>(fit.LeHenry * 1000.0);
    const std::string line = "fs=" + fixed(d.fms, 2) + "Hz, Qms=" + fixed(d.Qms, 2) +
                             ", Qes=" + fixed(d.Qes, 3) + ", Qts=" + fixed(d.Qts, 3) +
                             ", Re=" + fixed(d.Re, 3) + "Ohm, Le=" + fixed(d.Le, 3) + "mH";
    in.dateiinfo = line;
    m_context.log.InsertLogEntry(core::MsgDlgType::Information, "THS free air: " + line);
    m_context.ui.showInfoLine(line + ". " +
                                  text(in, "Enter the test mass and Sd for Mms, Cms and Vas."),
                              core::InfoColour::Black);
    if (resultsChanged) {
        resultsChanged();
    }
    return true;
}

bool ThieleSmallRun::messenTHS() {
    core::Instrument& in = m_context.instrument;
    core::UiPort& ui = m_context.ui;
    std::optional<Inputs> inputs = readInputs();
    if (!inputs) {
        return false;
    }
    // The fields are good: now the question about what the run writes over.
    const int slot = core::modeInfo(core::kModeZ)->slot;
    const bool written = !in.messdata(1, slot)->isEmpty() || !in.messdata(2, slot)->isEmpty();
    if (written && !in.ddeback.online && in.inidata.MessagesConfirmXYOverwriting &&
        ui.message(core::MsgDlgType::Warning,
                   in.texts.text(165) + " " +
                       in.texts.pick("(channels 1 and 2)", "(Kanäle 1 und 2)"),
                   core::kButtonYes | core::kButtonNo) != core::kButtonYes) {
        return false;
    }
    const std::uint32_t fmin = frequencyInput(ui.fminText(), 20);
    const std::uint32_t fmax = frequencyInput(ui.fmaxText(), 20000);
    if (ui.message(core::MsgDlgType::Confirmation,
                   text(in, "Is the resonant frequency in the expected range: ") +
                       std::to_string(fmin) + " ... " + std::to_string(fmax) + " Hz ?",
                   core::kButtonYes | core::kButtonNo) != core::kButtonYes) {
        return false;
    }
    if (ui.message(core::MsgDlgType::Information,
                   text(in, "Free-air measuring of the driver without an additional weight"),
                   core::kButtonOk | core::kButtonCancel) != core::kButtonOk) {
        return false;
    }

    // Run 1: free air into channel 1, over the mode's range.
    m_context.audio.announceMode(core::kModeTHS, false);
    arrange(ThsSetup::FreeAir, inputs->values);
    const bool first = m_impedance.sweep(1, {fmin, fmax, kPointsPerDecade});
    const core::TDatentyp& freeAir = *in.messdata(1, core::modeInfo(core::kModeZ)->slot);
    if (!first) {
        arrange(ThsSetup::Finished);
        return false;
    }
    if (!estimateReFromFreeAir(*inputs)) {
        arrange(ThsSetup::Finished);
        return false;
    }
    if (inputs->freeAirOnly) {
        arrange(ThsSetup::Finished);
        return showFreeAirParameters();
    }
    const PeakAnalysis peak = AnalyseImp2(freeAir, inputs->values.Re, true);
    if (!peak.ok) {
        arrange(ThsSetup::Finished);
        return fail(peak.error);
    }
    const double fms = peak.peak.fs;
    if (fms <= kLowestResonanceHz) {
        arrange(ThsSetup::Finished);
        return fail(text(in, "Resonant frequency without weight too low (<15Hz): ") +
                    fixed(fms, 1));
    }
    if (!freeAirCurveUsable(*inputs, fmin)) {
        arrange(ThsSetup::Finished);
        return false;
    }

    // Run 2 around the loaded resonance (a mass lowers it, a box raises it): from a third to
    // three times the free-air resonance.
    const auto whole = static_cast<std::uint32_t>(std::trunc(fms));
    const std::uint32_t from = std::max(kLowestSecondRunHz, whole / 3);
    const std::uint32_t to = 3 * whole;
    // The display shows the second run's end while it runs, and the user's again afterwards.
    const std::string userFmax = ui.fmaxText();
    ui.setFmaxText(std::to_string(to));
    const std::string second =
        inputs->values.closedBox
            ? text(in, "Measuring of the driver in the closed box") + "\nfms1=" + fixed(fms, 1) +
                  "Hz, V=" + inputs->volumeText + " dm3"
            : text(in, "Free-air measuring of the driver WITH additional weight") +
                  "\nfms1=" + fixed(fms, 1) + "Hz, m=" + inputs->massText + " g.";
    if (ui.message(core::MsgDlgType::Information, second, core::kButtonOk | core::kButtonAbort) !=
        core::kButtonOk) {
        arrange(ThsSetup::Finished);
        ui.setFmaxText(userFmax);
        return false;
    }
    arrange(inputs->values.closedBox ? ThsSetup::InBox : ThsSetup::WithMass, inputs->values);
    const bool secondRun = m_impedance.sweep(2, {from, to, kPointsPerDecade});
    arrange(ThsSetup::Finished);
    ui.setFmaxText(userFmax);
    if (!secondRun) {
        return false;
    }
    return evaluate(*inputs);
}

bool ThieleSmallRun::calcthsdataClick() {
    std::optional<Inputs> inputs = readInputs();
    if (!inputs || !estimateReFromFreeAir(*inputs)) {
        return false;
    }
    return inputs->freeAirOnly ? showFreeAirParameters() : evaluate(*inputs);
}

bool ThieleSmallRun::evaluate(const Inputs& inputs) {
    core::Instrument& in = m_context.instrument;
    const int slot = core::modeInfo(core::kModeZ)->slot;
    const ThsResult result = CalcTHS(*in.messdata(1, slot), *in.messdata(2, slot), inputs.values);
    in.thsdata = result.data;
    if (!result.log.empty()) {
        m_context.log.InsertLogEntry(core::MsgDlgType::Error, result.log);
    }
    if (!result.ok) {
        if (resultsChanged) {
            resultsChanged();
        }
        return fail(result.error);
    }
    ZeigeTHSdaten(inputs, result.LeAtHz);
    if (!result.warning.empty()) {
        m_context.ui.showInfoLine(text(in, result.warning), core::InfoColour::Yellow);
    }
    return true;
}

void ThieleSmallRun::ZeigeTHSdaten(const Inputs& inputs, double LeAtHz) {
    core::Instrument& in = m_context.instrument;
    const core::THSTyp& d = in.thsdata;
    core::ChartPort& chart = m_context.chart;
    const int view = core::kSlotImpedance;
    chart.setChannelText(1, "0 g", view);
    chart.setChannelText(
        2, inputs.values.closedBox ? inputs.volumeText + " dm3" : inputs.massText + " g", view);
    chart.setTitle(m_context.instrument.texts.translate("T-S calculation: ", 0) +
                       "Rdc=" + asTyped(inputs.values.Re, 1, kReDecimals) + "Ohm, " +
                       (inputs.values.closedBox ? "V=" + inputs.volumeText + "dm3"
                                                : "M=" + inputs.massText + "g") +
                       ", Sd=" + fixed(d.SD, 1) + "cm2",
                   view);
    in.dateiinfo = "Vas=" + fixed(d.Vas, 1) + ", Qts=" + fixed(d.Qts, 2) +
                   ", fs=" + fixed(d.fms, 2) + ", SPL=" + fixed(d.SPL, 2);
    chart.redraw();
    m_context.log.InsertLogEntry(core::MsgDlgType::Information,
                                 "THS: " + in.dateiinfo + ", Le=" + fixed(d.Le, 3) + "mH at " +
                                     fixed(LeAtHz, 0) + "Hz");
    if (resultsChanged) {
        resultsChanged();
    }
}

// The lowest corrected reading over 100 Hz..1 kHz, where the impedance comes closest to the
// DC resistance (above the resonance, below the voice coil's inductance); 0 when nothing could
// be measured. It lies above Re by the motional and inductive parts left there (0.1..3 %).
double ThieleSmallRun::lowestProbeReading() {
    m_context.ui.setBusyCursor(true);
    m_context.audio.announceMode(core::kModeTHS, false);
    arrange(ThsSetup::FreeAir);
    double lowest = 0.0;
    for (const std::uint32_t f : kReProbesHz) {
        const double r = m_impedance.GetRtest(false, f);
        if (r > 0.0 && (lowest == 0.0 || r < lowest)) {
            lowest = r;
        }
    }
    arrange(ThsSetup::Finished);
    m_context.ui.setBusyCursor(false);
    return lowest;
}

std::optional<double> ThieleSmallRun::sbgetreeClick() {
    core::Instrument& in = m_context.instrument;
    core::UiPort& ui = m_context.ui;
    if (ui.message(core::MsgDlgType::Information,
                   text(in, "Driver resonant frequency peak far away from 20Hz (50-60Hz)?"),
                   core::kButtonYes | core::kButtonNo) != core::kButtonYes) {
        return std::nullopt;
    }
    const ImpedanceFit fit =
        fitFreeAirImpedance(*in.messdata(1, core::modeInfo(core::kModeZ)->slot));
    const double measured = fit.ok ? fit.Re : lowestProbeReading();
    if (measured <= 0.0) {
        fail("Error impedance measurement");
        return std::nullopt;
    }
    const double re = in.inidata.iROffset10Hz / 1000.0 + measured;
    m_context.log.InsertLogEntry(
        core::MsgDlgType::Information,
        "THS: Rdc=" + fixed(re, kReDecimals) + "Ohm " +
            (fit.ok ? "from the free-air curve (fit within " + fixed(100 * fit.rmsError, 3) + " %)"
                    : std::string("from the lowest reading 100..1000 Hz")));
    in.panel.ree = fixed(re, kReDecimals);
    // The readings' level reports belong to no measurement: a successful estimate leaves no
    // signal error behind.
    in.fehler.signal = false;
    in.fehler.signalover = false;
    in.fehler.signalunder = false;
    ui.setLevelIndicatorsGrey();
    ui.showInfoLine("Rdc=" + in.panel.ree + "Ohm", core::InfoColour::Black);
    if (resultsChanged) {
        resultsChanged();
    }
    return re;
}

void ThieleSmallRun::registerWith(core::ProcedureRegistry& registry) {
    registry.add(core::kModeTHS, [this](const core::ProcedureCall&) { return messenTHS(); });
}

} // namespace z5::procedures
