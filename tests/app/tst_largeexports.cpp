// Export picture... and Zoom video... as a user drives them: their dialogs refuse what cannot
// be made before anything starts, a picture equals volutra-render's of the same location, Cancel
// leaves no file, and a video resumes the frames already written.
#include "fileanswers.h"
#include "form1driver.h"
#include "../picture/pixelchecksum.h"

#include "app/picturesizedialog.h"
#include "colouring/builtingradients.h"
#include "app/videodialog.h"
#include "locationio/locationfile.h"
#include "toolkit/filechooser.h"
#include "toolkit/startup.h"

#include <QComboBox>
#include <QStatusBar>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <sys/resource.h>

namespace {
// volutra-render with the arguments; its exit status.
int Render(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VOLUTRA_RENDER), arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QStringList FilesIn(const QString& directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// A view off the axes, coloured with a gradient in smooth mode, so that every part of the
// colouring reaches the picture.
Location Place()
{
    return LocationOfView({0.013, 0.1, -0.85}, 700, 5, {ColourMode::Smooth, *FindBuiltInGradient("fire"), 50, 0.2});
}
}

class TstLargeExports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InitToolkit(); }
    void init();
    void cleanup();

    void pictureSizesOutOfRangeAreRefused_data();
    void pictureSizesOutOfRangeAreRefused();
    void pictureLargerThanTheMemoryIsRefused();
    void pictureEqualsVolutraRendersOfTheSameLocation();
    void cancelledPictureLeavesNoFile();
    void commandsNeedAMandelbrotView();

    void videoSettingsOutOfRangeAreRefused_data();
    void videoSettingsOutOfRangeAreRefused();
    void videoFramesResumeAndEqualVolutraRendersFrames();
    void videoRefusesAFolderOfAnotherVideo();
    void videoBetweenTwoLocationFilesWithoutFfmpeg();

private:
    void OpenPlace();
    QWidget* OpenDialog(const char* action, const char* name);
    void Set(QWidget* dialog, const char* field, const QString& text);
    QString Path(const QString& name) const { return directory_->filePath(name); }

    std::unique_ptr<Form1Driver> driver_;
    std::unique_ptr<QTemporaryDir> directory_;
    std::unique_ptr<FileAnswers> files_;
};

void TstLargeExports::init()
{
    files_ = std::make_unique<FileAnswers>();
    directory_ = std::make_unique<QTemporaryDir>();
    QVERIFY(directory_->isValid());
    driver_ = std::make_unique<Form1Driver>();
    QVERIFY(driver_->exposed);
}

void TstLargeExports::cleanup()
{
    driver_.reset();
    files_.reset();
    directory_.reset();
}

void TstLargeExports::OpenPlace()
{
    QVERIFY(!WriteLocationFile(Place(), Path("place.volutra")));
    driver_->form1.OpenLocation(Path("place.volutra"));
    QVERIFY(driver_->Settle());
    QVERIFY(driver_->messages.empty());
}

QWidget* TstLargeExports::OpenDialog(const char* action, const char* name)
{
    QAction* found = driver_->Action(QLatin1String(action));
    if (!found || !found->isEnabled())
        return nullptr;
    found->trigger();
    auto* dialog = driver_->form1.findChild<QDialog*>(QLatin1String(name));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

void TstLargeExports::Set(QWidget* dialog, const char* field, const QString& text)
{
    auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(field));
    QVERIFY2(edit, field);
    edit->setText(text);
}

// ---- Export picture

void TstLargeExports::pictureSizesOutOfRangeAreRefused_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("one pixel wide") << "1" << "100";
    QTest::newRow("wider than 32768") << "32769" << "100";
    QTest::newRow("no height") << "100" << "";
    QTest::newRow("negative") << "-640" << "480";
    QTest::newRow("fraction") << "100.5" << "80";
    QTest::newRow("letters after the number") << "640px" << "480";
    QTest::newRow("beyond int") << "99999999999" << "480";
}

void TstLargeExports::pictureSizesOutOfRangeAreRefused()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    OpenPlace();
    QWidget* dialog = OpenDialog("mnuExportPicture", "frmExportPicture");
    QVERIFY(dialog);
    Set(dialog, "txtPictureWidth", width);
    Set(dialog, "txtPictureHeight", height);
    files_->answer = FileChoice{Path("never.png"), QStringLiteral("PNG image (*.png)")};
    QVERIFY(Form1Driver::Click(dialog, "cmdPictureOk"));
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].text, QStringLiteral("The width and the height are whole numbers of pixels from 2 to 32768."));
    // The dialog stays for the sizes to be put right; nothing else has started.
    QVERIFY(dialog->isVisible());
    QVERIFY(files_->requests.empty());
    QVERIFY(driver_->form1.Idle());
    QCOMPARE(FilesIn(directory_->path()), QStringList{"place.volutra"});
}

