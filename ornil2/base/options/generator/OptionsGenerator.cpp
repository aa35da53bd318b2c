// ornil2_optgen <table> <output folder> [hand-written .inc files...]
// Writes the host's option containers described by HostOptions.table: HostOptions.h (the classes,
// their accessors) and HostOptions.cpp (constructors, copies, stream forms, creators at start-up and
// the default texts). A container with a hand-written part (<Class>.inc among the arguments) gets
// it included at the top of its class body.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Item {
    std::string container, key, cls, group, id, defaultId, member;
    bool hasText = false;
    std::string text;
    std::string changeCode, load;
    int line = 0;
};

struct Container {
    std::string cls, name, capacity, accessor, order;
    std::set<std::string> flags;
    std::string first;     // accessor called before building
    int ids = 0;           // constructor ids (@0 ... @ids-1)
    std::string partOf;    // a plain member struct of that container
    bool hasInc = false;
    std::vector<Item> items;
};

[[noreturn]] void fail(int line, const std::string& what) {
    std::cerr << "HostOptions.table:" << line << ": " << what << "\n";
    std::exit(1);
}

// Words of a line; "quoted" words keep their blanks (without the quotes; `quoted` marks them).
std::vector<std::string> words(const std::string& line, int number, std::vector<bool>& quoted) {
    std::vector<std::string> out;
    quoted.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) fail(number, "unclosed text");
            out.push_back(line.substr(i + 1, end - i - 1));
            quoted.push_back(true);
            i = end + 1;
        } else {
            std::size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos) end = line.size();
            out.push_back(line.substr(i, end - i));
            quoted.push_back(false);
            i = end;
        }
    }
    return out;
}

std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    const std::size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A UTF-8 text as a C++ char16_t literal.
std::string literal(const std::string& s) {
    std::string out = "u\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// How the constructor of an item class takes its arguments.
enum class Form { Config, Pen, Project };
Form formOf(const std::string& cls, int line) {
    static const std::set<std::string> pens = {"GrPenCfg", "GrPhantomCfg"};
    if (pens.count(cls)) return Form::Pen;
    if (cls.size() > 3 && (cls.ends_with("Prj") || cls.ends_with("PrjWithUndo"))) return Form::Project;
    // INI items take the arguments of configuration items.
    if (cls.ends_with("Cfg") || cls.ends_with("Opt")) return Form::Config;
    fail(line, "unknown item class " + cls);
}

std::string idText(const std::string& id) { return id[0] == '@' ? "id" + id.substr(1) : id; }

std::string localClass(const Container& c, const std::string& cls) {
    const std::string prefix = c.cls + "::";
    return cls.rfind(prefix, 0) == 0 ? cls.substr(prefix.size()) : cls;
}

std::string arguments(const Container& c, const Item& item, bool profile) {
    const std::string name = literal(item.key);
    const std::string ids = idText(item.group) + ", " + idText(item.id) + ", " + idText(item.defaultId);
    const std::string load = item.load == "yes" ? "true" : "false";
    switch (formOf(item.cls, item.line)) {
    case Form::Pen: return name + ", " + ids + ", LibraryModule(), " + item.changeCode;
    case Form::Project: return std::string(profile ? "true" : "false") + ", " + name + ", " + ids + ", " + load + ", LibraryModule()";
    case Form::Config: break;
    }
    (void)c;
    return name + ", " + ids + ", " + load + ", LibraryModule(), " + item.changeCode;
}

// Members in declaration order: single items, arrays of consecutive items with one key, and parts.
struct Member {
    std::string name;
    std::string cls;
    std::vector<const Item*> items;  // one for a single item, more for an array; none for a part
    const Container* part = nullptr;
};

std::string memberName(const Item& item) {
    if (!item.member.empty()) return item.member;
    std::string n = trim(item.key);
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') ch = '_';
    return n;
}

std::vector<Member> membersOf(const Container& c, const std::map<std::string, Container>& all,
                              const std::vector<std::string>& order) {
    std::vector<Member> out;
    std::set<std::string> names;
    for (const Item& item : c.items) {
        if (item.cls == "@part") {
            const Container& part = all.at(item.key);
            std::string name = part.cls;
            name[0] = char(std::tolower(name[0]));
            out.push_back({name, part.cls, {}, &part});
            continue;
        }
        const std::string name = memberName(item);
        if (!out.empty() && !out.back().part && out.back().name == name && out.back().cls == localClass(c, item.cls)) {
            out.back().items.push_back(&item);
            continue;
        }
        if (!names.insert(name).second) fail(item.line, "member " + name + " given twice: name it with member=");
        out.push_back({name, localClass(c, item.cls), {&item}, nullptr});
    }
    (void)order;
    return out;
}

std::string declaration(const Member& m) {
    if (m.part) return "    " + m.cls + " " + m.name + ";\n";
    if (m.items.size() == 1) return "    " + m.cls + " " + m.name + ";\n";
    return "    " + m.cls + " " + m.name + "[" + std::to_string(m.items.size()) + "];\n";
}

// The member's initialiser in a constructor: `how` is "new", "copy" or "source".
std::string initialiser(const Container& c, const Member& m, const std::string& how, bool profile) {
    if (m.part) return how == "new" ? m.name + "()" : m.name + "(other." + m.name + ")";
    auto one = [&](const Item& item, const std::string& index) {
        if (how == "new") return "{" + arguments(c, item, profile) + "}";
        if (how == "copy") return "other." + m.name + index;
        return "{source." + m.name + index + ", ItPrjDefault{}}";
    };
    if (m.items.size() == 1) {
        const std::string init = one(*m.items[0], "");
        return m.name + (init[0] == '{' ? init : "(" + init + ")");
    }
    std::string out = m.name + "{";
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        if (i) out += ", ";
        const std::string init = one(*m.items[i], "[" + std::to_string(i) + "]");
        out += init[0] == '{' ? init : m.cls + "(" + init + ")";
    }
    return out + "}";
}

