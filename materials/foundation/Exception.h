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

// What an error says to the user: the message of the system's own error, else the text of any other.
inline QString ErrorMessageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const EMaterialsError*>(&error)) return own->Message();
    return QString::fromUtf8(error.what());
}

}  // namespace materials
