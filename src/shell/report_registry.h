#pragma once
// The registry of report templates, Report/Reports.dbf: which template file
// each report key uses, and the template's text kept in the record for the
// prints that read templates from the registry.
//
// The form holds the registry exclusively while it is open; each change in
// the grid is stored at once. Closing it packs the registry (the rows
// deleted in the grid go only then) and writes the template source to
// [REPORT] FR3; choosing the registry as source also turns design mode off.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "kit/form.h"

class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QCheckBox;
class QGroupBox;
class QTableView;

namespace kit {
class TButton;
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace shell {

class MenuHost;
class RegistryModel;

class GestioneReports : public kit::TForm {
    Q_OBJECT
public:
    // `host` is the main window, whose "Abilita Design Report" the closing
    // may uncheck; none in tools and tests.
    explicit GestioneReports(MenuHost* host = nullptr, QWidget* owner = nullptr);
    ~GestioneReports() override;

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void BrowseChange(QObject* sender);
    void BtnNuovoClick(QObject* sender);
    void BtnAttivaTuttiClick(QObject* sender);
    void BtnAttivaSelClick(QObject* sender);
    // Asks, then deletes the current row; false when kept.
    bool BrowseDelete(QObject* sender);
    void FormMessage(QObject* sender, qint64 wParam, qint64 lParam);

    // The file list of "Nome File FR3": a blank entry and every .FR3 file of Report.
    QStringList fileChoices() const { return files_; }
    // Writes a cell of the current row as the grid does (column 0 name, 1 file).
    bool setCell(int column, const QString& value);

    QTableView* oBrowse;
    kit::TButton* oBtnNuovo;
    QGroupBox* oRadioGroup;
    QRadioButton* oRadioFr3;
    QRadioButton* oRadioBlob;
    QCheckBox* oChkCompressi;
    kit::TButton* oBtnAttivaTutti;
    kit::TButton* oBtnAttivaSel;
    QLabel* oLblStruttura;
    QPlainTextEdit* oMemoStruttura;
    kit::TDbfDataSet* oDbfReports;

private:
    void loadTemplate();  // the current row's
    void showCurrent();
    void selectCurrentRow();

    MenuHost* host_;
    kit::TNtxDataSource* source_;
    RegistryModel* model_;
    QStringList files_;
    int orderNo_ = 0;
    bool reloading_ = false;
    uint32_t chosenRecno_ = 0;  // the row whose file was just chosen
};

}  // namespace shell
