#pragma once
// The request archive "Archivio cronologico richieste": every request row,
// open or closed, coloured by how far it has been fulfilled, and under it
// the fulfilment movements of the selected row's request. Read-only; opened
// modally from the main window.

#include "kit/dbbrowse.h"
#include "kit/form.h"

namespace kit {
class TCheckBox;
class TDBBrowse;
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace purchasing {

// A request row's colour in the archive: red never fulfilled, blue partly,
// green wholly.
kit::RowState ColoreArchivio(const xbase::Decimal& richiesta, const xbase::Decimal& evasa);

class ArchivioRichieste : public kit::TForm {
    Q_OBJECT
public:
    explicit ArchivioRichieste(QWidget* owner = nullptr);
    ~ArchivioRichieste() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void DBBrowse1Change(QObject* sender);
    kit::RowState DBBrowse1DrawRow(QObject* sender, uint32_t recno);
    void Checkbox1Change(QObject* sender);

    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDBFRicMat;
    kit::TDbfDataSet* oDbfMovime;
    kit::TCheckBox* oCheckbox1;  // "Attiva filtri"
    kit::TDBBrowse* oDBBrowse1;  // the request rows
    kit::TDBBrowse* oDBBrowse2;  // their fulfilment movements
};

}  // namespace purchasing
