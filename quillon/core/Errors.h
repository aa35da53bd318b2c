#pragma once
// The exceptions the component raises: Error carries a message for the user or the log, SilentAbort one that
// the message handlers never show.
//
//   throw Error(QStringLiteral("Can't read the table ") + fileName);

#include <QString>

#include <stdexcept>

namespace quillon {

// A failure of the component carrying its own message text, shown or logged as it stands.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// The silent abort: message handlers of the host and of the component do not show it; whoever catches it
// may log its message. The session log and the translator raise their failures in this kind.
class SilentAbort : public Error {
public:
    using Error::Error;
};

}  // namespace quillon
