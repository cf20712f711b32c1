/*
 * Builds the scanning window and runs its buttons on top of the scanner functions. Acquire() takes
 * one image, writes it as a BMP preview in the form's temporary folder and shows it from there;
 * saving then works from the image or from that preview. The colour and source choices live in
 * static members, so they outlast the form and are put back by FormInitialize. FormInitialize also
 * sets the preview path, so it has to run before the first Acquire(). The clipboard button goes
 * its own way and leaves the shown image as it is.
 */
#include "staff/scanimmagini.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/globals.h"
#include "kit/controls.h"
#include "kit/filedialog.h"
#include "kit/messages.h"
#include "staff/scanner.h"

namespace staff {

namespace {

// Runs parallel to kColori: entry i is the mask for caption i, so a change to one array needs the
// same change in the other.
constexpr int kMaschere[5] = {kPixelQualsiasi, kPixelBiancoNero, kPixelGrigi, kPixelRgb, kPixelPalette};
const char* const kColori[5] = {"Tutti i colori", "Bianco e nero", "Scala di grigi", "Colori RGB", "Colori palette"};

}  // namespace

int ScanImmagini::nPixelType = kPixelQualsiasi;
int ScanImmagini::nHideUi = 0;

ScanImmagini::ScanImmagini(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("ScanImmagini"));
    setWindowTitle(QStringLiteral("Scansione immagini"));
    resize(760, 520);
    kit::CentreOnScreen(this);

    auto* h = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* colori = new QGroupBox(QStringLiteral("Modalità colore"), this);
    auto* cv = new QVBoxLayout(colori);
    for (int i = 0; i < 5; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(kColori[i]), colori);
        r->setObjectName(QStringLiteral("oRadioColori%1").arg(i + 1));
        // The mask travels with the button as a property, which lets one handler serve the five
        // buttons.
        r->setProperty("valore", kMaschere[i]);
        cv->addWidget(r);
        oRadioColori[static_cast<size_t>(i)] = r;
        KIT_BIND(r, OnClick, RadioColoriClick);
        // The signal is clicked, not toggled, so the setChecked calls in FormInitialize do not
        // fire the handler.
        connect(r, &QRadioButton::clicked, this, [r] { kit::fireEvent(r, QStringLiteral("OnClick")); });
    }
    left->addWidget(colori);
    // Radio buttons exclude each other within one parent. The separate group box keeps the source
    // choice independent of the colour choice.
    auto* sorgente = new QGroupBox(QStringLiteral("Sorgente"), this);
    auto* sv = new QVBoxLayout(sorgente);
    const char* const voci[2] = {"Visualizza sorgente", "Nascondi sorgente"};
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(voci[i]), sorgente);
        r->setObjectName(QStringLiteral("oRadioSorgente%1").arg(i + 1));
        // The index is the value itself: 0 shows the source's settings dialog, 1 hides it.
        r->setProperty("valore", i);
        sv->addWidget(r);
        oRadioSorgente[static_cast<size_t>(i)] = r;
        KIT_BIND(r, OnClick, RadioSorgenteClick);
        connect(r, &QRadioButton::clicked, this, [r] { kit::fireEvent(r, QStringLiteral("OnClick")); });
    }
    left->addWidget(sorgente);
    auto button = [&](kit::TButton*& b, const char* name, const QString& caption) {
        b = new kit::TButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        left->addWidget(b);
    };
    button(oBtnSeleziona, "oBtnSeleziona", QStringLiteral("Seleziona sorgente"));
    button(oBtnScansiona, "oBtnScansiona", QStringLiteral("Scansiona"));
    button(oBtnScansionaFile, "oBtnScansionaFile", QStringLiteral("Scansiona in file"));
    button(oBtnClip, "oBtnClip", QStringLiteral("Scansiona in Clip"));
    button(oBtnSalva, "oBtnSalva", QStringLiteral("Salva con nome"));
    left->addStretch();
    h->addLayout(left);

    oImage = new QLabel(this);
    oImage->setObjectName(QStringLiteral("oImage"));
    oImage->setFrameShape(QFrame::Box);
    oImage->setAlignment(Qt::AlignCenter);
    oImage->setMinimumSize(480, 480);
    h->addWidget(oImage, 1);

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(oBtnSeleziona, OnClick, BtnSelezionaClick);
    KIT_BIND(oBtnScansiona, OnClick, BtnScansionaClick);
    KIT_BIND(oBtnScansionaFile, OnClick, BtnScansionaFileClick);
    KIT_BIND(oBtnClip, OnClick, BtnClipClick);
    KIT_BIND(oBtnSalva, OnClick, BtnSalvaToFileClick);
}

