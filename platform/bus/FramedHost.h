#pragma once

#include "platform/bus/Host.h"

#include <QByteArray>

#include <optional>

namespace bus {

// Answers one framed request (TCP, HTTP) on a host. With a fixed session (a TCP connection is one session)
// the session field of the frame is ignored and Open/Close are refused; without one (HTTP) the frame names
// the session, which Open creates. Returns the reply frame; nothing for a Release, which is not answered.
std::optional<QByteArray> AnswerFrame(Host& host, const QByteArray& frame, std::optional<std::uint64_t> fixedSession);

// Frames larger than this are refused by both sides of the framed transports.
inline constexpr qint64 kMaxFrameSize = 64 * 1024 * 1024;

}  // namespace bus
