#pragma once
// Every message box of the system goes through one interface, so that tests
// can answer them from a script and read back what was shown.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QWidget;

namespace kit {

enum class MsgKind { Info, Alert, YesNo, Custom, DataError };

struct MsgRequest {
    MsgKind kind;
    QString text;
    QString caption;      // empty: the kind's default caption (none for a plain yes/no)
    QStringList buttons;  // Custom only, in order
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Returns: Info/Alert/DataError 0; YesNo 1 for yes, 0 for no; Custom the
    // 0-based index of the button pressed, -1 when closed without one.
    virtual int show(QWidget* parent, const MsgRequest& request) = 0;
};

// The boxes in force; on screen by default.
MessageBoxes& messageBoxes();
// Replaces them (tests); returns the previous ones. Pass nullptr to restore the real ones.
MessageBoxes* setMessageBoxes(MessageBoxes* boxes);

// Answers from a script, records every box: for form tests run offscreen.
class ScriptedMessageBoxes : public MessageBoxes {
public:
    int show(QWidget* parent, const MsgRequest& request) override;
    void answer(int a) { answers_.push_back(a); }  // consumed in order; default 1 (yes) / 0
    std::vector<MsgRequest> shown;
    QStringList texts() const;

private:
    std::vector<int> answers_;
    size_t next_ = 0;
};

// The system's boxes, with their Italian texts as given by each caller.
void MSGINFO(const QString& text, const QString& caption = {}, QWidget* parent = nullptr);
void MSGALERT(const QString& text, const QString& caption = {}, QWidget* parent = nullptr);
bool MSGYESNO(const QString& text, const QString& caption = {}, QWidget* parent = nullptr);
int TMessageBox(const QString& text, const QString& caption, const QStringList& buttons, QWidget* parent = nullptr);
// The kit's data-error alert, captioned "Xailer: DataControls error".
void DataErrorAlert(const QString& text, QWidget* parent = nullptr);

// The system's word for a table another workstation holds, and its alert.
QString ArchivioInUsoText();
void ArchivioInUso(QWidget* parent = nullptr);

}  // namespace kit
