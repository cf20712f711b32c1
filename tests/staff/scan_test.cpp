// Scanning for real from SANE's test backend: the form's acquisition, the
// save as BMP or JPEG, the cancelled scan, the clipboard, and every frame
// kind and depth the backend sends.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QRadioButton>

#include "fixture.h"
#include "kit/controls.h"
#include "staff/scanimmagini.h"
#include "staff/scanner.h"

namespace stest {
namespace {

using staff::ScanImmagini;

// Drives real acquisitions two ways: through the ScanImmagini form, and by calling
// staff::ACQUIRENATIVE directly in the plain tests at the end. A form test builds the form with
// open(), fires button handlers with click(), and installs its save answer with answerSave()
// before the save is clicked. It then looks at the form's widgets, the files written and the
// message boxes recorded. The pixel type and the hidden-dialog choice are static and outlive a
// form, so SetUp gives them known values before each fixture test.
class ScanTest : public Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        ScanImmagini::nPixelType = staff::kPixelQualsiasi;
        ScanImmagini::nHideUi = 1;  // no source dialog unless a test asks for it
        common::setCPATHIMM(file("Foto"));
    }
    // The form is never shown, so its initialise event is fired by hand. Static settings that the
    // form should open with must therefore be set before this call.
    std::unique_ptr<ScanImmagini> open() {
        auto f = std::make_unique<ScanImmagini>();
        EXPECT_TRUE(kit::fireBefore(f.get(), QStringLiteral("OnInitialize")));
        return f;
    }
    // Fires the button's OnClick handler directly, without mouse events or a visible window.
    static void click(QObject* b) { kit::fireEvent(b, QStringLiteral("OnClick")); }
    // The save dialog's answer: the name typed and the filter chosen.
    void answerSave(const QString& name, const QString& filter) {
        // Only the save question that carries a filter is answered. An empty name plays the user's
        // cancel and leaves the selected filter untouched. The folder and filters asked with are
        // kept for the test to check, so an askedDir_ still empty means that the dialog was not
        // asked.
        kit::FileDialogs d;
        d.saveFiltered = [this, name, filter](QWidget*, const QString&, const QString& dir, const QString& filters,
                                              QString* selected) {
            askedDir_ = dir;
            askedFilters_ = filters;
            if (!name.isEmpty() && selected) *selected = filter;
            return name;
        };
        // The dialogs replaced here are kept for TearDown. A second answerSave() without a
        // TearDown between them would keep the first answer as the earlier dialogs, and the real
        // earlier ones would be lost.
        previous_ = kit::setFileDialogs(std::move(d));
        restore_ = true;
    }
    // The installed answer captures this fixture, so it must not stay in place once the fixture is
    // gone.
    void TearDown() override {
        if (restore_) kit::setFileDialogs(std::move(previous_));
    }
    // Gives an empty array when the file is missing or is no readable image, so comparing the
    // result with "jpeg" or "bmp" also proves that the file was written.
    static QByteArray format(const QString& f) { return QImageReader(f).format(); }

    Sane sane_;
    QString askedDir_, askedFilters_;
    kit::FileDialogs previous_;
    bool restore_ = false;
};

// Checks both directions: the statics choose the buttons when the form opens, and a click writes
// back to the statics. The index in oRadioSorgente equals the nHideUi value: button 1 is checked
// for 1, and clicking button 0 stores 0.
TEST_F(ScanTest, OpensWithSaveDisabledAndTheMenusOnTheChoiceInForce) {
    ScanImmagini::nPixelType = staff::kPixelGrigi;
    auto f = open();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Scansione immagini"));
    EXPECT_FALSE(f->oBtnSalva->isEnabled());
    EXPECT_TRUE(f->oRadioColori[2]->isChecked());
    EXPECT_FALSE(f->oRadioColori[0]->isChecked());
    EXPECT_TRUE(f->oRadioSorgente[1]->isChecked());
    f->oRadioColori[3]->click();
    EXPECT_EQ(ScanImmagini::nPixelType, staff::kPixelRgb);
    f->oRadioSorgente[0]->click();
    EXPECT_EQ(ScanImmagini::nHideUi, 0);
}

