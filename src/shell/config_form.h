#pragma once
// The configuration form: the default folders, the three mail body
// templates and the menu style.
//
// Closing it writes back only the settings it changed (compared with what
// it read when it opened); every other byte of Velmaris.Ini stays. The
// templates are saved only by their "Salva" buttons.

#include <QString>
#include <array>

#include "kit/form.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;

namespace kit {
class TButton;
class TEdit;
class TMemo;
}  // namespace kit

namespace shell {

class MenuHost;

class PosizioneArchivi : public kit::TForm {
    Q_OBJECT
public:
    explicit PosizioneArchivi(MenuHost& host, QWidget* owner = nullptr);
    ~PosizioneArchivi() override;

    // --- events
    bool FormInitialize(QObject* sender);
    bool FormClose(QObject* sender);
    void Memo1DblClick(QObject* sender);
    void Memo2DblClick(QObject* sender);
    void Memo3DblClick(QObject* sender);
    void Memo4DblClick(QObject* sender);
    void Memo5DblClick(QObject* sender);
    void BtnSalvaPrevClick(QObject* sender);
    void BtnSalvaOrdClick(QObject* sender);
    void BtnSalvaFattClick(QObject* sender);
    void RadioMenu1Change(QObject* sender);

    // The menu style chosen while the form is open; -1 when the setting
    // holds none of the five.
    int STILE = 4;

    QTabWidget* oTabControl1;
    // "Cartelle predefinite": IMM_MAGAZZINO, PDF_PREVENTIVI, PDF_DDT, PDF_FATTURE, DATI.
    kit::TEdit* oMemo1;
    kit::TEdit* oMemo2;
    kit::TEdit* oMemo3;
    kit::TEdit* oMemo4;
    kit::TEdit* oMemo5;
    // The mail pages: quote, order, invoice.
    kit::TMemo* oMemoPrev;
    kit::TMemo* oMemoOrd;
    kit::TMemo* oMemoFatt;
    kit::TButton* oBtnSalvaPrev;
    kit::TButton* oBtnSalvaOrd;
    kit::TButton* oBtnSalvaFatt;
    // "Aspetto menu": entries 0 "Standard" .. 4 "Office2007 esteso".
    QGroupBox* oRadioMenu1;
    std::array<QRadioButton*, 5> oRadio{};
    kit::TButton* oBtnEsci;

private:
    struct Template {
        const char* file;  // under Tracciati
        kit::TMemo* editor;
        bool crlf;  // the file's own line ends, kept when it is saved
    };
    QWidget* folderPage();
    QWidget* mailPage(kit::TMemo*& editor, kit::TButton*& save);
    QWidget* stylePage();
    void chooseFolder(kit::TEdit* box);
    void loadTemplate(Template& t);
    void saveTemplate(const Template& t);

    MenuHost& host_;
    QButtonGroup* radioGroup_ = nullptr;
    std::array<kit::TEdit*, 5> boxes_{};
    std::array<QString, 5> readFolders_;  // as read when the form opened
    int readStile_ = 4;
    std::array<Template, 3> templates_{};
};

}  // namespace shell
