#pragma once
// "Ristampa preventivo": the print composer of the quote open in the quote
// editor. Its four text sections, notes, print options, PDF attachments and
// mail body; "Stampa" checks the quote, makes its rows ready, prints,
// previews or designs the report, exports the PDF, appends the attachments
// and offers the file or the mail.

#include <QDate>
#include <QString>
#include <array>

#include "kit/form.h"
#include "quotes/stampa_preventivo.h"

class QLineEdit;
class QTabWidget;
class QTextEdit;

namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDbfDataSet;
class TMemo;
class TNtxDataSource;
}  // namespace kit

namespace quotes {

class RistaPrev : public kit::TForm {
    Q_OBJECT
public:
    // The editor's open header (on the quote) and rows, its "Oggetto :" and "Data :".
    RistaPrev(QWidget* owner, kit::TDbfDataSet* testata, kit::TDbfDataSet* righe, const QString& oggetto,
              const QDate& data);

    enum Pagina { PagFronte = 0, PagEsclu, PagConclu, PagAllegati, PagNote, PagMail };

    bool FormInitialize(QObject* sender);
    void ReadAbilita();
    bool WriteAbilita();
    void BtnApriClick(Sezione s);     // "Apri archivio.."
    void BtnModClick(Sezione s);      // "Modifica questo.."
    void LANCIAZAZOVEZ();
    void BtnPDFClick(int i);          // "..." of "Allega PDF<i+1>"
    void BtnInviaClick(QObject* sender);  // "Stampa"
    void Stampa();
    void Stampato();
    void FormClose();

    // The options as the controls hold them.
    OpzioniStampa opzioni() const;
    // The file the last run produced and offered; empty when none.
    QString cFilePdf;

    QTabWidget* oFolder;
    std::array<QTextEdit*, 4> oView{};
    std::array<QLineEdit*, 4> oPath{};
    std::array<kit::TButton*, 4> oBtnMod{};
    std::array<kit::TButton*, 4> oBtnApri{};
    kit::TMemo* oNote;
    QTextEdit* oMail;
    kit::TButton* oBtnInvia;
    kit::TCheckBox* oAnteprima;
    kit::TCheckBox* oGenPdf;
    kit::TComboBox* oCopie;
    std::array<kit::TCheckBox*, 5> oOpz{};   // codice interno ... prezzo sulla riga
    std::array<kit::TCheckBox*, 4> oSez{};   // Frontespizio ... Allegati
    std::array<kit::TCheckBox*, 4> oLpdf{};
    std::array<QLineEdit*, 4> oPdf{};
    std::array<kit::TButton*, 4> oBtnPdf{};

    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfAzienda;  // RAGIONE.DBF
    kit::TDbfDataSet* oDbfCliente;  // ANAGRA.DBF, limited to the quote's customer

protected:
    void done(int r) override;

private:
    void caricaSezioni();
    bool sezioneVuota(int i) const;
    void offri(const QString& file, const QString& testo, bool conAllegati);

    kit::TDbfDataSet* testata_;
    kit::TDbfDataSet* righe_;
    QString oggetto_;
    QDate data_;
    bool lDesign_ = false;
    bool closed_ = false;
};

}  // namespace quotes
