// The host's plug-in library: loading it by absolute path and calling its entry points.
#include "quillon/ui/HostPlugin.h"

#include <QFileInfo>

namespace quillon {

namespace {

// A null text becomes an empty string. Otherwise the UTF-8 bytes are copied, so the result doesn't
// depend on how long the library keeps its buffer.
QString textOf(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Turns a result code of the validator's C-style calls into an exception; a failure without text
// still throws, with an empty message.
void raiseOnError(int kind, const char* text) {
    if (kind != kHostValidatorOk)
        throw ValidatorException(kind, textOf(text));
}

}  // namespace

HostValidatorHandle::~HostValidatorHandle() {
    // An entry of the ops table may be null, so a validator without Release is simply dropped.
    if (validator_ && validator_->ops && validator_->ops->Release)
        validator_->ops->Release(validator_);
}

void HostValidatorHandle::Init(const QString& etalonsPath, const QString& elementName) {
    // A missing entry is reported as a general failure whose text is the entry's name.
    if (!validator_->ops->Init)
        throw ValidatorException(kHostValidatorGeneral, QStringLiteral("Init"));
    const char* error = nullptr;
    // The toUtf8() temporaries live until the end of this full expression, so their pointers hold
    // for the duration of the call only.
    const int kind =
        validator_->ops->Init(validator_, etalonsPath.toUtf8().constData(), elementName.toUtf8().constData(), &error);
    raiseOnError(kind, error);
}

int HostValidatorHandle::Check(const QString& responseXml, int requestedChecks) {
    if (!validator_->ops->Check)
        throw ValidatorException(kHostValidatorGeneral, QStringLiteral("Check"));
    const char* error = nullptr;
    int flags = 0;
    const int kind = validator_->ops->Check(validator_, responseXml.toUtf8().constData(), requestedChecks, &flags, &error);
    // Throws before the return, so flags reach the caller only from a successful check.
    raiseOnError(kind, error);
    return flags;
}

double HostValidatorHandle::GetMass(const QString& responseXml) {
    if (!validator_->ops->GetMass)
        throw ValidatorException(kHostValidatorGeneral, QStringLiteral("GetMass"));
    const char* error = nullptr;
    double mass = 0;
    const int kind = validator_->ops->GetMass(validator_, responseXml.toUtf8().constData(), &mass, &error);
    raiseOnError(kind, error);
    return mass;
}

bool HostPluginLibrary::Load(const QString& path) {
    // Unloading comes first, so even a rejected path leaves no earlier library or entry point in
    // use.
    Unload();
    error_.clear();
    // Only a library named by its absolute path is loaded: no search of the library path.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) {
        error_ = QStringLiteral("Not an absolute library path: \"%1\"").arg(path);
        return false;
    }
    library_.setFileName(path);
    if (!library_.load()) {
        error_ = library_.errorString();
        return false;
    }
    // resolve() gives null for a name the library doesn't export. Load still succeeds then, and
    // callers ask HasInsert, HasValidator or HasReopen.
    insert_ = reinterpret_cast<HostInsertToCad>(library_.resolve("INSERTTOCAD"));
    validator_ = reinterpret_cast<HostGetValidator>(library_.resolve("GETVALIDATOR"));
    reopen_ = reinterpret_cast<HostCloseOpenDocument>(library_.resolve("CloseOpenDocument"));
    return true;
}

void HostPluginLibrary::Unload() {
    // The entry points are addresses inside the library, so they are cleared before it goes.
    // Handles from GetValidator call through the validator's ops and should be released before
    // this.
    insert_ = nullptr;
    validator_ = nullptr;
    reopen_ = nullptr;
    if (library_.isLoaded())
        library_.unload();
}

bool HostPluginLibrary::InsertToCad(const QString& responseXml, void*& document, void*& part, int& errCode,
                                    QString& errMessage) {
    // The outputs are reset before the entry point is tested, so a false result without one leaves
    // null, 0 and an empty message.
    document = nullptr;
    part = nullptr;
    errCode = 0;
    errMessage.clear();
    if (!insert_)
        return false;
    const char* message = nullptr;
    const bool inserted = insert_(responseXml.toUtf8().constData(), &document, &part, &errCode, &message) != 0;
    errMessage = textOf(message);
    return inserted;
}

std::unique_ptr<HostValidatorHandle> HostPluginLibrary::GetValidator() {
    if (!validator_)
        return nullptr;
    HostValidator* validator = nullptr;
    validator_(&validator);
    // The handle's methods read ops unchecked, so a validator without the table is turned away
    // here.
    if (!validator || !validator->ops)
        return nullptr;
    return std::make_unique<HostValidatorHandle>(validator);
}

int HostPluginLibrary::CloseOpenDocument(int docCode) {
    return reopen_ ? reopen_(docCode) : 1;
}

}  // namespace quillon
