// The host program's plug-in library as the standard-parts client calls it: parts inserted into the active
// document (kept in memory), and a validator that checks inserted models and keeps their reference masses in
// an SQLite database.
#include "quillon/ui/HostPluginApi.h"

#include "outside/bosimple/ResponseXml.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <exception>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace bo = outside::bosimple;

// Steel, kilograms per cubic millimetre: the models' unit is the millimetre.
constexpr double kDensity = 7.85e-6;
// Masses that differ by more than this share of the reference do not match.
constexpr double kMassTolerance = 0.005;

// A separate buffer for each thread, so that an error text handed out on one thread isn't
// overwritten by a call on another.
thread_local std::string lastText;

// Gives C callers a pointer they don't free. It stays valid until the next keep() on the same
// thread, so a caller that wants the text longer has to copy it.
const char* keep(const QString& text) {
    lastText = text.toStdString();
    return lastText.c_str();
}

// Thrown inside the plug-in and turned into a code and a text at the C boundary. guarded() returns
// kind as the result code, while INSERTTOCAD passes on the text and uses its own code 1.
struct Failure {
    int kind;
    QString text;
};

// What the plug-in reads of a method answer: the model file, its designation and format.
struct MethodFile {
    QString path;
    QString fileName;
    QString designation;
};