TEST_F(ScanTest, AScanShowsThePreviewAndAJpegSaveLeavesNoBmp) {
    auto f = open();
    click(f->oBtnScansiona);
    ASSERT_FALSE(f->oImmagine.isNull()) << staff::lastScanError().toStdString();
    EXPECT_TRUE(f->oBtnSalva->isEnabled());
    EXPECT_FALSE(f->oImage->pixmap().isNull());
    // The preview is the form's own, not a file of the shared program folder.
    EXPECT_FALSE(QFileInfo::exists(file("temp.bmp")));
    // The name typed as scan02.bmp with the JPEG filter chosen.
    answerSave(file("Foto/scan02.bmp"), staff::kFiltroJpeg);
    click(f->oBtnSalva);
    EXPECT_EQ(askedDir_, file("Foto"));
    // The order counts as well: the JPEG filter comes first in the list.
    EXPECT_EQ(askedFilters_, staff::kFiltroJpeg + QStringLiteral(";;") + staff::kFiltroBmp);
    EXPECT_EQ(format(file("Foto/scan02.jpg")), QByteArray("jpeg"));
    EXPECT_FALSE(QFileInfo::exists(file("Foto/scan02.bmp")));
    // A finished save uses up the scan: the preview goes and the button is disabled, so another
    // save needs another scan.
    EXPECT_FALSE(f->oBtnSalva->isEnabled());
    EXPECT_TRUE(f->oImage->pixmap().isNull());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ScanTest, SaveFiltersAndNamesGiveTheFileOfTheFilter) {
    struct Case {
        const char* typed;
        bool jpeg;
        const char* written;
        const char* format;
    };
    // With a bare name the chosen filter supplies the extension: "scan03" with the JPEG filter
    // becomes scan03.jpg, and "scan05" with the BMP filter becomes scan05.bmp. The first two rows
    // check that an extension already matching the filter is not added twice.
    const Case cases[] = {
        {"scan01.jpg", true, "scan01.jpg", "jpeg"},
        {"scan01.bmp", false, "scan01.bmp", "bmp"},
        {"scan03", true, "scan03.jpg", "jpeg"},
        {"scan05", false, "scan05.bmp", "bmp"},
    };
    for (const Case& c : cases) {
        auto f = open();
        click(f->oBtnScansiona);
        ASSERT_TRUE(f->oBtnSalva->isEnabled()) << c.typed << staff::lastScanError().toStdString();
        answerSave(file("Foto/") + QString::fromLatin1(c.typed), c.jpeg ? staff::kFiltroJpeg : staff::kFiltroBmp);
        click(f->oBtnSalva);
        // Puts the earlier dialogs back before the next round calls answerSave() again.
        TearDown();
        EXPECT_EQ(format(file("Foto/") + QString::fromLatin1(c.written)), QByteArray(c.format)) << c.typed;
    }
    QDir foto(file("Foto"));
    // The whole folder is compared, so a leftover intermediate file, such as a scan03.bmp beside
    // scan03.jpg, fails the test too.
    EXPECT_EQ(foto.entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("scan01.bmp"), QStringLiteral("scan01.jpg"), QStringLiteral("scan03.jpg"),
                           QStringLiteral("scan05.bmp")}));
}

