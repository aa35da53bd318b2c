#pragma once

#include <QString>

#include <stdexcept>

namespace plugins {

// The plug-ins' exception: carries the text shown to the user, caught at the boundary of a user action
// or an exported function.
class PluginError : public std::runtime_error {
public:
    explicit PluginError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// The message text of any exception, as the user sees it: the plug-ins' own in the user's words, another one (the
// run-time library's, in English) in brackets after them.
inline QString ExceptionText(const std::exception& e) {
    if (auto* own = dynamic_cast<const PluginError*>(&e)) {
        return own->Message();
    }
    return QStringLiteral("Непредвиденная ошибка (%1)").arg(QString::fromUtf8(e.what()));
}

}  // namespace plugins
