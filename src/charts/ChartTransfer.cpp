/*
 * Moves curves between the instrument's store `messdata` (addressed by channel and data slot) and
 * the chart's channel arrays `Data[1..]` and its two limit curves `Intervall[1..2]`.
 * `zeige_xy_data` is the view switch. It copies a slot through `CopyOneModetoXM`, which calls
 * `data_to_xym` once per channel. It then works out the x range with `searchfminmax` and
 * `viewXRange`, applies the standard and automatic y ranges, and finishes with `Showxy`. Edits
 * travel back through `writeBack`, which finds the store entry by each channel's `DATATAG` and
 * converts dB back to percent for distortion curves. The ChartPort methods mostly set chart fields
 * and ask ChartDisplay to repaint.
 */
#include "charts/ChartTransfer.h"

#include "charts/ChannelCommands.h"
#include "charts/ChartDisplay.h"
#include "charts/XyChart.h"
#include "core/Instrument.h"
#include "core/ParseNumber.h"
#include "core/Units.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace z5::charts {

namespace {

// Indexed directly by data slot. For example, slot 3 gives index 5, so `Setystd` and `Showxy` read
// `minmaxmode.min[5]` and `max[5]`.
constexpr std::array<int, 7> kYRangeIndex = {0, 1, 5, 2, 7, 8, 10};

// x range of the view switch when no channel has data, Hz.
constexpr float kNoDataLower = 20.0f;
constexpr float kNoDataUpper = 20000.0f;

// The level-over-time view of a curve carrying a tag text: 1 .. 20 in 10 divisions.
constexpr float kTaggedLevelLower = 1.0f;
constexpr float kTaggedLevelUpper = 20.0f;
constexpr std::uint8_t kTaggedLevelDivisions = 10;

// Length cap for unit and x-axis texts copied into the chart.
constexpr std::size_t kMaxUnitText = 100;
constexpr int kDbUnitIndex = 11; // "dB"

// Any view outside the valid slot range is stored as tag 0.
std::uint8_t viewTag(int view) {
    return static_cast<std::uint8_t>(core::isValidSlot(view) ? view : 0);
}

// Chart channels are 1-based, so element 0 of `Data` is never addressed through these methods.
bool validChannel(int channel) {
    return channel >= 1 && channel <= kChartChannels;
}

} // namespace

int yRangeIndexOfSlot(int slot) {
    return core::isValidSlot(slot) ? kYRangeIndex[slot] : 0;
}

ChartTransfer::ChartTransfer(core::Instrument& instrument, XyChart& chart, ChartDisplay& display)
    : m_instrument(instrument), m_chart(chart), m_display(display) {}

// With slot 0 the same curve fills both limit curves, each shifted by its own `DATADUMMY`. For
// example, y = 3 with an offset of 1 gives 4 in that limit.
void ChartTransfer::data_to_xym(const core::TDatentyp& curve, int channel, int slot) {
    // Longer store entries are cut to their first kChartPoints points; `unchangedCut` later
    // recognises such a cut and keeps it from being written back.
    const std::uint32_t count = std::min(curve.eintraege, kChartPoints);
    if (slot == 0) {
        // An empty curve leaves the limits as they were, whereas an empty channel entry sets that
        // channel's count to 0.
        if (count == 0) {
            return;
        }
        for (int j = 1; j <= 2; ++j) {
            tdata& limit = m_chart.Intervall[j];
            std::copy_n(curve.xx.begin(), count, limit.DATAx.begin());
            std::transform(curve.yy.begin(), curve.yy.begin() + count, limit.DATAy.begin(),
                           [offset = limit.DATADUMMY](float y) { return y + offset; });
            limit.DATAxCount = count;
            limit.DATAVISIBLE = true;
            limit.DATATAG = 0;
        }
        return;
    }
    if (!validChannel(channel) || !core::isValidSlot(slot)) {
        return;
    }
    // Graphic mode 0 only for the distortion slot with `thdsingle` set; every other slot gives 1.
    m_chart.GrafikMode = slot == core::kSlotDistortion && m_instrument.panel.thdsingle ? 0 : 1;
    tdata& data = m_chart.Data[channel];
    std::copy_n(curve.xx.begin(), count, data.DATAx.begin());
    // Percent to dB here, reversed by `writeBack` with `dbToPercent`.
    if (distortionInDb(slot)) {
        std::transform(
            curve.yy.begin(), curve.yy.begin() + count, data.DATAy.begin(),
            [](float percent) { return static_cast<float>(core::percentToDb(percent)); });
    } else {
        std::copy_n(curve.yy.begin(), count, data.DATAy.begin());
    }
    data.DATAxCount = count;
    // The tag records which slot the channel came from, and `writeBack` uses it to find the store
    // entry again.
    data.DATATAG = static_cast<std::uint8_t>(slot);
}

