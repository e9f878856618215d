// volutra-render as a user runs it: without a display, its files read back.
#include "colouring/builtingradients.h"
#include "locationio/locationfile.h"
#include "picture/picturerender.h"
#include "pictureio/video.h"
#include "pixelchecksum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Run {
    int status = -1;
    QString errors;
};

// The program with no display to reach: no DISPLAY, no Wayland, no platform named.
Run Render(const QStringList& arguments, const QString& shellPrefix = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    if (shellPrefix.isEmpty()) {
        process.start(QStringLiteral(VOLUTRA_RENDER), arguments);
    } else {
        QString command = shellPrefix + QStringLiteral("; exec '") + QStringLiteral(VOLUTRA_RENDER) + "'";
        for (const QString& a : arguments)
            command += " '" + a + "'";
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    }
    if (!process.waitForFinished(120000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
}

class VolutraRender : public QObject {
    Q_OBJECT

private slots:
    // The points of the view's worked examples: (0, 0) escapes after 2 steps, (0, 280) and
    // (640, 280) after 3, c = 0 at (420, 280) never.
    void CanvasSizedPictureHasTheDesignedColours()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath("draw.png");
        const Run run = Render({"--view", "0.5", "0.5", "-0.2", "--count", "100", "--size", "641x641", "--quiet", "-o", out});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
        const QImage image(out);
        QCOMPARE(image.size(), QSize(641, 641));
        QCOMPARE(image.pixel(0, 0), qRgb(0x26, 0x0A, 0x16));
        QCOMPARE(image.pixel(0, 280), qRgb(0x39, 0x0F, 0x21));
        QCOMPARE(image.pixel(640, 280), qRgb(0x39, 0x0F, 0x21));
        QCOMPARE(image.pixel(420, 280), qRgb(0, 0, 0));
    }

    // A location written, rendered, its PNG used as the location again: the same picture.
    void LocationFilePngAndTilesGiveTheSamePicture()
    {
        QTemporaryDir dir;
        Location location = LocationOfView({0.013, 0.1, -0.85}, 700, 5, {ColourMode::Smooth, *FindBuiltInGradient("fire"), 50, 0.2});
        QVERIFY(!WriteLocationFile(location, dir.filePath("place.volutra")));
        const QString first = dir.filePath("first.png");
        const QString second = dir.filePath("second.png");
        QCOMPARE(Render({dir.filePath("place.volutra"), "--size", "120x77", "--supersample", "2", "--quiet", "-o", first}).status, 0);
        QCOMPARE(Render({first, "--size", "120x77", "--supersample", "2", "--quiet", "-o", second}).status, 0);
        const QImage a(first);
        QCOMPARE(PixelChecksum(QImage(second)), PixelChecksum(a));
        auto back = ReadLocationFile(second);
        QVERIFY(std::holds_alternative<Location>(back));
        QVERIFY(std::get<Location>(back) == location);

        QImage stacked(120, 77, QImage::Format_RGB32);
        int row = 0;
        for (int tile = 1; tile <= 3; ++tile) {
            const QString part = dir.filePath(QStringLiteral("tile%1.png").arg(tile));
            QCOMPARE(Render({first, "--size", "120x77", "--supersample", "2", "--tile", QStringLiteral("%1/3").arg(tile),
                             "--quiet", "-o", part}).status, 0);
            const QImage piece(part);
            QVERIFY(piece.text("volutra-tile").startsWith(QStringLiteral("%1/3 of 120x77").arg(tile)));
            for (int y = 0; y < piece.height(); ++y, ++row)
                std::copy_n(reinterpret_cast<const QRgb*>(piece.constScanLine(y)), 120,
                            reinterpret_cast<QRgb*>(stacked.scanLine(row)));
        }
        QCOMPARE(row, 77);
        QCOMPARE(PixelChecksum(stacked), PixelChecksum(a));
    }

    // A location past the precision of doubles goes to the perturbation engine: a minibrot at
    // 1e-30 shows (many colours), and its bands stack into the whole picture.
    void DeepLocationRendersThroughThePerturbationEngine()
    {
        QTemporaryDir dir;
        const QString place = dir.filePath("deep.volutra");
        WriteFile(place, "volutra-location 1\nscale 1e-30\n"
                         "centre -1.7490581216697487681497766305937 0.0000000000000000000000000000001\ncount 3000\n");
        const QString whole = dir.filePath("whole.png");
        QCOMPARE(Render({place, "--size", "150x100", "--quiet", "-o", whole}).status, 0);
        const QImage picture(whole);
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        QVERIFY2(colours.size() > 50, qPrintable(QString::number(colours.size())));
        QImage stacked(150, 100, QImage::Format_RGB32);
        int row = 0;
        for (int tile = 1; tile <= 2; ++tile) {
            const QString part = dir.filePath(QStringLiteral("tile%1.png").arg(tile));
            QCOMPARE(Render({place, "--size", "150x100", "--tile", QStringLiteral("%1/2").arg(tile), "--quiet", "-o", part}).status, 0);
            const QImage piece(part);
            for (int y = 0; y < piece.height(); ++y, ++row)
                std::copy_n(reinterpret_cast<const QRgb*>(piece.constScanLine(y)), 150,
                            reinterpret_cast<QRgb*>(stacked.scanLine(row)));
        }
        QCOMPARE(row, 100);
        QCOMPARE(PixelChecksum(stacked), PixelChecksum(picture));

        // The same view given on the command line, every digit kept: the same picture.
        const QString viewed = dir.filePath("viewed.png");
        QCOMPARE(Render({"--view", "1e-30", "1.7490581216697487681497766305937", "-0.0000000000000000000000000000001",
                         "--count", "3000", "--size", "150x100", "--quiet", "-o", viewed}).status, 0);
        QCOMPARE(PixelChecksum(QImage(viewed)), PixelChecksum(picture));
    }

    void BadInputIsRefusedAndNothingIsWritten_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        const QByteArray good = "volutra-location 1\nscale 0.5\ncentre -0.5 0.2\ncount 100\n";
        const QStringList none;
        QTest::newRow("wrong number") << QByteArray("volutra-location 1\nscale 0.5\ncentre -0.5 0,2\ncount 100\n") << none
                                      << "line 3: \"0,2\" is not a number";
        QTest::newRow("huge count") << QByteArray(good).replace("count 100", "count 99999999999") << none
                                    << "line 4: the value of \"count\"";
        QTest::newRow("truncated") << good.left(44) << none << "the key \"count\" is missing";
        QTest::newRow("Latin-1") << QByteArray(good + "gradient-name Gr\xfcn\n") << none << "not UTF-8";
        QTest::newRow("UTF-16") << QByteArray("\xff\xfev\0o\0l\0", 8) << none << "not UTF-8";
        QTest::newRow("100 MB of junk") << QByteArray(100 << 20, 'x') << none << "too large";
        QTest::newRow("PNG without a location") << QByteArray() << none << "without a location";
        QTest::newRow("PNG with a broken location") << QByteArray("broken") << none << "line 2: unknown key";
        QTest::newRow("PNG cut short") << QByteArray("cut") << none << "without a location";
        QTest::newRow("deeper than the deepest") << QByteArray(good).replace("scale 0.5", "scale 1e-20000") << none
                                                 << "deeper than 1e-10000";
        QTest::newRow("bad gradient file") << good << QStringList{"--gradient", "GRADIENT"} << "not a gradient file";
        QTest::newRow("unknown gradient") << good << QStringList{"--gradient", "plaid"} << "neither a built-in";
        QTest::newRow("no such folder") << good << QStringList{"-o", "/nonexistent/folder/out.png"} << "cannot be written";
    }

    void BadInputIsRefusedAndNothingIsWritten()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString location = dir.filePath("place");
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        if (tag.startsWith("PNG")) {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::red);
            if (!contents.isEmpty() && contents != "cut")
                picture.setText("volutra-location", "volutra-location 1\nbroken key\n" + QString(300, 'x'));
            QVERIFY(picture.save(location, "PNG"));
            if (contents == "cut") {
                QFile file(location);
                QVERIFY(file.resize(20));
            }
        } else {
            WriteFile(location, contents);
        }
        WriteFile(dir.filePath("gradient.ggr"), "GIMP Gradient\n2\n0 0.5 1 0 0 0 1 1 1 1 1 0 0\n");
        QString out = dir.filePath("out.png");
        QStringList arguments{location, "--size", "32x32", "--quiet", "-o", out};
        for (QString a : extra) {
            a.replace("GRADIENT", dir.filePath("gradient.ggr"));
            arguments << a;
        }
        if (extra.contains("-o"))
            out = extra.last();
        const Run run = Render(arguments);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter("out").size(), 0);
    }

    // Refused before any work starts: the render would need more memory than the process can have.
    void PictureLargerThanTheMemoryIsRefused()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves more address space than the limit leaves");
