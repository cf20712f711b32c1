#pragma once
// "Manipolazione file PDF": the list of PDF files and the pdftk runs over it.

#include <QString>
#include <QTemporaryDir>
#include <vector>

#include "doctools/pdftool.h"
#include "kit/form.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

namespace doctools {

class TWebBrowser;

class TBuildPDF : public kit::TForm {
    Q_OBJECT
public:
    explicit TBuildPDF(QWidget* owner = nullptr);

    // The list as the rows hold it.
    std::vector<PdfRow> rows() const;
    QString cOutPDF;  // the final PDF produced since the form opened

    // The actions of the buttons.
    void AddFile(bool insert);
    void DeleteRow();
    void ClearList();
    void MoveRow(int delta);
    void Merge();
    void Split();
    void Visualizza();
    void Stampa();
    // "Crea timbro": a text written in the editor, printed to a stamp PDF.
    void CreaTimbro();
    // The stamp from the RTF file `text`: copied to tmbtmp.rtf in the
    // program folder and printed through the "Timbro1" template to `pdf`.
    bool MakeStamp(const QString& text, const QString& pdf);
    void SetButtons();

    QTableWidget* oList = nullptr;
    QLineEdit* oPassword = nullptr;
    QCheckBox* oProtect = nullptr;
    QLineEdit* oMaster = nullptr;
    QLineEdit* oUser = nullptr;
    QCheckBox* oPrint = nullptr;
    QRadioButton *oNoStamp = nullptr, *oStamp = nullptr, *oBackground = nullptr;
    QPushButton *oAdd = nullptr, *oDelete = nullptr, *oInsert = nullptr, *oClear = nullptr, *oUp = nullptr,
                *oDown = nullptr, *oMakeStamp = nullptr, *oMerge = nullptr, *oSplit = nullptr, *oView = nullptr, *oPrintBtn = nullptr;
    QLabel* oFinal = nullptr;
    QLineEdit *oReader = nullptr, *oStampFile = nullptr, *oPdftk = nullptr, *oFinalDir = nullptr;
    TWebBrowser* oPDF = nullptr;

protected:
    void done(int r) override;

private:
    void addRow(int at, const PdfRow& r);
    void ReadIni();
    void WriteIni();
    QString pdftk() const;
    bool failed(const PdftkRun& run);

    QTemporaryDir work_;
    QTabWidget* tabs_ = nullptr;
    QGroupBox* protectGroup_ = nullptr;
};

}  // namespace doctools