bool ChartTransfer::distortionInDb(int slot) const {
    return slot == core::kSlotDistortion && m_instrument.panel.thd_db;
}

int ChartTransfer::CopyOneModetoXM(int slot) {
    if (slot == 0) {
        // Searches from the highest slot downward over all store channels; the `slot == 0`
        // condition ends the outer loop once any channel of a candidate slot is non-empty. If
        // nothing is found, slot stays 0 and the function returns 0.
        for (int candidate = core::kSlotCount; candidate >= 1 && slot == 0; --candidate) {
            for (int k = 1; k <= core::kChannelCount; ++k) {
                if (!m_instrument.messdata(k, candidate)->isEmpty()) {
                    slot = candidate;
                    break;
                }
            }
        }
    }
    if (!core::isValidSlot(slot)) {
        return 0;
    }
    m_chart.BasisMode = slot;
    // Every channel is copied, empty ones too, so a channel left over from another slot is reset
    // to 0 points.
    for (int k = 1; k <= kChartChannels; ++k) {
        const core::TDatentyp& entry = *m_instrument.messdata(k, slot);
        data_to_xym(entry, k, slot);
        tdata& data = m_chart.Data[k];
        data.DATAMODE = 1;
        data.DATATAG = static_cast<std::uint8_t>(slot);
        const int unit = distortionInDb(slot) ? kDbUnitIndex : entry.bEinheitIndex;
        data.dataeinheit = std::string(core::EinheitText(unit).substr(0, kMaxUnitText));
        // Every pass sets the same text, since all channels carry the same tag.
        m_chart.xAchse.INFO = std::string(core::XEinheitText(data.DATATAG));
    }
    return slot;
}

void ChartTransfer::zeige_xy_data(int slot) {
    if (!core::isValidSlot(slot)) {
        return;
    }
    core::Instrument& in = m_instrument;
    m_display.restoreIfMinimised();
    if (m_viewButton) {
        m_viewButton(slot);
    }
    // `LongModeIndex` must be set before `Showxy`, which reads it for `yminstd` and `ymaxstd`.
    const int yIndex = yRangeIndexOfSlot(slot);
    in.mode.LongModeIndex = static_cast<std::uint8_t>(yIndex);
    CopyOneModetoXM(slot);
    const std::string& levelTag = in.messdata(1, core::kSlotLevelOverTime)->sttag;
    // The tag text is read from channel 1 only. It replaces the x-axis text that `CopyOneModetoXM`
    // just set and fixes a linear 1..20 axis.
    if (slot == core::kSlotLevelOverTime && !levelTag.empty()) {
        m_chart.xAchse.LOGMODE = false;
        m_chart.xAchse.Lines = kTaggedLevelDivisions;
        m_chart.xAchse.MIN = kTaggedLevelLower;
        m_chart.xAchse.MAX = kTaggedLevelUpper;
        m_chart.xAchse.INFO = levelTag.substr(0, kMaxUnitText);
    }

    m_chart.BasisMode = slot;
    float lower = kNoDataLower;
    float upper = kNoDataUpper;
    const int withData = searchfminmax(slot, lower, upper);
    // With automatic y the current channel becomes the first one with data. With no data that is
    // 0, which leaves `xykanal` and the x axis untouched.
    const int channel = in.inidata.setupdata.xy_y_auto ? withData : m_chart.xykanal;
    viewXRange(slot, lower, upper);
    if (channel != 0) {
        // Only the impulse and level-over-time views take the computed x range here; other slots
        // keep the chart's x axis.
        if (slot == core::kSlotImpulse || slot == core::kSlotLevelOverTime) {
            m_chart.SetxAchseMinMax(lower, upper, false);
        }
        m_chart.xykanal = channel;
    }
    // The standard range is applied first, so automatic scaling overrides it when both settings
    // are on.
    if (in.inidata.setupdata.xy_y_std) {
        Setystd(yIndex);
    }
    if (in.inidata.setupdata.xy_y_auto) {
        m_chart.yautostart();
    }
    Showxy();
}

