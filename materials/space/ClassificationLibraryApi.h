#pragma once
// The contract of a classification library: the shared library that holds an outside classification of objects
// (groups, objects, property definitions and values, enumeration values) and that the catalog shows as its
// external classifier. A library exports the twelve entry points below under these names, as C functions that
// never let an exception out. Strings are zero-terminated UTF-8; a field of a record is 256 bytes and holds a
// zero-terminated string, never cut inside a character. Integers are 32-bit signed, in the machine's order.
// A result named "boolean" is 16 bits, any value other than 0 being true.
//
// Keys are the library's own (native) keys. The key-delivery calls write one key at a time into the key record's
// buffer and call its procedure, which has no parameters, once per key, only during the call.

#include <cstdint>

extern "C" {

typedef void (*TClassificationKeyDelivery)(void);

// The key record: a buffer of 256 bytes, then the key-delivery procedure.
struct TClassificationKeyRecord {
    char Key[256];
    TClassificationKeyDelivery Deliver;
};

// Records of dllReadObject, by class name.
struct TClassificationLeafRecord {  // also the record of dllGetDesignationAndClassID
    char Code[256];
    char Designation[256];
    char ParentKey[256];
    char ClassId[256];
};
struct TClassificationNodeRecord {
    char Name[256];
    char ParentKey[256];
};
struct TClassificationEnumRecord {
    char Value[256];
};
struct TClassificationCategoryRecord {
    char Name[256];
    int32_t Priority;
};
struct TClassificationPropDefRecord {
    char Name[256];
    int32_t Options;
    int32_t PropType;
    char Code[256];
    int32_t Priority;
    char CategoryKey[256];
};
struct TClassificationPropRecord {
    char Value[256];
    char PropDefKey[256];
    char LeafKey[256];
    char InheritedFromKey[256];
    char EnumValueKey[256];
};

// dllGetKeyList(class name, key record)
typedef void (*TDllGetKeyList)(const char* className, TClassificationKeyRecord* keys);
// dllCreateObject(class name, parent key (may be empty), buffer of 256 bytes for the new key)
typedef void (*TDllCreateObject)(const char* className, const char* parentKey, char* newKey);
// dllCanCreateObject(expression, key): boolean
typedef uint16_t (*TDllCanCreateObject)(const char* expression, const char* key);
// dllDeleteObject(class name, key)
typedef void (*TDllDeleteObject)(const char* className, const char* key);
// dllExistsObject(class name (always null), key): boolean
typedef uint16_t (*TDllExistsObject)(const char* className, const char* key);
// dllReadObject(class name, key, record of the class)
typedef void (*TDllReadObject)(const char* className, const char* key, void* record);
// dllSetValue(class name, key, value)
typedef void (*TDllSetValue)(const char* className, const char* key, const char* value);
// dllReadMember(class name, key, role name, key record)
typedef void (*TDllReadMember)(const char* className, const char* key, const char* role, TClassificationKeyRecord* keys);
// dllExecuteCommand(command, value, data (null)): boolean
typedef uint16_t (*TDllExecuteCommand)(const char* command, const char* value, void* data);
// dllValidate(expression, key, data, out: constraints text the library keeps): boolean
typedef uint16_t (*TDllValidate)(const char* expression, const char* key, const char* data, const char** constraints);
// dllGetDesignationAndClassID(key, leaf record: code, designation, (unused), class id)
typedef void (*TDllGetDesignationAndClassID)(const char* key, TClassificationLeafRecord* record);
// dllGetLibraryInfo(buffer of 256 bytes for the library's name): held, never called by the catalog
typedef void (*TDllGetLibraryInfo)(char* info);

}  // extern "C"

static_assert(sizeof(TClassificationPropDefRecord) == 780, "the definition record is packed by its fields");
static_assert(sizeof(TClassificationCategoryRecord) == 260, "the category record is packed by its fields");

// The entry-point names, in the order of the library's fields.
inline constexpr const char* kClassificationEntryPoints[12] = {
    "dllGetKeyList", "dllCreateObject", "dllCanCreateObject", "dllDeleteObject", "dllExistsObject", "dllReadObject",
    "dllSetValue", "dllReadMember", "dllExecuteCommand", "dllValidate", "dllGetDesignationAndClassID",
    "dllGetLibraryInfo"};
