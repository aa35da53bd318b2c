/*
 * Supplies the two tables behind Gl(): one passes a call straight to the library, the other writes
 * it into a log. Both get their functions without a result by expanding the lists in the header,
 * while those that hand something back are written by hand. Gl() looks the table up anew at each
 * call, so a recorder takes effect from its constructor on. Tessellator calls are logged before
 * GLU carries them out, so whatever its callbacks draw through Gl() stands after them in the log.
 */
#include "ornil2/drawing/ogl/OglApi.h"

#include <algorithm>
#include <sstream>
#include <type_traits>

namespace ornil2 {

namespace {

class RealApi final : public OglApi {
public:
#define ORNIL2_OGL_REAL(name, params, args) \
    void name params override { ::gl##name args; }
    ORNIL2_OGL_VOID_CALLS(ORNIL2_OGL_REAL)
#undef ORNIL2_OGL_REAL
#define ORNIL2_GLU_REAL(name, params, args) \
    void name params override { ::glu##name args; }
    ORNIL2_GLU_VOID_CALLS(ORNIL2_GLU_REAL)
#undef ORNIL2_GLU_REAL
    const GLubyte* GetString(GLenum name) override { return ::glGetString(name); }
    void GetIntegerv(GLenum name, GLint* values) override { ::glGetIntegerv(name, values); }
    void GenTextures(GLsizei n, GLuint* names) override { ::glGenTextures(n, names); }
    GLuint GenLists(GLsizei range) override { return ::glGenLists(range); }
    GLUtesselator* NewTess() override { return ::gluNewTess(); }
};

// Null stands for the real table. The pointer owns nothing, so a table must stay alive while it is
// in place.
OglApi* current = nullptr;

// Pointers, function pointers included, become 0: they don't convert to double, and addresses
// would differ from run to run.
template <class T>
double recorded(T value) {
    if constexpr (std::is_pointer_v<T>)
        return 0.0;
    else
        return double(value);
}

} // namespace

OglApi& RealOglApi() {
    static RealApi api;
    return api;
}

OglApi& Gl() { return current ? *current : RealOglApi(); }

OglApi* SetOglApi(OglApi* api) {
    OglApi* previous = current;
    current = api;
    return previous;
}

OglRecorder::OglRecorder() : previous_(SetOglApi(this)) {
    integers[GL_MAX_TEXTURE_SIZE] = 1024;
}

OglRecorder::~OglRecorder() {
    // Puts the earlier table back only if this one is still in place, so a table set later stays.
    // With nested recorders the inner one must go first.
    if (&Gl() == this) SetOglApi(previous_);
}

void OglRecorder::add(const char* name, std::vector<double> args) { calls.push_back(Call{name, std::move(args)}); }

// The bracketed args turn the lambda into a call: LineStipple(2, 255) logs "LineStipple" with {2,
// 255}, and End() logs an empty list.
#define ORNIL2_OGL_RECORD(name, params, args)                                                          \
    void OglRecorder::name params {                                                                    \
        [this](auto... values) { add(#name, std::vector<double>{recorded(values)...}); } args;         \
    }
ORNIL2_OGL_VOID_CALLS(ORNIL2_OGL_RECORD)
#undef ORNIL2_OGL_RECORD

// The tessellator's calls are kept and carried out by GLU.
#define ORNIL2_GLU_RECORD(name, params, args)                                                          \
    void OglRecorder::name params {                                                                    \
        [this](auto... values) { add(#name, std::vector<double>{recorded(values)...}); } args;         \
        ::glu##name args;                                                                              \
    }
ORNIL2_GLU_VOID_CALLS(ORNIL2_GLU_RECORD)
#undef ORNIL2_GLU_RECORD

const GLubyte* OglRecorder::GetString(GLenum name) {
    add("GetString", {double(name)});
    const auto it = strings.find(name);
    // The pointer stays valid until that entry of the map is changed or erased.
    return it == strings.end() ? nullptr : reinterpret_cast<const GLubyte*>(it->second.c_str());
}

void OglRecorder::GetIntegerv(GLenum name, GLint* values) {
    add("GetIntegerv", {double(name)});
    const auto it = integers.find(name);
    if (values) *values = it == integers.end() ? 0 : it->second;
}

void OglRecorder::GenTextures(GLsizei n, GLuint* names) {
    add("GenTextures", {double(n)});
    for (GLsizei i = 0; i < n; ++i) names[i] = nextTexture_++;
}

GLuint OglRecorder::GenLists(GLsizei range) {
    add("GenLists", {double(range)});
    const GLuint first = nextList_;
    // On a fresh recorder, a range of 3 returns 1 and moves the next name to 4.
    nextList_ += GLuint(range);
    return first;
}

GLUtesselator* OglRecorder::NewTess() {
    add("NewTess", {});
    return ::gluNewTess();
}

std::vector<OglRecorder::Call> OglRecorder::Of(const std::string& name) const {
    std::vector<Call> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [&](const Call& c) { return c.name == name; });
    return out;
}

bool OglRecorder::Has(const std::string& name, const std::vector<double>& args) const {
    return std::any_of(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name && c.args == args; });
}

std::string OglRecorder::Trace(bool withArgs) const {
    std::ostringstream out;
    for (const Call& c : calls) {
        out << c.name;
        if (withArgs) {
            out << '(';
            for (std::size_t i = 0; i < c.args.size(); ++i) out << (i ? "," : "") << c.args[i];
            out << ')';
        }
        out << ' ';
    }
    return out.str();
}

} // namespace ornil2