void TstLargeExports::pictureLargerThanTheMemoryIsRefused()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit leaves");
#endif
    OpenPlace();
    QWidget* dialog = OpenDialog("mnuExportPicture", "frmExportPicture");
    QVERIFY(dialog);
    Set(dialog, "txtPictureWidth", "32768");
    Set(dialog, "txtPictureHeight", "32768");
    dialog->findChild<QComboBox*>("cboSupersample")->setCurrentIndex(3);
    // The process may grow by 1 GB more; the picture alone takes 4 GB.
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
    QFile status("/proc/self/status");
    QVERIFY(status.open(QIODevice::ReadOnly));
    qint64 used = 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    QVERIFY(used > 0);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(used + (qint64{1} << 30));
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    files_->answer = FileChoice{Path("huge.png"), QStringLiteral("PNG image (*.png)")};
    Form1Driver::Click(dialog, "cmdPictureOk");
    QCOMPARE(setrlimit(RLIMIT_AS, &before), 0);
    QCOMPARE(driver_->messages.size(), 1u);
    QVERIFY2(driver_->messages[0].text.startsWith(
                 "Nothing was computed: a picture of 32768 × 32768 pixels needs about 7"),
             qPrintable(driver_->messages[0].text));
    QVERIFY(files_->requests.empty());
    QVERIFY(dialog->isVisible());
    QCOMPARE(FilesIn(directory_->path()), QStringList{"place.volutra"});
}

void TstLargeExports::pictureEqualsVolutraRendersOfTheSameLocation()
{
    OpenPlace();
    QWidget* dialog = OpenDialog("mnuExportPicture", "frmExportPicture");
    QVERIFY(dialog);
    Set(dialog, "txtPictureWidth", " 120");
    Set(dialog, "txtPictureHeight", "77 ");
    dialog->findChild<QComboBox*>("cboSupersample")->setCurrentIndex(1);
    files_->answer = FileChoice{Path("wide"), QStringLiteral("PNG image (*.png)")};
    QVERIFY(Form1Driver::Click(dialog, "cmdPictureOk"));
    QVERIFY(driver_->Settle());
    QVERIFY(driver_->messages.empty());
    QCOMPARE(files_->requests.size(), 1u);
    QCOMPARE(files_->requests[0].suggestedName, QStringLiteral("mandelbrot-120x77.png"));
    const QImage exported(Path("wide.png"));
    QCOMPARE(exported.size(), QSize(120, 77));
    QCOMPARE(driver_->form1.statusBar()->currentMessage(),
             "Saved " + QDir::toNativeSeparators(Path("wide.png")) + " (120 × 77)");
    // It carries the location it shows.
    const auto carried = ReadLocationFile(Path("wide.png"));
    QVERIFY(std::holds_alternative<Location>(carried));
    QVERIFY(std::get<Location>(carried) == Place());

    QCOMPARE(Render({Path("place.volutra"), "--size", "120x77", "--supersample", "2", "--quiet", "-o", Path("cli.png")}), 0);
    QCOMPARE(PixelChecksum(exported), PixelChecksum(QImage(Path("cli.png"))));
    // Not one colour all over: the picture shows the place.
    QVERIFY(exported.pixel(0, 0) != exported.pixel(119, 76) || exported.pixel(60, 38) != exported.pixel(0, 0));
}

void TstLargeExports::cancelledPictureLeavesNoFile()
{
    // Deep in the set at a million iterations: minutes of work, stopped at once.
    Location slow = LocationOfView({0.0001, 0.1, 0}, 1000000, 0, {});
    QVERIFY(!WriteLocationFile(slow, Path("place.volutra")));
    driver_->form1.OpenLocation(Path("place.volutra"));
    QVERIFY(driver_->Settle());
    QWidget* dialog = OpenDialog("mnuExportPicture", "frmExportPicture");
    QVERIFY(dialog);
    Set(dialog, "txtPictureWidth", "8192");
    Set(dialog, "txtPictureHeight", "8192");
    dialog->findChild<QComboBox*>("cboSupersample")->setCurrentIndex(3);
    files_->answer = FileChoice{Path("never.png"), QStringLiteral("PNG image (*.png)")};
    bool cancelled = false;
    QTimer pressCancel;
    connect(&pressCancel, &QTimer::timeout, this, [&] {
        auto* progress = driver_->form1.findChild<QProgressDialog*>(QStringLiteral("pictureProgress"));
        if (progress && progress->isVisible()) {
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            cancelled = true;
            pressCancel.stop();
        }
    });
    pressCancel.start(50);
    QVERIFY(Form1Driver::Click(dialog, "cmdPictureOk"));
    QVERIFY(driver_->Settle(60000));
    QVERIFY(cancelled);
    QVERIFY(driver_->messages.empty());
    QCOMPARE(FilesIn(directory_->path()), QStringList{"place.volutra"});
}

