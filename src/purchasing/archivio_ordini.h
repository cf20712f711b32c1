#pragma once
// The order archive "Archivio cronologico ordini": the sent supplier orders
// of every supplier or of one, the rows of the selected order with how far
// each has been received, the notes corrected in the cells, and the reprint
// of an order with its copies, PDF and mail. Opened modally from the main
// window.

#include <QString>

#include "kit/dbbrowse.h"
#include "kit/form.h"

class QButtonGroup;
class QGroupBox;
class QLabel;

namespace common {
struct PrintRequest;
}

namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDBBrowse;
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace purchasing {

class ArchivioOrdini : public kit::TForm {
    Q_OBJECT
public:
    explicit ArchivioOrdini(QWidget* owner = nullptr);
    ~ArchivioOrdini() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void RadioMenu1Change(QObject* sender);
    void Combobox1Change(QObject* sender);
    void DBBrowse2Change(QObject* sender);
    void Checkbox3Change(QObject* sender);
    kit::RowState DBBrowse1DrawRow(QObject* sender, uint32_t recno);
    void BtnBmp1Click(QObject* sender);  // "Stampa"

    // The reprint of the current order as "Stampa" hands it to the report
    // routine; `pdfFile` is set when "Genera PDF" is checked and the
    // supplier was found.
    common::PrintRequest Ristampa(QString* pdfFile = nullptr);

    // --- state
    bool lDesignRep = false;
    QString cMailBody;

    kit::TNtxDataSource* oNtxDati;
    kit::TNtxDataSource* oNtxOrdini;
    kit::TDbfDataSet* oDbfElenOrd;
    kit::TDbfDataSet* oDbfRigOrd;
    kit::TDbfDataSet* oDbfFornito;
    kit::TDbfDataSet* oDbfAzienda;

    QButtonGroup* oRadioMenu1;  // "Tutti " / "Fornitore"
    kit::TComboBox* oCombobox1;  // "Seleziona fornitore :"
    kit::TCheckBox* oCheckbox1;  // "Anteprima"
    kit::TCheckBox* oCheckbox2;  // "Genera PDF"
    kit::TComboBox* oCombobox2;  // "n. copie :"
    kit::TButton* oBtnBmp1;      // "Stampa"
    kit::TDBBrowse* oDBBrowse2;  // the headers
    QLabel* oLabelRighe;         // "Righe ordine n."
    kit::TCheckBox* oCheckbox3;  // "Attiva barra filtri"
    kit::TDBBrowse* oDBBrowse1;  // the rows

private:
    void limitHeaders();
};

}  // namespace purchasing
