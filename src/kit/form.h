#pragma once
// The base of every window, and events bound to methods by name.
//
// A form builds its controls in its constructor and binds each event of a
// control to one of its methods, keeping the method's name:
//     KIT_BIND(oBtnSalva, OnClick, BtnSalvaClick);
// An event method receives the sender first. Returning false from a
// "before" event, from OnInitialize or from OnClose vetoes it; an exit
// test (OnExit) returning false keeps the focus in the control.
//
// Events the kit fires:
//   form:      OnInitialize (once, before it is first shown), OnShow, OnClose
//   controls:  OnClick, OnDblClick, OnChange, OnEnter (focus in), OnExit
//              (focus out; validity test), OnKeyDown (int nKey: a Qt::Key,
//              int nFlags: the modifiers) and OnChar (int nChar: the
//              character, 13 for Enter), where returning false eats the key,
//              OnLButtonDown / OnRButtonDown (int x, int y)
//   private messages: bindMessage(1025, ...), posted with PostMessage.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <type_traits>
#include <utility>

namespace kit {

// --- events of any object ---------------------------------------------------

using EventFn = std::function<QVariant(QObject* sender, const QVariantList& args)>;

void bindEvent(QObject* control, const QString& event, const QString& method, EventFn fn);
void unbindEvent(QObject* control, const QString& event);
// The name of the method bound to the event; empty when none.
QString eventHandler(const QObject* control, const QString& event);
bool hasEvent(const QObject* control, const QString& event);
// Runs the bound method under the error window (an error abandons the
// method and the program goes on). Returns its result; `unbound` when no
// method is bound, it returns nothing, or it was abandoned.
QVariant fireEvent(QObject* sender, const QString& event, const QVariantList& args = {},
                   const QVariant& unbound = {});
// For events that may veto: false only when the method returned false.
bool fireBefore(QObject* sender, const QString& event, const QVariantList& args = {});

namespace detail {
template <class A>
std::decay_t<A> eventArg(const QVariantList& args, qsizetype i) {
    using T = std::decay_t<A>;
    return i < args.size() ? args[i].value<T>() : T{};
}
template <class T, class R, class... A, size_t... I>
QVariant invokeEvent(T* target, R (T::*fn)(QObject*, A...), QObject* sender, const QVariantList& args,
                     std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        (target->*fn)(sender, eventArg<A>(args, static_cast<qsizetype>(I))...);
        return {};
    } else {
        return QVariant::fromValue((target->*fn)(sender, eventArg<A>(args, static_cast<qsizetype>(I))...));
    }
}
void ensureFocusManager();
// Before a click on `sender` (a button that may not take the focus): writes
// the edit in progress of the window's focused control. False when that
// control refused what was typed (and said so): the click does nothing,
// unless `sender` is a cancel control.
bool commitFocused(QWidget* sender);
}  // namespace detail

// Binds an event to a member function of `target`, under the method's name.
template <class T, class R, class... A>
void bindEvent(QObject* control, const QString& event, const QString& method, T* target,
               R (T::*fn)(QObject*, A...)) {
    bindEvent(control, event, method, [target, fn](QObject* sender, const QVariantList& args) {
        return detail::invokeEvent(target, fn, sender, args, std::index_sequence_for<A...>{});
    });
}

// Binds `control`'s `event` to the method of this form of the same name.
#define KIT_BIND(control, event, method)                                         \
    ::kit::bindEvent((control), QStringLiteral(#event), QStringLiteral(#method), \
                     this, &std::remove_pointer_t<decltype(this)>::method)

// --- controls -----------------------------------------------------------------

// A control whose edited value is written to its field when it is left.
class Committable {
public:
    virtual ~Committable() = default;
    virtual void commit() = 0;
    // Whether what the user typed can be written. When it cannot (a date
    // that does not exist), the control says so in its own message and
    // keeps its text; the focus stays in it.
    virtual bool acceptInput() { return true; }
};

// Marks a control (a button) that closes or cancels: clicking it, or its
// shortcut, does not run the exit test of the field being left.
void setCancelControl(QWidget* w, bool on = true);
bool isCancelControl(const QWidget* w);

// Enter moves to the next control as Tab does, in forms, except in controls
// that take Enter themselves: multi-line edits, grids and their cell editors,
// buttons, and controls with an OnKeyDown or OnChar method or the property
// "kitOwnEnter". On by default.
void setEnterMovesFocus(bool on);
bool enterMovesFocus();

// --- windows and the screen ---------------------------------------------------

// The available area of the screen a window opens on (its owner's screen).
QRect AvailableArea(const QWidget* w);
// Brings a window within `available`: too large, it shrinks as far as its
// layout allows, and a form whose contents cannot shrink that far scrolls
// them; then its frame is moved inside, in the middle when `centre`. Forms
// do it for themselves when they are shown.
void FitInto(QWidget* w, const QRect& available, bool centre);
// Places a window in the middle of the available area of its screen, not
// over its owner: the main window is a bar at the top of the screen that a
// window centred on it would cover. Kept when the window is fitted to the
// screen at its show, whatever its final size.
void CentreOnScreen(QWidget* w);

// --- the form ------------------------------------------------------------------

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// The private window message a form posts itself to run code after the
// current event (a grid's edit) has finished.
inline constexpr int WM_PRIVATE = 1025;

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget* owner = nullptr);
    ~TForm() override;

    // Initialises the form (OnInitialize may veto: then it is not shown and
    // the result is mrNone) and runs it as a modal dialog of its owner.
    // Returns the modal result.
    int ShowModal();
    int Exec() { return ShowModal(); }
    // Shows the form without making it modal.
    bool Show();
    // Closes the form with a modal result, unless OnClose vetoes; false then.
    bool Close(int nResult = mrCancel);
    int nModalResult() const { return result_; }
    bool isClosing() const { return closing_; }

    // Posts the form a private message; its bound method runs once the
    // current event has been handled.
    void PostMessage(int nMsg, qint64 wParam = 0, qint64 lParam = 0);
    // A message's method: void M(QObject* sender, qint64 wParam, qint64 lParam).
    template <class T>
    void bindMessage(int nMsg, const QString& method, void (T::*fn)(QObject*, qint64, qint64)) {
        bindEvent(this, messageEvent(nMsg), method, static_cast<T*>(this), fn);
    }
    QString messageHandler(int nMsg) const { return eventHandler(this, messageEvent(nMsg)); }
    static QString messageEvent(int nMsg) { return QStringLiteral("OnMessage%1").arg(nMsg); }

    // The focus to the next (previous) control, as Tab (Backtab) does.
    void focusNext(bool forward = true) { focusNextPrevChild(forward); }

    void done(int r) override;
    void reject() override;
    // Shown within the available area of its screen.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool initialise();
    bool initialised_ = false;
    bool vetoedInit_ = false;
    bool running_ = false;
    bool closing_ = false;
    bool closedEarly_ = false;
    bool inClose_ = false;
    int result_ = mrNone;
};

#define KIT_BIND_MESSAGE(nMsg, method) \
    this->bindMessage((nMsg), QStringLiteral(#method), &std::remove_pointer_t<decltype(this)>::method)

}  // namespace kit