// Takes the first object of class "Method" and ignores later ones. A null response is read as
// empty text, and both a parse error and an answer without a method end in kHostValidatorNoData.
MethodFile methodOf(const char* responseXml) {
    bo::Response response;
    try {
        bo::ReadResponseXml(QString::fromUtf8(responseXml ? responseXml : ""), response);
    } catch (const std::exception& error) {
        throw Failure{kHostValidatorNoData, QStringLiteral("Ответ сервера не читается: ") + QString::fromUtf8(error.what())};
    }
    for (const bo::ObjectPtr& object : response.Objects()->items()) {
        if (object->ClassID() != QLatin1String("Method"))
            continue;
        MethodFile method;
        QString url;
        for (const bo::AttributePtr& attribute : object->Attributes()->items()) {
            if (attribute->Name() == QLatin1String("URL"))
                url = attribute->AsString();
            else if (attribute->Name() == QLatin1String("MethodBody"))
                method.fileName = attribute->AsString();
            else if (attribute->Name() == QLatin1String("Designation"))
                method.designation = attribute->AsString();
        }
        // The designation is half of the key in the reference database, so an answer without that
        // attribute falls back to the object's name.
        if (method.designation.isEmpty())
            method.designation = object->Name();
        // The two parts are joined as they are, so the URL has to end in a separator: "models\a\"
        // and "Norvex_1.wrl" give "models/a/Norvex_1.wrl".
        method.path = QString(url + method.fileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
        return method;
    }
    throw Failure{kHostValidatorNoData, QStringLiteral("В ответе нет метода")};
}

// The triangles of a VRML model: every "point [ ... ]" list and the "coordIndex [ ... ]" list after it.
struct Mesh {
    std::vector<double> points;
    std::vector<int> faces;
    bool broken = false;
};

// Returns the words between the first "[" at or after from and the next "]", or nothing when
// either bracket is absent. Commas and line breaks count as blanks, so "0, 1,2 -1" gives four
// words.
std::vector<QByteArray> numbersAfter(const QByteArray& text, qsizetype from) {
    const qsizetype open = text.indexOf('[', from);
    const qsizetype close = open < 0 ? -1 : text.indexOf(']', open);
    if (close < 0)
        return {};
    std::vector<QByteArray> words;
    for (QByteArray word : text.mid(open + 1, close - open - 1).replace(',', ' ').simplified().split(' '))
        if (!word.isEmpty())
            words.push_back(word);
    return words;
}

// Walks the text from one "point" list to the next, collecting coordinates of all lists in one
// array and faces as triples of indices into it. Bad input doesn't stop the walk; it sets broken,
// and the callers test that before they use the faces.
Mesh readMesh(const QByteArray& text) {
    Mesh mesh;
    qsizetype at = 0;
    for (;;) {
        const qsizetype point = text.indexOf("point", at);
        if (point < 0)
            break;
        // Indices in a file count from the start of their own point list, so they are shifted by
        // the points already read. After a first list of 12 numbers base is 4, and index 0 of the
        // second list becomes 4.
        const int base = int(mesh.points.size() / 3);
        const std::vector<QByteArray> coordinates = numbersAfter(text, point);
        for (const QByteArray& word : coordinates) {
            bool ok = false;
            mesh.points.push_back(word.toDouble(&ok));
            mesh.broken = mesh.broken || !ok;
        }
        mesh.broken = mesh.broken || coordinates.size() % 3 != 0;
        const qsizetype index = text.indexOf("coordIndex", point);
        // A "point" that comes before the next "coordIndex" means that the current list has no
        // faces of its own. The search then goes on 5 characters further, the length of "point",
        // or it would find the same word again.
        const qsizetype nextPoint = text.indexOf("point", point + 5);
        if (index < 0 || (nextPoint >= 0 && nextPoint < index)) {
            at = point + 5;
            continue;
        }
        std::vector<int> polygon;
        for (const QByteArray& word : numbersAfter(text, index)) {
            bool ok = false;
            const int value = word.toInt(&ok);
            if (!ok || value < -1) {
                mesh.broken = true;
                continue;
            }
            // Indices gather into a polygon until -1 closes it.
            if (value >= 0) {
                polygon.push_back(base + value);
                continue;
            }
            // Splits the polygon into a fan around its first corner: 0 1 2 3 -1 gives the
            // triangles 0 1 2 and 0 2 3. Fewer than three corners give none, and writing i + 1 <
            // size avoids the unsigned wrap that size - 1 would have on an empty polygon.
            for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
                mesh.faces.insert(mesh.faces.end(), {polygon[0], polygon[i], polygon[i + 1]});
            polygon.clear();
        }
        at = index + 10;
    }
    // Checks the indices once the points are complete, because volumeOf() reads them without a
    // range check. With 8 points there are 24 numbers: index 7 ends at position 23 and fits, index
    // 8 would need position 26 and marks the mesh broken.
    for (const int index : mesh.faces)
        if (std::size_t(index) * 3 + 2 >= mesh.points.size())
            mesh.broken = true;
    return mesh;
}

// The volume the triangles enclose (signed tetrahedra from the origin, summed).
double volumeOf(const Mesh& mesh) {
    double sum = 0;
    const auto p = [&](int index, int axis) { return mesh.points[std::size_t(index) * 3 + std::size_t(axis)]; };
    for (std::size_t f = 0; f + 2 < mesh.faces.size(); f += 3) {
        const int a = mesh.faces[f], b = mesh.faces[f + 1], c = mesh.faces[f + 2];
        // The triple product a · (b × c) is six times the signed volume of the tetrahedron from
        // the origin to the triangle. Parts outside the body cancel out between facing and averted
        // triangles, so the result doesn't depend on where the body lies, provided the surface is
        // closed and its triangles wind the same way.
        sum += p(a, 0) * (p(b, 1) * p(c, 2) - p(b, 2) * p(c, 1)) - p(a, 1) * (p(b, 0) * p(c, 2) - p(b, 2) * p(c, 0)) +
               p(a, 2) * (p(b, 0) * p(c, 1) - p(b, 1) * p(c, 0));
    }
    // The sign only tells whether the faces wind inwards or outwards, so it is dropped; the
    // division by 6 is done once for the whole sum.
    return std::abs(sum) / 6.0;
}

// An empty file has to fail here: without the "#VRML" start it would otherwise pass in meshOf()
// for a model without a body.
QByteArray modelBytes(const MethodFile& method) {
    QFile file(method.path);
    if (method.fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw Failure{kHostValidatorNoData, QStringLiteral("Нет файла модели: ") + method.path};
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        throw Failure{kHostValidatorNoData, QStringLiteral("Файл модели пуст: ") + method.path};
    return bytes;
}

// The mark has to be the very first bytes; leading blanks or a byte order mark make the file count
// as one without a body.
bool isVrml(const QByteArray& bytes) {
    return bytes.startsWith("#VRML");
}

// The mesh of a model's bytes: none for a model without a body (not VRML).
std::optional<Mesh> meshOf(const QByteArray& bytes) {
    if (!isVrml(bytes))
        return std::nullopt;
    return readMesh(bytes);
}

// Keeps "no body" and "unreadable" apart in the text, though both carry the same code. A cube of
// 100 mm has 1,000,000 cubic millimetres and so comes to 7.85 kg.
double massOf(const MethodFile& method, const std::optional<Mesh>& mesh) {
    if (!mesh)
        throw Failure{kHostValidatorNoData, QStringLiteral("Модель без тела: ") + method.fileName};
    if (mesh->broken || mesh->faces.empty())
        throw Failure{kHostValidatorNoData, QStringLiteral("Модель не читается: ") + method.fileName};
    return volumeOf(*mesh) * kDensity;
}

// --- The reference database --------------------------------------------------------------------------------

class Etalons {
public:
    ~Etalons() { close(); }

    // A missing database is made empty in its folder; a file that is no database, or a folder that can't
    // take one, gives no connection.
    void open(const QString& path) {
        // Lets open() be called again: the old connection goes first, and db_ stays null if the
        // new one fails.
        close();
        sqlite3* db = nullptr;
        const QByteArray name = QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // SQLite usually leaves a handle even when opening fails. Its message is copied before
            // the handle is closed, since it belongs to the handle; a null handle means there was
            // no memory for one.
            const QString text = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
            sqlite3_close(db);
            throw Failure{kHostValidatorConnect, text + QStringLiteral(": ") + path};
        }
        db_ = db;
        char* error = nullptr;
        // Besides making the table, this is the first real access to the file. SQLite opens
        // lazily, so a file that is no database is only noticed here.
        if (sqlite3_exec(db_,
                         "CREATE TABLE IF NOT EXISTS Etalons (Element TEXT NOT NULL, Designation TEXT NOT NULL, "
                         "Mass REAL NOT NULL, PRIMARY KEY (Element, Designation))",
                         nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error ? error : "?");
            sqlite3_free(error);
            close();
            throw Failure{kHostValidatorConnect, text + QStringLiteral(": ") + path};
        }
    }
    bool connected() const { return db_ != nullptr; }

    // Tells an element that has no references at all from one that merely lacks this designation;
    // check() treats the first as a failure and the second as a flag.
    bool knowsElement(const QString& element) {
        Statement query(*this, "SELECT 1 FROM Etalons WHERE Element = ?1 LIMIT 1");
        query.bind(1, element);
        return query.step();
    }
    // Leaves mass untouched when there is no such row. Columns are numbered from 0 here, while the
    // bound parameters count from 1.
    bool mass(const QString& element, const QString& designation, double& mass) {
        Statement query(*this, "SELECT Mass FROM Etalons WHERE Element = ?1 AND Designation = ?2");
        query.bind(1, element);
        query.bind(2, designation);
        if (!query.step())
            return false;
        mass = sqlite3_column_double(query.statement, 0);
        return true;
    }
    // The replacement relies on the table's primary key: a second mass for the same element and
    // designation overwrites the first instead of adding a row.
    void store(const QString& element, const QString& designation, double mass) {
        Statement query(*this, "INSERT OR REPLACE INTO Etalons (Element, Designation, Mass) VALUES (?1, ?2, ?3)");
        query.bind(1, element);
        query.bind(2, designation);
        sqlite3_bind_double(query.statement, 3, mass);
        query.step();
    }

private:
    // A prepared statement that lives for one method call. Its destructor finalizes it, also when
    // step() throws, so none is left open when close() runs; sqlite3_close refuses a connection
    // that still has statements.
    struct Statement {
        Statement(Etalons& owner, const char* sql) : db(owner.db_) {
            if (!db)
                throw Failure{kHostValidatorConnect, QStringLiteral("Нет подключения к базе эталонов")};
            // A constructor that throws runs no destructor, but nothing leaks: SQLite sets the
            // statement to null when it can't prepare it.
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
                throw Failure{kHostValidatorConnect, QString::fromUtf8(sqlite3_errmsg(db))};
        }
        ~Statement() { sqlite3_finalize(statement); }
        void bind(int index, const QString& text) {
            const QByteArray bytes = text.toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because bytes is
            // gone before the statement is stepped.
            sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        // True means a row is ready to be read, false that the statement has finished; other
        // results are thrown as a Failure.
        bool step() {
            const int result = sqlite3_step(statement);
            if (result == SQLITE_ROW)
                return true;
            if (result != SQLITE_DONE)
                throw Failure{kHostValidatorConnect, QString::fromUtf8(sqlite3_errmsg(db))};
            return false;
        }
        sqlite3* db;
        sqlite3_stmt* statement = nullptr;
    };
    void close() {
        if (db_)
            sqlite3_close(db_);
        db_ = nullptr;
    }
    sqlite3* db_ = nullptr;
};

// --- The validator -------------------------------------------------------------------------------------------

struct Validator {
    // Has to stay the first member: the host holds a pointer to base, and self() casts that same
    // address back to the Validator.
    HostValidator base;
    // Starts at 1, the reference that the caller of GETVALIDATOR owns and gives back through
    // release().
    std::atomic<int> references{1};
    Etalons etalons;
    QString element;
};

Validator& self(HostValidator* validator) {
    return *reinterpret_cast<Validator*>(validator);
}

// Runs an operation; a failure becomes its code and text.
template <typename Body>
int guarded(const char** errorText, Body body) {
    try {
        body();
        return kHostValidatorOk;
    } catch (const Failure& failure) {
        if (errorText)
            *errorText = keep(failure.text);
        return failure.kind;
    } catch (const std::exception& error) {
        if (errorText)
            *errorText = keep(QString::fromUtf8(error.what()));
        return kHostValidatorGeneral;
    } catch (...) {
        if (errorText)
            *errorText = keep(QStringLiteral("unknown error"));
        return kHostValidatorGeneral;
    }
}

// Answers with the same object whatever interface is named, and counts a reference for the caller
// to release.
int queryInterface(HostValidator* validator, const char*, void** result) {
    if (result)
        *result = validator;
    ++self(validator).references;
    return 0;
}

int addRef(HostValidator* validator) {
    return ++self(validator).references;
}

int release(HostValidator* validator) {
    // The count is taken from the atomic decrement itself, so only one caller can see 0 and
    // delete. The result is returned from the local copy, as the object may be gone; deleting it
    // also closes the database.
    const int left = --self(validator).references;
    if (left == 0)
        delete &self(validator);
    return left;
}

int init(HostValidator* validator, const char* etalonsPath, const char* elementName, const char** errorText) {
    return guarded(errorText, [&] {
        Validator& v = self(validator);
        v.element = QString::fromUtf8(elementName ? elementName : "");
        // The test environment points the validator at a database of its own.
        const QByteArray chosen = qgetenv("VANTREL_ETALONS");
        // An unset and an empty variable both leave the host's path in force. The variable is in
        // the local 8-bit encoding, the host's path in UTF-8.
        v.etalons.open(chosen.isEmpty() ? QString::fromUtf8(etalonsPath ? etalonsPath : "") : QString::fromLocal8Bit(chosen));
    });
}

// The file-name rule of models: "Norvex_" first, then Latin letters, digits, "_" and "-", and the extension.
bool goodFileName(const QString& fileName) {
    static const QRegularExpression rule(QStringLiteral("^Norvex_[A-Za-z0-9_-]*(\\.[A-Za-z0-9_]+)?$"));
    return rule.match(fileName).hasMatch();
}

// requested and flags are two different sets of bits. Asked for: 1 compares the mass, 2 tests the
// mesh, 4 stores the mass, 8 keeps a stored one, 32 tests the file name. Found: 1 unreadable mesh,
// 2 differing mass, 4 no reference, 128 bad name. The flags are written at the very end, so a
// failed check leaves them at 0.
int check(HostValidator* validator, const char* responseXml, int requested, int* flags, const char** errorText) {
    if (flags)
        *flags = 0;
    return guarded(errorText, [&] {
        Validator& v = self(validator);
        if (!v.etalons.connected())
            throw Failure{kHostValidatorConnect, QStringLiteral("Нет подключения к базе эталонов")};
        const MethodFile method = methodOf(responseXml);
        // The model is read and parsed once for every check asked.
        const std::optional<Mesh> mesh = meshOf(modelBytes(method));
        int result = 0;
        if (requested & 2) {
            // A model without a body passes this test. A broken or empty mesh is reported as flag
            // 1 only if no mass is asked for, since massOf() below throws on it.
            const bool built = !mesh || (!mesh->broken && !mesh->faces.empty());
            if (!built)
                result |= 1;
        }
        if (requested & (1 | 4)) {
            const double mass = massOf(method, mesh);
            double reference = 0;
            // Read before anything is stored, so the comparison below uses the old reference.
            // Request 5 for a new designation stores its mass and still reports flag 4.
            const bool known = v.etalons.mass(v.element, method.designation, reference);
            if (!known && !(requested & 4) && !v.etalons.knowsElement(v.element))
                throw Failure{kHostValidatorKeyNotFound, QStringLiteral("Нет эталонов элемента ") + v.element};
            // Bit 8 protects an existing reference: request 4 overwrites it, request 12 only fills
            // a gap.
            if ((requested & 4) && (!known || !(requested & 8)))
                v.etalons.store(v.element, method.designation, mass);
            if (requested & 1) {
                // The tolerance is relative to the reference: for 2 kg it is 0.01 kg, so 2.005 kg
                // matches and 2.02 kg sets flag 2.
                if (!known)
                    result |= 4;
                else if (std::abs(mass - reference) > kMassTolerance * std::abs(reference))
                    result |= 2;
            }
        }
        if ((requested & 32) && !goodFileName(QFileInfo(method.fileName).fileName()))
            result |= 128;
        if (flags)
            *flags = result;
    });
}

// Needs neither init() nor a database, because the mass comes from the model alone. It stays 0
// when the call fails.
int getMass(HostValidator*, const char* responseXml, double* mass, const char** errorText) {
    if (mass)
        *mass = 0;
    return guarded(errorText, [&] {
        const MethodFile method = methodOf(responseXml);
        const double value = massOf(method, meshOf(modelBytes(method)));
        if (mass)
            *mass = value;
    });
}

// The entries are positional and have to follow the order of the members in HostValidatorOps;
// three of them are left null. Validators keep a pointer to this one table.
const HostValidatorOps kOps = {queryInterface, addRef, release, init, check, nullptr, nullptr, nullptr, getMass};

// --- The active document ---------------------------------------------------------------------------------

struct InsertedPart {
    QString designation;
    QString file;
};

// reopened counts the calls of CloseOpenDocument; parts grows with each successful insertion and
// is emptied by such a call.
struct Document {
    int reopened = 0;
    std::vector<InsertedPart> parts;
};

// Guards activeDocument, which the exported functions below may reach from different threads.
std::mutex documentLock;
Document activeDocument;

}  // namespace

extern "C" {

// Returns 1 on success and 0 on failure, with errCode 1 for an answer that can't be used and 2 for
// a missing model file. The outputs are reset first and each may be null. The model is only looked
// for on disk, not read.
__attribute__((visibility("default"))) int INSERTTOCAD(const char* responseXml, void** document, void** part,
                                                       int* errCode, const char** errMessage) {
    if (document)
        *document = nullptr;
    if (part)
        *part = nullptr;
    if (errCode)
        *errCode = 0;
    if (errMessage)
        *errMessage = keep(QString());
    const auto failed = [&](int code, const QString& text) {
        if (errCode)
            *errCode = code;
        if (errMessage)
            *errMessage = keep(text);
        return 0;
    };
    try {
        const MethodFile method = methodOf(responseXml);
        if (!QFileInfo(method.path).isFile())
            return failed(2, QStringLiteral("Нет файла модели: ") + method.path);
        // Taken only after parsing and the file test, so slow work doesn't hold up other callers.
        const std::lock_guard lock(documentLock);
        activeDocument.parts.push_back({method.designation, method.path});
        if (document)
            *document = &activeDocument;
        if (part)
            *part = &activeDocument.parts.back();
        return 1;
    } catch (const Failure& failure) {
        return failed(1, failure.text);
    } catch (const std::exception& error) {
        return failed(1, QString::fromUtf8(error.what()));
    } catch (...) {
        return failed(1, QStringLiteral("unknown error"));
    }
}

__attribute__((visibility("default"))) void GETVALIDATOR(HostValidator** validator) {
    if (!validator)
        return;
    try {
        // The new object carries one reference for the caller, who ends it through release() in
        // the table and not with delete. If it can't be made, the caller gets null.
        auto* made = new Validator;
        made->base.ops = &kOps;
        *validator = &made->base;
    } catch (...) {
        *validator = nullptr;
    }
}

__attribute__((visibility("default"))) int CloseOpenDocument(int) {
    // Clearing and counting happen under one lock, so VantrelInsertedCount never sees a half-done
    // reopening.
    const std::lock_guard lock(documentLock);
    // The document is closed without saving and opened again as it was stored: empty.
    activeDocument.parts.clear();
    ++activeDocument.reopened;
    return 0;
}

// How many parts the active document holds (for the stand-in's tests and scripts).
__attribute__((visibility("default"))) int VantrelInsertedCount() {
    const std::lock_guard lock(documentLock);
    return int(activeDocument.parts.size());
}

}  // extern "C"
