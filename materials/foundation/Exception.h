#pragma once

#include <QString>

#include <stdexcept>
#include <vector>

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

// A statement or transaction step the database refused, with the database's code of the refusal (SQLite's result
// code, a PostgreSQL SQLSTATE), so that a caller can tell a refusal for want of rights from a full disk.
class EStatementError : public EMaterialsError {
public:
    EStatementError(const QString& message, QString code) : EMaterialsError(message), code_(std::move(code)) {}
    const QString& Code() const noexcept { return code_; }

private:
    QString code_;
};

// A failure of the catalog database itself (a statement refused, a file that cannot be read): raised by the
// database layer. The layers above may carry it on inside errors of their own (an expression's evaluation does);
// TDatabaseErrorWatch tells whether one was raised while it watched.
class EDatabaseError : public EMaterialsError {
public:
    // A driver that gives no words (a connection it closed under the program) still fails with a text: an empty one
    // would read as no failure to every reader of the message.
    explicit EDatabaseError(const QString& message)
        : EMaterialsError(message.trimmed().isEmpty() ? QStringLiteral("База данных не назвала причину.") : message) {
        ++Raised().Count;
        Raised().Message = Message();
    }

private:
    friend class TDatabaseErrorWatch;
    struct TRaised {
        quint64 Count = 0;
        QString Message;
    };
    static TRaised& Raised() {
        thread_local TRaised raised;
        return raised;
    }
};

// A write of changes to objects the catalog no longer holds (another program deleted them since they were read):
// the statement changed no row. The message names them in the user's words (the class's caption and the object's
// name); RequestText names them as a request names an object that does not exist (the automation's answer); Ids are
// the database ids of all of them.
class EObjectsGone : public EMaterialsError {
public:
    EObjectsGone(const QString& message, QString requestText, std::vector<qint64> ids)
        : EMaterialsError(message), requestText_(std::move(requestText)), ids_(std::move(ids)) {}
    const QString& RequestText() const noexcept { return requestText_; }
    const std::vector<qint64>& Ids() const noexcept { return ids_; }

private:
    QString requestText_;
    std::vector<qint64> ids_;
};

class TDatabaseErrorWatch {
public:
    TDatabaseErrorWatch() : start_(EDatabaseError::Raised().Count) {}
    // The message of the last database error raised on this thread since the watch began; empty when none was.
    QString Raised() const {
        return EDatabaseError::Raised().Count == start_ ? QString() : EDatabaseError::Raised().Message;
    }

private:
    quint64 start_;
};

// What an error says to the user: the message of the system's own error, else the text of any other.
inline QString ErrorMessageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const EMaterialsError*>(&error)) return own->Message();
    return QString::fromUtf8(error.what());
}

// What a box tells the user of a failure: the message of the system's own error; any other is a fault of the
// program (a rule of the object model broken, memory short) whose text names the model's classes and members in
// English: the user reads that it is one, its technical text in brackets after it.
inline QString UserErrorText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const EMaterialsError*>(&error)) return own->Message();
    return QStringLiteral("Внутренняя ошибка программы (%1)").arg(QString::fromUtf8(error.what()));
}

}  // namespace materials
