#pragma once

// The virtual bench's model: its analytic truth (BenchPhysics.h) and the simulator that
// records through it (BenchSimulator.h).
#include "audio/device/bench/BenchPhysics.h"
#include "audio/device/bench/BenchSimulator.h"