void ChartTransfer::viewXRange(int slot, float& lower, float& upper) const {
    if (slot == core::kSlotImpulse) {
        lower = 0.0f;
        // For example, a stop of 12.7 gives an x range of 0..13.
        upper = std::trunc(m_instrument.inidata.siImpulsfftStop) + 1.0f;
    }
    // An inverted range (the first x above the second-to-last one) falls back to the panel's fmin
    // and fmax texts; if either fails to parse, the inverted range is kept.
    if (lower > upper) {
        int fmin = 0;
        int fmax = 0;
        if (core::parseNumber(m_instrument.panel.fmin, fmin) &&
            core::parseNumber(m_instrument.panel.fmax, fmax)) {
            lower = static_cast<float>(fmin);
            upper = static_cast<float>(fmax);
        }
    }
}

void ChartTransfer::Showxy() {
    const core::Instrument& in = m_instrument;
    const int index = in.mode.LongModeIndex;
    // Index 0 and indices past the table leave the standard y limits unchanged.
    if (index >= 1 && index < static_cast<int>(in.inidata.minmaxmode.min.size())) {
        m_chart.yminstd = in.inidata.minmaxmode.min[index];
        m_chart.ymaxstd = in.inidata.minmaxmode.max[index];
    }
    // The limit curves' visibility follows the stored setting on each call, so
    // `setReferenceLimitsVisible` persists across view switches.
    for (int j = 1; j <= 2; ++j) {
        m_chart.Intervall[j].DATAVISIBLE = in.inidata.check_intervall_visible;
    }
    for (std::string& note : m_chart.ShowOptionString) {
        note.clear();
    }
    m_display.showChart();
}

bool ChartTransfer::unchangedCut(int channel, const core::TDatentyp& entry) const {
    const tdata& data = m_chart.Data[channel];
    // True only for a store entry longer than the chart can hold whose first kChartPoints points
    // match the chart's whole arrays exactly. Writing such an entry back would shrink it to the
    // cut.
    return entry.eintraege > kChartPoints && data.DATAxCount == kChartPoints &&
           std::equal(data.DATAx.begin(), data.DATAx.end(), entry.xx.begin()) &&
           std::equal(data.DATAy.begin(), data.DATAy.end(), entry.yy.begin());
}

void ChartTransfer::dato_from_xy() {
    for (int k = 1; k <= kChartChannels; ++k) {
        writeBack(k);
    }
    // Marks the store as changed even when every channel was skipped.
    m_instrument.aenderungsflag = true;
}

void ChartTransfer::dato_from_xy(int channel) {
    if (validChannel(channel)) {
        writeBack(channel);
        m_instrument.aenderungsflag = true;
    }
}

void ChartTransfer::writeBack(int channel) {
    const tdata& data = m_chart.Data[channel];
    // Channels tagged with a slot that the store does not know yield null and are skipped.
    core::TDatentyp* entry = m_instrument.messdata(channel, data.DATATAG);
    if (entry == nullptr || unchangedCut(channel, *entry)) {
        return; // no store entry, or one the chart shows only the start of, unchanged
    }
    std::copy_n(data.DATAx.begin(), data.DATAxCount, entry->xx.begin());
    if (distortionInDb(data.DATATAG)) {
        std::transform(data.DATAy.begin(), data.DATAy.begin() + data.DATAxCount, entry->yy.begin(),
                       [](float db) { return static_cast<float>(core::dbToPercent(db)); });
    } else {
        std::copy_n(data.DATAy.begin(), data.DATAxCount, entry->yy.begin());
    }
    // The store entry's count becomes the chart's, so points past it in the store are no longer
    // counted.
    entry->setCount(data.DATAxCount);
}

int ChartTransfer::searchfminmax(int slot, float& lower, float& upper) const {
    // The caller's values are overwritten, so the no-data default holds whenever nothing is found.
    lower = kNoDataLower;
    upper = kNoDataUpper;
    for (int k = 1; k <= core::kChannelCount; ++k) {
        const core::TDatentyp* entry = m_instrument.messdata(k, slot);
        if (entry == nullptr || entry->isEmpty()) {
            continue;
        }
        const std::uint32_t count = std::min(entry->eintraege, kChartPoints);
        lower = entry->xx[0];
        // Second-to-last point of the clamped count. For example, 500 points give `xx[498]`, and a
        // single point gives `xx[0]` for both ends.
        upper = entry->xx[count >= 2 ? count - 2 : 0];
        return k;
    }
    return 0;
}

