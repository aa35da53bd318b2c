#pragma once

#include <QString>

#include <stdexcept>

namespace materials {

// The error that materials raises: it carries the message the user is to see, in the system's own words.
// Raised deep inside a routine and caught at the boundary of a user action, an automation call or an exported
// function, where the message is shown or returned.
class EMaterialsError : public std::runtime_error {
public:
    explicit EMaterialsError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const noexcept { return message_; }

private:
    QString message_;
};

}  // namespace materials
