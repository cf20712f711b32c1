// "Gestione Tabelle Dotazioni": the three standard kits (tools, protective
// equipment, instruments), each a plain list of a description and a
// quantity kept in its own grid. Opened from the employee form only.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "kit/form.h"

class QTabWidget;

namespace kit {
class TButton;
class TDBBrowse;
class TDbfDataSet;
class TNtxDataSource;
}  // namespace kit

namespace staff {

class Dotaz : public kit::TForm {
    Q_OBJECT
public:
    explicit Dotaz(QWidget* owner = nullptr);
    ~Dotaz() override;

    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void BtnNuovoClick(QObject* sender);
    void BtnCancellaClick(QObject* sender);
    void BtnModificaClick(QObject* sender);
    // After a cell's edit has ended (the grid's post-edit message).
    void CellaModificata(QObject* sender, qint64 wParam, qint64 lParam);

    // The page of a button or grid (its "pagina" property).
    static int Pagina(QObject* sender);

    kit::TNtxDataSource* oNtxTracciati;
    std::array<kit::TDbfDataSet*, 3> oDbfDot{};  // DOT_ATT, DOT_DPI, DOT_STR
    QTabWidget* oFolder;
    std::array<kit::TDBBrowse*, 3> oBrowse{};
    std::array<kit::TButton*, 3> oBtnNuovo{};
    std::array<kit::TButton*, 3> oBtnCancella{};
    std::array<kit::TButton*, 3> oBtnModifica{};

private:
    void pulsanti(int pagina, bool on);
    std::array<uint32_t, 3> rigaNuova_{};  // the row "Nuovo" appended, until something is typed in it
};

}  // namespace staff