std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

std::string idParameters(int n) {
    std::vector<std::string> p;
    for (int i = 0; i < n; ++i) p.push_back("unsigned id" + std::to_string(i));
    return joined(p, ", ");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: ornil2_optgen <table> <output folder> [<Class>.inc ...]\n";
        return 2;
    }
    std::set<std::string> incs;
    for (int i = 3; i < argc; ++i) {
        std::string f = argv[i];
        f = f.substr(f.find_last_of('/') + 1);
        if (f.ends_with(".inc")) incs.insert(f.substr(0, f.size() - 4));
    }
    std::ifstream in(argv[1]);
    if (!in) fail(0, "cannot be read");
    std::map<std::string, Container> containers;
    std::vector<std::string> order;  // containers in the order of the table
    std::map<unsigned, std::string> texts;
    std::string line;
    int number = 0;
    std::vector<bool> quoted;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> w = words(line, number, quoted);
        if (w[0] == "container") {
            if (w.size() < 6 || !quoted[2]) fail(number, "container <Class> \"<name>\" <capacity> <accessor> <order>");
            Container c{w[1], w[2], w[3], w[4], w[5], {}, {}, 0, {}, incs.count(w[1]) > 0, {}};
            for (std::size_t i = 6; i < w.size(); ++i) {
                if (w[i].rfind("first=", 0) == 0)
                    c.first = w[i].substr(6);
                else if (w[i].rfind("ids=", 0) == 0)
                    c.ids = std::stoi(w[i].substr(4));
                else
                    c.flags.insert(w[i]);
            }
            order.push_back(c.cls);
            containers[c.cls] = c;
        } else if (w[0] == "part") {
            if (w.size() != 4 || w[2] != "in" || !containers.count(w[3])) fail(number, "part <Class> in <Container>");
            Container p{w[1], "", "0", "-", "-", {}, {}, 0, w[3], incs.count(w[1]) > 0, {}};
            containers[p.cls] = p;
            order.push_back(p.cls);
            Item marker;
            marker.container = w[3];
            marker.key = w[1];
            marker.cls = "@part";
            marker.line = number;
            containers[w[3]].items.push_back(marker);
        } else if (w[0] == "item") {
            if (w.size() < 10 || !quoted[2]) fail(number, "item <container> \"<key>\" <class> <group> <id> <default id> <text> <change> <load>");
            Item it;
            it.container = w[1];
            it.key = w[2];
            it.cls = w[3];
            it.group = w[4];
            it.id = w[5];
            it.defaultId = w[6];
            it.hasText = quoted[7];
            it.text = w[7];
            if (!it.hasText && w[7] != "-") fail(number, "a default text is \"quoted\" or -");
            it.changeCode = w[8];
            it.load = w[9];
            it.line = number;
            for (std::size_t i = 10; i < w.size(); ++i)
                if (w[i].rfind("member=", 0) == 0) it.member = w[i].substr(7);
            if (!containers.count(it.container)) fail(number, "container " + it.container + " not declared before");
            formOf(it.cls, number);
            if (it.hasText) {
                if (it.defaultId[0] == '@' || it.defaultId == "0") fail(number, "a text needs a default id");
                const unsigned id = unsigned(std::stoul(it.defaultId));
                if (texts.count(id) && texts[id] != it.text) fail(number, "default " + it.defaultId + " has two texts");
                texts[id] = it.text;
            }
            containers[it.container].items.push_back(it);
        } else if (w[0] == "text") {
            if (w.size() != 3 || !quoted[2]) fail(number, "text <id> \"<text>\"");
            const unsigned id = unsigned(std::stoul(w[1]));
            if (texts.count(id) && texts[id] != w[2]) fail(number, "text " + w[1] + " given twice");
            texts[id] = w[2];
        } else {
            fail(number, "unknown line " + w[0]);
        }
    }

    const std::string folder = argv[2];
    std::ostringstream h, cpp;
    h << "#pragma once\n// Generated by ornil2_optgen from HostOptions.table: do not edit.\n"
         "#include \"ornil2/base/options/HostItems.h\"\n#include \"ornil2/base/options/OptionContainer.h\"\n\n"
         "namespace ornil2 {\n\n";
    cpp << "// Generated by ornil2_optgen from HostOptions.table: do not edit.\n"
           "#include \"ornil2/base/options/HostOptions.h\"\n\n#include <utility>\n\n"
           "#include \"ornil2/base/Resources.h\"\n#include \"ornil2/base/Runtime.h\"\n\nnamespace ornil2 {\n\n";

    // A part's class comes before the container that holds it.
    std::vector<std::string> emission;
    for (const std::string& name : order) {
        if (!containers.at(name).partOf.empty()) continue;
        for (const std::string& part : order)
            if (containers.at(part).partOf == name) emission.push_back(part);
        emission.push_back(name);
    }
    for (const std::string& name : emission) {
        const Container& c = containers.at(name);
        const bool isPart = !c.partOf.empty();
        const bool profile = c.flags.count("profile") > 0;
        const std::vector<Member> members = membersOf(c, containers, order);
        // Class.
        h << "class " << c.cls << (isPart ? " {\n" : " : public ItOptionContainer {\n") << "public:\n";
        if (c.hasInc) h << "#include \"ornil2/base/options/" << c.cls << ".inc\"\n\n";
        h << "    " << c.cls << "(" << idParameters(c.ids) << ");\n";
        h << "    " << c.cls << "(const " << c.cls << "& other);\n";
        if (isPart) h << "    " << c.cls << "& operator=(const " << c.cls << "& other);\n";
        if (c.flags.count("copies")) {
            h << "    // A private copy following `source`, read from the catalog and known to no observer.\n";
            h << "    " << c.cls << "(outside::ornil1::Catalog* catalog, const " << c.cls << "& source);\n";
            h << "    void SimpleRead(outside::ornil1::reader& in, bool flag = false) override;\n";
            h << "    void SimpleWrite(outside::ornil1::writer& out, bool flag = false) override;\n";
        }
        if (c.flags.count("read"))
            h << "    bool ReadOptions(outside::ornil1::Catalog* catalog, bool strict, SSArray<int>* changed) override;\n";
        if (c.flags.count("tuning")) h << "    void ReadWriteOptionsTuning(bool after) override;\n";
        if (c.flags.count("built")) h << "    // Runs once the end marker has read the items.\n    void Built();\n";
        h << "\n";
        for (const Member& m : members) h << declaration(m);
        if (!isPart) h << "    EndContainer end{this};\n";
        h << "};\n";
        if (c.accessor != "-") h << c.cls << "& " << c.accessor << "();\n";
        h << "\n";

        // Constructors.
        std::vector<std::string> fresh, copies, sources;
        if (!isPart) {
            fresh.push_back("ItOptionContainer(" + literal(c.name) + ", " + c.capacity + ")");
            copies.push_back("ItOptionContainer(other)");
            sources.push_back("ItOptionContainer(" + literal(c.name) + ", " + c.capacity + ")");
        }
        for (const Member& m : members) {
            fresh.push_back(initialiser(c, m, "new", profile));
            copies.push_back(initialiser(c, m, "copy", profile));
            sources.push_back(initialiser(c, m, "source", profile));
        }
        // The parameters name the ids whether an item uses them or not.
        std::string unused;
        for (int i = 0; i < c.ids; ++i) unused += "    (void)id" + std::to_string(i) + ";\n";
        cpp << c.cls << "::" << c.cls << "(" << idParameters(c.ids) << ")\n    : " << joined(fresh, ",\n      ")
            << " {\n" << unused << (c.flags.count("built") ? "    Built();\n" : "") << "}\n\n";
        cpp << c.cls << "::" << c.cls << "(const " << c.cls << "& other)\n    : " << joined(copies, ",\n      ")
            << " {}\n\n";
        if (isPart) {
            cpp << c.cls << "& " << c.cls << "::operator=(const " << c.cls << "& other) {\n";
            for (const Member& m : members) {
                if (m.items.size() == 1)
                    cpp << "    " << m.name << " = other." << m.name << ";\n";
                else
                    for (std::size_t i = 0; i < m.items.size(); ++i)
                        cpp << "    " << m.name << "[" << i << "] = other." << m.name << "[" << i << "];\n";
            }
            cpp << "    return *this;\n}\n\n";
        }
        if (c.flags.count("copies")) {
            cpp << c.cls << "::" << c.cls << "(outside::ornil1::Catalog* catalog, const " << c.cls
                << "& source)\n    : " << joined(sources, ",\n      ") << ",\n      end(this, catalog) {\n"
                << "    if (HasItOptionsObserver()) GetItOptionsObserver().Unregister(this);\n}\n\n";
            for (const char* dir : {"Read", "Write"}) {
                const bool read = std::string(dir) == "Read";
                cpp << "void " << c.cls << "::Simple" << dir << "(outside::ornil1::" << (read ? "reader& in" : "writer& out")
                    << ", bool flag) {\n    ItOptionContainer::Simple" << dir << "(" << (read ? "in" : "out") << ", flag);\n";
                for (const Member& m : members)
                    for (std::size_t i = 0; i < m.items.size(); ++i)
                        cpp << "    " << m.name << (m.items.size() > 1 ? "[" + std::to_string(i) + "]" : "") << "."
                            << dir << "(" << (read ? "in" : "out") << ");\n";
                cpp << "}\n\n";
            }
        }
        if (c.accessor != "-") {
            cpp << c.cls << "& " << c.accessor << "() {\n";
            if (!c.first.empty()) cpp << "    " << c.first << "();\n";
            cpp << "    return OptionSingleton<" << c.cls << ">::Get();\n}\n\n";
        }
    }

    // Creators, in the library's order of containers, and the texts.
    cpp << "namespace {\n\n";
    for (const std::string& name : order) {
        const Container& c = containers.at(name);
        if (c.order == "-") continue;
        cpp << "void create" << c.cls << "() { " << c.accessor << "(); }\n";
        cpp << "const StartupPart k" << c.cls << "Creator(StartupStep::OptionContainers, " << c.order << ", \""
            << c.name << "\", ContainerCreatorPart<&create" << c.cls << ">::Make, ContainerCreatorPart<&create"
            << c.cls << ">::Drop);\n";
    }
    cpp << "\nconst std::pair<unsigned, const char16_t*> kHostOptionTexts[] = {\n";
    for (const auto& [id, text] : texts) cpp << "    {" << id << ", " << literal(text) << "},\n";
    cpp << "};\n\nvoid addHostOptionTexts() {\n    for (const auto& [id, text] : kHostOptionTexts) "
           "LibraryResources().SetString(id, text);\n}\n"
           "const StartupPart kHostOptionTextsPart(StartupStep::OptionContainers, 0, \"host option texts\", "
           "addHostOptionTexts, nullptr);\n\n} // namespace\n\n} // namespace ornil2\n";
    h << "} // namespace ornil2\n";

    // Files are rewritten only when they change, so that nothing rebuilds for nothing.
    auto write = [&](const std::string& file, const std::string& text) {
        std::ifstream old(folder + "/" + file);
        std::stringstream was;
        was << old.rdbuf();
        if (old && was.str() == text) return;
        std::ofstream out(folder + "/" + file);
        out << text;
        if (!out) fail(0, "cannot write " + file);
    };
    write("HostOptions.h", h.str());
    write("HostOptions.cpp", cpp.str());
    return 0;
}
