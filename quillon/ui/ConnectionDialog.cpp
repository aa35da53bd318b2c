/*
 * Lets the user edit, check and try out the settings of a server connection. The form holds the
 * settings and the captions; the dialog widget copies its fields into those settings before it
 * hands a button press other than cancel to the form. The form answers changes with FieldsChanged,
 * on which the widget redraws itself from the same settings. RunConnectionDialog ties the two
 * together: it parses the string, creates a widget when the program runs with widgets, and builds
 * a new string when the modal run ends in mrOk.
 */
#include "quillon/ui/ConnectionDialog.h"

#include "quillon/ui/HelpViewer.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/ErrorTexts.h"
#include "quillon/component/ServerConnect.h"

#include "platform/bus/Error.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSysInfo>
#include <QVBoxLayout>

namespace quillon {

ConnectionForm::ConnectionForm() {
    // Captions are stored under the control names, and the dialog looks them up by the same names,
    // so a name changed here must change there too. The literals are UTF-8, hence fromUtf8 before
    // the translation.
    const auto text = [this](const char* name, const char* caption) {
        controls_.SetText(QLatin1String(name), Tr(QString::fromUtf8(caption)));
    };
    text("frmAddConnection", "Настройка соединения");
    text("rgConnectionType", "Тип соединения");
    text("rbDCOM", "DCOM - соединение");
    text("rbSocket", "Socket - соединение");
    // The first letter is a Latin C.
    text("lbAlias", "Cоединение:");
    text("gbParams", "Параметры соединения");
    text("lbComputer", "Компьютер:");
    text("lbAddress", "IP-адрес:");
    text("lbPort", "Порт:");
    text("lbURL", "URL:");
    text("lbProxy", "Прокси-сервер:");
    text("lbUser", "Пользователь:");
    text("lbPassword", "Пароль:");
    text("cbUseProxy", "Использовать прокси-сервер");
    text("btnTestConnection", "Проверить ...");
    controls_.SetText(QStringLiteral("btnOk"), QStringLiteral("OK"));
    text("btnCancel", "Отмена");
    text("btnHelp", "Справка");
}

void ConnectionForm::SetConnectionString(const QString& connectionString) {
    const QString type = GetConnectionStringValue(connectionString, QStringLiteral("ConnectionType"));
    // A string without a type passes this check and is parsed; a type such as "3" leaves the
    // settings as they were and emits nothing.
    if (!type.isEmpty() && type != QLatin1String("1") && type != QLatin1String("2"))
        return;
    Settings = ConnectionSettings::FromConnectionString(connectionString);
    emit FieldsChanged();
}

void ConnectionForm::ShowConnectionType(int index) {
    // Checked before the cast, so that the settings never take an enum value without a page.
    // Page() casts the type back to a number, so the enum values have to stay equal to the page
    // numbers 0 to 2.
    if (index < 0 || index > 2)
        return;
    Settings.type = ConnectionType(index);
    emit FieldsChanged();
}

QStringList ConnectionForm::GetComputerList() {
    // Looked up on the first call and kept for the life of the form.
    if (computers_.isEmpty())
        computers_.append(QSysInfo::machineHostName());
    return computers_;
}

void ConnectionForm::btnOkClick() {
    // Invalid data keeps the dialog open, silently.
    if (IsValidConnData())
        Close(mrOk);
    // Emitted whether or not the check passed: it is a non-const call on the settings, so the
    // widget is drawn from them again afterwards.
    emit FieldsChanged();
}

bool ConnectionForm::btnTestConnectionClick() {
    if (!IsValidConnData())
        return false;
    emit FieldsChanged();
    try {
        // A local of the try block: it lives until the success message has been closed, and on an
        // exception it is destroyed before the handler shows the error.
        RemoteConnection connection{QLatin1String(kNorvexServerName), QLatin1String(kNorvexServerGuid)};
        connection.SetConnectionParams(ConnectionString());
        // Failure is expected as an exception; the success message is reached when neither this
        // call nor the one before it has thrown.
        connection.SetConnected(true);
        ShowMessage(Tr(QStringLiteral("Соединение с сервером приложений прошло успешно")), ProductTitle(),
                    MsgIcon::Information);
        return true;
    } catch (const std::exception& error) {
        ShowMessage(Tr(QStringLiteral("Ошибка соединения с сервером приложений:")) + QStringLiteral("\r\n") +
                        UserErrorText(error),
                    ProductTitle(), MsgIcon::Error);
        return false;
    }
}

// The topic follows the chosen type; with the third type no topic opens.
void ConnectionForm::btnHelpClick() {
    if (Settings.type == ConnectionType::ctDCOM)
        ShowHelpTopic(QStringLiteral("CFG_Tunes_DCOM"));
    else if (Settings.type == ConnectionType::ctSocket)
        ShowHelpTopic(QStringLiteral("CFG_Tunes_Socket"));
}

// --- Widget --------------------------------------------------------------------------------------------------

ConnectionDialog::ConnectionDialog(ConnectionForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    // The form is kept by reference and has to outlive the dialog. Widgets are created without a
    // parent and get one when their layout is installed in the dialog, which then deletes them.
    setObjectName(QStringLiteral("frmAddConnection"));
    ControlStates& c = form.Controls();
    setWindowTitle(c.Text(QStringLiteral("frmAddConnection")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    const auto label = [&](const char* name) {
        auto* l = new QLabel(c.Text(QLatin1String(name)));
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto* top = new QHBoxLayout;
    top->addWidget(label("lbAlias"));
    alias_ = new QLineEdit;
    alias_->setObjectName(QStringLiteral("edAlias"));
    // The alias is derived from the other settings, so it is displayed but can't be typed.
    alias_->setEnabled(false);
    top->addWidget(alias_, 1);

    auto* typeBox = new QGroupBox(c.Text(QStringLiteral("rgConnectionType")));
    typeBox->setObjectName(QStringLiteral("rgConnectionType"));
    auto* typeLayout = new QVBoxLayout(typeBox);
    types_ = new QButtonGroup(this);
    // The ids are passed to ShowConnectionType and compared with Page(), so the order of the names
    // matters: rbDCOM gets 0 and rbSocket gets 1.
    int id = 0;
    for (const char* name : {"rbDCOM", "rbSocket"}) {
        auto* button = new QRadioButton(c.Text(QLatin1String(name)));
        button->setObjectName(QLatin1String(name));
        types_->addButton(button, id++);
        typeLayout->addWidget(button);
    }
    typeLayout->addStretch();

    const auto params = [&](const char* name) {
        auto* box = new QGroupBox(c.Text(QStringLiteral("gbParams")));
        box->setObjectName(QLatin1String(name));
        // The static casts to QGridLayout further down rely on this layout type.
        box->setLayout(new QGridLayout);
        return box;
    };
    dcomBox_ = params("gbDCOM");
    computer_ = new QComboBox;
    computer_->setObjectName(QStringLiteral("cbComputer"));
    computer_->setEditable(true);
    auto* dcom = static_cast<QGridLayout*>(dcomBox_->layout());
    dcom->addWidget(label("lbComputer"), 0, 0);
    dcom->addWidget(computer_, 0, 1);
    dcom->setRowStretch(1, 1);

    socketBox_ = params("gbSocket");
    address_ = new QLineEdit;
    address_->setObjectName(QStringLiteral("edAddress"));
    port_ = new QSpinBox;
    port_->setObjectName(QStringLiteral("edPort"));
    port_->setRange(1, kMaxDialogPort);
    port_->setValue(4804);
    auto* socket = static_cast<QGridLayout*>(socketBox_->layout());
    socket->addWidget(label("lbAddress"), 0, 0);
    socket->addWidget(address_, 0, 1);
    socket->addWidget(label("lbPort"), 1, 0);
    socket->addWidget(port_, 1, 1);
    socket->setRowStretch(2, 1);

    webBox_ = params("gbWeb");
    url_ = new QLineEdit;
    url_->setObjectName(QStringLiteral("edURL"));
    useProxy_ = new QCheckBox(c.Text(QStringLiteral("cbUseProxy")));
    useProxy_->setObjectName(QStringLiteral("cbUseProxy"));
    proxy_ = new QLineEdit;
    proxy_->setObjectName(QStringLiteral("edProxy"));
    user_ = new QLineEdit;
    user_->setObjectName(QStringLiteral("edUser"));
    password_ = new QLineEdit;
    password_->setObjectName(QStringLiteral("edPassword"));
    password_->setEchoMode(QLineEdit::Password);
    auto* web = static_cast<QGridLayout*>(webBox_->layout());
    web->addWidget(label("lbURL"), 0, 0);
    web->addWidget(url_, 0, 1);
    web->addWidget(useProxy_, 1, 0, 1, 2);
    web->addWidget(label("lbProxy"), 2, 0);
    web->addWidget(proxy_, 2, 1);
    web->addWidget(label("lbUser"), 3, 0);
    web->addWidget(user_, 3, 1);
    web->addWidget(label("lbPassword"), 4, 0);
    web->addWidget(password_, 4, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(typeBox);
    middle->addWidget(dcomBox_, 1);
    middle->addWidget(socketBox_, 1);
    middle->addWidget(webBox_, 1);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* name) {
        auto* b = new QPushButton(c.Text(QLatin1String(name)));
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default and would take Enter when focused; switched
        // off, Enter stays with the OK button, made the default below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* test = button("btnTestConnection");
    buttons->addStretch();
    QPushButton* ok = button("btnOk");
    ok->setDefault(true);
    QPushButton* cancel = button("btnCancel");
    QPushButton* helpButton = button("btnHelp");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(560, 260);

    // idClicked comes from clicks, not from setChecked, so a redraw doesn't end up here. The
    // fields are taken first because ShowConnectionType triggers a redraw from the settings.
    connect(types_, &QButtonGroup::idClicked, this, [this](int index) {
        takeFields();
        form_.ShowConnectionType(index);
    });
    // textEdited is emitted for typing and not for setText, so these handlers need no showing_
    // check, unlike the ones below.
    for (QLineEdit* edit : {address_, url_, proxy_, user_, password_})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            takeFields();
            alias_->setText(form_.Alias());
        });
    connect(computer_, &QComboBox::editTextChanged, this, [this] {
        // setEditText in showFields emits this signal too. Taking the fields at that moment would
        // copy the old address, not yet redrawn, over the new one in the settings, and showFields
        // would then display the old one.
        if (showing_)
            return;
        takeFields();
        alias_->setText(form_.Alias());
    });
    connect(port_, &QSpinBox::valueChanged, this, [this] {
        if (showing_)
            return;
        takeFields();
        alias_->setText(form_.Alias());
    });
    connect(useProxy_, &QCheckBox::toggled, this, [this](bool on) {
        proxy_->setEnabled(on);
        // The toggle also arrives from showFields; the proxy field follows it in both cases, but
        // the settings are written just for the user's own change.
        if (!showing_)
            takeFields();
    });
    connect(test, &QPushButton::clicked, this, [this] {
        takeFields();
        form_.btnTestConnectionClick();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        takeFields();
        form_.btnOkClick();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { form_.btnCancelClick(); });
    connect(helpButton, &QPushButton::clicked, this, [this] {
        takeFields();
        form_.btnHelpClick();
    });
    connect(&form_, &ConnectionForm::FieldsChanged, this, &ConnectionDialog::showFields);
    form_.SetView(this);
    // The form was usually filled before this connection existed, so its signal reached nobody;
    // the first drawing has to be asked for.
    showFields();
}

void ConnectionDialog::showFields() {
    showing_ = true;
    const ConnectionSettings& s = form_.Settings;
    // Page 2 has no radio button, so the lookup gives null for it.
    if (QAbstractButton* b = types_->button(form_.Page()))
        b->setChecked(true);
    dcomBox_->setVisible(form_.Page() == 0);
    socketBox_->setVisible(form_.Page() == 1);
    webBox_->setVisible(form_.Page() == 2);
    // Filling an empty combo box selects its first entry, so the saved computer name has to be set
    // after this.
    if (computer_->count() == 0)
        computer_->addItems(form_.GetComputerList());
    computer_->setEditText(s.computer);
    address_->setText(s.address);
    bool ok = false;
    const int port = s.port.toInt(&ok);
    // Text that isn't a number, an empty one included, shows 4804. A number out of range is
    // clamped by the spin box: "0" shows as 1, and the next takeFields stores "1".
    port_->setValue(ok ? port : 4804);
    url_->setText(s.url);
    useProxy_->setChecked(s.useProxy);
    proxy_->setEnabled(s.useProxy);
    proxy_->setText(s.proxy);
    user_->setText(s.user);
    password_->setText(s.password);
    alias_->setText(form_.Alias());
    showing_ = false;
}

// Copies the fields of all three pages, hidden ones too, so switching the type loses no input. The
// type itself isn't taken here; ShowConnectionType sets it.
void ConnectionDialog::takeFields() {
    ConnectionSettings& s = form_.Settings;
    s.computer = computer_->currentText();
    s.address = address_->text();
    s.port = QString::number(port_->value());
    s.url = url_->text();
    s.useProxy = useProxy_->isChecked();
    s.proxy = proxy_->text();
    s.user = user_->text();
    s.password = password_->text();
}

void ConnectionDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpContext(ConnectionForm::kHelpContext);
        return;
    }
    // Handled here so that Escape closes through the form with mrCancel instead of through
    // QDialog's own reject.
    if (event->key() == Qt::Key_Escape) {
        form_.btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::optional<QString> RunConnectionDialog(const QString& connectionString) {
    // Declared before the dialog, so it is destroyed after the widget that refers to it.
    ConnectionForm form;
    form.SetConnectionString(connectionString);
    std::unique_ptr<ConnectionDialog> dialog;
    // Without widgets the form runs modally with no view set. With them, the active modal window
    // becomes the parent, so the dialog stays above it.
    if (UIForms::WithWidgets())
        dialog = std::make_unique<ConnectionDialog>(form, QApplication::activeModalWidget());
    if (form.ShowModal() != ConnectionForm::mrOk)
        return std::nullopt;
    return form.ConnectionString();
}

}  // namespace quillon