TEST_F(ScanTest, AJpegSaveLeavesAnUnrelatedBmpOfTheSameNameAlone) {
    // Plain text under a .bmp name: if the JPEG save wrote its own bitmap there or removed the
    // file, the final comparison of the bytes would show it.
    QFile old(file("Foto/scan04.bmp"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not mine to delete");
    old.close();
    auto f = open();
    click(f->oBtnScansiona);
    answerSave(file("Foto/scan04"), staff::kFiltroJpeg);
    click(f->oBtnSalva);
    EXPECT_EQ(format(file("Foto/scan04.jpg")), QByteArray("jpeg"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("not mine to delete"));
}

// The null name is the cancel. It discards the scan just as a finished save does, but leaves the
// folder empty.
TEST_F(ScanTest, CancellingTheSaveDialogClearsThePreview) {
    auto f = open();
    click(f->oBtnScansiona);
    answerSave(QString(), staff::kFiltroJpeg);
    click(f->oBtnSalva);
    EXPECT_FALSE(f->oBtnSalva->isEnabled());
    EXPECT_TRUE(f->oImage->pixmap().isNull());
    EXPECT_TRUE(QDir(file("Foto")).entryList(QDir::Files).isEmpty());
}

// Unlike a cancel, a failed write must not cost the user the scan: the preview and the enabled
// button remain, so the save can be tried again under another name.
TEST_F(ScanTest, AWriteErrorKeepsTheImageAndTheButton) {
    auto f = open();
    click(f->oBtnScansiona);
    answerSave(file("Manca/scan06.bmp"), staff::kFiltroBmp);
    click(f->oBtnSalva);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Errore nella scrittura del file"));
    EXPECT_EQ(boxes_.shown[0].caption, QStringLiteral("Attenzione!"));
    EXPECT_TRUE(f->oBtnSalva->isEnabled());
    EXPECT_FALSE(f->oImage->pixmap().isNull());
}

// Cancelled in the source's own dialog. (The test backend can also answer a
// read with "cancelled", but it then kills its reader thread wherever it is,
// which can leave the allocator locked: not a test that can be trusted.)
TEST_F(ScanTest, ACancelledScanAfterAGoodOneOffersNothingToSave) {
    auto f = open();
    click(f->oBtnScansiona);
    ASSERT_TRUE(f->oBtnSalva->isEnabled());
    // The first scan ran with the dialog hidden. Showing it now lets the handler below return
    // false, which is the user's cancel.
    ScanImmagini::nHideUi = 0;
    int asked = 0;
    staff::setSourceDialog([&](QWidget*, const QString&, std::vector<staff::ScanOption>&) {
        ++asked;
        return false;
    });
    click(f->oBtnScansiona);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(f->oBtnSalva->isEnabled());
    EXPECT_TRUE(f->oImage->pixmap().isNull());
    EXPECT_TRUE(f->oImmagine.isNull());
    // An empty error text is what tells a cancel from a failed scan; both give a null image.
    EXPECT_TRUE(staff::lastScanError().isEmpty());
    EXPECT_TRUE(boxes_.shown.empty());  // no message
    // "Scansiona in file" with nothing acquired asks for no file either.
    ScanImmagini::nHideUi = 1;
    // A good scan comes first so that the button is enabled again. Its being disabled at the end
    // is then the work of the cancelled scan to file, not a remnant of the cancel above.
    click(f->oBtnScansiona);
    ASSERT_TRUE(f->oBtnSalva->isEnabled());
    ScanImmagini::nHideUi = 0;
    answerSave(file("Foto/mai.jpg"), staff::kFiltroJpeg);
    click(f->oBtnScansionaFile);
    EXPECT_EQ(asked, 2);
    // The answer for the save dialog was installed but never ran, or it would have stored the
    // folder here.
    EXPECT_TRUE(askedDir_.isEmpty());
    EXPECT_FALSE(f->oBtnSalva->isEnabled());
}

TEST_F(ScanTest, AHiddenSourceDialogIsNotShown) {
    int asked = 0;
    // Returning true without touching the options accepts the source's settings as they are, so
    // the second scan goes ahead.
    staff::setSourceDialog([&](QWidget*, const QString&, std::vector<staff::ScanOption>&) {
        ++asked;
        return true;
    });
    auto f = open();
    f->oRadioSorgente[1]->click();  // "Nascondi sorgente"
    click(f->oBtnScansiona);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(f->oBtnSalva->isEnabled());
    f->oRadioSorgente[0]->click();
    click(f->oBtnScansiona);
    EXPECT_EQ(asked, 1);
}

TEST_F(ScanTest, TheClipboardScanTellsItsOutcome) {
    auto f = open();
    click(f->oBtnClip);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("L'immagine è stata trasferita nel clipboard."));
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    // Save stays disabled even though an image was acquired, because the clipboard scan does not
    // hand it to the form.
    EXPECT_FALSE(f->oBtnSalva->isEnabled());  // the form's own state is not changed
    ScanImmagini::nHideUi = 0;
    staff::setSourceDialog([](QWidget*, const QString&, std::vector<staff::ScanOption>&) { return false; });
    click(f->oBtnClip);
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[1].text, QStringLiteral("Immagine non acquisita o trasferimento fallito"));
    EXPECT_EQ(boxes_.shown[1].caption, QStringLiteral("ATTENZIONE!"));
}

TEST_F(ScanTest, TheSourceChoiceListsTheDevicesAndKeepsTheOneChosen) {
    std::vector<staff::ScanSource> offered;
    // The returned name becomes the current source. The answer differs from the current device, so
    // a choice that was ignored would show.
    staff::setSourceChoice([&](QWidget*, const std::vector<staff::ScanSource>& s, const QString& current) {
        offered = s;
        EXPECT_EQ(current, QStringLiteral("test:0"));
        return QStringLiteral("test:1");
    });
    auto f = open();
    click(f->oBtnSeleziona);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].name, QStringLiteral("test:0"));
    EXPECT_EQ(staff::CurrentSource(), QStringLiteral("test:1"));
    click(f->oBtnScansiona);
    EXPECT_TRUE(f->oBtnSalva->isEnabled());
}

