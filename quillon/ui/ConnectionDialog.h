#pragma once
// The connection dialog's logic: the settings of the way to the standard-parts server and their check.

#include "quillon/ui/UiCommon.h"

#include "quillon/component/RemoteConnection.h"

#include <QDialog>
#include <QObject>
#include <QStringList>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

namespace quillon {

// The connection dialog's logic: the settings of the way to the standard-parts server (this computer's
// session bus, a socket or HTTP), the alias they make, their check, and a test connection.
class ConnectionForm : public QObject, public ModalLogic {
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    static constexpr int kHelpContext = 10014;

    ConnectionForm();

    ConnectionSettings Settings;
    // The fields of a connection string (a ConnectionType other than none, "1" or "2" changes nothing).
    void SetConnectionString(const QString& connectionString);
    QString ConnectionString() const { return Settings.ConnectionString(); }
    // 0 this computer's bus, 1 socket, 2 web.
    int Page() const { return int(Settings.type); }
    void ShowConnectionType(int index);
    QString Alias() const { return Settings.Alias(); }
    bool IsValidConnData() { return Settings.IsValidConnData(); }
    // The computers offered: the bus reaches only this one.
    QStringList GetComputerList();

    void btnOkClick();
    void btnCancelClick() { Close(mrCancel); }
    // Connects to the server with the settings and tells the user how it went; false without valid data.
    bool btnTestConnectionClick();
    void btnHelpClick();
    ControlStates& Controls() { return controls_; }

signals:
    void FieldsChanged();

private:
    ControlStates controls_;
    QStringList computers_;
};

// The dialog's widget.
class ConnectionDialog : public QDialog, public ModalView {
    Q_OBJECT
public:
    ConnectionDialog(ConnectionForm& form, QWidget* parent = nullptr);
    int Exec() override { return exec(); }
    void Done(int result) override { done(result); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showFields();
    void takeFields();

    ConnectionForm& form_;
    bool showing_ = false;
    QLineEdit* alias_;
    QButtonGroup* types_;
    QGroupBox* dcomBox_;
    QGroupBox* socketBox_;
    QGroupBox* webBox_;
    QComboBox* computer_;
    QLineEdit* address_;
    QSpinBox* port_;
    QLineEdit* url_;
    QCheckBox* useProxy_;
    QLineEdit* proxy_;
    QLineEdit* user_;
    QLineEdit* password_;
};

// Shows the connection dialog over the string; the confirmed string, or nothing when cancelled.
std::optional<QString> RunConnectionDialog(const QString& connectionString);

}  // namespace quillon
