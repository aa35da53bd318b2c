#pragma once
// The host's plug-in library as the component calls it: loading it, inserting a part into the host's document
// and checking inserted models with the host's validator.
//
//   HostPluginLibrary plugin;
//   if (plugin.Load(path) && plugin.HasInsert())
//       plugin.InsertToCad(responseXml, document, part, errCode, errMessage);

#include "quillon/core/Errors.h"
#include "quillon/ui/HostPluginApi.h"

#include <QLibrary>
#include <QString>

#include <memory>

namespace quillon {

// A failure the host's validator reported: its kind (HostValidatorError) and text.
class ValidatorException : public Error {
public:
    ValidatorException(int kind, const QString& message) : Error(message), kind_(kind) {}
    int Kind() const { return kind_; }

private:
    int kind_;
};

// The host's validator of inserted models (released when this goes).
class HostValidatorHandle {
public:
    explicit HostValidatorHandle(HostValidator* validator) : validator_(validator) {}
    ~HostValidatorHandle();
    HostValidatorHandle(const HostValidatorHandle&) = delete;
    HostValidatorHandle& operator=(const HostValidatorHandle&) = delete;

    // Each raises ValidatorException with the validator's kind and text when it fails.
    void Init(const QString& etalonsPath, const QString& elementName);
    int Check(const QString& responseXml, int requestedChecks);
    double GetMass(const QString& responseXml);

private:
    HostValidator* validator_;
};

// The host's plug-in library, loaded by absolute path only; its entry points looked up by name.
class HostPluginLibrary {
public:
    // Loads the library; false, with the reason in ErrorText, when the path is empty or not absolute or the
    // library can't be loaded.
    bool Load(const QString& path);
    void Unload();
    bool Loaded() const { return library_.isLoaded(); }
    const QString& ErrorText() const { return error_; }

    bool HasInsert() const { return insert_ != nullptr; }
    bool HasValidator() const { return validator_ != nullptr; }
    bool HasReopen() const { return reopen_ != nullptr; }

    // "INSERTTOCAD" with the answer's XML: true when the part was inserted.
    bool InsertToCad(const QString& responseXml, void*& document, void*& part, int& errCode, QString& errMessage);
    // "GETVALIDATOR": null when the library has none or gives none.
    std::unique_ptr<HostValidatorHandle> GetValidator();
    // "CloseOpenDocument": the library's result, 1 when it has no such entry.
    int CloseOpenDocument(int docCode);

private:
    QLibrary library_;
    QString error_;
    HostInsertToCad insert_ = nullptr;
    HostGetValidator validator_ = nullptr;
    HostCloseOpenDocument reopen_ = nullptr;
};

}  // namespace quillon
