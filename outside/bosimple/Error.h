#pragma once

#include <QString>

#include <stdexcept>

namespace outside::bosimple {

// Every failure of the business-object library: a bad index, a failed value conversion, unreadable XML.
// The message is the text a caller shows or logs as it stands.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// A value could not be read in the type asked for ("abc" as an integer, a byte array as text).
class ConversionError : public Error {
public:
    using Error::Error;
};

}  // namespace outside::bosimple