void TstLargeExports::commandsNeedAMandelbrotView()
{
    QVERIFY(!driver_->Action("mnuExportPicture")->isEnabled());
    QVERIFY(!driver_->Action("mnuZoomVideo")->isEnabled());
    OpenPlace();
    QVERIFY(driver_->Action("mnuExportPicture")->isEnabled());
    QVERIFY(driver_->Action("mnuZoomVideo")->isEnabled());
}

// ---- Zoom video

void TstLargeExports::videoSettingsOutOfRangeAreRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("no frames a second") << "txtVideoFps" << "0" << "The frame rate is a number from 1 to 120.";
    QTest::newRow("frame rate above 120") << "txtVideoFps" << "121" << "The frame rate is a number from 1 to 120.";
    QTest::newRow("comma as the point") << "txtVideoFps" << "29,97" << "The frame rate is a number from 1 to 120.";
    QTest::newRow("no length") << "txtVideoSeconds" << "0" << "The length is a number of seconds above 0, up to 3600.";
    QTest::newRow("letters for a length") << "txtVideoSeconds" << "ten" << "The length is a number of seconds above 0, up to 3600.";
    QTest::newRow("more than 100000 frames") << "txtVideoSeconds" << "3600"
                                             << "A video has 1 to 100000 frames (frames a second × seconds).";
    QTest::newRow("one pixel high") << "txtVideoHeight" << "1" << "The width and the height are whole numbers of pixels from 2 to 32768.";
    QTest::newRow("no folder") << "txtVideoFolder" << "  " << "Name the folder for the frames.";
}

void TstLargeExports::videoSettingsOutOfRangeAreRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    OpenPlace();
    QWidget* dialog = OpenDialog("mnuZoomVideo", "frmZoomVideo");
    QVERIFY(dialog);
    Set(dialog, "txtVideoFolder", Path("frames"));
    Set(dialog, "txtVideoFps", "30");
    Set(dialog, "txtVideoSeconds", "1");
    Set(dialog, qPrintable(field), text);
    QVERIFY(Form1Driver::Click(dialog, "cmdVideoOk"));
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].text, message);
    QVERIFY(dialog->isVisible());
    QVERIFY(driver_->form1.Idle());
    QCOMPARE(FilesIn(directory_->path()), QStringList{"place.volutra"});
}

void TstLargeExports::videoFramesResumeAndEqualVolutraRendersFrames()
{
    OpenPlace();
    const auto makeVideo = [this] {
        QWidget* dialog = OpenDialog("mnuZoomVideo", "frmZoomVideo");
        QVERIFY(dialog);
        Set(dialog, "txtVideoFps", "4");
        Set(dialog, "txtVideoSeconds", "1");
        Set(dialog, "txtVideoWidth", "48");
        Set(dialog, "txtVideoHeight", "32");
        Set(dialog, "txtVideoFolder", Path("frames"));
        QVERIFY(Form1Driver::Click(dialog, "cmdVideoOk"));
        QVERIFY(driver_->Settle());
    };
    makeVideo();
    const QString frames = Path("frames");
    const QStringList names{"frame-00001.png", "frame-00002.png", "frame-00003.png", "frame-00004.png"};
    QCOMPARE(QDir(frames).entryList(QDir::Files, QDir::Name), names);
    const bool ffmpeg = !QStandardPaths::findExecutable("ffmpeg").isEmpty();
    QCOMPARE(QFileInfo(frames + ".mp4").size() > 0, ffmpeg);
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].icon, MessageIcon::Information);
    QVERIFY2(driver_->messages[0].text.startsWith(ffmpeg ? "The video is written: " : "The 4 frames are in "),
             qPrintable(driver_->messages[0].text));
    // From the first view of Draw to the place, each frame with its own location.
    const auto first = ReadLocationFile(QDir(frames).filePath(names.first()));
    const auto last = ReadLocationFile(QDir(frames).filePath(names.last()));
    QVERIFY(std::get<Location>(first) == LocationOfView({0.5, 0.5, -0.2}, Place().count, Place().zoomTotal, Place().colouring));
    QVERIFY(std::get<Location>(last) == Place());

    // The same frames as volutra-render's of the same video.
    QCOMPARE(Render({Path("place.volutra"), "--video", Path("cli"), "--size", "48x32", "--fps", "4", "--seconds", "1",
                     "--quiet"}),
             0);
    for (const QString& name : names)
        QCOMPARE(PixelChecksum(QImage(QDir(frames).filePath(name))), PixelChecksum(QImage(Path("cli/" + name))));

    // A frame gone is made again; the others are kept as they are.
    const QString second = QDir(frames).filePath(names[1]);
    const QByteArray secondPixels = PixelChecksum(QImage(second));
    const qint64 firstWritten = QFileInfo(QDir(frames).filePath(names[0])).lastModified().toMSecsSinceEpoch();
    QVERIFY(QFile::remove(second));
    QTest::qWait(20);
    QString progressText;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (auto* progress = driver_->form1.findChild<QProgressDialog*>(QStringLiteral("videoProgress")))
            if (progressText.isEmpty())
                progressText = progress->labelText();
    });
    watch.start(0);
    driver_->messages.clear();
    makeVideo();
    watch.stop();
    QCOMPARE(PixelChecksum(QImage(second)), secondPixels);
    QCOMPARE(QFileInfo(QDir(frames).filePath(names[0])).lastModified().toMSecsSinceEpoch(), firstWritten);
    QCOMPARE(progressText, QStringLiteral("Computing 1 frames of 48 × 32 pixels (3 of 4 are there already)..."));
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].icon, MessageIcon::Information);
}

