// The browser window's previews of the instantiated typo-size (the drawing in a 2D document, the turnable model
// in a 3D one) and the export of its model or drawing to a file.

#include "quillon/ui/MainForm.h"
#include "quillon/ui/ExtraProps.h"
#include "quillon/ui/NodeImages.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/Content.h"
#include "quillon/component/ErrorTexts.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SystemLog.h"
#include "platform/files/ReplacingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <numbers>

namespace quillon {

namespace {

// Method formats: code and the extension of its file.
struct MethodFormat {
    const char* code;
    const char* extension;
};
// The order matters where codes share an extension: FormatCodeByExt takes the first match, so
// ".gif" gives GIF and not PREVGIF. The PREV codes must stay below the plain ones.
constexpr MethodFormat kMethodFormats[] = {
    {"SAT", ".sat"},     {"XT", ".x_t"},      {"STEP", ".step"},   {"IGES", ".igs"},   {"WRL", ".wrl"},
    {"STL", ".stl"},     {"BMP", ".bmp"},     {"GIF", ".gif"},     {"JPG", ".jpg"},    {"PNG", ".png"},
    {"TIF", ".tif"},     {"TGA", ".tga"},     {"PCX", ".pcx"},     {"WMF", ".wmf"},    {"EMF", ".emf"},
    {"DXF", ".dxf"},     {"PREVGIF", ".gif"}, {"PREVJPG", ".jpg"}, {"PREVPNG", ".png"}, {"VFR", ".vfr"},
    {"VPT", ".vpt"},     {"VAS", ".vas"},
};

// The zoom position a newly shown model starts with and the one NormalizePreview goes back to.
constexpr int kNormalZoom = 25;

// The extension of a file name with its dot ("" when it has none).
QString extensionOf(const QString& fileName) {
    // The folder is cut off first, so that a dot in its name is not taken for an extension:
    // "a.b/part" gives "". The same function serves the patterns of a file filter, where "*.dxf"
    // gives ".dxf".
    const QString name = QFileInfo(fileName).fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return dot < 0 ? QString() : name.mid(dot);
}

void processPendingEvents() {
    QCoreApplication::processEvents();
}

}  // namespace

// The extension is compared exactly, with its dot and its letter case. One that is not in the
// table gives an empty code.
QString MainForm::FormatCodeByExt(const QString& extension) {
    for (const MethodFormat& format : kMethodFormats)
        if (extension == QLatin1String(format.extension))
            return QLatin1String(format.code);
    return {};
}

// --- Previews ----------------------------------------------------------------------------------------------------

void MainForm::PicsPageChanged(int page) {
    if (picsPage_ == page)
        return;
    picsPage_ = page;
    emit PicsPageChangedTo(page);
    // Lets the window show the new page before the preview is asked for, which may hold this
    // thread for a while.
    processPendingEvents();
    RefreshPreview();
}

void MainForm::RefreshPreview() {
    // Nothing is fetched while another page is in front; PicsPageChanged calls this again when the
    // model page comes up.
    if (picsPage_ != picsModel || !fSISystemState)
        return;
    // What is asked now is what counts: an answer still on its way for an earlier typo-size is dropped.
    previewFetch_.Cancel();
    // The wait sign goes up and the events are run before the request, because a request made on
    // this thread would keep the sign from being painted.
    setPreviewWait(true);
    processPendingEvents();
    // A document of another kind gets no preview, and the wait ends below since no fetch is under
    // way.
    if (fSISystemState->DocumentID == QLatin1String("3DSolid"))
        Get3DPreview();
    else if (fSISystemState->DocumentID == QLatin1String("2D"))
        Get2DPreview();
    // A preview fetched off the window's thread ends the wait when its answer comes.
    if (!previewFetch_.Busy())
        setPreviewWait(false);
}

void MainForm::setPreviewWait(bool shown) {
    previewWaitShown_ = shown;
    emit PreviewWaitChanged(shown);
    if (shown)
        previewWait_.Start(50, 50);
    else
        previewWait_.Stop();
}

// The location identifies a typo-size together with its values, so the previews compare it to tell
// whether a picture is still the right one. It is empty when nothing is instantized or when it
// cannot be built; the latter is logged under the name of the caller.
QString MainForm::previewLocation(const char* caller) const {
    InstanceHolder* holder = instantizedHolder();
    if (!holder)
        return {};
    try {
        return holder->BigLocation();
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN %1: ").arg(QLatin1String(caller)) + MessageOf(error));
        return {};
    }
}

// True means that the request is on its way and the caller must stop there, leaving the rest to
// previewFetched. False means that nothing was started and the caller has to ask on its own
// thread.
bool MainForm::fetchPreviewOffThread(const QString& format, const QString& location) {
    InstanceHolder* holder = instantizedHolder();
    if (!fSISystemState || !holder || location.isEmpty() || currentPage_ == QLatin1String(kPageKTE))
        return false;
    SISystemState& state = *fSISystemState;
    ServerConnect& connection = Content::ConnectionOf(state);
    // Only a remote connection has a connection string to hand to the fetch; otherwise the caller
    // goes through GetMethodResponse.
    if (!connection.Remoted())
        return false;
    const AbstractPartNode& node = holder->AbsNode();
    // The location goes along with the request, so that the answer can be checked against the
    // typo-size instantized by then.
    previewFetch_.Fetch(connection.Remote().ConnectionString(),
                        MethodRequest{node.MethodCodeFor(state.DocumentID), node.OID(), Content::PreFilter(), format,
                                      state.DocumentID, state.ContextID, state.InstrumentVersion, holder->KeyValues()},
                        location);
    return true;
}

void MainForm::previewFetched(const QString& location, const QString& format,
                              const outside::bosimple::ResponsePtr& response, const QString& error) {
    if (response) {
        SystemLogEvent(MethodRequestLogLine(format) + QStringLiteral("...ok"));
    } else {
        SystemLogEvent(MethodRequestLogLine(format));
        SystemLogFatal(QStringLiteral("ERROR IN GetMethod: ") + error);
    }
    // The wait ends whatever the answer is, before the checks below can return early.
    setPreviewWait(false);
    // The user went on to another typo-size (or left it) meanwhile: this preview is no one's.
    if (location != previewLocation("RefreshPreview"))
        return;
    QString file = response ? ExtractMethodPath(*response) : QString();
    // A path whose file does not exist counts the same as no answer.
    if (!QFile::exists(file))
        file.clear();
    // A model is passed to the drawer even with an empty path, so that its location is the new
    // one. A drawing replaces the old one only if it can be read, and Current2DLocation moves on
    // only then, which lets a failed drawing be asked for again.
    if (format == QLatin1String("WRL")) {
        loadModel(file, location);
        showModel();
    } else if (!file.isEmpty() && LoadImagePreview2D(file)) {
        Current2DLocation = location;
    }
}

bool MainForm::Get2DPreview() {
    // In test mode and in simple selection no drawing is fetched at all.
    if (!fSISystemState || fSISystemState->TestMode || fSISystemState->SimpleSelect)
        return false;
    const QString location = previewLocation("Get2DPreview");
    if (location.isEmpty())
        return false;
    // The drawing of this very typo-size is already loaded, so the server is not asked again.
    if (location == Current2DLocation)
        return true;
    // True here means only that the drawing has been requested; previewFetched loads it later.
    if (fetchPreviewOffThread(QStringLiteral("PREVGIF"), location))
        return true;
    if (!GetMethodResponse(QStringLiteral("PREVGIF"), fSISystemState->DocumentID) || !FResponse)
        return false;
    if (!LoadImagePreview2D(ExtractMethodPath(*FResponse)))
        return false;
    // Set last, after the loading has succeeded; set any earlier, a failure would count as a
    // loaded drawing at the next call.
    Current2DLocation = location;
    return true;
}

bool MainForm::LoadImagePreview2D(const QString& fileName) {
    QString error;
    // Read into a local picture first, so that preview2D_ and its listeners are left alone when
    // the file cannot be read.
    const QImage image = ReadPicture(fileName, nullptr, &error);
    if (image.isNull()) {
        SystemLogFatal(QStringLiteral("ERROR IN LoadImagePreview2D(") + fileName + QStringLiteral("): ") + error);
        return false;
    }
    preview2D_ = image;
    emit Preview2DChanged();
    return true;
}

void MainForm::Get3DPreview() {
    // The drawer is made at the first need, which is why the other preview methods test for it
    // before using it.
    if (!STLDraw)
        STLDraw = std::make_unique<T3DDrawer>();
    const QString location = previewLocation("Get3DPreview");
    // The model is loaded only for a new location, but an unchanged one is still centred and set
    // back to the normal zoom by showModel.
    if (location != STLDraw->CurrentModelLocation()) {
        // showModel is not called on this path: the new model is not there yet, and previewFetched
        // shows it when it comes.
        if (fetchPreviewOffThread(QStringLiteral("WRL"), location))
            return;
        // Stays empty when the request fails, and loadModel is called all the same.
        QString file;
        if (fSISystemState && GetMethodResponse(QStringLiteral("WRL"), fSISystemState->DocumentID) && FResponse)
            file = ExtractMethodPath(*FResponse);
        loadModel(file, location);
    }
    showModel();
}

void MainForm::loadModel(const QString& file, const QString& location) {
    if (!STLDraw)
        STLDraw = std::make_unique<T3DDrawer>();
    // A model that cannot be loaded is logged and goes no further, so the callers carry on to
    // showModel either way.
    try {
        STLDraw->LoadVRML(file, location, previewSize_.width(), previewSize_.height());
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN Get3DPreview: ") + MessageOf(error));
    }
}

// Needs an existing drawer; both callers have made sure of it before. The drawing itself is done
// inside SetPreviewZoom.
void MainForm::showModel() {
    STLDraw->Centralize();
    SetPreviewZoom(kNormalZoom);
}

void MainForm::drawPreview() {
    if (!STLDraw)
        return;
    STLDraw->Render();
    ++previewDraws_;
    emit Preview3DChanged();
}

void MainForm::PreviewResized(int width, int height) {
    // The size is kept even without a drawer, because loadModel passes it on when the first model
    // arrives.
    previewSize_ = QSize(width, height);
    if (!STLDraw)
        return;
    STLDraw->OnResize(width, height);
    // The zoom is applied again after the change of size and before drawing, so the model keeps
    // the position of the track bar.
    STLDraw->SetZoom(TrackBarZoomChange);
    drawPreview();
}

// Remembers the button and the starting point; PreviewMouseMove does the turning and moving until
// PreviewMouseUp.
void MainForm::PreviewMouseDown(Qt::MouseButton button, int x, int y) {
    if (!STLDraw)
        return;
    glMouseButton = button;
    glmbDownX = x;
    glmbDownY = y;
    glMouseDown = true;
}

void MainForm::PreviewMouseMove(int x, int y) {
    if (!STLDraw || !glMouseDown)
        return;
    // The distance is counted from the previous event, not from where the button went down, since
    // the point is moved along at the end of each step.
    const int dx = x - glmbDownX, dy = y - glmbDownY;
    if (glMouseButton == Qt::LeftButton) {
        // A drag across the whole width or height is one full turn: 100 pixels in a width of 400
        // give a quarter turn, pi/2. The lower bound of 1 avoids dividing by zero before the size
        // is known.
        const double turn = 2 * std::numbers::pi;
        STLDraw->RotateY(float(double(dx) / std::max(previewSize_.width(), 1) * turn));
        STLDraw->RotateX(float(double(dy) / std::max(previewSize_.height(), 1) * turn));
    } else if (glMouseButton == Qt::RightButton) {
        // The vertical distance changes its sign because window coordinates grow downwards.
        STLDraw->Move(dx, -dy, 0);
    }
    glmbDownX = x;
    glmbDownY = y;
    drawPreview();
}

void MainForm::PreviewMouseUp() {
    glMouseDown = false;
}

void MainForm::SetPreviewZoom(int position) {
    // The position is stored and shown even without a drawer.
    TrackBarZoomChange = position;
    controls_.SetText(QStringLiteral("TrackBarZoomChange"), QString::number(position));
    if (!STLDraw)
        return;
    STLDraw->SetZoom(position);
    drawPreview();
}

// Brings the model back to the centre and a zoomed-in view back to normal, step by step over 100
// frames, so that the user sees it glide. The model's rotation is not changed.
void MainForm::NormalizePreview() {
    if (!STLDraw)
        return;
    constexpr int kFrames = 100;
    // Each of the |d| unit steps of a distance goes to frame (step mod 100) in turn.
    const auto spread = [](int distance, int sign) {
        std::array<int, kFrames> frames{};
        // A distance of 30 puts one step into each of frames 0 to 29. A distance of 250 puts 3
        // into frames 0 to 49 and 2 into the rest, which makes 150 + 100 = 250, so the steps
        // always add up to the whole distance.
        for (int s = 0; s < std::abs(distance); ++s)
            frames[std::size_t(s % kFrames)] += sign;
        return frames;
    };
    // The distances are worked out once, before the loop starts to change the zoom and the shifts
    // they come from.
    const int position = TrackBarZoomChange;
    const auto zoom = spread(position - kNormalZoom, position <= kNormalZoom ? -1 : 1);
    const auto x = spread(STLDraw->shiftX(), STLDraw->shiftX() <= 0 ? -1 : 1);
    const auto y = spread(STLDraw->shiftY(), STLDraw->shiftY() <= 0 ? -1 : 1);
    for (std::size_t k = 0; k < std::size_t(kFrames); ++k) {
        // The steps carry the sign of the shift, so taking them away leads towards zero: a shift
        // of -40 is met by 40 moves of +1.
        STLDraw->Move(-x[k], -y[k], 0);
        // Only a zoom above normal is changed; one below it stays as it is. From position 60 the
        // first 35 frames take off one each and end at 25.
        if (TrackBarZoomChange > kNormalZoom && zoom[k] != 0) {
            TrackBarZoomChange -= zoom[k];
            controls_.SetText(QStringLiteral("TrackBarZoomChange"), QString::number(TrackBarZoomChange));
            STLDraw->SetZoom(TrackBarZoomChange);
        }
        // Without running the events inside the loop, the window could not repaint until the last
        // frame.
        processPendingEvents();
        drawPreview();
    }
}

void MainForm::DoublePaintSize(bool down) {
    controls_.SetChecked(QStringLiteral("tbDoublePaintSize"), down);
    // Starts from the present positions and changes only the two picture sizes, so the rest of the
    // layout is kept.
    WindowPositions positions = Positions();
    positions.picturePanelHeight = down ? 413 : 285;
    positions.picturesWidth = down ? 393 : 265;
    ApplyPositions(positions);
}

void MainForm::ExtraPropClick() {
    if (!forms_)
        return;
    ExtraPropsForm* window = forms_->CreateExtraPropsForm();
    // The part is set before ShowModal, which returns only when the window is closed; until then
    // the window must not be freed.
    window->SetPartNode(instantizedPart());
    window->ShowModal();
    forms_->FreeExtraPropsForm();
}

// --- Export ------------------------------------------------------------------------------------------------------

void MainForm::ExportToAnyFormat() {
    if (!fSISystemState || !controls_.Enabled(QStringLiteral("mExport")) || !instantizedHolder())
        return;
    SISystemState& state = *fSISystemState;
    const QString caption = controls_.Text(QStringLiteral("frmMain"));
    SaveFileRequest request;
    request.caption = Tr(QStringLiteral("Экспорт"));
    request.fileName = SanitizeFileName(params_.BandCaption());
    if (state.DocumentID != QLatin1String("3DSolid")) {
        request.filter = QStringLiteral("DXF (*.dxf)|*.dxf|BMP (*.bmp)|*.bmp|JPEG (*.jpg)|*.jpg|") +
                         Tr(QStringLiteral("ВАНТРЕЛ-Фрагменты (*.vfr)|*.vfr"));
    } else {
        QString native = Tr(QStringLiteral("ВАНТРЕЛ-Детали (*.vpt)|*.vpt"));
        // The empty format asks for the model's own file, whose extension tells an assembly from a
        // part. If the request fails, the part filter set above stays.
        if (GetMethodResponse(QString(), state.DocumentID) && FResponse &&
            extensionOf(ExtractMethodPath(*FResponse)) == QLatin1String(".vas"))
            native = Tr(QStringLiteral("ВАНТРЕЛ-Сборки (*.vas)|*.vas"));
        request.filter = QStringLiteral("STEP AP203 (*.step)|*.step|VRML (*.wrl)|*.wrl|SAT (*.sat)|*.sat|"
                                        "X_T (*.x_t)|*.x_t|IGES (*.igs)|*.igs|STL (*.stl)|*.stl|") +
                         native;
    }
    // The last dot of the filter belongs to its last pattern, so "...|*.vfr" gives "vfr": the
    // native format is the default.
    request.defaultExt = extensionOf(request.filter).mid(1);
    if (!AskSaveFileName(request))
        return;
    const QStringList words = request.filter.split(QLatin1Char('|'));
    // The filter alternates captions and patterns, and filterIndex counts from 1: index 2 gives
    // word 3, which is "*.bmp" in the 2D filter. The range test covers an index that names no
    // pattern.
    const int patternWord = 2 * request.filterIndex - 1;
    const QString defaultExt = patternWord >= 0 && patternWord < words.size() ? extensionOf(words[patternWord]) : QString();
    QString target = request.fileName;
    // The extension is added, not exchanged. For a name such as "M8x1.25" the part ".25" looks
    // like an extension, and replacing it would damage the name; the result is "M8x1.25.step".
    if (!defaultExt.isEmpty() && extensionOf(target) != defaultExt)
        target += defaultExt;

    // Logs the reason and tells the user. It returns nothing, so that "return failed(...)" can
    // leave the method in one statement.
    const auto failed = [&](const QString& error) {
        SystemLogFatal(QStringLiteral("ERROR IN EXPORT2:") + error);
        ShowMessage(Tr(QStringLiteral("Произошла ошибка при экспорте модели.\n\rЭкспорт отменен.")) +
                        QStringLiteral("\n\r") + error,
                    caption, MsgIcon::Warning);
    };
    try {
        std::exception_ptr refusal;
        if (!GetMethodResponse(FormatCodeByExt(extensionOf(target)), state.DocumentID, &refusal) || !FResponse) {
            // The server's reason (a format it does not write, say) is what the user needs to choose another.
            try {
                // An exception_ptr can be read only by throwing it again. When there is none, the
                // general text below is used.
                if (refusal)
                    std::rethrow_exception(refusal);
            } catch (const std::exception& error) {
                return failed(UserErrorText(error));
            }
            return failed(Tr(QStringLiteral("Сервер не вернул файл модели.")));
        }
        const QString source = ExtractMethodPath(*FResponse);
        // The file is copied as it is, without conversion, so the server's file must already have
        // the extension of the target.
        if (extensionOf(source) != extensionOf(target)) {
            SystemLogFatal(QStringLiteral("ERROR IN EXPORT:\r\nsource: ") + source + QStringLiteral("\r\ndest: ") + target);
            // The user learns that nothing was written.
            ShowMessage(Tr(QStringLiteral("Произошла ошибка при экспорте модели.\n\rЭкспорт отменен.")), caption,
                        MsgIcon::Warning);
            return;
        }
        // Everything but an assembly is a single file, and copying it finishes the export.
        if (extensionOf(target).compare(QLatin1String(".vas"), Qt::CaseInsensitive) != 0) {
            if (!suite::files::CopyFileWhole(source, target))
                return failed(Tr(QStringLiteral("Не удалось записать файл \"%1\".")).arg(target));
            return;
        }
        // An assembly: its folder with the part files goes beside the target.
        const QFileInfo targetInfo(target);
        const QDir targetDir = targetInfo.absoluteDir();
        // Hidden and system files count as contents too, but subfolders do not. An empty folder is
        // used without asking.
        if (!targetDir.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty() &&
            ShowMessage(Tr(QStringLiteral("Указанная папка не пуста.\n\rВы действительно хотите поместить в нее файл "
                                          "сборки и файлы деталей, входящих в сборку?")),
                        caption, MsgIcon::Question, MsgButtons::YesNo) != kMsgYes)
            return;
        // Only a folder inside the server's own method folder is copied.
        const QString sourceFolder = QFileInfo(source).absoluteDir().canonicalPath();
        if (!MethodFileInServerFolder(*FResponse, sourceFolder))
            return failed(Tr(QStringLiteral("Папка сборки \"%1\" лежит вне папки сервера.")).arg(sourceFolder));
        if (!CopyFolder(sourceFolder, targetDir.absolutePath(), true, true))
            return failed(Tr(QStringLiteral("Не удалось скопировать файлы сборки в папку \"%1\".")).arg(targetDir.absolutePath()));
        // The folder copy keeps the server's file name, which is therefore where the assembly file
        // lies now. The ".dat" file of the same name that came along is not part of the export and
        // is removed.
        const QString copied = targetDir.filePath(QFileInfo(source).fileName());
        QFile::remove(targetDir.filePath(QFileInfo(source).fileName() + QStringLiteral(".dat")));
        // When the user chose another name, the copied file is renamed. QFile::rename does not
        // overwrite, so an existing target has to be removed first.
        if (QFileInfo(copied).absoluteFilePath() != targetInfo.absoluteFilePath()) {
            QFile::remove(target);
            if (!QFile::rename(copied, target))
                return failed(Tr(QStringLiteral("Не удалось записать файл \"%1\".")).arg(target));
        }
    } catch (const std::exception& error) {
        // Whatever is thrown on the way ends in the same message as the other failures and does
        // not leave this method.
        failed(UserErrorText(error));
    }
}

}  // namespace quillon
