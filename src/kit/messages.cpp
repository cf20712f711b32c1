/*
 * Shows the program's message boxes and returns the user's answer as a number. The free functions
 * pack their arguments into a MsgRequest through ask(), which passes it to the MessageBoxes in
 * force: the one set by setMessageBoxes, or the on-screen boxes when none is set. The scripted
 * version records each request and answers from its queue, so callers run the same way without a
 * screen.
 */
#include "kit/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kit {

namespace {

const char* const kDataErrorCaption = "Xailer: DataControls error";

// A yes/no or custom box has no default caption and gets an empty title.
QString defaultCaption(MsgKind kind) {
    switch (kind) {
    case MsgKind::Info: return QStringLiteral("Informazione");
    case MsgKind::Alert: return QStringLiteral("Attenzione");
    case MsgKind::DataError: return QString::fromLatin1(kDataErrorCaption);
    case MsgKind::YesNo:
    case MsgKind::Custom: break;
    }
    return {};
}

// The boxes on screen.
class ScreenMessageBoxes : public MessageBoxes {
public:
    int show(QWidget* parent, const MsgRequest& r) override {
        // Without a parent the box attaches to the active window, so that it opens over the window
        // in use.
        if (!parent) parent = QApplication::activeWindow();
        QMessageBox box(parent);
        // The system's texts carry "<...>" and line breaks that must show as typed.
        box.setTextFormat(Qt::PlainText);
        box.setText(r.text);
        // A data error shows its fixed caption even if the request carries another one.
        box.setWindowTitle(r.kind == MsgKind::DataError || r.caption.isEmpty() ? defaultCaption(r.kind)
                                                                               : r.caption);
        switch (r.kind) {
        case MsgKind::Info:
        case MsgKind::Alert:
        case MsgKind::DataError: {
            box.setIcon(r.kind == MsgKind::Info    ? QMessageBox::Information
                        : r.kind == MsgKind::Alert ? QMessageBox::Warning
                                                   : QMessageBox::Critical);
            QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.setDefaultButton(ok);
            // With OK as the escape button too, Esc and the window's close button dismiss the box
            // like a click.
            box.setEscapeButton(ok);
            box.exec();
            return 0;
        }
        case MsgKind::YesNo: {
            box.setIcon(QMessageBox::Question);
            QPushButton* yes = box.addButton(QStringLiteral("Si"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            // Enter answers yes, while Esc or closing the box answers no, so dismissing the
            // question returns 0.
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes ? 1 : 0;
        }
        case MsgKind::Custom: {
            box.setIcon(QMessageBox::Question);
            std::vector<QAbstractButton*> buttons;
            // The buttons are kept in the order of `r.buttons`, so the position of the one clicked
            // is the result. With an empty list Qt adds its own OK, which matches none of them,
            // and the result is -1.
            for (const QString& b : r.buttons) buttons.push_back(box.addButton(b, QMessageBox::ActionRole));
            if (!buttons.empty()) box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
            box.exec();
            for (size_t i = 0; i < buttons.size(); ++i)
                if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
            return -1;
        }
        }
        return 0;
    }
};

ScreenMessageBoxes& screenBoxes() {
    static ScreenMessageBoxes boxes;
    return boxes;
}

// Not owned: whoever installs an object must keep it alive until it is replaced. Null means the
// boxes on screen.
MessageBoxes* g_current = nullptr;

int ask(MsgKind kind, const QString& text, const QString& caption, QWidget* parent,
        const QStringList& buttons = {}) {
    return messageBoxes().show(parent, MsgRequest{kind, text, caption, buttons});
}

}  // namespace

MessageBoxes& messageBoxes() { return g_current ? *g_current : screenBoxes(); }

MessageBoxes* setMessageBoxes(MessageBoxes* boxes) {
    // Null when the screen boxes were in force, so passing the result back later restores the
    // earlier state in either case.
    MessageBoxes* previous = g_current;
    g_current = boxes;
    return previous;
}

int ScriptedMessageBoxes::show(QWidget*, const MsgRequest& request) {
    shown.push_back(request);
    // Every box takes an answer from the queue, alerts included, though their callers ignore it. A
    // script must therefore count them, or the later answers shift. Once the queue is used up, a
    // yes/no gets yes and a custom box its first button.
    if (next_ < answers_.size()) return answers_[next_++];
    return request.kind == MsgKind::YesNo ? 1 : 0;
}

QStringList ScriptedMessageBoxes::texts() const {
    QStringList out;
    for (const MsgRequest& r : shown) out << r.text;
    return out;
}

void MSGINFO(const QString& text, const QString& caption, QWidget* parent) {
    ask(MsgKind::Info, text, caption, parent);
}

void MSGALERT(const QString& text, const QString& caption, QWidget* parent) {
    ask(MsgKind::Alert, text, caption, parent);
}

bool MSGYESNO(const QString& text, const QString& caption, QWidget* parent) {
    // Only 1 means yes; any other scripted number counts as no.
    return ask(MsgKind::YesNo, text, caption, parent) == 1;
}

int TMessageBox(const QString& text, const QString& caption, const QStringList& buttons, QWidget* parent) {
    return ask(MsgKind::Custom, text, caption, parent, buttons);
}

void DataErrorAlert(const QString& text, QWidget* parent) {
    ask(MsgKind::DataError, text, QString::fromLatin1(kDataErrorCaption), parent);
}

QString ArchivioInUsoText() { return QStringLiteral("Archivio in uso da altro Utente"); }

// The empty caption becomes "Attenzione" on screen.
void ArchivioInUso(QWidget* parent) { MSGALERT(ArchivioInUsoText(), {}, parent); }

}  // namespace kit
