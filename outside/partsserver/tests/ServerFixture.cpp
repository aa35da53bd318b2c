/*
 * Gives the tests a running parts server and reads back what it answers. A ServerConnection links
 * in or starts the server on a temporary storage folder and keeps its root reference. A
 * RequestBuilder fills the server's own request object through numbered late-bound members, and
 * execute() returns the response, out of which the free functions pick objects and attributes. Two
 * parsers turn table strings and VRML text into values a test can compare.
 */
#include "outside/partsserver/tests/ServerFixture.h"

#include "platform/bus/Error.h"

#include "platform/testing/Waiting.h"
#include "quillon/core/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace outside::partsserver::testing {

// Blocks until the program prints "ready"; the deadline applies to each wait for output, not to
// the whole. A line "tcp 40123" becomes ports["tcp"] = 40123, and lines without exactly two words
// are ignored.
std::map<QString, quint16> ReadAnnouncements(QProcess& process) {
    std::map<QString, quint16> ports;
    for (;;) {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(suite::testing::kDeadlineMs))
                throw std::runtime_error("the server program did not start: " +
                                         process.readAllStandardError().toStdString());
        const QString line = QString::fromUtf8(process.readLine()).trimmed();
        if (line == QLatin1String("ready"))
            return ports;
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() == 2)
            ports[words[0]] = quint16(words[1].toUInt());
    }
}

void SetDataLink(const QString& folder) {
    // Static, so that the settings file stays in place between calls; a later call writes its
    // folder into the same file. Programs started afterwards inherit the variable set below.
    static QTemporaryDir settings;
    const QString file = settings.filePath(QStringLiteral("machine.json"));
    qputenv("QUILLON_MACHINE_SETTINGS", file.toUtf8());
    quillon::SettingsStore::Machine().WriteString(QStringLiteral("Software\\Zorvan\\Norvex\\Server\\Options"),
                                                  QStringLiteral("DATALINK"), folder);
}

QString DataFolder() {
    return ShippedDataFolder();
}

const Catalog& ShippedCatalog() {
    static const Catalog catalog = LoadCatalog(QDir(DataFolder()).filePath(QStringLiteral("catalog.xml")));
    return catalog;
}

void ServerTestApplication(const char* programName) {
    // Qt keeps references to argc and argv for as long as the application object lives, so these
    // and the name they point at are static.
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

std::string TransportName(Transport transport) {
    switch (transport) {
    case Transport::InProcess: return "InProcess";
    case Transport::DBus: return "DBus";
    case Transport::Tcp: return "Tcp";
    case Transport::Http: return "Http";
    }
    return {};
}

ServerConnection::ServerConnection(Transport transport) {
    switch (transport) {
    case Transport::InProcess: {
        // Held by the factory, so that each server object it makes works on this one state.
        auto state = std::make_shared<ServerState>(DataFolder(), storage_.path());
        root_ = bus::ConnectInProcess([state] { return bus::Reference(std::make_shared<PartsServer>(state)); });
        break;
    }
    case Transport::DBus: {
        // The server started by the bus finds its storage through the machine-wide data link; the bus hands
        // its own environment (and so the settings file of this test) to the programs it starts.
        SetDataLink(storage_.path());
        bus_ = std::make_unique<bus::PrivateBus>(QStringList{QStringLiteral(PARTSSERVER_SERVICE_DIR)});
        if (!bus_->IsRunning())
            throw std::runtime_error(bus_->ErrorText().toStdString());
        const QString service = QLatin1String(kServiceName);
        root_ = bus::ConnectDBus(service, bus::PathOfService(service), bus_->Connection());
        break;
    }
    case Transport::Tcp:
    case Transport::Http: {
        process_ = std::make_unique<QProcess>();
        process_->setProgram(QStringLiteral(PARTSSERVER_PROGRAM));
        process_->setArguments({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--http"), QStringLiteral("0"),
                                QStringLiteral("--storage"), storage_.path()});
        process_->start();
        if (!process_->waitForStarted(suite::testing::kDeadlineMs))
            throw std::runtime_error(process_->errorString().toStdString());
        // The free port numbers are known only from the announcements, so connecting has to wait
        // for them. Both ports are asked for either way; the transport only selects which one is
        // used, and at() throws if it was not announced.
        const auto ports = ReadAnnouncements(*process_);
        if (transport == Transport::Tcp)
            root_ = bus::ConnectTcp(QStringLiteral("127.0.0.1"), ports.at(QStringLiteral("tcp")));
        else
            root_ = bus::ConnectHttp(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(ports.at(QStringLiteral("http")))));
        break;
    }
    }
}

