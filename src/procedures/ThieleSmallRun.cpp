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

} // namespace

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

// The panel's inputs in the order the measurement checks them. Sd may be given as a cone
// diameter; the field keeps what the user typed.
std::optional<ThieleSmallRun::Inputs> ThieleSmallRun::readInputs() {
    core::PanelState& panel = m_context.instrument.panel;
    Inputs inputs;
    inputs.values.closedBox = panel.lcr;
    const std::optional<double> volume = settings::readFieldNumber(panel.editvolc1, 2);
    inputs.values.boxLitres = volume.value_or(0.0);
    inputs.volumeText = fixed(inputs.values.boxLitres, 2);
    if (panel.lcr && inputs.values.boxLitres <= 0.0) {
        fail("Volume input wrong");
        return std::nullopt;
    }
    const std::optional<double> re = settings::readFieldNumber(panel.ree, 1);
    if (!re || *re <= 0.0) {
        // Without a DC resistance there is no Q: the measured minimum is no substitute for it
        // ("Rdc=" gives an estimate the user can accept).
        if (!re) {
            panel.ree = "0";
        }
        fail("Input DC resistor Re wrong");
        return std::nullopt;
    }
    inputs.values.Re = *re;
    const double mass = settings::readFieldNumber(panel.masse, 1).value_or(0.0);
    inputs.values.massGrams = mass;
    inputs.massText = fixed(mass, 1);
    if (!panel.lcr && mass < 1.0) {
        fail("Input mass wrong");
        return std::nullopt;
    }
    const double sd = settings::readFieldNumber(panel.sdr, 1).value_or(0.0);
    if (sd < 1.0) {
        fail("Input Sd / diameter wrong");
        return std::nullopt;
    }
    inputs.values.SdCm2 = panel.mtyp == 0 ? sd : coneAreaFromDiameter(sd, panel.mtyp == 1);
    return inputs;
}

bool ThieleSmallRun::messenTHS() {
    core::Instrument& in = m_context.instrument;
    core::UiPort& ui = m_context.ui;
    const std::optional<Inputs> inputs = readInputs();
    if (!inputs) {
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
            : text(in, "Free-air measuring of the driver WITH additional weight") + "\nfms1=" +
                  fixed(fms, 1) + "Hz, m=" + inputs->massText + " gr.";
    if (ui.message(core::MsgDlgType::Information, second,
                   core::kButtonOk | core::kButtonAbort) != core::kButtonOk) {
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
    const std::optional<Inputs> inputs = readInputs();
    return inputs && evaluate(*inputs);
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
    chart.setChannelText(1, "0 gr");
    chart.setChannelText(2, inputs.values.closedBox ? inputs.volumeText + " dm3"
                                                    : inputs.massText + "gr");
    chart.setTitle("T-S calculation: Rdc=" + fixed(d.Re, 1) + "Ohm, " +
                   (inputs.values.closedBox ? "V=" + inputs.volumeText + "dm3"
                                            : "M=" + inputs.massText + "gr") +
                   ", Sd=" + fixed(d.SD, 1) + "cm2");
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

std::optional<double> ThieleSmallRun::sbgetreeClick() {
    core::Instrument& in = m_context.instrument;
    core::UiPort& ui = m_context.ui;
    if (ui.message(core::MsgDlgType::Information,
                   text(in, "Driver resonant frequency peak far away from 20Hz (50-60Hz)?"),
                   core::kButtonYes | core::kButtonNo) != core::kButtonYes) {
        return std::nullopt;
    }
    ui.setBusyCursor(true);
    m_context.audio.announceMode(core::kModeTHS, false);
    arrange(ThsSetup::FreeAir);
    // Above the resonance and below the voice coil's inductance the impedance comes closest to
    // the DC resistance: the lowest corrected reading over 100 Hz..1 kHz.
    double lowest = 0.0;
    for (const std::uint32_t f : kReProbesHz) {
        const double r = m_impedance.GetRtest(false, f);
        if (r > 0.0 && (lowest == 0.0 || r < lowest)) {
            lowest = r;
        }
    }
    arrange(ThsSetup::Finished);
    ui.setBusyCursor(false);
    if (lowest <= 0.0) {
        fail("Error impedance measurement");
        return std::nullopt;
    }
    const double re = in.inidata.iROffset10Hz / 1000.0 + lowest;
    in.panel.ree = fixed(re, 1);
    if (resultsChanged) {
        resultsChanged();
    }
    return re;
}

void ThieleSmallRun::registerWith(core::ProcedureRegistry& registry) {
    registry.add(core::kModeTHS, [this](const core::ProcedureCall&) { return messenTHS(); });
}

} // namespace z5::procedures
