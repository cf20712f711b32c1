// The collection schedule "Scadenzario ns. fatture": the printed invoices
// and credit notes with their totals, rows and instalments; the operator
// enters what was collected on each instalment, and the invoice's collected
// and outstanding amounts follow.
#pragma once

#include <QHash>
#include <QString>

#include "kit/dbbrowse.h"
#include "kit/form.h"

class QLabel;

namespace kit {
class TCheckBox;
class TDBBrowse;
class TBrowseFooter;
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace salesdocs {

class ScadenzarioFatture : public kit::TForm {
    Q_OBJECT
public:
    explicit ScadenzarioFatture(QWidget* owner = nullptr);
    ~ScadenzarioFatture() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void DBBrowse1Change(QObject* sender);
    kit::RowColors DBBrowse1DrawRow(QObject* sender, uint32_t recno);
    void DBBrowse1FilterChange(QObject* sender);
    QVariant DBBrowse1Column11DrawCell(QObject* sender, uint32_t recno);  // the customer's name
    void Checkbox1Change(QObject* sender);
    kit::RowColors DBBrowse3DrawRow(QObject* sender, uint32_t recno);
    void DBBrowse3Column4PostEdit(QObject* sender);  // the collected amount
    void AggiornaPagamentiMessage(QObject* sender, qint64 wParam, qint64 lParam);

    // --- form methods
    void AggiornaPagamenti();
    void AggiornaTotali();

    kit::TNtxDataSource* oNtxDdt;
    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfDdtdli;
    kit::TDbfDataSet* oDbfRigheDdt;
    kit::TDbfDataSet* oDbfAnagra;
    kit::TDbfDataSet* oDbfScadenze;
    QHash<long long, QString> aDest;  // every partner's code and business name

    kit::TCheckBox* oCheckbox1;  // "Attiva barra filtri"
    kit::TDBBrowse* oDBBrowse1;  // invoices
    kit::TBrowseFooter* oFooter;
    QLabel* oLblFattura;         // "Fattura n."
    QLabel* oLblPagamento;       // the customer's TIPA_AN
    QLabel* oLblDestinatario;    // its RAGSOC_AN
    kit::TDBBrowse* oDBBrowse2;  // the invoice's rows
    kit::TDBBrowse* oDBBrowse3;  // its instalments

    // The footer of an invoice column, as shown.
    QString footer(int column) const;

    // The invoice grid's amount columns.
    static constexpr int kColImponibile = 6;
    static constexpr int kColIva = 7;
    static constexpr int kColTotale = 8;
    static constexpr int kColIncassato = 9;
    static constexpr int kColDaIncassare = 10;
    // The instalment grid's editable columns.
    static constexpr int kColDataIncasso = 2;
    static constexpr int kColNoteIncasso = 3;
    static constexpr int kColImportoIncassato = 5;

private:
    void scopeToInvoice();
    bool totalling_ = false;
};

}  // namespace salesdocs