void ChartTransfer::Setystd(int yRangeIndex) {
    const auto& ranges = m_instrument.inidata.minmaxmode;
    if (yRangeIndex < 1 || yRangeIndex >= static_cast<int>(ranges.min.size())) {
        return;
    }
    m_chart.YAchse[1].MIN = ranges.min[yRangeIndex];
    m_chart.YAchse[1].MAX = ranges.max[yRangeIndex];
    // Only y axis 1 is set; its grid lines are then rounded to the new limits.
    m_chart.roundYLines();
}

void ChartTransfer::showView(int slot) {
    // Both mode indices are set before the switch, which reads the session state.
    m_instrument.mode.shortmodeindex = static_cast<std::uint8_t>(slot);
    m_instrument.Messdata_ModeIndex = static_cast<std::uint8_t>(slot);
    zeige_xy_data(slot);
    m_display.nudgeSize();
}

void ChartTransfer::setMarkersOff() {
    m_chart.SetMarkerOff();
    m_display.repaintChart();
}

void ChartTransfer::setWindowMarkers(double tonMs, double toffMs) {
    // Markers 1 and 2 carry the on and off times in milliseconds at height 0.
    m_chart.SetMarkerVar(1, 1, true, "ton", 0.0f, static_cast<float>(tonMs));
    m_chart.SetMarkerVar(2, 1, true, "toff", 0.0f, static_cast<float>(toffMs));
    m_display.repaintChart();
}

void ChartTransfer::clearGraphText() {
    m_chart.Messdaten.XYGrafikText.clear();
}

void ChartTransfer::setGraphText(const std::string& text, int view) {
    constexpr std::size_t kMaxGraphText = 150;
    // Cut to 150 characters; the view tag limits the text to one data slot.
    m_chart.Messdaten.XYGrafikText = text.substr(0, kMaxGraphText);
    m_chart.Messdaten.grafikTextView = viewTag(view);
}

void ChartTransfer::setChannelVisible(int channel, bool visible) {
    if (validChannel(channel)) {
        m_chart.Data[channel].DATAVISIBLE = visible;
    }
}

bool ChartTransfer::isChannelVisible(int channel) const {
    return validChannel(channel) && m_chart.Data[channel].DATAVISIBLE;
}

int ChartTransfer::currentChannel() const {
    return m_chart.xykanal;
}

void ChartTransfer::setCurrentChannel(int channel) {
    if (validChannel(channel)) {
        m_chart.xykanal = channel;
    }
}

void ChartTransfer::setCursorChannel(int channel) {
    if (validChannel(channel)) {
        m_chart.xyCursor.index = static_cast<std::uint8_t>(channel);
    }
}

// Sets labels and the tag only; no points are copied.
void ChartTransfer::prepareChannel(int channel, int slot, const std::string& unitText,
                                   const std::string& xUnitText) {
    if (!validChannel(channel)) {
        return;
    }
    m_chart.ShowOptionString[channel].clear();
    m_chart.Data[channel].DATATAG = static_cast<std::uint8_t>(slot);
    m_chart.Data[channel].dataeinheit = unitText.substr(0, kMaxUnitText);
    m_chart.xAchse.INFO = xUnitText.substr(0, kMaxUnitText);
}

void ChartTransfer::setXRangeFromInputs(int fminHz, int fmaxHz) {
    m_chart.SetxAchseMinMax(static_cast<float>(fminHz), static_cast<float>(fmaxHz), true);
}

void ChartTransfer::applyStandardYRange(int mode) {
    Setystd(mode);
}

// The reference range check arrives with the reference window.
void ChartTransfer::checkReferenceRange(int) {}

void ChartTransfer::showSlot(int slot) {
    zeige_xy_data(slot);
}

