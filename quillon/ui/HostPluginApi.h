#pragma once

// What the host program's plug-in library exports for the standard-parts client: the insertion of a part
// described by a method answer into the host's active document, the validator that checks an inserted
// model against a reference database, and the reopening of the active document. The client loads the
// library named by the host (by absolute path only) and looks the three entry points up by name.
//
// Texts are UTF-8 and end with a zero byte. A method answer is passed as its XML text (the business-object
// response form of the parts server). Texts the library hands back stay valid until the next call into the
// library on the same thread. No entry point throws.

#ifdef __cplusplus
extern "C" {
#endif

// Kinds of validator error (0: none).
enum HostValidatorError {
    kHostValidatorOk = 0,
    // A general validator error.
    kHostValidatorGeneral = 1,
    // No connection to the reference database.
    kHostValidatorConnect = 2,
    // Nothing to analyse.
    kHostValidatorNoData = 3,
    // No reference entry.
    kHostValidatorKeyNotFound = 4,
};

typedef struct HostValidator HostValidator;

// The validator's operations in their order: reference counting first, then Init, Check, three not used by
// the client, and GetMass. Every operation but the reference counting returns a HostValidatorError and, when
// not 0, the error's text in *errorText.
typedef struct HostValidatorOps {
    int (*QueryInterface)(HostValidator* self, const char* name, void** result);
    int (*AddRef)(HostValidator* self);
    int (*Release)(HostValidator* self);
    // Opens the reference database for a catalog element.
    int (*Init)(HostValidator* self, const char* etalonsPath, const char* elementName, const char** errorText);
    // Checks the inserted model of a method answer; the requested checks are a sum of bits, the result flags
    // come back in *flags.
    int (*Check)(HostValidator* self, const char* responseXml, int requestedChecks, int* flags,
                 const char** errorText);
    void* reserved6;
    void* reserved7;
    void* reserved8;
    // The mass of the model of a method answer.
    int (*GetMass)(HostValidator* self, const char* responseXml, double* mass, const char** errorText);
} HostValidatorOps;

struct HostValidator {
    const HostValidatorOps* ops;
};

// "INSERTTOCAD": inserts the part into the active host document. *document and *part receive the library's
// handles of the document and the inserted part; *errCode 0 means no error, else *errMessage says what went
// wrong. Returns 1 when the part was inserted, 0 when not.
typedef int (*HostInsertToCad)(const char* responseXml, void** document, void** part, int* errCode,
                               const char** errMessage);
// "GETVALIDATOR": a new validator (reference count 1; the caller releases it), or null.
typedef void (*HostGetValidator)(HostValidator** validator);
// "CloseOpenDocument": closes and reopens the active host document; 0 when that worked.
typedef int (*HostCloseOpenDocument)(int docCode);

#ifdef __cplusplus
}
#endif
