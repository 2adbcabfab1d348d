#include "shell/WindowPlacement.h"

#include "charts/XyWindow.h"
#include "core/IniData.h"
#include "settings/SettingsTable.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace z5::shell {

namespace {

// The smallest chart a stored size is raised to.
constexpr QSize kChartSmallest{300, 200};
// The narrowest chart that fits beside the main window at the first start: the chart window
// is never narrower, so a smaller place would push it off the screen or over the main window.
constexpr int kChartNarrowestBeside = charts::XyWindow::kLeastSize.width();

WindowRects placeStored(const WindowLayoutInput& in) {
    WindowRects placed{in.stored.main, in.stored.chart};
    QRect& chart = placed.chart;
    chart.setSize(chart.size().expandedTo(kChartSmallest));
    if (!in.desktop.isEmpty()) {
        // A position on a screen that is gone comes back onto the desktop.
        if (chart.top() >= in.desktop.bottom() + 1) {
            chart.moveTop(1);
        }
        if (chart.left() >= in.desktop.right() + 1) {
            chart.moveLeft(in.desktop.width() / 2);
        }
    }
    return placed;
}

WindowRects placeFirstStart(const WindowLayoutInput& in) {
    const QRect& area = in.available;
    const QMargins& frame = in.decoration;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const int clientWidthLimit = std::max(area.width() - frameWidth, 1);
    const int clientHeightLimit = std::max(area.height() - frameHeight, 1);
    const QSize mainMinimum = in.mainMinimum.isValid() ? in.mainMinimum : QSize(0, 0);
    const QSize mainWanted = in.stored.main.size().expandedTo(mainMinimum);

    int mainWidth = mainWanted.width();
    const int mainHeight = std::min(mainWanted.height(), clientHeightLimit);
    // Client width left for the chart beside a main window of `width`.
    const auto chartWidthBeside = [&](int width) {
        return area.width() - kWindowGap - (width + frameWidth) - frameWidth;
    };
    if (chartWidthBeside(mainWidth) < kChartFirstStartMinimum.width()) {
        const int roomForMain =
            area.width() - kWindowGap - frameWidth - (kChartFirstStartMinimum.width() + frameWidth);
        mainWidth = std::max(mainMinimum.width(), std::min(mainWidth, roomForMain));
    }
    const int chartWidth = std::min(chartWidthBeside(mainWidth), kChartFirstStartLargest.width());
    const int chartHeight = std::min(clientHeightLimit, kChartFirstStartLargest.height());

    if (chartWidth < kChartNarrowestBeside) {
        // No room beside it: the chart takes the screen, the main window (brought to the front
        // at the end of the start) sits at its top-left corner.
        return {QRect(area.topLeft(),
                      QSize(std::min(mainWanted.width(), clientWidthLimit), mainHeight)),
                QRect(area.left() + frame.left(), area.top() + frame.top(),
                      std::min(clientWidthLimit, kChartFirstStartLargest.width()), chartHeight)};
    }

    // The pair is centred in the available area, both windows aligned at the top.
    const int pairWidth = (mainWidth + frameWidth) + kWindowGap + (chartWidth + frameWidth);
    const int pairHeight = std::max(mainHeight, chartHeight) + frameHeight;
    const int left = area.left() + (area.width() - pairWidth) / 2;
    const int top = area.top() + (area.height() - pairHeight) / 2;
    const QRect main(left, top, mainWidth, mainHeight);
    const QRect chart(left + mainWidth + frameWidth + kWindowGap + frame.left(), top + frame.top(),
                      chartWidth, chartHeight);
    return {main, chart};
}

// The value a missing setting loads as; nothing when the table has no such entry.
std::optional<int> settingDefault(std::string_view section, std::string_view name) {
    for (const settings::SettingEntry& entry : settings::settingsTable()) {
        if (entry.section == section && entry.name == name) {
            return settings::asInt(entry.def);
        }
    }
    return std::nullopt;
}

} // namespace

WindowRects placeWindows(const WindowLayoutInput& input) {
    return input.positionsStored ? placeStored(input) : placeFirstStart(input);
}

WindowRects storedWindowRects(const core::tinidata& ini) {
    return {QRect(ini.main_left, ini.main_top, ini.iMainScreenWidth, ini.iMainScreenHeigth),
            QRect(ini.xy_left, ini.xy_top, ini.xy_width, ini.xy_height)};
}

bool windowPositionsStored(const core::tinidata& ini) {
    struct Value {
        std::string_view section;
        std::string_view name;
        int value;
    };
    const std::array<Value, 8> values{{{"System", "main left", ini.main_left},
                                       {"System", "main top", ini.main_top},
                                       {"System", "main width", ini.iMainScreenWidth},
                                       {"System", "main heigth", ini.iMainScreenHeigth},
                                       {"xy", "xy left", ini.xy_left},
                                       {"xy", "xy top", ini.xy_top},
                                       {"xy", "xy width", ini.xy_width},
                                       {"xy", "xy height", ini.xy_height}}};
    return std::any_of(values.begin(), values.end(), [](const Value& stored) {
        return settingDefault(stored.section, stored.name) != stored.value;
    });
}

} // namespace z5::shell