// The order matters: a server started by the bus is asked to quit while root_ still reaches it,
// then the reference goes, then the started program, and last the bus. A bus error from the quit
// call is swallowed, since an exception leaving a destructor would end the test program. storage_
// is declared first, so its folder is removed after all of these.
ServerConnection::~ServerConnection() {
    if (bus_ && root_) {
        try {
            bus::call(root_, kQuitMember);
        } catch (const bus::Error&) {
        }
    }
    root_.reset();
    if (process_) {
        process_->terminate();
        if (!process_->waitForFinished(suite::testing::kDeadlineMs)) {
            process_->kill();
            process_->waitForFinished();
        }
    }
    bus_.reset();
}

// server is declared before request, so it is already set when member 9 is read from it; root has
// been moved from by then.
RequestBuilder::RequestBuilder(bus::Reference root, const QString& name)
    : server(std::move(root)), request(bus::get(server, 9).toObject()) {
    bus::put(request, 2, name);
}

RequestBuilder& RequestBuilder::attribute(const QString& name, const bus::Variant& value) {
    bus::call(bus::get(request, 1).toObject(), 201, {name, value});
    return *this;
}

// Call 6 on the request's object collection gives the nested object, and the pairs go into its own
// attributes (member 5) through the same call 201 that attribute() uses.
RequestBuilder& RequestBuilder::keyArguments(const std::vector<std::pair<QString, QString>>& values) {
    const bus::Reference objects = bus::get(request, 3).toObject();
    const bus::Reference keys = bus::call(objects, 6, {"KeyArguments", "KeyArguments", "KeyArguments"}).toObject();
    const bus::Reference attributes = bus::get(keys, 5).toObject();
    for (const auto& [name, value] : values)
        bus::call(attributes, 201, {name, value});
    return *this;
}

// The request is not passed along: call 3 runs on the object the server itself gave out, and the
// outcome is then fetched from member 4.
bus::Reference RequestBuilder::execute() {
    bus::call(server, 3);
    return bus::get(server, 4).toObject();
}

QString ClassIdOf(const bus::Reference& object) {
    return bus::get(object, 3).toString();
}

// Returns the first object whose class id matches, or an empty reference when none does.
bus::Reference ObjectByClassId(const bus::Reference& response, const QString& classId) {
    const int count = bus::get(response, 1).toInt();
    for (int i = 0; i < count; ++i) {
        const bus::Reference object = bus::get(response, 3, {i}).toObject();
        if (ClassIdOf(object) == classId)
            return object;
    }
    return {};
}

QString AttributeValue(const bus::Reference& object, int index) {
    const bus::Reference attributes = bus::get(object, 5).toObject();
    return bus::get(bus::get(attributes, 3, {index}).toObject(), 2).toString();
}

QString AttributeByName(const bus::Reference& object, const QString& name) {
    return bus::get(bus::get(object, 6, {name}).toObject(), 4).toString();
}

// Lines end in a carriage return and hold the column count, the row count, one description per
// column, then the values column by column. "1\r2\rA\rx\ry\r" gives one column "A" with the values
// x and y. Reading past the end yields empty strings, while surplus lines throw.
ParsedTable ParseTableString(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\r'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    ParsedTable table;
    qsizetype at = 0;
    const auto next = [&] { return at < lines.size() ? lines[at++] : QString(); };
    table.columns = next().toInt();
    table.rows = next().toInt();
    for (int c = 0; c < table.columns; ++c) {
        const QString line = next();
        table.columnLines.append(line);
        // The fifth field holds flags. When bit 2 is set, as in 6 (6 & 2 = 2), three more lines
        // follow the description and must be skipped, or they would be taken for the next column
        // or for values.
        if (line.section(QLatin1String("{|}"), 4).toInt() & 2)
            for (int extra = 0; extra < 3; ++extra)
                next();
    }
    for (int c = 0; c < table.columns; ++c) {
        QStringList values;
        for (int r = 0; r < table.rows; ++r)
            values.append(next());
        table.values.push_back(values);
    }
    if (at != lines.size())
        throw std::runtime_error("the table string has lines beyond its counts");
    return table;
}