void TstLargeExports::videoRefusesAFolderOfAnotherVideo()
{
    OpenPlace();
    QVERIFY(QDir().mkpath(Path("frames")));
    QImage foreign(48, 32, QImage::Format_RGB32);
    foreign.fill(Qt::red);
    QVERIFY(foreign.save(Path("frames/frame-00002.png")));
    QWidget* dialog = OpenDialog("mnuZoomVideo", "frmZoomVideo");
    QVERIFY(dialog);
    Set(dialog, "txtVideoFps", "4");
    Set(dialog, "txtVideoSeconds", "1");
    Set(dialog, "txtVideoWidth", "48");
    Set(dialog, "txtVideoHeight", "32");
    Set(dialog, "txtVideoFolder", Path("frames"));
    QVERIFY(Form1Driver::Click(dialog, "cmdVideoOk"));
    QVERIFY(driver_->Settle());
    QCOMPARE(driver_->messages.size(), 1u);
    QVERIFY2(driver_->messages[0].text.contains("is not a frame of this video"), qPrintable(driver_->messages[0].text));
    QVERIFY(dialog->isVisible());
    QCOMPARE(QDir(Path("frames")).entryList(QDir::Files), QStringList{"frame-00002.png"});
    QVERIFY(!QFileInfo::exists(Path("frames.mp4")));
}

// From one location file to another; with no ffmpeg to be found the frames are made and the
// message says that no MP4 was.
void TstLargeExports::videoBetweenTwoLocationFilesWithoutFfmpeg()
{
    OpenPlace();
    const Location from = LocationOfView({0.1, 0.6, -0.1}, 200, 0, {});
    const Location to = LocationOfView({0.02, 0.75, -0.1}, 300, 2, {});
    QVERIFY(!WriteLocationFile(from, Path("from.volutra")));
    QVERIFY(!WriteLocationFile(to, Path("to.volutra")));
    const QByteArray path = qgetenv("PATH");
    QVERIFY(QDir().mkdir(Path("bin")));
    qputenv("PATH", Path("bin").toLocal8Bit());
    QWidget* dialog = OpenDialog("mnuZoomVideo", "frmZoomVideo");
    QVERIFY(dialog);
    Set(dialog, "txtVideoFps", "3");
    Set(dialog, "txtVideoSeconds", "1");
    Set(dialog, "txtVideoWidth", "40");
    Set(dialog, "txtVideoHeight", "30");
    Set(dialog, "txtVideoFolder", Path("frames"));
    Set(dialog, "txtVideoFrom", Path("from.volutra"));
    Set(dialog, "txtVideoTo", Path("to.volutra"));
    dialog->findChild<QRadioButton*>("optVideoFromFile")->setChecked(true);
    dialog->findChild<QRadioButton*>("optVideoToFile")->setChecked(true);
    QVERIFY(Form1Driver::Click(dialog, "cmdVideoOk"));
    QVERIFY(driver_->Settle());
    qputenv("PATH", path);
    QCOMPARE(driver_->messages.size(), 1u);
    QCOMPARE(driver_->messages[0].text, QStringLiteral("The 3 frames are in %1. ffmpeg is not installed, so no MP4 was made.")
                                            .arg(QDir::toNativeSeparators(Path("frames"))));
    QVERIFY(!QFileInfo::exists(Path("frames.mp4")));
    const QStringList names = QDir(Path("frames")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 3);
    // The start's view with the end's count and colouring, then the end itself.
    QVERIFY(std::get<Location>(ReadLocationFile(Path("frames/" + names[0]))) ==
            LocationOfView({0.1, 0.6, -0.1}, to.count, to.zoomTotal, to.colouring));
    QVERIFY(std::get<Location>(ReadLocationFile(Path("frames/" + names[2]))) == to);
}

QTEST_MAIN(TstLargeExports)
#include "tst_largeexports.moc"
