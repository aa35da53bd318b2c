#pragma once

// The entry points of the shared library Quillon, for hosts that load it (dlopen or QLibrary).
//
// C++ hosts: QuillonCreateNorvexProvider gives the provider object (quillon::INorvexProvider, see
// ProviderInterfaces.h) with one reference; the host calls its members and Release() when done.
// Other hosts: the QuillonCreate family below, texts as NUL-terminated UTF-16, results as HResult codes
// (0 success, negative failure; QuillonErrorInfo then says why). Texts the library returns are freed with
// QuillonFreeString. No entry point throws.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QUILLON_BUILDING_LIBRARY)
#define QUILLON_EXPORT __attribute__((visibility("default")))
#else
#define QUILLON_EXPORT
#endif

typedef struct QuillonProvider QuillonProvider;

// C++ factory: a quillon::INorvexProvider* (as void*), or null when the start-up failed.
QUILLON_EXPORT void* QuillonCreateNorvexProvider(const char16_t* connectionString);

// A new session; the connection string may be null (the server on this computer's session bus).
QUILLON_EXPORT QuillonProvider* QuillonCreate(const char16_t* connectionString);
QUILLON_EXPORT void QuillonRelease(QuillonProvider* provider);
QUILLON_EXPORT int32_t QuillonSetConnectionParams(QuillonProvider* provider, const char16_t* connectionString,
                                                  int32_t showDialog);
// value: 0 connected, 4 not reachable, or the server's status code; errorText (may be null) gets why.
QUILLON_EXPORT int32_t QuillonConnect(QuillonProvider* provider, int32_t* value, char16_t** errorText);
QUILLON_EXPORT int32_t QuillonDisconnect(QuillonProvider* provider, int32_t* value);
QUILLON_EXPORT int32_t QuillonSetInstrumentOptions(QuillonProvider* provider, const char16_t* instrumentId,
                                                   const char16_t* instrumentVersion, const char16_t* documentId,
                                                   const char16_t* contextId, const char16_t* instrumentDllPath,
                                                   uint32_t guiParams);
// The method answer as XML text; *responseXml is null when there is none.
QUILLON_EXPORT int32_t QuillonGetMethod(QuillonProvider* provider, const char16_t* location, const char16_t* methodName,
                                        char16_t** responseXml);
// The select road: *param and *location are read and replaced by texts of the library (free them with
// QuillonFreeString; the texts the host passed stay the host's own).
QUILLON_EXPORT int32_t QuillonSelectEx(QuillonProvider* provider, int32_t* command, char16_t** param,
                                       char16_t** location, uintptr_t ownerHandle, char16_t** responseXml);
// The index of a storage's catalog, "<BasePath>/DataSets/NXIndex.sqlite" (the folder DataSets must exist):
// CreateNorvex makes it empty; IndexateElement indexes an element (a folder with everything under it, a class)
// or a list of codes each between "[" and "]", creating the index when missing; IndexateElementsList is the
// same. The user's own server is restarted on the storage for the run. *Code: 0 done, 1 the run failed (the
// session log says why), 2 it could not start. Reserved is not used.
QUILLON_EXPORT void CreateNorvex(const char16_t* BasePath, int32_t* Code, int32_t Reserved);
QUILLON_EXPORT void IndexateElement(const char16_t* BasePath, const char16_t* Element, int32_t* Code, int32_t Reserved);
QUILLON_EXPORT void IndexateElementsList(const char16_t* BasePath, const char16_t* Element, int32_t* Code,
                                         int32_t Reserved);
// The automation API of the session on the session bus (bus::DBusService protocol): the service name, at the
// path its dots name ("com.example.Api" -> "/com/example/Api"), gives each caller a root ICommonData of its own
// while the provider lives; the host runs an event loop meanwhile. Fails when the name is taken or the
// session is not connected.
QUILLON_EXPORT int32_t QuillonServeApi(QuillonProvider* provider, const char16_t* serviceName);
// The message of the last failing call on this thread (a text of the library: free it).
QUILLON_EXPORT char16_t* QuillonErrorInfo(void);
QUILLON_EXPORT void QuillonFreeString(char16_t* text);

#ifdef __cplusplus
}
#endif