#endif
        QTemporaryDir dir;
        const QString out = dir.filePath("huge.png");
        const Run run = Render({"--view", "0.5", "0.5", "-0.2", "--count", "100", "--size", "32768x32768", "-o", out},
                               QStringLiteral("ulimit -v 2000000"));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains("needs about 7265 MB of memory"), qPrintable(run.errors));
        QVERIFY(!QFileInfo::exists(out));
    }

    void UsageErrorsAnswerWithHowToAsk()
    {
        const Run run = Render({"--size", "10x10"});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.errors.contains("Try 'volutra-render --help'"), qPrintable(run.errors));
        QCOMPARE(Render({"--help"}).status, 0);
    }

    // Frames made one after another and several at once, on one thread and on four, are the
    // same files, byte for byte.
    void VideoFramesAreTheSameFilesOnAnyThreads()
    {
        QTemporaryDir dir;
        const Location target = LocationOfView({0.005, 0.75, -0.1}, 300, 0, {ColourMode::Smooth, *FindBuiltInGradient("fire"), 50, 0.2});
        QVERIFY(!WriteLocationFile(target, dir.filePath("end.volutra")));
        QMap<QString, QByteArray> made[3];
        for (int run = 0; run < 3; ++run) {
            const QString frames = dir.filePath(QStringLiteral("frames%1").arg(run));
            if (run < 2) {
                QCOMPARE(Render({dir.filePath("end.volutra"), "--video", frames, "--size", "64x40", "--fps", "12",
                                 "--seconds", "1", "--threads", run == 0 ? "1" : "4", "--quiet", "-o", frames + ".mp4"})
                             .status,
                         0);
            } else {
                VideoJob job;
                job.to = *DoubleView(target);
                job.location = target;
                job.width = 64;
                job.height = 40;
                job.fps = 12;
                job.frames = 12;
                job.folder = frames;
                const auto plan = PlanVideo(job);
                QVERIFY(std::holds_alternative<VideoPlan>(plan));
                RenderControl control;
                control.threads = 2;
                QVERIFY(!RenderMissingFrames(std::get<VideoPlan>(plan), control, {}, 1));
            }
            for (const QString& name : QDir(frames).entryList(QDir::Files, QDir::Name)) {
                QFile file(QDir(frames).filePath(name));
                QVERIFY(file.open(QIODevice::ReadOnly));
                made[run][name] = file.readAll();
            }
        }
        QCOMPARE(made[0].size(), 12);
        QVERIFY(made[0] == made[1]);
        QVERIFY(made[0] == made[2]);
    }

    // Frames from the Draw view to the location, each carrying its own; a resumed run keeps the
    // frames that are there, and refuses a folder holding another video's.
    void VideoFramesResumeAndEncode()
    {
        QTemporaryDir dir;
        const Location target = LocationOfView({0.005, 0.75, -0.1}, 300, 0, {});
        QVERIFY(!WriteLocationFile(target, dir.filePath("end.volutra")));
        const QString frames = dir.filePath("frames");
        const QStringList arguments{dir.filePath("end.volutra"), "--video", frames, "--size", "48x32", "--fps", "4", "--seconds", "1", "--quiet"};
        QCOMPARE(Render(arguments).status, 0);
        const QStringList names = QDir(frames).entryList(QDir::Files, QDir::Name);
        QCOMPARE(names, (QStringList{"frame-00001.png", "frame-00002.png", "frame-00003.png", "frame-00004.png"}));
        auto first = ReadLocationFile(QDir(frames).filePath(names.first()));
        auto last = ReadLocationFile(QDir(frames).filePath(names.last()));
        QVERIFY(std::get<Location>(first) == LocationOfView({0.5, 0.5, -0.2}, 300, 0, {}));
        QVERIFY(std::get<Location>(last) == target);
        const bool ffmpeg = !QStandardPaths::findExecutable("ffmpeg").isEmpty();
        QCOMPARE(QFileInfo(frames + ".mp4").size() > 0, ffmpeg);

        const QString second = QDir(frames).filePath(names[1]);
        const QByteArray secondPixels = PixelChecksum(QImage(second));
        const QDateTime firstWritten = QFileInfo(QDir(frames).filePath(names[0])).lastModified();
        QVERIFY(QFile::remove(second));
        QTest::qWait(20);
        QCOMPARE(Render(arguments).status, 0);
        QCOMPARE(PixelChecksum(QImage(second)), secondPixels);
        QCOMPARE(QFileInfo(QDir(frames).filePath(names[0])).lastModified(), firstWritten);

        QVERIFY(QFile::remove(second));
        QVERIFY(QFile::copy(QDir(frames).filePath(names[0]), second));
        const Run foreign = Render(arguments);
        QCOMPARE(foreign.status, 1);
        QVERIFY2(foreign.errors.contains("is not a frame of this video"), qPrintable(foreign.errors));
    }
};

QTEST_GUILESS_MAIN(VolutraRender)
#include "tst_volutrarender.moc"
