/****************************************************************************
** Meta object code from reading C++ file 'FileDialogEx.h'
**
** Created by: The Qt Meta Object Compiler version 68 (Qt 6.4.2)
**
** WARNING! All changes made in this file will be lost!
*****************************************************************************/

#include <memory>
#include "../../../../../ornil2/documents/FileDialogEx.h"
#include <QtCore/qmetatype.h>
#if !defined(Q_MOC_OUTPUT_REVISION)
#error "The header file 'FileDialogEx.h' doesn't include <QObject>."
#elif Q_MOC_OUTPUT_REVISION != 68
#error "This file was generated using the moc from 6.4.2. It"
#error "cannot be used with the include files from this version of Qt."
#error "(The moc has changed too much.)"
#endif

#ifndef Q_CONSTINIT
#define Q_CONSTINIT
#endif

QT_BEGIN_MOC_NAMESPACE
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
namespace {
// One offset and length pair, followed directly by the characters it points at. The name has 21
// characters, so stringdata0 needs 22 bytes with the terminating zero.
struct qt_meta_stringdata_ornil2__CFileDialogEx_t {
    uint offsetsAndSizes[2];
    char stringdata0[22];
};
// Offsets count from the start of the struct, not of stringdata0. The pair array takes two 4-byte
// uints, so offset 0 becomes 8, the first byte of the text.
#define QT_MOC_LITERAL(ofs, len) \
    uint(sizeof(qt_meta_stringdata_ornil2__CFileDialogEx_t::offsetsAndSizes) + ofs), len 
Q_CONSTINIT static const qt_meta_stringdata_ornil2__CFileDialogEx_t qt_meta_stringdata_ornil2__CFileDialogEx = {
    {
        QT_MOC_LITERAL(0, 21)   // "ornil2::CFileDialogEx"
    },
    "ornil2::CFileDialogEx"
};
#undef QT_MOC_LITERAL
} // unnamed namespace

// The counts are zero: the class adds no signals, slots, properties or enums of its own to
// QObject.
Q_CONSTINIT static const uint qt_meta_data_ornil2__CFileDialogEx[] = {

 // content:
      10,       // revision
       0,       // classname
       0,    0, // classinfo
       0,    0, // methods
       0,    0, // properties
       0,    0, // enums/sets
       0,    0, // constructors
       0,       // flags
       0,       // signalCount

       0        // eod
};

// The link to QObject's meta object lets lookups that find nothing here go on in the base class.
Q_CONSTINIT const QMetaObject ornil2::CFileDialogEx::staticMetaObject = { {
    QMetaObject::SuperData::link<QObject::staticMetaObject>(),
    qt_meta_stringdata_ornil2__CFileDialogEx.offsetsAndSizes,
    qt_meta_data_ornil2__CFileDialogEx,
    qt_static_metacall,
    nullptr,
    qt_incomplete_metaTypeArray<qt_meta_stringdata_ornil2__CFileDialogEx_t,
        // Q_OBJECT / Q_GADGET
        QtPrivate::TypeAndForceComplete<CFileDialogEx, std::true_type>
    >,
    nullptr
} };

void ornil2::CFileDialogEx::qt_static_metacall(QObject *_o, QMetaObject::Call _c, int _id, void **_a)
{
    (void)_o;
    (void)_id;
    (void)_c;
    (void)_a;
}

const QMetaObject *ornil2::CFileDialogEx::metaObject() const
{
    // An object that was given a dynamic meta object at run time reports that one; otherwise the
    // static table is used.
    return QObject::d_ptr->metaObject ? QObject::d_ptr->dynamicMetaObject() : &staticMetaObject;
}

void *ornil2::CFileDialogEx::qt_metacast(const char *_clname)
{
    if (!_clname) return nullptr;
    // The match needs the qualified name: "CFileDialogEx" without its namespace falls through to
    // QObject.
    if (!strcmp(_clname, qt_meta_stringdata_ornil2__CFileDialogEx.stringdata0))
        return static_cast<void*>(this);
    return QObject::qt_metacast(_clname);
}

int ornil2::CFileDialogEx::qt_metacall(QMetaObject::Call _c, int _id, void **_a)
{
    // QObject takes the ids that are its own and returns the rest reduced by their count. With no
    // methods added here, there is nothing further to subtract.
    _id = QObject::qt_metacall(_c, _id, _a);
    return _id;
}
QT_WARNING_POP
QT_END_MOC_NAMESPACE
