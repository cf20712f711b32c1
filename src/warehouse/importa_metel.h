// The import form of Metel price lists: chooses a supplier's file, loads it
// into the staging table, lets the user pick products and exports the
// picked ones into the article master for one supplier. The work itself is
// done by the operations of warehouse/metel.h.
#pragma once

#include <QString>
#include <cstdint>

#include "kit/form.h"

class QGroupBox;
class QLabel;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDBBrowse;
class TDbfDataSet;
class TEdit;
class TMaskEdit;
class TMemo;
class TNtxDataSource;
}  // namespace kit

namespace warehouse {

class ImportaMetel : public kit::TForm {
    Q_OBJECT
public:
    explicit ImportaMetel(QWidget* owner = nullptr);
    ~ImportaMetel() override;

    // --- events
    bool FormInitialize(QObject* sender);
    void BtnBmp1Click(QObject* sender);  // "Seleziona file Metel"
    void BtnBmp2Click(QObject* sender);  // "Importa records"
    void BtnBmp3Click(QObject* sender);  // "Svuota"
    void BtnBmp5Click(QObject* sender);  // "Seleziona tutto"
    void BtnBmp6Click(QObject* sender);  // "Annulla selezione"
    void BtnBmp4Click(QObject* sender);  // "Esporta records"
    void DBBrowse1Column20DataClick(QObject* sender);
    // How the pick column shows a row: its text, and the cell drawn with
    // a checked or unchecked image before it.
    QString DBBrowse1Column20GetData(QObject* sender, uint32_t recno);
    void DBBrowse1Column20DrawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    void DBBrowse1Change(QObject* sender);
    void Checkbox2Change(QObject* sender);
    void Combobox1Create(QObject* sender);
    bool Edit1Exit(QObject* sender);
    bool BtnBmp2CheckState(QObject* sender);
    bool GroupBox1CheckState(QObject* sender);
    bool BtnBmp4CheckState(QObject* sender);
    void DbfImportCreate(kit::TDbfDataSet* ds);
    void DbfMagazziCreate(kit::TDbfDataSet* ds);
    void DbfAnagraCreate(kit::TDbfDataSet* ds);

    // Applies the three state conditions to their controls.
    void CheckStates();

    // Staged rows picked for export.
    uint32_t nSel = 0;

    kit::TButton* oBtnBmp1;
    kit::TEdit* oEdit2;          // the chosen file, read-only
    kit::TCheckBox* oCheckBox1;  // delete the header record
    kit::TButton* oBtnBmp2;
    QLabel* oLabelImportati;
    kit::TCheckBox* oCheckBox2;  // "Attiva filtri"
    kit::TDBBrowse* oDBBrowse1;
    kit::TButton* oBtnBmp5;
    kit::TButton* oBtnBmp6;
    kit::TButton* oBtnBmp3;
    QGroupBox* oGroupBox1;
    QLabel* oLabelSelezionati;
    kit::TEdit* oEdit1;          // "Marca:"
    kit::TComboBox* oComboBox1;  // "Fornitore:"
    kit::TMaskEdit* oMaskEdit1;  // "Sconto:"
    kit::TCheckBox* oCheckBox3;  // "Aggiorna i prezzi dei codici esistenti"
    kit::TMemo* oMemo1;          // the log
    kit::TButton* oBtnBmp4;

    kit::TNtxDataSource* oNtxDati;
    kit::TDbfDataSet* oDbfImport;
    kit::TDbfDataSet* oDbfMagazzi;
    kit::TDbfDataSet* oDbfAnagra;

private:
    void showCounts();
    void showSelected();
    QMetaObject::Connection focusLink_;
};

}  // namespace warehouse
