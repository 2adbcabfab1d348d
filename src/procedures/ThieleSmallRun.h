#pragma once

#include "procedures/ProcedureContext.h"
#include "procedures/ThieleSmall.h"

#include <functional>
#include <optional>
#include <string>

namespace z5::core {
class ProcedureRegistry;
}

namespace z5::procedures {

class ImpedanceResponse;

// A number typed into a field of the T-S panel, kept as typed: read the tolerant way (either
// decimal separator). A text with more decimals than the field holds (`decimals`) is refused
// (`tooFine`), never rounded; no value when no format reads it.
struct TypedNumber {
    std::optional<double> value;
    bool tooFine = false;
};
TypedNumber readTypedNumber(const std::string& text, int decimals);

// What each field holds, decimals: Re to 0.1 mOhm (a data sheet's 3.45 Ohm, an estimate), the
// test mass to 1 mg, the box to 1 cm³, Sd to 0.01 cm².
inline constexpr int kReDecimals = 4;
inline constexpr int kMassDecimals = 3;
inline constexpr int kVolumeDecimals = 3;
inline constexpr int kSdDecimals = 2;
// The sensible range of each field (a value outside is a typing error, not a driver): the
// test mass 0.1 .. 1000 g (a tenth of a gram still moves the resonance of a 1 g cone), Sd
// 1 .. 5000 cm² (a tweeter to an 80 cm woofer), the box 0.01 .. 1000 dm³, Re 0.5 .. 100 Ohm.
// 0 in the mass, Sd or Re field means "not given".
struct FieldRange {
    double lowest;
    double highest;
};
inline constexpr FieldRange kMassRangeGrams{0.1, 1000.0};
inline constexpr FieldRange kSdRangeCm2{1.0, 5000.0};
inline constexpr FieldRange kBoxRangeLitres{0.01, 1000.0};
inline constexpr FieldRange kReRangeOhms{0.5, 100.0};
inline constexpr double kLightestMassGrams = kMassRangeGrams.lowest;

// What the driver must carry for a run of the Thiele-Small measurement.
enum class ThsSetup {
    FreeAir,  // the bare driver in free air
    WithMass, // the test mass on the cone
    InBox,    // the driver in the closed box
    Finished, // back to what the user had
};

// The Thiele-Small measurement (mode THS): two impedance sweeps of the driver, free air into
// channel 1, then with the test mass (or in the closed box) into channel 2, evaluated into
// `thsdata` and shown on the panel and the chart. Main thread.
class ThieleSmallRun {
public:
    // `arrange` puts the driver in the state a run needs, with the test mass or box of the
    // inputs (the virtual bench does it itself; on a real bench the messages ask the user).
    using Arrange = std::function<void(ThsSetup, const ThsInputs&)>;
    ThieleSmallRun(ProcedureContext context, ImpedanceResponse& impedance, Arrange arrange = {});

    // The guided measurement (`messenTHS`); false when it ended early or the evaluation
    // failed.
    bool messenTHS();
    // "T-S renew calculation": the evaluation of the two stored curves with the panel's
    // current inputs (`calcthsdataClick`).
    bool calcthsdataClick();
    // "Rdc=": estimates Re and writes it into the panel's field, unrounded: from the textbook
    // fit of the free-air curve in channel 1 when there is one that fits, else from the lowest
    // impedance between 100 Hz and 1 kHz. Nothing when the user declines or nothing could be
    // measured. A successful estimate shows its value in the information line.
    std::optional<double> sbgetreeClick();

    void registerWith(core::ProcedureRegistry& registry);

    // The results changed: the panel shows `thsdata` again.
    std::function<void()> resultsChanged;

private:
    struct Inputs {
        ThsInputs values;
        std::string massText;
        std::string volumeText;
        // Re left at 0: taken from the fit of the free-air curve. No test mass (added-mass
        // method) or no Sd: the free-air run alone, with the parameters it gives.
        bool estimateRe = false;
        bool freeAirOnly = false;
    };
    std::optional<Inputs> readInputs();
    // A field's message with its sensible range.
    std::string rangeText(const char* message, FieldRange range, const char* unit) const;
    // A field as typed; nothing (and `message` with the field's decimals in `unit`) when it
    // holds more decimals than the field keeps.
    std::optional<TypedNumber> readField(const std::string& typed, int decimals,
                                         const char* message, const char* unit);
    bool evaluate(const Inputs& inputs);
    void ZeigeTHSdaten(const Inputs& inputs, double LeAtHz);
    bool fail(const std::string& text);
    bool freeAirCurveUsable(const Inputs& inputs, std::uint32_t fmin);
    // Re from the free-air curve when the field was left at 0; false (said) when no fit.
    bool estimateReFromFreeAir(Inputs& inputs);
    // The free-air run's own parameters (fs, Qms, Qes, Qts, Re, Le) in the information line.
    bool showFreeAirParameters();
    double lowestProbeReading();
    void arrange(ThsSetup setup, const ThsInputs& inputs = {});

    ProcedureContext m_context;
    ImpedanceResponse& m_impedance;
    Arrange m_arrange;
};

} // namespace z5::procedures
