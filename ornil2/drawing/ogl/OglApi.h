/*
 * Routes OpenGL and GLU calls through virtual functions, so that the object that receives them can
 * be swapped at run time. Two macro lists hold the calls that return nothing; expanding them with
 * different bodies for X yields the pure virtual functions, the overrides and their definitions,
 * which keeps all of these in step. Calls that hand a value back are declared one by one. Drawing
 * code asks Gl() for the table and calls it there; a direct library call would bypass a recorder.
 * Creating an OglRecorder installs it, and its log can then be searched by name and arguments.
 */
#pragma once
// The one road by which the OpenGL back end reaches OpenGL and GLU: a table of the calls it makes.
// The process-wide table is the real one (the library calls of the current context); tests put a
// recorder in its place, which keeps every call with its numeric arguments and answers queries
// from values the test sets.
#include <GL/gl.h>
#include <GL/glu.h>

#include <map>
#include <string>
#include <vector>

namespace ornil2 {

// The calls without a result: name, parameters, arguments. A pointer argument is recorded as 0.
#define ORNIL2_OGL_VOID_CALLS(X)                                                                                    \
    X(Begin, (GLenum mode), (mode))                                                                                 \
    X(End, (), ())                                                                                                  \
    X(Vertex2f, (GLfloat x, GLfloat y), (x, y))                                                                     \
    X(Vertex2d, (GLdouble x, GLdouble y), (x, y))                                                                   \
    X(Vertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                                       \
    X(TexCoord2f, (GLfloat s, GLfloat t), (s, t))                                                                   \
    X(Color3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b))                                                       \
    X(Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                                          \
    X(LineWidth, (GLfloat width), (width))                                                                          \
    X(LineStipple, (GLint factor, GLushort pattern), (factor, pattern))                                             \
    X(PointSize, (GLfloat size), (size))                                                                            \
    X(Enable, (GLenum cap), (cap))                                                                                  \
    X(Disable, (GLenum cap), (cap))                                                                                 \
    X(LogicOp, (GLenum op), (op))                                                                                   \
    X(Flush, (), ())                                                                                                \
    X(Finish, (), ())                                                                                               \
    X(Clear, (GLbitfield mask), (mask))                                                                             \
    X(ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                                       \
    X(ClearDepth, (GLdouble depth), (depth))                                                                        \
    X(ClearStencil, (GLint s), (s))                                                                                 \
    X(DepthFunc, (GLenum func), (func))                                                                             \
    X(DepthMask, (GLboolean flag), (flag))                                                                          \
    X(DepthRange, (GLdouble n, GLdouble f), (n, f))                                                                 \
    X(ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                                \
    X(StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                                        \
    X(StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))                                   \
    X(StencilMask, (GLuint mask), (mask))                                                                           \
    X(Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                             \
    X(Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                              \
    X(MatrixMode, (GLenum mode), (mode))                                                                            \
    X(LoadIdentity, (), ())                                                                                         \
    X(LoadMatrixf, (const GLfloat* m), (m))                                                                         \
    X(PushMatrix, (), ())                                                                                           \
    X(PopMatrix, (), ())                                                                                            \
    X(Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                                     \
    X(Scalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                                         \
    X(Rotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))                                  \
    X(PushAttrib, (GLbitfield mask), (mask))                                                                        \
    X(PopAttrib, (), ())                                                                                            \
    X(PushClientAttrib, (GLbitfield mask), (mask))                                                                  \
    X(PopClientAttrib, (), ())                                                                                      \
    X(EnableClientState, (GLenum array), (array))                                                                   \
    X(DisableClientState, (GLenum array), (array))                                                                  \
    X(VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p))             \
    X(DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                                  \
    X(DrawBuffer, (GLenum mode), (mode))                                                                            \
    X(ReadBuffer, (GLenum mode), (mode))                                                                            \
    X(ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels),               \
      (x, y, w, h, format, type, pixels))                                                                           \
    X(DeleteTextures, (GLsizei n, const GLuint* names), (n, names))                                                 \
    X(BindTexture, (GLenum target, GLuint name), (target, name))                                                    \
    X(TexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))                              \
    X(TexParameterfv, (GLenum target, GLenum name, const GLfloat* values), (target, name, values))                  \
    X(TexEnvi, (GLenum target, GLenum name, GLint value), (target, name, value))                                    \
    X(TexEnvfv, (GLenum target, GLenum name, const GLfloat* values), (target, name, values))                        \
    X(TexGeni, (GLenum coord, GLenum name, GLint value), (coord, name, value))                                      \
    X(TexGenfv, (GLenum coord, GLenum name, const GLfloat* values), (coord, name, values))                          \
    X(TexImage2D,                                                                                                   \
      (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format, GLenum type,  \
       const void* data),                                                                                           \
      (target, level, internal, w, h, border, format, type, data))                                                  \
    X(TexSubImage2D,                                                                                                \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,              \
       const void* data),                                                                                           \
      (target, level, x, y, w, h, format, type, data))                                                              \
    X(PixelStorei, (GLenum name, GLint value), (name, value))                                                       \
    X(PixelTransferf, (GLenum name, GLfloat value), (name, value))                                                  \
    X(PixelTransferi, (GLenum name, GLint value), (name, value))                                                    \
    X(PixelMapfv, (GLenum map, GLsizei size, const GLfloat* values), (map, size, values))                           \
    X(PixelZoom, (GLfloat x, GLfloat y), (x, y))                                                                    \
    X(PolygonStipple, (const GLubyte* mask), (mask))                                                                \
    X(PolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                                              \
    X(BlendFunc, (GLenum s, GLenum d), (s, d))                                                                      \
    X(AlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                                          \
    X(NewList, (GLuint list, GLenum mode), (list, mode))                                                            \
    X(EndList, (), ())                                                                                              \
    X(CallList, (GLuint list), (list))                                                                              \
    X(DeleteLists, (GLuint list, GLsizei range), (list, range))                                                     \
    X(Hint, (GLenum target, GLenum mode), (target, mode))                                                           \
    X(ShadeModel, (GLenum mode), (mode))                                                                            \
    X(FrontFace, (GLenum mode), (mode))                                                                             \
    X(LightModeli, (GLenum name, GLint value), (name, value))                                                       \
    X(ColorMaterial, (GLenum face, GLenum mode), (face, mode))

// The calls of GLU's tessellator (the library's "glu" prefix).
#define ORNIL2_GLU_VOID_CALLS(X)                                                                                    \
    X(TessBeginPolygon, (GLUtesselator * tess, void* data), (tess, data))                                          \
    X(TessBeginContour, (GLUtesselator * tess), (tess))                                                             \
    X(TessVertex, (GLUtesselator * tess, GLdouble * location, void* data), (tess, location, data))                 \
    X(TessEndContour, (GLUtesselator * tess), (tess))                                                               \
    X(TessEndPolygon, (GLUtesselator * tess), (tess))                                                               \
    X(TessCallback, (GLUtesselator * tess, GLenum which, _GLUfuncptr callback), (tess, which, callback))            \
    X(TessProperty, (GLUtesselator * tess, GLenum which, GLdouble value), (tess, which, value))                     \
    X(DeleteTess, (GLUtesselator * tess), (tess))

// The functions are pure, so a table that lacks one can't be created. To add a call that returns
// nothing, one line in a macro list is enough, because the real table and the recorder expand the
// same lists. A call that returns something needs three edits by hand: a declaration here, a
// forwarding function in the real table, and an override in the recorder that logs it and makes up
// an answer.
class OglApi {
public:
    virtual ~OglApi() = default;
// Uses only the name and the parameters of a list entry; the arguments matter where the functions
// are defined. X(LineWidth, (GLfloat width), (width)) becomes virtual void LineWidth(GLfloat
// width) = 0. The parameters are bracketed in the list so that their commas don't split them into
// separate macro arguments.
#define ORNIL2_OGL_DECLARE(name, params, args) virtual void name params = 0;
    ORNIL2_OGL_VOID_CALLS(ORNIL2_OGL_DECLARE)
    ORNIL2_GLU_VOID_CALLS(ORNIL2_OGL_DECLARE)
#undef ORNIL2_OGL_DECLARE
    virtual const GLubyte* GetString(GLenum name) = 0;
    // This function and GenTextures return void but stay out of the list, because they answer
    // through a pointer. An expanded recorder function would only log the call and leave the
    // caller's variables unset. ReadPixels is in the list, so under a recorder its buffer keeps
    // what it held before.
    virtual void GetIntegerv(GLenum name, GLint* values) = 0;
    virtual void GenTextures(GLsizei n, GLuint* names) = 0;
    // Gives the first of a run of consecutive list names; the caller derives the others by adding
    // 1, 2 and so on.
    virtual GLuint GenLists(GLsizei range) = 0;
    // The caller owns the tessellator and releases it with DeleteTess. Under a recorder this holds
    // too, since the object comes from GLU itself.
    virtual GLUtesselator* NewTess() = 0;
};

// The table in use (the real one unless a test set another); never null.
OglApi& Gl();
// Puts a table in place (null: the real one again); returns the one before.
OglApi* SetOglApi(OglApi* api);

// The real calls of the current context and the GLU library.
OglApi& RealOglApi();

// Keeps the calls made through it. Queries answer from the strings and integers set; texture and
// list names count up from 1; the tessellator is GLU's own (it needs no context), so that its
// callbacks come back through this table.
class OglRecorder : public OglApi {
public:
    // One logged call. It holds copies, so it stays usable after the arguments of the original
    // call are gone.
    struct Call {
        std::string name;  // without the prefix: "LineStipple"
        // One number for each parameter, in the order of the declaration, and empty for a call
        // without parameters. A double holds 32-bit integers and floats exactly, so nothing is
        // rounded here. A float keeps its own value, though: 0.5f is logged as 0.5, but 0.1f is
        // logged as the float nearest to 0.1, which differs from the double 0.1.
        std::vector<double> args;
    };

    // Puts itself in place as the process-wide table and remembers the one before. It also sets an
    // answer for GL_MAX_TEXTURE_SIZE, 1024, so that this query doesn't yield 0 when a test sets
    // nothing.
    OglRecorder();
    ~OglRecorder() override;

// The same macro name as above with another body: here it declares overrides. That is why it is
// undefined after each use.
#define ORNIL2_OGL_DECLARE(name, params, args) void name params override;
    ORNIL2_OGL_VOID_CALLS(ORNIL2_OGL_DECLARE)
    ORNIL2_GLU_VOID_CALLS(ORNIL2_OGL_DECLARE)
#undef ORNIL2_OGL_DECLARE
    const GLubyte* GetString(GLenum name) override;
    void GetIntegerv(GLenum name, GLint* values) override;
    // Fills n names, so the array must have room for them. With n = 3 on a fresh recorder the
    // names are 1, 2 and 3, and the next call starts at 4.
    void GenTextures(GLsizei n, GLuint* names) override;
    GLuint GenLists(GLsizei range) override;
    GLUtesselator* NewTess() override;

    // The log in the order of the calls, queries included. OpenGL functions in it were only noted,
    // not carried out; GLU functions were both noted and carried out.
    std::vector<Call> calls;
    // Answers for GetString, keyed by the OpenGL name. A name without an entry yields null,
    // whereas an entry with empty text yields a valid pointer to an empty string, so the two cases
    // can be tested apart.
    std::map<GLenum, std::string> strings;
    // Answers for GetIntegerv, one integer per name. A name without an entry yields 0. A test may
    // overwrite the texture size set by the constructor.
    std::map<GLenum, GLint> integers;

    // Empties the log only. The answers set by the test stay, and texture and list names go on
    // counting, so names handed out before and after don't collide.
    void Clear() { calls.clear(); }
    // The calls of one name, in order.
    std::vector<Call> Of(const std::string& name) const;
    // Copies the matching calls just to count them. Names carry no prefix: "Begin" finds calls,
    // while "glBegin" finds none.
    std::size_t Count(const std::string& name) const { return Of(name).size(); }
    // True if at least one call anywhere in the log has this name and exactly these arguments, in
    // number and value; order among calls isn't checked. There is no tolerance: after
    // LineWidth(0.1f), searching for {0.1} fails and {double(0.1f)} succeeds. Pointer arguments
    // must be given as 0, so BindTexture takes two real numbers, but DeleteTextures(1, names) is
    // found as {1, 0}.
    bool Has(const std::string& name, const std::vector<double>& args) const;
    // The names in order, "Enable(2852)" style when withArgs: for readable failures.
    std::string Trace(bool withArgs = true) const;

private:
    // The log grows only here; the overrides, expanded or written by hand, call it first and then
    // do the rest of their work.
    void add(const char* name, std::vector<double> args);
    // Starts at 1 because OpenGL reserves texture name 0 for the default texture, and
    // AuxTextureOGL reads a name of 0 as having no texture. Deleting textures doesn't bring names
    // back into use.
    GLuint nextTexture_ = 1;
    // Counted apart from the textures, so a list and a texture may both be number 1. It starts
    // above 0 because glGenLists returns 0 to report failure.
    GLuint nextList_ = 1;
    // The table that was in place before this recorder, not owned. Null means the real one, and
    // handing null to SetOglApi restores exactly that.
    OglApi* previous_;
};

} // namespace ornil2