VrmlSolid ReadVrmlSolid(const QByteArray& vrml) {
    struct P {
        double x, y, z;
    };
    const auto numbers = [](QByteArray line) {
        std::vector<double> values;
        for (const QByteArray& word : line.replace(',', ' ').simplified().split(' '))
            if (!word.isEmpty())
                values.push_back(word.toDouble());
        return values;
    };
    // A corner's place on a 1e-3 mm grid: corners written for different faces meet there.
    const auto key = [](const P& p) {
        // Rounding makes nearby coordinates equal: 1.0004 and 0.9996 both become 1000.
        return std::tuple{std::llround(p.x * 1000), std::llround(p.y * 1000), std::llround(p.z * 1000)};
    };
    using Key = decltype(key(P{}));
    std::map<std::pair<Key, Key>, int> edges;
    VrmlSolid solid;
    std::vector<P> points, normals;
    enum { None, Points, Normals, Faces } list = None;
    for (const QByteArray& raw : vrml.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line == "point [") {
            list = Points;
            // Face indices count from the start of the latest point list, so the old points and
            // normals must go. The edges stay, as they are keyed by position and may meet across
            // lists.
            points.clear();
            normals.clear();
        } else if (line == "vector [") {
            list = Normals;
        } else if (line == "coordIndex [") {
            list = Faces;
        } else if (line == "]") {
            list = None;
        } else if (list == Points || list == Normals) {
            const std::vector<double> v = numbers(line);
            if (v.size() == 3)
                (list == Points ? points : normals).push_back(P{v[0], v[1], v[2]});
        } else if (list == Faces) {
            const std::vector<double> v = numbers(line);
            // A face line is three point indices and a closing number, such as "0, 1, 2, -1,".
            // Lines of another length or with an index beyond the points are skipped and not
            // counted.
            if (v.size() != 4 || std::size_t(v[0]) >= points.size() || std::size_t(v[1]) >= points.size() ||
                std::size_t(v[2]) >= points.size())
                continue;
            const P& a = points[std::size_t(v[0])];
            const P& b = points[std::size_t(v[1])];
            const P& c = points[std::size_t(v[2])];
            const P n = std::size_t(v[0]) < normals.size() ? normals[std::size_t(v[0])] : P{0, 0, 0};
            const P u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
            const P turn{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
            ++solid.faces;
            // turn is the cross product of two sides. Corners (0,0,0), (1,0,0), (0,1,0) give
            // (0,0,1), so a normal of (0,0,-1) yields -1 and counts. A missing normal is zero and
            // never counts.
            if (turn.x * n.x + turn.y * n.y + turn.z * n.z < 0)
                ++solid.woundAgainstNormals;
            // A sixth of the triple product a · (b × c): corners at 1 on the x, y and z axes give
            // 1/6. Over a closed surface the parts outside the solid cancel out.
            solid.volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
            for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
                // An edge cancels one running the other way.
                auto back = edges.find({key(to), key(from)});
                // The first test also takes one off the count of the reversed edge. After A to B
                // is stored once, B to A brings it to 0 and erases it; a count of 2 drops to 1 and
                // stays. Only an edge without a reversed partner is added.
                if (back != edges.end() && --back->second == 0)
                    edges.erase(back);
                else if (back == edges.end())
                    ++edges[{key(from), key(to)}];
            }
        }
    }
    for (const auto& [edge, count] : edges)
        solid.openEdges += count;
    return solid;
}

}  // namespace outside::partsserver::testing
