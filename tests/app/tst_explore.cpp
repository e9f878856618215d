// The colouring and location commands of the main window, driven as a user drives them.
#include "form1driver.h"
#include "../picture/pixelchecksum.h"

#include "mandelbrot/form3.h"

#include "colouring/builtingradients.h"
#include "app/explorecommands.h"
#include "locationio/locationfile.h"

#include <QMenu>
#include <QDropEvent>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

namespace {
}

class TstExplore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Bookmarks go to settings of the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
    }
    void init()
    {
        driver_ = std::make_unique<Form1Driver>();
        QVERIFY(driver_->exposed);
    }
    void cleanup()
    {
        SetFileChooserHandler({});
        ExploreCommands::SetBookmarkNameHandler({});
        driver_.reset();
    }

    // The designed palette with the designed mode is the picture as designed: recolouring to a
    // gradient and back gives the same pixels as the Draw did.
    void DesignedColouringGivesTheDesignedPixels()
    {
        QVERIFY(driver_->DrawMandelbrot("300"));
        const QByteArray designed = PixelChecksum(driver_->Picture());
        QVERIFY(driver_->Trigger("mnuGradientFire"));
        const QByteArray fire = PixelChecksum(driver_->Picture());
        QVERIFY(fire != designed);
        QVERIFY(driver_->Trigger("mnuSmoothColour"));
        const QByteArray smoothFire = PixelChecksum(driver_->Picture());
        QVERIFY(smoothFire != fire);
        QVERIFY(driver_->Trigger("mnuSmoothColour"));
        QCOMPARE(PixelChecksum(driver_->Picture()), fire);
        QVERIFY(driver_->Trigger("mnuPaletteDesigned"));
        QCOMPARE(PixelChecksum(driver_->Picture()), designed);
        // A Draw after recolouring renders with the colouring chosen, as a recolouring showed it.
        QVERIFY(driver_->Trigger("mnuGradientFire"));
        QVERIFY(driver_->Draw());
        QCOMPARE(PixelChecksum(driver_->Picture()), fire);
    }

    // Cycling moves a gradient along the counts without rendering again, and stops when asked.
    void ColourCyclingRecoloursWithoutRendering()
    {
        QVERIFY(driver_->DrawMandelbrot("300"));
        const QString time = driver_->Find<QLineEdit>("txt")->text();
        QVERIFY(driver_->Trigger("mnuGradientRainbow"));
        const QByteArray start = PixelChecksum(driver_->Picture());
        driver_->Action("mnuColourCycling")->trigger();
        QTRY_VERIFY(PixelChecksum(driver_->Picture()) != start);
        QVERIFY(driver_->Session().CurrentColouring().offset > 0);
        driver_->Action("mnuColourCycling")->trigger();
        const QByteArray stopped = PixelChecksum(driver_->Picture());
        QTest::qWait(200);
        QCOMPARE(PixelChecksum(driver_->Picture()), stopped);
        QCOMPARE(driver_->Find<QLineEdit>("txt")->text(), time);
    }

    // A location saved, opened again, carried by a saved PNG and that PNG dropped on the window:
    // each time the same picture.
    void LocationThroughFilePngAndDropGivesTheSamePicture()
    {
        QVERIFY(driver_->DrawMandelbrot("500"));
        driver_->form1.Mandelbrot().Click(1, 180, 300, QStringLiteral("3"));
        QVERIFY(driver_->Settle());
        QVERIFY(driver_->Trigger("mnuGradientIce"));
        QVERIFY(driver_->Trigger("mnuSmoothColour"));
        const QImage shown = driver_->Picture();
        const QByteArray checksum = PixelChecksum(shown);
        const MandelbrotView view = driver_->View();

        QTemporaryDir dir;
        const QString place = dir.filePath("place.volutra");
        const QString png = dir.filePath("place.png");
        SetFileChooserHandler([&](const FileRequest&) -> std::optional<FileChoice> { return FileChoice{place, {}}; });
        QVERIFY(driver_->Trigger("mnuSaveLocation"));
        auto saved = ReadLocationFile(place);
        QVERIFY(std::holds_alternative<Location>(saved));
        QCOMPARE(std::get<Location>(saved).zoomTotal, std::int16_t{3});
        SetFileChooserHandler([&](const FileRequest&) -> std::optional<FileChoice> { return FileChoice{png, {}}; });
        QVERIFY(driver_->Trigger("mnuSavePicture"));
        QVERIFY(QFileInfo::exists(png));

        // Elsewhere first, in the designed colours: then back by each way.
        QVERIFY(driver_->DrawMandelbrot("100"));
        QVERIFY(driver_->Trigger("mnuPaletteDesigned"));
        QVERIFY(PixelChecksum(driver_->Picture()) != checksum);
        driver_->form1.OpenLocation(place);
        QVERIFY(driver_->Settle());
        QCOMPARE(PixelChecksum(driver_->Picture()), checksum);
        QCOMPARE(driver_->View().viewScale, view.viewScale);
        QVERIFY(driver_->Action("mnuGradientIce")->isChecked());
        QVERIFY(driver_->Action("mnuSmoothColour")->isChecked());

        // Dropped over a Koch curve, the list follows the picture to the Mandelbrot set.
        QVERIFY(driver_->PickFigure(QStringLiteral("Кривая Коха")));
        Form1Driver::OrderBox(&driver_->form1.KochDialog())->setText("3");
        QVERIFY(driver_->Draw());
        Drop(png);
        QVERIFY(driver_->Settle());
        QCOMPARE(PixelChecksum(driver_->Picture()), checksum);
        QCOMPARE(PixelChecksum(QImage(png)), checksum);
        QCOMPARE(driver_->Combo()->currentText(), QStringLiteral("Множество Мандельброта"));
        QVERIFY(driver_->Action("mnuMandelbrotOptions")->isEnabled());
        QVERIFY(!driver_->Action("mnuKohOption")->isEnabled());
        QVERIFY(driver_->messages.empty());
    }

    // A bookmark added at one place takes the window back there, survives the program, and goes
    // when deleted.
    void BookmarksAddGoToAndDelete()
    {
        QVERIFY(driver_->DrawMandelbrot("400"));
        driver_->form1.Mandelbrot().Click(1, 500, 200, QStringLiteral("2"));
        QVERIFY(driver_->Settle());
        QVERIFY(driver_->Trigger("mnuGradientGreys"));
        const QByteArray there = PixelChecksum(driver_->Picture());
        ExploreCommands::SetBookmarkNameHandler([](const QString& suggested) -> std::optional<QString> {
            return suggested == "Place 1" ? std::optional<QString>("  Grey   bulb ") : std::nullopt;
        });
        QVERIFY(driver_->Trigger("mnuBookmarkAdd"));
        QAction* go = driver_->Action("mnuBookmark1");
        QVERIFY(go);
        QCOMPARE(go->text(), QStringLiteral("Grey bulb"));

        driver_.reset();
        driver_ = std::make_unique<Form1Driver>();
        QVERIFY(driver_->DrawMandelbrot("50"));
        QVERIFY(PixelChecksum(driver_->Picture()) != there);
        QVERIFY(driver_->Trigger("mnuBookmark1"));
        QCOMPARE(PixelChecksum(driver_->Picture()), there);
        QVERIFY(driver_->Action("mnuGradientGreys")->isChecked());

        QVERIFY(driver_->Trigger("mnuBookmarkDelete1"));
        QVERIFY(!driver_->Action("mnuBookmark1"));
        QVERIFY(driver_->messages.empty());
    }

    // The figure list follows a location or a formula drawn from its menu to the Mandelbrot set,
    // even when a wheel turn takes the place of the location's render at once.
    void FigureListFollowsTheMandelbrotPicture()
    {
        QTemporaryDir dir;
        const QString place = dir.filePath("place.volutra");
        QVERIFY(WriteFile(place, "volutra-location 1\nscale 0.01\ncentre -0.75 0.1\ncount 300\n"));
        const auto drawKoch = [this] {
            QVERIFY(driver_->PickFigure(QStringLiteral("Кривая Коха")));
            Form1Driver::OrderBox(&driver_->form1.KochDialog())->setText("3");
            QVERIFY(driver_->Draw());
            QVERIFY(driver_->Action("mnuKohOption")->isEnabled());
        };
        const auto expectMandelbrot = [this](const char* how) {
            QVERIFY2(driver_->Combo()->currentText() == QStringLiteral("Множество Мандельброта"), how);
            QVERIFY2(driver_->Action("mnuMandelbrotOptions")->isEnabled(), how);
            QVERIFY2(!driver_->Action("mnuKohOption")->isEnabled(), how);
        };

        drawKoch();
        driver_->form1.OpenLocation(place);
        auto* picture = driver_->Find<QWidget>("Picture1");
        QWheelEvent wheel(QPointF(200, 200), picture->mapToGlobal(QPointF(200, 200)), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picture, &wheel);
        QVERIFY(driver_->Settle());
        expectMandelbrot("a location, its render replaced by a wheel turn");

        drawKoch();
        driver_->form1.MandelbrotDialog().findChild<QLineEdit*>(QStringLiteral("txtCountColors"))->setText("100");
        QVERIFY(driver_->Trigger("mnuFormula1"));
        expectMandelbrot("a formula from its menu");
        // The location is of the Mandelbrot set again: the Formula menu follows it.
        QVERIFY(driver_->Action("mnuFormula1")->isChecked());
        driver_->form1.OpenLocation(place);
        QVERIFY(driver_->Settle());
        QVERIFY(driver_->Action("mnuFormula0")->isChecked());
        QVERIFY(!driver_->Action("mnuFormula1")->isChecked());
        QVERIFY(driver_->messages.empty());
    }

    // Bad files change nothing and say why, in the language of the window.
    void BadLocationChangesNothing()
    {
        QVERIFY(driver_->DrawMandelbrot("200"));
        const QByteArray before = PixelChecksum(driver_->Picture());
        QTemporaryDir dir;
        const QString bad = dir.filePath("bad.volutra");
        QVERIFY(WriteFile(bad, "volutra-location 1\nscale 0.5\ncentre -0.5 0.2\ncount 99999999999\n"));
        Drop(bad);
        QVERIFY(driver_->Settle());
        QCOMPARE(driver_->messages.size(), std::size_t{1});
        QVERIFY2(driver_->messages[0].text.contains("line 4"), qPrintable(driver_->messages[0].text));
        QCOMPARE(PixelChecksum(driver_->Picture()), before);

        // Past the deepest scale: that is the reason, not the range of doubles.
        QVERIFY(WriteFile(bad, "volutra-location 1\nscale 1e-20000\ncentre -0.5 0.2\ncount 200\n"));
        Drop(bad);
        QVERIFY(driver_->Settle());
        QCOMPARE(driver_->messages.size(), std::size_t{2});
        QVERIFY2(driver_->messages[1].text.contains("deeper than the scale 1e-10000"), qPrintable(driver_->messages[1].text));
        QCOMPARE(PixelChecksum(driver_->Picture()), before);
        driver_->messages.erase(driver_->messages.begin() + 1);

        driver_->Action("mnuRussian")->trigger();
        driver_->form1.OpenLocation(dir.filePath("missing.volutra"));
        QVERIFY(driver_->Settle());
        QCOMPARE(driver_->messages.size(), std::size_t{2});
        QVERIFY2(driver_->messages[1].text.contains(QStringLiteral("не открыт")), qPrintable(driver_->messages[1].text));
        QCOMPARE(PixelChecksum(driver_->Picture()), before);
        QCOMPARE(driver_->Find<QMenu>("mnuColour")->title(), QStringLiteral("Цвет"));
    }

private:
    // The whole file is text, written anew.
    static bool WriteFile(const QString& path, const char* text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == qint64(qstrlen(text));
    }

    void Drop(const QString& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPointF at(100, 100);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&driver_->form1, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&driver_->form1, &drop);
        QVERIFY(drop.isAccepted());
    }

    std::unique_ptr<Form1Driver> driver_;
    QTemporaryDir settings_;
};

QTEST_MAIN(TstExplore)
#include "tst_explore.moc"
