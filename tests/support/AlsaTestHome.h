#pragma once

#include "support/ScopedEnv.h"

#include <QTemporaryDir>
#include <fstream>
#include <string>

namespace z5::test {

// A HOME whose ~/.asoundrc defines ALSA devices on the JACK server of the test (the ALSA
// `jack` plugin), wired to the JackLoopClient's cable:
//   "z5loop"  the plugin itself (float samples only, the server's rate only);
//   "z5plug"  the same through ALSA's format conversion (16/24/32-bit integer samples).
// ALSA reads its configuration once per process, so a test program sets this HOME before
// its first ALSA call and keeps it.
class AlsaTestHome {
public:
    AlsaTestHome() {
        std::ofstream rc(m_dir.filePath(QStringLiteral(".asoundrc")).toStdString());
        rc << R"(pcm.z5loop {
    type jack
    playback_ports { 0 z5loop:in_1 1 z5loop:in_2 }
    capture_ports { 0 z5loop:out_1 1 z5loop:out_2 }
    hint { show on description "z5 test cable" }
}
pcm.z5plug {
    type plug
    slave.pcm "z5loop"
    hint { show on description "z5 test cable, converted" }
}
)";
        rc.close();
        m_env.set("HOME", m_dir.path().toStdString());
    }

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env;
};

} // namespace z5::test
