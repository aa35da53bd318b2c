#pragma once

#include <QString>

#include <stdexcept>
#include <utility>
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

// A failure of the catalog database itself (a statement refused, a transaction that cannot begin, a file that
// cannot be read): raised by the database layer. The layers above may carry it on inside errors of their own (an
// expression's evaluation does); TDatabaseErrorWatch tells whether one was raised while it watched.
class EDatabaseError : public EMaterialsError {
public:
    // A driver that gives no words (a connection it closed under the program) still fails with a text: an empty one
    // would read as no failure to every reader of the message. `connectionLoss`: the driver's kind of the error says
    // that the connection is gone (DatabaseFailure of QueryHelper.h tells it).
    // `code`: the database's code of the refusal (SQLite's result code, a PostgreSQL SQLSTATE), so that a caller
    // can tell a refusal for want of rights from a full disk.
    explicit EDatabaseError(const QString& message, bool connectionLoss = false, QString code = {})
        : EMaterialsError(message.trimmed().isEmpty() ? QStringLiteral("База данных не назвала причину.") : message),
          connectionLoss_(connectionLoss), code_(std::move(code)) {
        ++Raised().Count;
        Raised().Message = Message();
        if (connectionLoss) Raised().LossCount = Raised().Count;
    }
    bool ConnectionLoss() const noexcept { return connectionLoss_; }
    const QString& Code() const noexcept { return code_; }

private:
    friend class TDatabaseErrorWatch;
    struct TRaised {
        quint64 Count = 0;
        QString Message;
        quint64 LossCount = 0;  // the Count of the last one whose kind says the connection is gone
    };
    bool connectionLoss_ = false;
    QString code_;
    static TRaised& Raised() {
        thread_local TRaised raised;
        return raised;
    }
};

// A write of changes to objects the catalog no longer holds, or of links to them (another program deleted them
// since they were read): the statement changed no row, or the row linked to is gone. The message names the first
// such object as a request names an object that does not exist; UserText says the same in the words of the
// program's windows (the class caption and the name); Ids are the database ids of all of them.
class EObjectsGone : public EMaterialsError {
public:
    EObjectsGone(const QString& message, std::vector<qint64> ids, const QString& userText = {})
        : EMaterialsError(message), ids_(std::move(ids)), userText_(userText) {}
    const std::vector<qint64>& Ids() const noexcept { return ids_; }
    const QString& UserText() const noexcept { return userText_.isEmpty() ? Message() : userText_; }

private:
    QString requestText_;
    std::vector<qint64> ids_;
    QString userText_;
};

// A deletion of objects to which another program linked rows since they were read (a material made in a group
// being deleted): the catalog refuses it, as a constraint of its own would, and keeps those rows. The message names
// the objects in the words of the program's windows; Links are the database id of each and the name of the role
// through which the rows it did not know name it.
class EObjectsLinked : public EDatabaseError {
public:
    EObjectsLinked(const QString& message, std::vector<std::pair<qint64, QString>> links)
        : EDatabaseError(message), links_(std::move(links)) {}
    const std::vector<std::pair<qint64, QString>>& Links() const noexcept { return links_; }

private:
    std::vector<std::pair<qint64, QString>> links_;
};

// A save that would overwrite or delete rows another program wrote, or linked rows to, since this program read
// them: the catalog refuses it whole, as a constraint of its own would. The message names the objects in the words
// of the program's windows; Ids are their database ids (they read anew).
class EObjectsChanged : public EDatabaseError {
public:
    EObjectsChanged(const QString& message, std::vector<qint64> ids) : EDatabaseError(message), ids_(std::move(ids)) {}
    const std::vector<qint64>& Ids() const noexcept { return ids_; }

private:
    std::vector<qint64> ids_;
};

class TDatabaseErrorWatch {
public:
    TDatabaseErrorWatch() : start_(EDatabaseError::Raised().Count) {}
    // The message of the last database error raised on this thread since the watch began; empty when none was.
    QString Raised() const {
        return EDatabaseError::Raised().Count == start_ ? QString() : EDatabaseError::Raised().Message;
    }
    // Whether one of them said by its kind that the connection is gone.
    bool ConnectionLossRaised() const { return EDatabaseError::Raised().LossCount > start_; }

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
