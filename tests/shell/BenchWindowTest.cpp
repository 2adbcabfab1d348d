/*
 * Builds a BenchWindow from a BenchSetup, finds its widgets by object name and checks that they
 * show the setup. It then edits three of them and expects exactly one applied signal, emitted only
 * when Apply is clicked, that carries the edits and keeps the untouched load kind.
 */
#include "shell/BenchWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace z5;

TEST(BenchWindow, ShowsTheSetupAndAppliesEdits) {
    audio::bench::BenchSetup setup;
    setup.Rv = 470;
    setup.load.kind = audio::bench::LoadKind::Driver;
    setup.converter.latencySamples = 64;
    shell::BenchWindow window(setup);

    auto* rv = window.findChild<QDoubleSpinBox*>("benchRv");
    ASSERT_NE(rv, nullptr);
    EXPECT_DOUBLE_EQ(rv->value(), 470.0);
    // LoadKind::Driver is shown as item 1 of the load box.
    EXPECT_EQ(window.findChild<QComboBox*>("benchLoad")->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(window.findChild<QDoubleSpinBox*>("benchLatency")->value(), 64.0);

    std::vector<audio::bench::BenchSetup> applied;
    QObject::connect(&window, &shell::BenchWindow::applied,
                     [&](const audio::bench::BenchSetup& s) { applied.push_back(s); });
    rv->setValue(220);
    // Item 1 of the position box comes back as AdapterPosition::Z.
    window.findChild<QComboBox*>("benchPosition")->setCurrentIndex(1);
    window.findChild<QDoubleSpinBox*>("benchLatency")->setValue(100);
    EXPECT_TRUE(applied.empty()) << "nothing happens before Apply";

    window.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_DOUBLE_EQ(applied[0].Rv, 220.0);
    EXPECT_EQ(applied[0].position, audio::bench::AdapterPosition::Z);
    EXPECT_EQ(applied[0].converter.latencySamples, 100);
    EXPECT_EQ(applied[0].load.kind, audio::bench::LoadKind::Driver) << "untouched values stay";
}