void ChartTransfer::showGrowingCurve(int channel, int slot) {
    if (const core::TDatentyp* entry = m_instrument.messdata(channel, slot)) {
        // Copies one channel, then `CopyOneModetoXM` recopies every channel of the slot and sets
        // their units and the x-axis text before the chart is shown.
        data_to_xym(*entry, channel, slot);
    }
    CopyOneModetoXM(slot);
    Showxy();
}

void ChartTransfer::redraw() {
    m_display.repaintChart();
}

void ChartTransfer::smooth(int channel, int itemIndex) {
    // Smoothing after a run asks nothing and says nothing: a curve it cannot smooth stays.
    struct Quiet : ChartDialogs {
        bool confirm(const std::string&) override { return true; }
        void error(const std::string&) override {}
        void information(const std::string&) override {}
    } quiet;
    for (const int k : smoothproc(m_chart, quiet, channel, itemIndex, false)) {
        // Each channel that `smoothproc` reports is written back to the store.
        dato_from_xy(k);
    }
}

int ChartTransfer::smoothingChoice() const {
    return m_display.smoothingItem();
}

void ChartTransfer::autoScaleY() {
    m_chart.yautostart();
    m_display.repaintChart();
}

void ChartTransfer::fullXRange() {
    m_chart.xAchseAufMax();
    m_display.repaintChart();
}

void ChartTransfer::clearChannel(int channel) {
    m_chart.clearChannel(channel);
}

void ChartTransfer::clearReferenceLimits() {
    for (int j = 1; j <= 2; ++j) {
        // Only the counts are zeroed; the points and visibility stay.
        m_chart.Intervall[j].DATAxCount = 0;
    }
}

void ChartTransfer::clearTitle() {
    m_chart.Longtxt.clear();
}

std::string ChartTransfer::channelText(int channel) const {
    return validChannel(channel) ? m_chart.Data[channel].DATASHORTTXT : std::string();
}

void ChartTransfer::setChannelText(int channel, const std::string& text, int view) {
    if (validChannel(channel)) {
        // Cut to 100 characters.
        m_chart.Data[channel].DATASHORTTXT = text.substr(0, 100);
        m_chart.Data[channel].textView = viewTag(view);
    }
}

std::string ChartTransfer::title() const {
    return m_chart.Longtxt;
}

void ChartTransfer::setTitle(const std::string& title, int view) {
    m_chart.Longtxt = title;
    m_chart.LongtxtView = viewTag(view);
}

std::vector<core::CurvePoint> ChartTransfer::referenceLimit(int limit) const {
    std::vector<core::CurvePoint> points;
    // Any limit other than 1 or 2 yields an empty list.
    if (limit == 1 || limit == 2) {
        const tdata& curve = m_chart.Intervall[limit];
        points.reserve(curve.DATAxCount);
        for (std::uint32_t i = 0; i < curve.DATAxCount; ++i) {
            points.push_back({curve.DATAx[i], curve.DATAy[i]});
        }
    }
    return points;
}

void ChartTransfer::setReferenceLimit(int limit, const std::vector<core::CurvePoint>& points) {
    if (limit != 1 && limit != 2) {
        return;
    }
    tdata& curve = m_chart.Intervall[limit];
    // Points beyond kChartPoints are dropped. No `DATADUMMY` offset is applied here, unlike the
    // slot 0 path of `data_to_xym`.
    const std::size_t count = std::min<std::size_t>(points.size(), kChartPoints);
    for (std::size_t i = 0; i < count; ++i) {
        curve.DATAx[i] = points[i].x;
        curve.DATAy[i] = points[i].y;
    }
    curve.DATAxCount = static_cast<std::uint32_t>(count);
    curve.DATATAG = 0;
}

bool ChartTransfer::referenceLimitsVisible() const {
    // Only limit 1 is read, because `setReferenceLimitsVisible` and `Showxy` always set both
    // limits alike.
    return m_chart.Intervall[1].DATAVISIBLE;
}

void ChartTransfer::setReferenceLimitsVisible(bool visible) {
    // The reference window's "Intervall zeigen" box, which every redraw follows.
    m_instrument.inidata.check_intervall_visible = visible;
    m_chart.Intervall[1].DATAVISIBLE = visible;
    m_chart.Intervall[2].DATAVISIBLE = visible;
}

void ChartTransfer::bringUp() {
    // Restored before being shown, then raised in front.
    m_display.restoreIfMinimised();
    m_display.showChart();
    m_display.bringToFront();
}

} // namespace z5::charts
