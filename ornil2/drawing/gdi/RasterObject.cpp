// Raster images placed in drawings: loading, dimensions, the outside editor, drawing and the stream form.
#include "ornil2/drawing/gdi/RasterObject.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>

#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Resources.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/options/HostOptions.h"
#include "ornil2/base/options/IniOpt.h"
#include "ornil2/documents/CheckSum.h"
#include "ornil2/documents/SmartFileName.h"
#include "ornil2/drawing/CurvePainters.h"
#include "outside/ornil1/IosFiles.h"
#include "outside/ornil1/Stream.h"
#include "outside/quetra/Geom.h"

// POSIX leaves this declaration to the program. spawn() passes it on so that the child gets this
// process's environment.
extern char** environ;

namespace ornil2 {

namespace {

namespace o1 = outside::ornil1;
namespace geom = outside::quetra::Geom;

// Kinds under which GetExternalFilesNames lists a file: the linked picture itself, or the file
// open in an outside editor.
constexpr int kLinkedFile = 12, kEditorFile = 18;
constexpr unsigned kCreateFileError = 2049;

QString text(const o1::string& s) { return QString::fromStdU16String(s.u16()); }
o1::string str(const QString& s) { return o1::string(s.toStdU16String()); }

// The list is built on first use, so registration does not depend on the order in which static
// objects are constructed. It owns the class objects until unregisterRasterClass clears it.
std::vector<std::unique_ptr<o1::SpoolClass>>& classes() {
    static std::vector<std::unique_ptr<o1::SpoolClass>> c;
    return c;
}
void registerRasterClass() {
    LibraryResources().SetString(kCreateFileError, u"Ошибка создания файла\n\"%s\"");
    classes().push_back(o1::MakeSpoolClass<CMRaster>("class CMRaster"));
}
void unregisterRasterClass() { classes().clear(); }

// Start-up step 11: the raster object's persistent class.
const StartupPart kRasterClass(StartupStep::Rasters, 0, "class CMRaster", registerRasterClass, unregisterRasterClass);

// Runs argv without a shell; the process id, or 0 when it could not start.
pid_t spawn(const std::vector<std::string>& arguments) {
    // The pointers borrow the strings of arguments, so they hold only for this call. The closing
    // null ends the list, as the exec family requires.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns an error number instead of setting errno, so only 0 means success. It
    // searches PATH, which lets callers pass a bare name such as xdg-open.
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

// With WNOHANG, waitpid gives 0 while the child runs, its id once it has ended (which also reaps
// it) and -1 afterwards. Ids of 0 or less are turned away first, because waitpid would take them
// to mean groups of children.
bool running(pid_t pid) {
    if (pid <= 0) return false;
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

} // namespace

// ---------------------------------------------------------------- construction

CMRaster::CMRaster() = default;
CMRaster::CMRaster(o1::SpoolReading) {}

CMRaster::CMRaster(const TDib& dib, double width, double height, bool embedded)
    : raster_(std::make_unique<CSRaster>(dib)), width_(width), height_(height) {
    SetBadReading(!raster_->IsValidRaster());
    SetEmbeded(embedded);
    const double f = GetRegistryScreenFactor();
    const TSize pixels = raster_->GetRasterSize();
    // Every factor divided by below must be positive. Otherwise scale_ and resolution_ keep their
    // initial values.
    if (pixels.cx > 0 && pixels.cy > 0 && width > 0 && height > 0 && SyVars::XDiskrete > 0 && SyVars::YDiskrete > 0) {
        // The smaller ratio wins, so the picture at its screen size fits the box both ways: a
        // natural size of 100 × 50 in a box of 50 × 50 gives min(1, 0.5) = 0.5.
        scale_ = std::min(height / (f * pixels.cy * SyVars::YDiskrete), width / (f * pixels.cx * SyVars::XDiskrete));
        // This inverts the formula of CalculateDimensions, rounded to whole dots per inch: 300
        // pixels over a width of 50.8 at scale 1 give 150, and 300 × 25.4 / 150 is 50.8 again.
        resolution_ = {int(std::floor(scale_ * pixels.cx * 25.4 / width + 0.5)), int(std::floor(pixels.cy * 25.4 / height * scale_ + 0.5))};
    }
}

CMRaster::CMRaster(const char16_t* path, bool embedded, bool load) : fileName_(path ? path : u"") {
    if (load) LoadFromFile(embedded);
}

// The copy does not take over an editing session: Assign leaves out the editor fields, and only
// operator= copies them.
CMRaster::CMRaster(const CMRaster& other) : SpoolBase(other) {
    Assign(other, true);
    if (raster_) SetBadReading(!raster_->IsValidRaster());
}

CMRaster& CMRaster::operator=(const CMRaster& other) {
    if (this == &other) return *this;
    Assign(other, true);
    editor_ = other.editor_;
    editing_ = other.editing_;
    tempFile_ = other.tempFile_;
    state_ = other.state_;
    return *this;
}

// Copies the pixels deeply, so each object owns its raster. The editor's process id, temporary
// file and state_ are left to the caller.
void CMRaster::Assign(const CMRaster& other, bool) {
    if (this == &other) return;
    raster_ = other.raster_ ? std::make_unique<CSRaster>(*other.raster_) : nullptr;
    width_ = other.width_;
    height_ = other.height_;
    scale_ = other.scale_;
    locked_ = other.locked_;
    widthRatio_ = other.widthRatio_;
    resolution_ = other.resolution_;
    flags_ = other.flags_;
    fileName_ = other.fileName_;
}

CMRaster::~CMRaster() = default;

// ---------------------------------------------------------------- state

void CMRaster::GetCheckSum(CheckSumResult& sum) const {
    // Only the sizes and the scale enter the sum; pixels, file name and resolution do not.
    sum.AddDouble(width_, 0, &typeid(CMRaster));
    sum.AddDouble(height_, 0, &typeid(CMRaster));
    sum.AddDouble(scale_, 0, &typeid(CMRaster));
}

bool CMRaster::IsDegenerate() const { return width_ < geom::LengthEps || height_ < geom::LengthEps; }
long CMRaster::GetCountColors() const { return raster_ ? raster_->GetMaxColors() : 0; }
TSize CMRaster::GetSourceSize() const { return raster_ ? raster_->GetSourceSize() : TSize{}; }
// Two objects without pixels do not count as equal.
bool CMRaster::IsEqualRaster(const CMRaster& other) const {
    return raster_ && other.raster_ && raster_->IsEqualRaster(*other.raster_);
}
bool CMRaster::RasterSaveAs(const char16_t* path) { return raster_ && raster_->RasterSaveAs(path); }
void CMRaster::GetLocalGabarit(outside::quetra::QgRect& rect) const { rect = outside::quetra::QgRect(0, 0, width_, height_); }

// Indexes 0 to 3 are the corners, going round from (0, 0) by way of (0, height). Index 4 + i is
// the middle of the side from corner i to the next, and 8 is the centre. Any other index gives the
// origin.
void CMRaster::GetLocalPointByIndex(unsigned index, double& x, double& y) const {
    const double w = width_, h = height_;
    switch (index) {
    case 1: x = 0, y = h; break;
    case 2: x = w, y = h; break;
    case 3: x = w, y = 0; break;
    case 4: x = 0, y = h / 2; break;
    case 5: x = w / 2, y = h; break;
    case 6: x = w, y = h / 2; break;
    case 7: x = w / 2, y = 0; break;
    case 8: x = w / 2, y = h / 2; break;
    default: x = 0, y = 0; break;
    }
}

void CMRaster::SetScale(double scale) {
    // A scale near zero or below is refused, since the next call divides by scale_. propRes tells
    // the caller whether the change was made.
    if (scale <= geom::LengthEps) {
        propRes = false;
        return;
    }
    // Sizes change by the ratio of new to old scale, which keeps any stretching: width 100 at
    // scale 1 becomes 200 at scale 2. scale_ must be replaced last because both lines divide by
    // the old value.
    width_ *= scale / scale_;
    height_ *= scale / scale_;
    scale_ = scale;
    propRes = true;
}

void CMRaster::SetResolution(int x, int y) {
    resolution_ = {x, y};
    locked_ = false;
    // CalculateDimensions writes its results back, so resolution and lock go in as copies. Without
    // a raster the sizes become 0, but resolution_ keeps the values just set.
    TSize resolution = resolution_;
    bool locked = false;
    CalculateDimensions(nullptr, scale_, width_, height_, resolution, locked, false);
}

bool CMRaster::GetRasterParam(TSize& pixels, TSize& resolution, double& width, double& height) {
    if (!raster_) return false;
    bool locked = false;
    // The null path keeps this from reading a file. The sizes follow from pixels, resolution and
    // scale, and may differ from width_ and height_, which stay as they are.
    CalculateDimensions(nullptr, scale_, width, height, resolution, locked, true);
    pixels = raster_->GetRasterSize();
    return true;
}

void CMRaster::SetHMirror(bool on) {
    // The pixels themselves are turned over, and bit 2 of flags_ records it. A second flip would
    // undo the first, so nothing happens when the state already matches.
    if (raster_ && on != IsHMirror()) {
        raster_->HMirrorData();
        flags_ = on ? flags_ | 2 : flags_ & ~2;
        propRes = true;
    } else {
        propRes = false;
    }
}

// Freshly loaded pixels are not mirrored yet, so this brings them in line with the flag. Call it
// exactly once per load, since a second call would turn them back.
void CMRaster::SyncMirror() {
    propRes = IsHMirror();
    if (IsHMirror() && raster_) raster_->HMirrorData();
}

// The sizes are not recalculated here, so the result depends on the width_ and height_ set before.
bool CMRaster::LoadFromBMP(HBITMAP bitmap) {
    raster_ = std::make_unique<CSRaster>(bitmap, nullptr);
    SyncMirror();
    return !IsDegenerate();
}

void CMRaster::LoadFromFile(bool embedded) {
    // The mirror bit is dropped along with the other flags before loading, so an earlier mirroring
    // does not carry over to the new picture.
    flags_ = 0;
    raster_ = std::make_unique<CSRaster>(fileName_.c_str());
    SyncMirror();
    SetBadReading(!raster_->IsValidRaster());
    SetEmbeded(embedded);
    CalculateDimensions(fileName_.c_str(), scale_, width_, height_, resolution_, locked_, true);
}

// Size in millimetres is pixels × 25.4 / dots per inch × scale: 1200 pixels at 300 dpi and scale
// 0.5 give 50.8. When a path is checked, the member resolution_ changes too, even if the caller
// passes local variables for the results.
void CMRaster::CalculateDimensions(const char16_t* path, double scale, double& width, double& height, TSize& resolution,
                                   bool& locked, bool checkFile) {
    if (!raster_) {
        width = height = 0;
        resolution = {0, 0};
        locked = false;
        return;
    }
    const TSize pixels = raster_->GetRasterSize();
    if (path && *path && checkFile) {
        RasterOutput* engine = CreateRasterOutput();
        // Read into a separate variable, so that a file stating no resolution leaves resolution_
        // as it was.
        TSize stated;
        if (engine && engine->ReadFileResolution(path, &stated)) {
            resolution_ = stated;
            locked = true;
        } else {
            locked = false;
            // An earlier resolution outlives a file that states none; the default steps in only
            // when both parts are 0.
            if (resolution_.cx == 0 && resolution_.cy == 0) resolution_ = {DefaultResolution(), DefaultResolution()};
        }
        if (engine) engine->Release();
        resolution = resolution_;
    } else {
        resolution = resolution_;
        locked = locked_;
    }
    // A resolution of 0 gives size 0 instead of a division by zero, and the object then counts as
    // degenerate.
    width = resolution.cx ? pixels.cx * 25.4 / resolution.cx * scale : 0;
    height = resolution.cy ? scale * (pixels.cy * 25.4 / resolution.cy) : 0;
}

bool CMRaster::ReLoadData(const char16_t* path, bool* sizeChanged, bool checkFile) {
    if (!raster_) raster_ = std::make_unique<CSRaster>(CSRaster::ForReading{});
    int error = 0;
    bool loaded = false;
    if (raster_->LoadRaster(path, error)) {
        SyncMirror();
        const double w = width_, h = height_;
        CalculateDimensions(path, scale_, width_, height_, resolution_, locked_, checkFile);
        // The flag is only ever raised, so the caller must set it to false beforehand. It may be
        // null.
        if (sizeChanged && (std::fabs(width_ - w) > geom::LengthEps || std::fabs(height_ - h) > geom::LengthEps))
            *sizeChanged = true;
        loaded = true;
    }
    // After a failed load the sizes stay as they were and the object is marked as badly read.
    SetBadReading(!loaded);
    return loaded;
}

bool CMRaster::ChangeData(const string& name, bool& sizeChanged, bool checkFile) {
    if (name.empty()) return false;
    // A linked picture takes the new name even if loading then fails, and always has its file's
    // resolution checked, whatever checkFile says.
    if (!IsEmbeded()) {
        fileName_ = name;
        return ReLoadData(fileName_.c_str(), &sizeChanged, true);
    }
    // An embedded picture accepts data only from the temporary file of its own editing session.
    if (!editing_ || name != tempFile_) return false;
    return ReLoadData(tempFile_.c_str(), &sizeChanged, checkFile);
}

bool CMRaster::ExternalFileChanged(const char16_t* path, bool& sizeChanged) {
    string name;
    // A given path must be the file being edited or the linked file; a null path stands for the
    // file being edited. Anything else leaves name empty and the object unchanged.
    if (path && ((editing_ && tempFile_ == string(path)) || (!IsEmbeded() && fileName_ == string(path)))) name = string(path);
    else if (!path && editing_) name = tempFile_;
    if (name.empty() || !ChangeData(name, sizeChanged, true)) return false;
    // The sizes have just been calculated from the new pixels, so the ratio of stored to
    // calculated width starts again at 1.
    widthRatio_ = 1.0;
    return true;
}

// ---------------------------------------------------------------- the outside editor

void CMRaster::forgetEditor() {
    // Neither ends the process nor deletes the file, so a caller that wants the file removed must
    // do it before the name is cleared.
    editor_ = 0;
    editing_ = false;
    tempFile_ = string();
}

bool CMRaster::startEditor(TeeTypRasterEdit mode, const string& program) {
    // tempFile_ must be set by now; for a linked picture it is the linked file itself.
    const QString file = text(tempFile_);
    if (IsEmbeded() && mode == 0 && !program.empty()) {
        // File and program are separate arguments without a shell, so spaces in names need no
        // quoting. For the same reason program cannot carry options of its own.
        editor_ = spawn({text(program).toStdString(), file.toStdString()});
        editing_ = editor_ != 0;
        return editing_;
    }
    if (mode == 0 || mode == 1) {
        // The desktop's application for the file (there is no chooser: "open with" opens it too).
        editor_ = spawn({"xdg-open", file.toStdString()});
        // The id is that of xdg-open, which need not be the process of the application it starts.
        editing_ = editor_ != 0;
        return editing_;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItemProperties"));
    // The file manager interface takes URLs, not plain paths, followed by a start-up id.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // Blocks the caller for up to five seconds.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    // There is no process to watch here. The next plain call of GetExternalFilesNames therefore
    // finds nothing running and ends the session.
    editor_ = 0;
    editing_ = answer.type() == QDBusMessage::ReplyMessage;
    return editing_;
}

bool CMRaster::RunExternalEditor(TeeTypRasterEdit mode) {
    if (IsEmbeded()) {
        FileOpt& files = GetFileOpt();
        QString folder = int(files.autosaveToTMP) ? QString::fromStdU16String(GetSystemTempPath())
                                                  : QDir(QString::fromStdU16String(files.autosaveDir.GetValueText() ? files.autosaveDir.GetValueText() : u"")).absolutePath();
        // Names are appended to the folder as plain text, so it must end in a separator.
        if (!folder.endsWith('/') && !folder.endsWith('\\')) folder += '/';
        QString base = QFileInfo(text(fileName_)).completeBaseName();
        if (base.isEmpty()) base = QStringLiteral("noname");
        static const char* const extensions[] = {".bmp", ".gif", ".jpg", ".png", ".tif", ".tga"};
        const int format = int(GetEnvDrawOpt().embRasterEditFormat);
        // Formats 1 to 5 pick their entry, for example 3 gives .png; 0 and values out of range
        // fall back to .bmp.
        const QString extension = QString::fromLatin1(extensions[format >= 1 && format <= 5 ? format : 0]);
        // The first name that does not exist, taken exclusively so that no other file is written over.
        QString candidate;
        for (int n = 0; n < 10000; ++n) {
            candidate = folder + base + (n ? QStringLiteral("(%1)").arg(n) : QString()) + extension;
            // O_EXCL makes the test and the creation one step, so two programs cannot take the
            // same name. The empty file, readable by its owner only, holds the name until
            // RasterSaveAs fills it.
            const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            // Only a taken name is worth another number; a missing folder or missing rights would
            // fail again each time.
            if (errno != EEXIST) {
                candidate.clear();
                break;
            }
            // Leaves the name empty if all 10000 attempts find it taken, which the check below
            // treats as failure.
            candidate.clear();
        }
        tempFile_ = str(candidate);
        // The placeholder already exists, so its presence proves nothing; a size of 0 shows that
        // no picture was written.
        if (candidate.isEmpty() || !RasterSaveAs(tempFile_.c_str()) || !QFileInfo(candidate).isFile() ||
            QFileInfo(candidate).size() == 0) {
            if (!candidate.isEmpty()) QFile::remove(candidate);
            const std::u16string shown = candidate.isEmpty() ? (folder + base + extension).toStdU16String() : candidate.toStdU16String();
            SysMessageBoxStr(shown.c_str(), kCreateFileError, LibraryModule(), MB_OK | MB_ICONWARNING);
            tempFile_ = string();
            return false;
        }
    } else {
        tempFile_ = fileName_;
    }
    EnvDrawOpt& draw = GetEnvDrawOpt();
    // An empty program sends startEditor to the desktop's application.
    const string program = int(draw.embRasterEditDefaultApp) || !draw.embRasterEditApp.GetValueText()
                               ? string()
                               : string(draw.embRasterEditApp.GetValueText());
    if (startEditor(mode, program)) return true;
    // Only the copy made for an embedded picture is deleted. For a linked one tempFile_ names the
    // user's own file.
    if (IsEmbeded() && !tempFile_.empty()) o1::IOSDeleteFile(tempFile_.c_str());
    forgetEditor();
    return false;
}

void CMRaster::GetExternalFilesNames(SPArray<VanDocExternalFileUse>& list, ExternalFilesHandlingParam* param) {
    if (editing_ && !param) {
        if (running(editor_)) {
            // The process id travels in the pointer argument as a plain number and must not be
            // dereferenced.
            AddFileNameWithCheck(list, kEditorFile, tempFile_.c_str(), reinterpret_cast<void*>(std::intptr_t(editor_)),
                                 IsEmbeded(), false, false, false);
            return;
        }
        forgetEditor();
    }
    if (!IsEmbeded()) {
        // Handling comes first, so the entry below uses fileName_ as it stands afterwards.
        if (param && CheckExternalFilesHandling(fileName_, kLinkedFile, param)) LinkFromFile(fileName_);
        AddFileNameWithCheck(list, kLinkedFile, fileName_.c_str(), nullptr, true, false, false, false);
    }
}

// ---------------------------------------------------------------- drawing

bool CMRaster::IsDrawAsRectangle(GrDraw& tool) const {
    // The frame filter decides before the user's option, which modes 1 and 2 ignore.
    if (IsEnableDrawRasterFrame(tool.Filter())) return true;
    return SyVars::mode != 1 && SyVars::mode != 2 && int(GetObjsOpt().drawRasterAsRect);
}

void CMRaster::DrawRasterGabarit(GrDraw& tool, bool diagonals) {
    // An icon keeps its size in pixels at every zoom, centred on the insertion point: 64 × 32
    // pixels around (200, 100) span 168 to 232 and 84 to 116.
    if (IsIcon()) {
        double X = 0, Y = 0;
        tool.APtoDPCoords(0, 0, X, Y);
        const TSize pixels = raster_ ? raster_->GetRasterSize() : TSize{};
        const double a = pixels.cx / 2.0, b = pixels.cy / 2.0;
        tool.GoUp(X - a, Y - b);
        tool.GoDn(X - a, Y + b);
        tool.GoDn(X + a, Y + b);
        tool.GoDn(X + a, Y - b);
        tool.GoDn(X - a, Y - b);
        return;
    }
    outside::quetra::QgRect r;
    GetLocalGabarit(r);
    tool.PutAnnRect(r);
    if (diagonals) {
        CurvePainters::PutContAnnLineSeg(tool, outside::quetra::QgLineSegment({r.xmin, r.ymin}, {r.xmax, r.ymax}));
        CurvePainters::PutContAnnLineSeg(tool, outside::quetra::QgLineSegment({r.xmin, r.ymax}, {r.xmax, r.ymin}));
    }
}

void CMRaster::DrawRaster(GrDraw& tool, bool strictColour, bool frame, const outside::quetra::QgRegion* clip) {
    if (!raster_ || IsDegenerate()) return;
    if (IsIcon() && (SyVars::mode == 1 || SyVars::mode == 2)) return;
    const bool asRectangle = IsDrawAsRectangle(tool);
    // 0xFF000000 marks "no colour" here and is compared against below; 0 is real black.
    COLORREF colour = 0xFF000000u;
    if (strictColour) colour = SyVars::colorType != 0 ? tool.GetStrictColor() : 0;
    if (!asRectangle) {
        if (!IsIcon() && tool.IsDrawTool3D()) {
            const GrDraw::Restrictions level = tool.RestrictionLevel();
            const COLORREF pen = level == 1 || level == 2 ? colour : 0xFF000000u;
            tool.SetROP2(GrDraw::LogicCopy);
            raster_->RenderRaster(tool, 0, 0, width_, height_, 0, pen, clip, false);
        } else if (!IsIcon()) {
            const double angle = tool.GetCurrentCSAngle();
            double x0, y0, xw, yw, xh, yh;
            tool.APtoDPCoords(0, 0, x0, y0);
            tool.APtoDPCoords(width_, 0, xw, yw);
            tool.APtoDPCoords(0, height_, xh, yh);
            // Side lengths are measured between mapped corners, so they hold under rotation and
            // unequal scales: an offset of (30, 40) gives 50.
            const double w = std::hypot(xw - x0, yw - y0), h = std::hypot(xh - x0, yh - y0);
            // A left-handed matrix turns the image over: its base is the image of (0, height).
            const bool left = tool.AnnMatr().IsLeft();
            raster_->DrawRaster(tool, left ? xh : x0, left ? yh : y0, w, h, angle, colour, 0xFF000000u, clip, true);
        } else if (raster_->IsValidRaster()) {
            double X = 0, Y = 0;
            tool.APtoDPCoords(0, 0, X, Y);
            const TSize pixels = raster_->GetRasterSize();
            // The cast cuts towards zero, so adding or subtracting a half first rounds halves away
            // from zero: -2.5 becomes -3.
            const int cx = int(X < 0 ? X - 0.5 : X + 0.5), cy = int(Y < 0 ? Y - 0.5 : Y + 0.5);
            // Right and bottom are left and top plus the full size, so odd sizes lose no pixel: 5
            // wide around 100 runs from 98 to 103.
            const RECT whole(cx - pixels.cx / 2, cy - pixels.cy / 2, cx - pixels.cx / 2 + pixels.cx, cy - pixels.cy / 2 + pixels.cy);
            raster_->PaintDC(tool, tool.GetCurrentCSAngle(), whole, nullptr, 0xFF000000u);
        }
    }
    if (frame && strictColour && colour != 0xFF000000u) {
        tool.WantObjectPen(colour, 1, 0);
    } else {
        // The picture is already drawn and no coloured frame is wanted. Only the rectangle that
        // replaces a picture still needs its outline.
        if (!asRectangle) return;
        tool.WantSystemPen(DCPen(colour == 0xFF000000u ? 0 : colour, 1, 0));
    }
    DrawRasterGabarit(tool, false);
}

void CMRaster::DrawRasterDirect(GrDraw& tool, double x, double y, double width, double height, double angle, COLORREF colour) {
    // Place and size come from the caller, so the object's own sizes and the rectangle option are
    // not consulted.
    if (raster_) raster_->DrawRaster(tool, x, y, width, height, angle, colour, 0xFF000000u, nullptr, true);
}

// ---------------------------------------------------------------- stream form

void CMRaster::Write(o1::writer& out, const CMRaster* r) {
    // Read takes the fields in this same order, so both must change together, with new fields
    // guarded by the stream version.
    out << r->width_ << r->height_ << r->scale_;
    if (out.version() >= kResolutionVersion)
        out << std::int32_t(r->resolution_.cx) << std::int32_t(r->resolution_.cy) << static_cast<unsigned char>(r->locked_ ? 1 : 0);
    out << OpSmartFileName(r->fileName_);
    out << r->flags_;
    // The flags go out before the pixels because Read needs them to know whether pixels follow. A
    // linked picture stores only its name and is loaded by ReadExternal.
    if (r->raster_ && r->IsEmbeded()) r->raster_->Write(out);
}

void CMRaster::Read(o1::reader& in, CMRaster* r) {
    in >> r->width_ >> r->height_ >> r->scale_;
    if (in.version() < kResolutionVersion) {
        r->resolution_ = {DefaultResolution(), DefaultResolution()};
        r->locked_ = false;
    } else {
        std::int32_t x = 0, y = 0;
        unsigned char locked = 0;
        in >> x >> y >> locked;
        r->resolution_ = {x, y};
        r->locked_ = locked != 0;
    }
    r->fileName_ = OpSmartFileName::GetReadAndCheckedStringFileName(in, u"17562349", true);
    in >> r->flags_;
    // After a failed read the flags cannot be relied on, so no pixels are read then.
    if (in.good() && r->IsEmbeded()) {
        if (!r->raster_) r->raster_ = std::make_unique<CSRaster>(CSRaster::ForReading{});
        r->raster_->Read(in);
        // Calculated into local variables, so the stored width_ and height_ survive.
        double w = 0, h = 0;
        TSize resolution = r->resolution_;
        bool locked = r->locked_;
        r->CalculateDimensions(nullptr, r->scale_, w, h, resolution, locked, true);
        // Keeps how far the stored width departs from the calculated one: 120 against 100 gives
        // 1.2. Sizes near zero give 1 instead of a division by zero.
        r->widthRatio_ = w < geom::LengthEps || h < geom::LengthEps ? 1.0 : r->width_ / w;
    }
}

void CMRaster::ReadExternal(o1::reader& in, CMRaster* r) {
    // Must follow Read, which supplies the file name, and come before the conversion below, which
    // needs the file's resolution.
    r->ReLoadData(r->fileName_.c_str(), nullptr, true);
    if (in.version() < kResolutionVersion) {
        // Older streams counted the scale from 96 dpi. At 300 dpi scale 1 becomes 3.125, so 960
        // pixels give 960 × 25.4 / 300 × 3.125 = 254, the same as at 96 dpi and scale 1.
        r->scale_ *= r->resolution_.cx / 96.0;
        TSize resolution = r->resolution_;
        r->CalculateDimensions(nullptr, r->scale_, r->width_, r->height_, resolution, r->locked_, true);
    }
}

} // namespace ornil2
