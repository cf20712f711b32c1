// The scanner behind the scanning form: SANE devices, reached through the
// seven operations the form calls (source choice, the source's own dialog
// shown or hidden, an acquisition to an image or to the clipboard, an image
// written as BMP, its palette, a JPEG written from it).
//
// Each operation opens SANE for its own duration, so that a device plugged
// in meanwhile (or a test's SANE_CONFIG_DIR) is seen at once. Calls block
// until they return, as the form expects.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QWidget;

namespace staff {

// Pixel-type masks, as the colour menu offers them.
enum PixelType : int {
    kPixelQualsiasi = 0,  // "Tutti i colori": the device's own mode
    kPixelBiancoNero = 1,
    kPixelGrigi = 2,
    kPixelRgb = 4,
    kPixelPalette = 8,
};

struct ScanSource {
    QString name;  // the SANE device name ("test:0")
    QString vendor;
    QString model;
    QString type;
    QString label() const;  // as the choice lists it
};

// One setting of a device, as the source's own dialog shows it.
struct ScanOption {
    int index = 0;
    QString name;
    QString title;
    QString description;
    enum class Kind { Bool, Int, Fixed, String } kind = Kind::String;
    QVariant value;       // bool, int, double or QString
    QVariantList choices; // a list constraint; empty for none
    double min = 0, max = 0, step = 0;
    bool range = false;
    bool changed = false;  // set by the dialog when the user changed it
};

// The devices SANE finds now.
std::vector<ScanSource> ScanSources();
// The device in use: the one chosen, else the first found; empty when none.
QString CurrentSource();

// --- the seven operations --------------------------------------------------------

// "Seleziona sorgente": the program's own choice of the devices found; the
// one chosen is kept for the run. Returns it (empty when cancelled: the
// previous choice stays).
QString SELECTSOURCE(QWidget* owner);
// 1 hides the source's own settings dialog before each acquisition, 0 shows it.
void FHIDEUI(int hide);
// Acquires one image from the device in use in the mode of `pixelType`.
// Nothing (a null image) when there is no device, the source's dialog was
// cancelled, or the scan was cancelled or failed: lastScanError() says why.
QImage ACQUIRENATIVE(QWidget* owner, int pixelType);
// The same, the image put on the clipboard. 0 on failure.
int ACQUIRETOCLIPBOARD(QWidget* owner, int pixelType);
// `image` written as a BMP file: 0 when written, -4 when it could not be.
int WRITENATIVETOFILENAME(const QImage& image, const QString& file);
// The image's palette (its colour table: empty for a true-colour image).
QVector<QRgb> CREATEDIBPALETTE(const QImage& image);
// The BMP file `bmp` written as the JPEG file `jpg`; false when either
// could not be read or written. The BMP stays.
bool BMP2JPG(const QString& bmp, const QString& jpg);

// Why the last acquisition gave nothing; empty when cancelled by the user.
QString lastScanError();

// --- the dialogs, replaceable for tests --------------------------------------------
// The source choice: the device chosen, empty when cancelled.
using SourceChoice = std::function<QString(QWidget* owner, const std::vector<ScanSource>& sources,
                                           const QString& current)>;
// The source's own dialog over the device's settings: false when cancelled.
using SourceDialog = std::function<bool(QWidget* owner, const QString& device, std::vector<ScanOption>& options)>;
SourceChoice setSourceChoice(SourceChoice fn);
SourceDialog setSourceDialog(SourceDialog fn);
// Forgets the device chosen (tests).
void resetScanner();

}  // namespace staff