// The source's own settings dialog as the program shows it: a choice made
// in it is what the scanner does; cancelled, nothing is acquired.
TEST(ScanSourceDialog, TheRealDialogAppliesItsChoicesAndCancelGivesNothing) {
    Sane sane;
    staff::FHIDEUI(0);
    for (const bool accept : {true, false}) {
        bool seen = false;
        // Must be set up before the acquisition, which does not return until the dialog is closed.
        // The timer behind whenShown fires in the dialog's own event loop and closes it from
        // there.
        support::whenShown<QDialog>([&](QDialog* d) {
            seen = true;
            // The mode box is found by its having a "Color" entry, not by its position in the
            // dialog.
            for (QComboBox* c : d->findChildren<QComboBox*>())
                if (c->findText(QStringLiteral("Color")) >= 0) c->setCurrentText(QStringLiteral("Color"));
            if (accept)
                d->accept();
            else
                d->reject();
        });
        // This mask imposes no mode. Left alone the backend gives Format_Grayscale8, as
        // ThePixelTypeChoosesTheMode shows, so an RGB888 result can only come from the choice made
        // in the dialog.
        const QImage img = staff::ACQUIRENATIVE(nullptr, staff::kPixelQualsiasi);
        EXPECT_TRUE(seen);
        if (accept) {
            ASSERT_FALSE(img.isNull()) << staff::lastScanError().toStdString();
            EXPECT_EQ(img.format(), QImage::Format_RGB888);
        } else {
            EXPECT_TRUE(img.isNull());
            EXPECT_TRUE(staff::lastScanError().isEmpty());
        }
    }
    staff::FHIDEUI(1);
}

