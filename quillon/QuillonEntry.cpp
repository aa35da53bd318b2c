// The shared library's entry points: the C++ factory and the C entry, neither of which lets an exception out.

#include "quillon/component/Quillon.h"

#include "quillon/component/Indexator.h"
#include "quillon/component/Norvex.h"

#include "outside/bosimple/ResponseXml.h"

#include "quillon/core/Errors.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

namespace {

using quillon::HResult;
using quillon::INorvexProvider;

// A null pointer becomes a null QString, so optional texts may be passed as null. Other texts are
// read up to their terminating zero.
QString fromText(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// The copy comes from malloc and belongs to the caller, who gives it back through
// QuillonFreeString. Returns null when the allocation fails.
char16_t* newText(const QString& text) {
    // The extra unit is for the terminating zero that utf16() supplies: a text of 2 units takes (2
    // + 1) * 2 = 6 bytes.
    const std::size_t bytes = (std::size_t(text.size()) + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, text.utf16(), bytes);
    return copy;
}

// Qt's bus and socket classes want an application object; a host without one gets one of the library's. The
// index exports show their progress window when the process can have one (`withWindows`): a GUI application
// where a screen is named, else a core application (and no window).
void ensureApplication(bool withWindows = false) {
    // The host's application object, or one made by an earlier call, stays as it is: asking for
    // windows later does not turn a core application into a GUI one.
    if (QCoreApplication::instance())
        return;
    // Qt keeps referring to argc and argv for as long as the application object lives, so they are
    // static and not plain locals.
    static int argc = 1;
    static char name[] = "Quillon";
    static char* argv[] = {name, nullptr};
    const bool screen = withWindows && (!qEnvironmentVariableIsEmpty("DISPLAY") ||
                                        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                                        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
    static QCoreApplication* application = screen ? new QApplication(argc, argv) : new QCoreApplication(argc, argv);
    (void)application;
}

void setCode(int32_t* code, int value) {
    if (code)
        *code = value;
}

// The opaque handle is the address of an INorvexProvider that creation passed through void*, so
// the cast has to go back to exactly that type.
INorvexProvider* providerOf(QuillonProvider* provider) {
    return reinterpret_cast<INorvexProvider*>(provider);
}

// Leaves a text for the thread besides the code, so QuillonErrorInfo can explain the refused call.
HResult missingProvider() {
    quillon::SetThreadErrorInfo(QStringLiteral("No provider object"));
    return quillon::kEFail;
}

}  // namespace

extern "C" {

// The pointer travels as void* and must be that of the interface, not of a derived class, because
// providerOf casts it straight back. Null tells of failure.
void* QuillonCreateNorvexProvider(const char16_t* connectionString) {
    quillon::INorvexProvider* created = nullptr;
    const HResult hr = quillon::SafeCall([&] {
        ensureApplication();
        created = quillon::Norvex::CreateNorvex(fromText(connectionString));
    });
    return quillon::Succeeded(hr) ? created : nullptr;
}

QuillonProvider* QuillonCreate(const char16_t* connectionString) {
    return static_cast<QuillonProvider*>(QuillonCreateNorvexProvider(connectionString));
}

void QuillonRelease(QuillonProvider* provider) {
    if (provider)
        providerOf(provider)->Release();
}

int32_t QuillonSetConnectionParams(QuillonProvider* provider, const char16_t* connectionString, int32_t showDialog) {
    if (!provider)
        return missingProvider();
    return providerOf(provider)->SetConnectionParams(fromText(connectionString), showDialog != 0);
}

// Both outputs are optional. The error text is allocated after a successful connection too, so a
// caller that passes `errorText` has a string to free each time. Without a provider neither output
// is written.
int32_t QuillonConnect(QuillonProvider* provider, int32_t* value, char16_t** errorText) {
    if (!provider)
        return missingProvider();
    QString errMes;
    int result = 0;
    const HResult hr = providerOf(provider)->Connect(errMes, result);
    if (value)
        *value = result;
    if (errorText)
        *errorText = newText(errMes);
    return hr;
}

int32_t QuillonDisconnect(QuillonProvider* provider, int32_t* value) {
    if (!provider)
        return missingProvider();
    int result = 0;
    const HResult hr = providerOf(provider)->Disconnect(result);
    if (value)
        *value = result;
    return hr;
}

int32_t QuillonSetInstrumentOptions(QuillonProvider* provider, const char16_t* instrumentId,
                                    const char16_t* instrumentVersion, const char16_t* documentId,
                                    const char16_t* contextId, const char16_t* instrumentDllPath, uint32_t guiParams) {
    if (!provider)
        return missingProvider();
    return providerOf(provider)->SetInstrumentOptions(fromText(instrumentId), fromText(instrumentVersion),
                                                      fromText(documentId), fromText(contextId),
                                                      fromText(instrumentDllPath), guiParams);
}

int32_t QuillonGetMethod(QuillonProvider* provider, const char16_t* location, const char16_t* methodName,
                         char16_t** responseXml) {
    // Cleared before the provider check, so the output is null on each path that brings no
    // response.
    if (responseXml)
        *responseXml = nullptr;
    if (!provider)
        return missingProvider();
    outside::bosimple::ResponsePtr response;
    const HResult hr = providerOf(provider)->GetMethod(fromText(location), fromText(methodName), response);
    if (response && responseXml)
        *responseXml = newText(outside::bosimple::WriteResponseXml(*response));
    return hr;
}

int32_t QuillonSelectEx(QuillonProvider* provider, int32_t* command, char16_t** param, char16_t** location,
                        uintptr_t ownerHandle, char16_t** responseXml) {
    if (responseXml)
        *responseXml = nullptr;
    if (!provider || !command || !param || !location)
        return missingProvider();
    int cmd = *command;
    // The incoming strings are only read. Their pointers are later overwritten with newly
    // allocated copies, whatever the result, so the caller keeps its own pointers to what it
    // passed in and frees the new ones.
    QString paramText = fromText(*param);
    QString locationText = fromText(*location);
    outside::bosimple::ResponsePtr response;
    const HResult hr = providerOf(provider)->SelectEx(cmd, paramText, locationText, ownerHandle, response);
    *command = cmd;
    *param = newText(paramText);
    *location = newText(locationText);
    if (response && responseXml)
        *responseXml = newText(outside::bosimple::WriteResponseXml(*response));
    return hr;
}

int32_t QuillonServeApi(QuillonProvider* provider, const char16_t* serviceName) {
    if (!provider || !serviceName)
        return missingProvider();
    return quillon::SafeCall([&] {
        auto* norvex = dynamic_cast<quillon::Norvex*>(providerOf(provider));
        QString error;
        // Both failures are thrown inside SafeCall so that they leave as a result code: an object
        // of another class gets the fixed text, a refused service the text that ServeApi filled
        // in.
        if (!norvex || !norvex->ServeApi(fromText(serviceName), error))
            throw quillon::Error(norvex ? error : QStringLiteral("No provider object"));
    });
}

char16_t* QuillonErrorInfo(void) {
    return newText(quillon::ThreadErrorInfo());
}

// Pairs with the malloc in newText; null is accepted, as free ignores it.
void QuillonFreeString(char16_t* text) {
    std::free(text);
}

void CreateNorvex(const char16_t* BasePath, int32_t* Code, int32_t) {
    try {
        ensureApplication(true);
        setCode(Code, quillon::CreateNorvexIndex(fromText(BasePath)));
    } catch (...) {
        // C callers can't receive an exception, so whatever was thrown is reported as code 2.
        setCode(Code, 2);
    }
}

void IndexateElement(const char16_t* BasePath, const char16_t* Element, int32_t* Code, int32_t) {
    // The code starts at 0 and is then replaced by the indexing result, or by 2 after an
    // exception.
    setCode(Code, 0);
    try {
        ensureApplication(true);
        setCode(Code, quillon::IndexateElementOf(fromText(BasePath), fromText(Element)));
    } catch (...) {
        setCode(Code, 2);
    }
}

// The text is handed on unchanged as one element; no splitting into a list happens here.
void IndexateElementsList(const char16_t* BasePath, const char16_t* Element, int32_t* Code, int32_t Reserved) {
    IndexateElement(BasePath, Element, Code, Reserved);
}

}  // extern "C"
