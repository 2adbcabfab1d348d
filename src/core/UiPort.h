#pragma once

#include "core/Dialogs.h"
#include "core/EventPump.h"
#include "core/ModePanel.h"
#include "core/RunPanel.h"

namespace z5::core {

// The whole user interface of a run, for the run driver, the mode selection and the
// procedures that use every role: dialogs, event pumping, the run panel and the mode panel.
// Code that needs fewer roles takes only those. The main window implements it with widgets;
// tests with a scripted fake.
class UiPort : public Dialogs, public EventPump, public RunPanel, public ModePanel {};

} // namespace z5::core
