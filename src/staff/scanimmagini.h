// "Scansione immagini": one image at a time from the scanner, shown, and
// saved as a BMP or JPEG file, or put on the clipboard. Files are offered
// in the picture folder CPATHIMM (the employee's folder when the employee
// form opens it).
#pragma once

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <array>

#include "kit/form.h"

class QLabel;
class QRadioButton;

namespace kit {
class TButton;
}

namespace staff {

class ScanImmagini : public kit::TForm {
    Q_OBJECT
public:
    explicit ScanImmagini(QWidget* owner = nullptr);
    ~ScanImmagini() override;

    bool FormInitialize(QObject* sender);
    void RadioColoriClick(QObject* sender);
    void RadioSorgenteClick(QObject* sender);
    void BtnSelezionaClick(QObject* sender);
    void BtnScansionaClick(QObject* sender);
    void BtnScansionaFileClick(QObject* sender);
    void BtnClipClick(QObject* sender);
    void BtnSalvaToFileClick(QObject* sender);

    // "Scansiona": true when an image was acquired and is shown.
    bool Acquire();

    // The menus' values: the pixel-type mask and the source-dialog flag,
    // kept for the run.
    static int nPixelType;
    static int nHideUi;

    QString cCartella;  // where the save dialog starts
    QImage oImmagine;   // the last acquired image; null when none
    QString cAnteprima; // the preview file, private to this form

    std::array<QRadioButton*, 5> oRadioColori{};   // 0, 1, 2, 4, 8
    std::array<QRadioButton*, 2> oRadioSorgente{}; // show, hide
    kit::TButton* oBtnSeleziona;
    kit::TButton* oBtnScansiona;
    kit::TButton* oBtnScansionaFile;
    kit::TButton* oBtnClip;
    kit::TButton* oBtnSalva;
    QLabel* oImage;

private:
    void svuota();
    QTemporaryDir temp_;
};

// The filters of the save dialog, in order: 1 JPEG, 2 BMP.
inline const QString kFiltroJpeg = QStringLiteral("File immagine jpeg (*.jpg)");
inline const QString kFiltroBmp = QStringLiteral("File immagine bmp (*.bmp)");

}  // namespace staff