// Every frame kind and depth the backend sends, set through the source's own
// dialog as a user would, and the image that comes out.
TEST(ScanFrames, EveryFrameKindAndDepthGivesTheWholeImage) {
    Sane sane;
    // A picture with colours in it gives the later comparison of three passes with one pass
    // something to tell apart.
    sane.configure("Default", "Color pattern");
    struct Case {
        const char* mode;
        int depth;
        bool threePass;
        bool hand;
        QImage::Format format;
    };
    // Whatever the depth sent, the image has 8 bits per sample: gray at 1, 8 and 16 bits all end
    // as Grayscale8. The single-pass Color 8 row must stay ahead of the three-pass one, which is
    // compared with its image.
    const Case cases[] = {
        {"Gray", 1, false, false, QImage::Format_Grayscale8}, {"Gray", 8, false, false, QImage::Format_Grayscale8},
        {"Gray", 16, false, false, QImage::Format_Grayscale8}, {"Color", 1, false, false, QImage::Format_RGB888},
        {"Color", 8, false, false, QImage::Format_RGB888},   {"Color", 16, false, false, QImage::Format_RGB888},
        {"Color", 8, true, false, QImage::Format_RGB888},    {"Color", 16, true, false, QImage::Format_RGB888},
        {"Gray", 8, false, true, QImage::Format_Grayscale8},
    };
    QImage reference;
    for (const Case& c : cases) {
        // three-pass is offered once the mode is colour: the mask sets it first.
        staff::setSourceDialog([&](QWidget*, const QString&, std::vector<staff::ScanOption>& options) {
            // Options are edited in place. Those not named here are passed over by the continue,
            // so their changed mark is not set.
            for (staff::ScanOption& o : options) {
                if (o.name == QLatin1String("mode")) o.value = QString::fromLatin1(c.mode);
                else if (o.name == QLatin1String("depth")) o.value = c.depth;
                else if (o.name == QLatin1String("hand-scanner")) o.value = c.hand;
                else if (o.name == QLatin1String("three-pass")) o.value = c.threePass;
                else continue;
                o.changed = true;
            }
            return true;
        });
        staff::FHIDEUI(0);
        const QImage img = staff::ACQUIRENATIVE(nullptr, c.threePass ? staff::kPixelRgb : staff::kPixelQualsiasi);
        ASSERT_FALSE(img.isNull()) << c.mode << c.depth << " " << staff::lastScanError().toStdString();
        EXPECT_EQ(img.format(), c.format) << c.mode << c.depth;
        if (c.hand) {
            EXPECT_EQ(img.width(), 108) << "a hand scanner is 11 cm wide";  // 110 mm at 25 dpi
            // A hand scanner does not know its length beforehand, so only the width can be
            // foretold: 110 / 25.4 * 25 is 108.3, cut to 108 pixels.
            EXPECT_GT(img.height(), 0);
        } else {
            // One size for all the other rows: neither the depth nor the number of passes may add
            // or lose lines or columns.
            EXPECT_EQ(img.size(), QSize(39, 49)) << c.mode << c.depth;
        }
        if (!c.hand && c.depth == 8 && !c.threePass && QLatin1String(c.mode) == QLatin1String("Color")) reference = img;
        // Only the 8-bit three-pass row is compared. Without a reference the check is skipped
        // silently, which is why the order of the table matters.
        if (!c.hand && c.threePass && c.depth == 8 && !reference.isNull()) {
            EXPECT_EQ(img, reference) << "three passes give what one pass gives";
        }
    }
    // The last handler refers to this test's local cases, so it is removed before they go.
    staff::setSourceDialog({});
}

TEST(ScanFrames, ThePixelTypeChoosesTheMode) {
    Sane sane;
    // The setting outlives a test, so it is set here and not assumed.
    staff::FHIDEUI(1);
    struct Case {
        int mask;
        QImage::Format format;
    };
    const Case cases[] = {
        {staff::kPixelQualsiasi, QImage::Format_Grayscale8},  // the backend's own mode
        {staff::kPixelBiancoNero, QImage::Format_Mono},
        {staff::kPixelGrigi, QImage::Format_Grayscale8},
        {staff::kPixelRgb, QImage::Format_RGB888},
        {staff::kPixelPalette, QImage::Format_Indexed8},
    };
    for (const Case& c : cases) {
        const QImage img = staff::ACQUIRENATIVE(nullptr, c.mask);
        ASSERT_FALSE(img.isNull()) << c.mask;
        EXPECT_EQ(img.format(), c.format) << c.mask;
        // pixel() looks colours up in the image's colour table, so for Mono and Indexed8 this also
        // catches swapped black and white or a wrong palette.
        EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(Qt::white)) << c.mask;
    }
}

}  // namespace
}  // namespace stest
