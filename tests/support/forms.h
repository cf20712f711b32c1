#pragma once
// Driving forms offscreen: showing one active, keys and typing, acting on a
// modal window once it shows, and the kit's message boxes, error window and
// file dialogs answered by the test.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "kit/errorwindow.h"
#include "kit/filedialog.h"
#include "kit/messages.h"

namespace support {

// Shown and made the active window, its events handled.
inline void showActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    QApplication::processEvents();
}

// A key pressed and released on `target`.
inline void key(QWidget* target, int k, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(target, &release);
}

// Each character as a key of its own.
inline void typeText(QWidget* target, const QString& text) {
    for (QChar c : text) key(target, 0, QString(c));
}

// A field's text replaced as the user types it.
inline void retype(QWidget* edit, const QString& text) {
    edit->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        line->selectAll();
        line->del();
    }
    typeText(edit, text);
}

// Runs `act` on the first visible top-level widget of type W once it shows
// (a modal preview or dialog), from the event loop that shows it.
template <class W>
void whenShown(std::function<void(W*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* x = qobject_cast<W*>(w);
            if (!x || !x->isVisible()) continue;
            timer->stop();
            timer->deleteLater();
            act(x);
            return;
        }
    });
    timer->start();
}

// Closes the next modal window (a preview) once it shows, remembering its class.
inline void closeNextModal(QString* seen, int tries = 200) {
    QTimer::singleShot(25, [seen, tries] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            if (tries > 0) closeNextModal(seen, tries - 1);
            return;
        }
        *seen = QString::fromLatin1(w->metaObject()->className());
        w->close();
    });
}

// The kit's message boxes scripted while it lives; the earlier ones come back after.
class ScriptedBoxes : public kit::ScriptedMessageBoxes {
public:
    ScriptedBoxes() : previous_(kit::setMessageBoxes(this)) {}
    ~ScriptedBoxes() override { kit::setMessageBoxes(previous_); }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

private:
    kit::MessageBoxes* previous_;
};

// The kit's error window scripted while it lives; the earlier one comes back after.
class ScriptedErrors : public kit::ScriptedErrorWindows {
public:
    ScriptedErrors() : previous_(kit::setErrorWindows(this)) {}
    ~ScriptedErrors() override { kit::setErrorWindows(previous_); }
    ScriptedErrors(const ScriptedErrors&) = delete;
    ScriptedErrors& operator=(const ScriptedErrors&) = delete;

private:
    kit::ErrorWindows* previous_;
};

// The kit's file dialogs answered by the test while it lives: each question
// is remembered, the answers are given in order, none left is a cancel.
class ScriptedFileDialogs {
public:
    struct Asked {
        QString kind;  // "open", "save", "folder"
        QString caption, dir, filter;
    };

    ScriptedFileDialogs()
        : previous_(kit::setFileDialogs({.open = ask(QStringLiteral("open")),
                                         .save = ask(QStringLiteral("save")),
                                         .folder = ask(QStringLiteral("folder"))})) {}
    ~ScriptedFileDialogs() { kit::setFileDialogs(std::move(previous_)); }
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    QStringList answers;
    std::vector<Asked> asked;
    // The start folders (or proposed files) asked with, in order.
    QStringList dirs() const {
        QStringList out;
        for (const Asked& a : asked) out << a.dir;
        return out;
    }

private:
    kit::FileDialogs::Ask ask(const QString& kind) {
        return [this, kind](QWidget*, const QString& caption, const QString& dir, const QString& filter) {
            asked.push_back({kind, caption, dir, filter});
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
    }

    kit::FileDialogs previous_;
};

}  // namespace support
