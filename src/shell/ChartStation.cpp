/*
 * Owns the program's XY chart model, its window and the transfer between them. The constructor
 * configures the chart from the settings and the instrument, places and translates the window,
 * then installs an application-wide key filter. storeGeometry writes the window frame, the x-axis
 * decade count and the smoothing choice back into the settings. Members must be built in
 * declaration order, because the window and the transfer are built on the chart.
 */
#include "shell/ChartStation.h"

#include "charts/RangeControls.h"
#include "core/Instrument.h"
#include "core/NumberFormat.h"
#include "shell/CaptionLanguage.h"
#include "shell/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <algorithm>

namespace z5::shell {

namespace {} // namespace

// The chart window sees its keys before its controls: ESC typed into it asks a running
// measurement to stop, as it does in the main window.
class ChartStation::KeyPreview : public QObject {
public:
    // The filter is installed on the application, so it sees every event delivered to any object.
    // It is removed again in the destructor.
    KeyPreview(core::Instrument& instrument, const QWidget& window)
        : m_instrument(instrument), m_window(window) {
        qApp->installEventFilter(this);
    }
    ~KeyPreview() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            const auto* widget = qobject_cast<const QWidget*>(watched);
            // Only key presses aimed at a widget whose top-level window is the chart window count.
            // Objects that are not widgets are ignored.
            if (widget != nullptr && widget->window() == &m_window) {
                m_instrument.MessAbruch = true;
            }
        }
        // The event is never consumed, so ESC still reaches the control it was typed into.
        return false;
    }

private:
    core::Instrument& m_instrument;
    const QWidget& m_window;
};

// Defined here because KeyPreview is complete only in this file, as std::unique_ptr's deleter
// needs. m_keys is declared last and so destroyed first, which removes the filter before m_window
// goes away.
ChartStation::~ChartStation() = default;

// m_window takes *m_chart and m_transfer takes both, so this order relies on the header declaring
// m_chart before m_window before m_transfer.
ChartStation::ChartStation(core::Instrument& instrument)
    : m_instrument(instrument), m_chart(std::make_unique<charts::XyChart>()),
      m_window(*m_chart, core::userDecimalSeparator()), m_transfer(instrument, *m_chart, m_window) {
    const core::tinidata& ini = instrument.inidata;
    charts::XyChart& chart = *m_chart;
    chart.versionsinfo = "z5Analyzer";
    chart.YAchse[2].ACHSEOFF = true;
    for (int channel = 1; channel <= 6; ++channel) {
        chart.Data[channel].DATACOLOR = instrument.channelColours[channel];
        // A stored line width of 0 is raised to 1.
        chart.Data[channel].DATAPENwidth = std::max<std::uint8_t>(ini.setupdata.xylinienbreite, 1);
    }
    for (int limit = 1; limit <= 2; ++limit) {
        chart.Intervall[limit].DATACOLOR = ini.xy_intervall_color;
        chart.Intervall[limit].DATAPENwidth = std::max<std::uint8_t>(ini.xy_intervall_width, 1);
    }
    // Looked up when called, so the lambdas always use the current transfer and the current
    // Pfad[1].
    m_window.data_to_mess = [this](int channel) { m_transfer.dato_from_xy(channel); };
    // Pictures go where the measurements go.
    m_window.pictureFolder = [this] { return m_instrument.Pfad[1]; };
    // Where it was; the program start may place it anew (placeWindows, first start).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_window.setGeometry(placeWindows({screen->availableGeometry(),
                                           screen->virtualGeometry(),
                                           storedWindowRects(ini),
                                           true,
                                           {}})
                                 .chart);
    }
    chart.BasisMode = 1;
    m_transfer.showSlot(1);
    chart.xAchse.Lines =
        static_cast<std::uint8_t>(std::clamp(ini.setupdata.xy_xAchseLogDekaden, 1, 4));
    m_window.refreshControls();
    m_window.setTranslator([&texts = instrument.texts](const std::string& english) {
        return texts.translate(english, 0);
    });
    // Runs after refreshControls, so the captions that call puts in place are part of the pass.
    translateCaptions(&m_window, instrument.texts);
    m_window.setSmoothingItem(ini.xy_smoothing);
    m_keys = std::make_unique<KeyPreview>(instrument, m_window);
}

void ChartStation::storeGeometry() {
    core::tinidata& ini = m_instrument.inidata;
    const QRect frame = m_window.geometry();
    ini.xy_left = frame.x();
    ini.xy_top = frame.y();
    ini.xy_width = frame.width();
    ini.xy_height = frame.height();
    // Saved as decadeIndexOf + 1, the form that the constructor reads back into xAchse.Lines and
    // clamps to 1..4.
    ini.setupdata.xy_xAchseLogDekaden = charts::decadeIndexOf(*m_chart) + 1;
    ini.xy_smoothing = m_window.smoothingItem();
}

} // namespace z5::shell
