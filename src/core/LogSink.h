#pragma once

#include "core/UiPort.h"

#include <string>

namespace z5::core {

// Where diagnostic log entries go (`InsertLogEntry`). The level is the message-box kind.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void InsertLogEntry(MsgDlgType level, const std::string& text) = 0;
};

// The log as the system ships: switched off, every entry discarded.
class DiscardLog final : public LogSink {
public:
    void InsertLogEntry(MsgDlgType, const std::string&) override {}
};

} // namespace z5::core