ScanImmagini::~ScanImmagini() = default;

bool ScanImmagini::FormInitialize(QObject*) {
    // Nothing has been acquired yet, so there is nothing to save.
    oBtnSalva->setEnabled(false);
    cCartella = common::CPATHIMM();
    // The menus show the choice in force, kept from an earlier opening.
    for (QRadioButton* r : oRadioColori) r->setChecked(r->property("valore").toInt() == nPixelType);
    for (QRadioButton* r : oRadioSorgente) r->setChecked(r->property("valore").toInt() == nHideUi);
    // Two workstations scanning at once each keep their own preview.
    if (temp_.isValid()) cAnteprima = temp_.filePath(QStringLiteral("temp.bmp"));
    return true;
}

void ScanImmagini::RadioColoriClick(QObject* sender) { nPixelType = sender->property("valore").toInt(); }
void ScanImmagini::RadioSorgenteClick(QObject* sender) { nHideUi = sender->property("valore").toInt(); }

void ScanImmagini::BtnSelezionaClick(QObject*) { SELECTSOURCE(this); }

// Drops the image, the picture and the save button together, so that saving is not offered without
// an image.
void ScanImmagini::svuota() {
    oImmagine = QImage();
    oImage->clear();
    oBtnSalva->setEnabled(false);
}

bool ScanImmagini::Acquire() {
    // The flag is handed over right before each scan because the scanner functions keep it as
    // shared state.
    FHIDEUI(nHideUi);
    oImmagine = ACQUIRENATIVE(nullptr, nPixelType);
    if (oImmagine.isNull()) {
        // Nothing to save: the last image is not offered again.
        svuota();
        return false;
    }
    // An empty path means the temporary folder could not be created, and counts as a write
    // failure. Of the result codes, -1 and above pass: 0 goes on, -4 ends here.
    if (cAnteprima.isEmpty() || WRITENATIVETOFILENAME(oImmagine, cAnteprima) < -1) {
        kit::MSGALERT(QStringLiteral("Errore nella scrittura del file"), QStringLiteral("Attenzione!"), this);
        svuota();
        return false;
    }
    kit::ShowPicture(oImage, cAnteprima);
    oBtnSalva->setEnabled(true);
    return true;
}

void ScanImmagini::BtnScansionaClick(QObject*) { Acquire(); }

void ScanImmagini::BtnScansionaFileClick(QObject* sender) {
    // The save dialog opens only after a successful scan; a cancelled one ends without it.
    if (Acquire()) BtnSalvaToFileClick(sender);
}

void ScanImmagini::BtnClipClick(QObject*) {
    // The image goes straight to the clipboard: oImmagine, the preview and the save button are not
    // touched.
    FHIDEUI(nHideUi);
    if (ACQUIRETOCLIPBOARD(nullptr, nPixelType) == 0)
        kit::MSGALERT(QStringLiteral("Immagine non acquisita o trasferimento fallito"), QStringLiteral("ATTENZIONE!"),
                      this);
    else
        kit::MSGINFO(QStringLiteral("L'immagine è stata trasferita nel clipboard."), {}, this);
}

void ScanImmagini::BtnSalvaToFileClick(QObject*) {
    if (oImmagine.isNull()) return;
    // Goes in as the preselected filter and comes back as the one the user picked, which decides
    // the format below.
    QString filtro = kFiltroJpeg;
    const QString scelto = kit::GetSaveFileName(this, QStringLiteral("Salva con nome"), cCartella,
                                                kFiltroJpeg + QStringLiteral(";;") + kFiltroBmp, &filtro);
    if (!scelto.isEmpty()) {
        const QFileInfo fi(scelto);
        // The last extension typed is dropped and the filter's own is added: "foto.png" saved with
        // the JPEG filter becomes "foto.jpg", and "foto.2.png" becomes "foto.2.jpg".
        const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
        const int nFiltro = filtro == kFiltroBmp ? 2 : 1;
        bool scritto = false;
        if (nFiltro == 1) {
            CREATEDIBPALETTE(oImmagine);
            // From the form's own preview file: no BMP is written beside the
            // JPEG, and no file of the user's is removed.
            scritto = BMP2JPG(cAnteprima, base + QStringLiteral(".jpg"));
        } else {
            scritto = WRITENATIVETOFILENAME(oImmagine, base + QStringLiteral(".bmp")) >= -1;
        }
        // Returning before svuota() keeps the image, so the user can try another folder or name.
        if (!scritto) {
            kit::MSGALERT(QStringLiteral("Errore nella scrittura del file"), QStringLiteral("Attenzione!"), this);
            return;
        }
    }
    svuota();
}

}  // namespace staff
