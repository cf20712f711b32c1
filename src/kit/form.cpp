#include "kit/form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <algorithm>
#include <QTextEdit>
#include <map>
#include <set>
#include <unordered_map>

#include "kit/errorwindow.h"

namespace kit {

// --- event table -------------------------------------------------------------

namespace {

struct Binding {
    QString method;
    EventFn fn;
};

struct Entry {
    std::map<QString, Binding> events;
    std::set<QString> hooked;  // Qt signals already routed to the event
};

std::unordered_map<const QObject*, Entry>& table() {
    static std::unordered_map<const QObject*, Entry> t;
    return t;
}

const Binding* findBinding(const QObject* o, const QString& event) {
    auto it = table().find(o);
    if (it == table().end()) return nullptr;
    auto e = it->second.events.find(event);
    return e == it->second.events.end() ? nullptr : &e->second;
}

}  // namespace

bool detail::commitFocused(QWidget* sender) {
    QWidget* f = QApplication::focusWidget();
    if (!sender || !f || f == sender || f->window() != sender->window()) return true;
    auto* c = dynamic_cast<Committable*>(f);
    if (!c) return true;
    if (!isCancelControl(sender) && !c->acceptInput()) return false;
    c->commit();
    return true;
}

namespace {

// Plain Qt widgets get their signals routed to the events bound on them;
// the kit's own controls fire their events themselves.
void hookSignals(QObject* o, const QString& event, Entry& entry) {
    if (o->property("kitControl").toBool() || entry.hooked.count(event)) return;
    auto fire = [o, event] { fireEvent(o, event); };
    bool hooked = true;
    if (event == QLatin1String("OnClick")) {
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            QObject::connect(b, &QAbstractButton::clicked, b, [b, fire] {
                if (detail::commitFocused(b)) fire();
            });
        else
            hooked = false;
    } else if (event == QLatin1String("OnChange")) {
        if (auto* e = qobject_cast<QLineEdit*>(o))
            QObject::connect(e, &QLineEdit::textChanged, e, fire);
        else if (auto* c = qobject_cast<QComboBox*>(o))
            QObject::connect(c, &QComboBox::currentTextChanged, c, fire);
        else if (auto* b = qobject_cast<QAbstractButton*>(o))
            QObject::connect(b, &QAbstractButton::toggled, b, fire);
        else if (auto* p = qobject_cast<QPlainTextEdit*>(o))
            QObject::connect(p, &QPlainTextEdit::textChanged, p, fire);
        else if (auto* t = qobject_cast<QTextEdit*>(o))
            QObject::connect(t, &QTextEdit::textChanged, t, fire);
        else
            hooked = false;
    } else {
        hooked = false;  // focus, key and mouse events come through the focus manager
    }
    if (hooked) entry.hooked.insert(event);
}

}  // namespace

void bindEvent(QObject* control, const QString& event, const QString& method, EventFn fn) {
    if (!control) return;
    detail::ensureFocusManager();
    auto& t = table();
    auto it = t.find(control);
    if (it == t.end()) {
        it = t.emplace(control, Entry{}).first;
        QObject::connect(control, &QObject::destroyed, [control] { table().erase(control); });
    }
    it->second.events[event] = Binding{method, std::move(fn)};
    hookSignals(control, event, it->second);
}

void unbindEvent(QObject* control, const QString& event) {
    auto it = table().find(control);
    if (it != table().end()) it->second.events.erase(event);
}

QString eventHandler(const QObject* control, const QString& event) {
    const Binding* b = findBinding(control, event);
    return b ? b->method : QString();
}

bool hasEvent(const QObject* control, const QString& event) { return findBinding(control, event) != nullptr; }

QVariant fireEvent(QObject* sender, const QString& event, const QVariantList& args, const QVariant& unbound) {
    const Binding* b = findBinding(sender, event);
    if (!b) return unbound;
    // Copied: the method may rebind or destroy what it was called from.
    Binding call = *b;
    QVariant result;
    auto* parent = qobject_cast<QWidget*>(sender);
    GuardResult g = runGuarded(call.method, 0, [&] { result = call.fn(sender, args); }, false, false,
                               parent ? parent->window() : nullptr);
    return g == GuardResult::Done && result.isValid() ? result : unbound;
}

bool fireBefore(QObject* sender, const QString& event, const QVariantList& args) {
    QVariant r = fireEvent(sender, event, args);
    return !r.isValid() || r.toBool();
}

// --- cancel controls, Enter as Tab -------------------------------------------

void setCancelControl(QWidget* w, bool on) {
    if (w) w->setProperty("lCancel", on);
}

bool isCancelControl(const QWidget* w) {
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (w->property("lCancel").toBool()) return true;
    return false;
}

namespace {
bool g_enterMovesFocus = true;
}

void setEnterMovesFocus(bool on) { g_enterMovesFocus = on; }
bool enterMovesFocus() { return g_enterMovesFocus; }

// --- the focus manager -------------------------------------------------------
//
// One application-wide filter runs the focus events (enter, exit test),
// the key and mouse events bound on plain widgets, and Enter as Tab.

namespace {

bool takesEnter(QWidget* w) {
    if (w->property("kitOwnEnter").toBool()) return true;
    if (hasEvent(w, QStringLiteral("OnKeyDown")) || hasEvent(w, QStringLiteral("OnChar"))) return true;
    if (qobject_cast<QPushButton*>(w)) return true;  // Enter presses it
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return !p->isReadOnly();
    if (auto* t = qobject_cast<QTextEdit*>(w)) return !t->isReadOnly();
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p)) return true;  // grids and their cell editors
    return false;
}

class FocusManager : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override {
        switch (e->type()) {
        case QEvent::FocusIn: focusIn(obj, static_cast<QFocusEvent*>(e)); break;
        case QEvent::FocusOut: focusOut(obj, static_cast<QFocusEvent*>(e)); break;
        case QEvent::KeyPress: return keyPress(obj, static_cast<QKeyEvent*>(e));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: return mousePress(obj, static_cast<QMouseEvent*>(e));
        default: break;
        }
        return false;
    }

private:
    static bool userMove(Qt::FocusReason r) {
        return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
    }

    void focusIn(QObject* obj, QFocusEvent* e) {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) return;
        current_ = w;
        if (restoring_ || !userMove(e->reason())) return;
        if (hasEvent(w, QStringLiteral("OnEnter"))) fireEvent(w, QStringLiteral("OnEnter"));
    }

    void focusOut(QObject* obj, QFocusEvent* e) {
        auto* w = qobject_cast<QWidget*>(obj);
        // A widget that lost the focus before it ever got it (the target of a
        // focus change we turned back) has nothing to test.
        if (!w || w != current_) return;
        current_ = nullptr;
        if (restoring_ || e->reason() == Qt::PopupFocusReason) return;
        QWidget* next = QApplication::focusWidget();
        const bool tested = exitTested(w, e, next);
        QPointer<QWidget> guard(w);
        if (auto* c = dynamic_cast<Committable*>(w)) {
            // What cannot be written is not written: the field keeps it, to be put right.
            if (tested && !c->acceptInput()) {
                if (guard) backInto(w, e, next);
                return;
            }
            c->commit();
        }
        if (!tested || !hasEvent(w, QStringLiteral("OnExit"))) return;
        bool ok = fireBefore(w, QStringLiteral("OnExit"));
        if (ok || !guard) return;
        backInto(w, e, next);
    }

    // The exit test runs when the user moves on within the form, not when
    // the form closes or a cancel control is clicked.
    static bool exitTested(QWidget* w, QFocusEvent* e, QWidget* next) {
        if (!userMove(e->reason())) return false;
        if (!next || next->window() != w->window()) return false;
        if (auto* f = qobject_cast<TForm*>(w->window()); f && f->isClosing()) return false;
        if (!w->isVisible() || !w->isEnabled()) return false;
        return !((e->reason() == Qt::MouseFocusReason || e->reason() == Qt::ShortcutFocusReason) &&
                 isCancelControl(next));
    }

    // Back into the field; the widget the focus was going to never
    // hears of it, and a click that moved the focus does not reach it.
    void backInto(QWidget* w, QFocusEvent* e, QWidget* next) {
        restoring_ = true;
        w->setFocus(Qt::OtherFocusReason);
        restoring_ = false;
        current_ = w;
        if (e->reason() == Qt::MouseFocusReason) swallowPress_ = next;
    }

    bool keyPress(QObject* obj, QKeyEvent* e) {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w || w != QApplication::focusWidget()) return false;  // only once, at the focus widget
        if (hasEvent(w, QStringLiteral("OnKeyDown"))) {
            QVariant r = fireEvent(w, QStringLiteral("OnKeyDown"), {e->key(), static_cast<int>(e->modifiers())});
            if (r.isValid() && !r.toBool()) return true;
        }
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (hasEvent(w, QStringLiteral("OnChar")) && !e->text().isEmpty()) {
            QVariant r = fireEvent(w, QStringLiteral("OnChar"), {static_cast<int>(e->text().at(0).unicode())});
            if (r.isValid() && !r.toBool()) return true;
        }
        if (!enter || !g_enterMovesFocus || (e->modifiers() & ~Qt::KeypadModifier)) return false;
        auto* form = qobject_cast<TForm*>(w->window());
        if (!form || takesEnter(w)) return false;
        form->focusNext();
        return true;
    }

    bool mousePress(QObject* obj, QMouseEvent* e) {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) return false;
        if (swallowPress_) {
            QPointer<QWidget> target = swallowPress_;
            swallowPress_ = nullptr;
            if (target == w || target->isAncestorOf(w)) return true;
        }
        const QVariantList at{e->position().toPoint().x(), e->position().toPoint().y()};
        if (e->type() == QEvent::MouseButtonDblClick) {
            if (hasEvent(w, QStringLiteral("OnDblClick")))
                fireEvent(w, QStringLiteral("OnDblClick"), at);
        } else if (e->button() == Qt::LeftButton && hasEvent(w, QStringLiteral("OnLButtonDown"))) {
            fireEvent(w, QStringLiteral("OnLButtonDown"), at);
        } else if (e->button() == Qt::RightButton && hasEvent(w, QStringLiteral("OnRButtonDown"))) {
            fireEvent(w, QStringLiteral("OnRButtonDown"), at);
        }
        return false;
    }

    QPointer<QWidget> current_;
    QPointer<QWidget> swallowPress_;
    bool restoring_ = false;
};

}  // namespace

void detail::ensureFocusManager() {
    static FocusManager* manager = nullptr;
    if (manager || !qApp) return;
    manager = new FocusManager;
    manager->setParent(qApp);
    qApp->installEventFilter(manager);
}

// --- the form ----------------------------------------------------------------

namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::User + WM_PRIVATE);

class MessageEvent : public QEvent {
public:
    MessageEvent(int nMsg, qint64 w, qint64 l) : QEvent(kMessageEvent), msg(nMsg), wParam(w), lParam(l) {}
    int msg;
    qint64 wParam, lParam;
};

}  // namespace

// ---------------------------------------------------------------- the screen

namespace {

// The frame the window system adds around a window: the one of a framed
// window already on screen, else a usual title bar and border.
QSize decoration(const QWidget* w) {
    if (w->windowFlags() & Qt::FramelessWindowHint) return {0, 0};
    auto frameOf = [](const QWidget* t) { return t->frameGeometry().size() - t->size(); };
    if (w->isVisible() && frameOf(w).height() > 0) return frameOf(w);
    for (const QWidget* t : QApplication::topLevelWidgets())
        if (t != w && t->isVisible() && !(t->windowFlags() & Qt::FramelessWindowHint) && frameOf(t).height() > 0)
            return frameOf(t);
    return {8, 32};
}

QSize roomFor(const QWidget* w, const QRect& available) {
    return (available.size() - decoration(w)).expandedTo(QSize(160, 120));
}

// The form's contents put into a scroll area filling it: they keep their
// size and layout, the form can be smaller. Done before the form is shown.
void scrollContents(QWidget* w) {
    if (w->property("kitScrolled").toBool()) return;
    w->setProperty("kitScrolled", true);
    const QSize content = w->size();
    QPointer<QWidget> focus = w->focusWidget();  // reparenting takes it away
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("kitContents"));
    QLayout* l = w->layout();
    if (l) inner->setLayout(l);  // takes the layout and the widgets it places
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || c == inner) continue;
        const QRect at = c->geometry();
        c->setParent(inner);
        c->setGeometry(at);
    }
    if (!l) inner->setMinimumSize(content);
    auto* area = new QScrollArea(w);
    area->setObjectName(QStringLiteral("kitScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setWidget(inner);
    area->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
    if (focus) focus->setFocus(Qt::OtherFocusReason);
}

// Within the room, shrunk as far as the layout lets it; what cannot shrink scrolls.
void fitSize(QWidget* w, const QRect& available, bool mayScroll) {
    const QSize room = roomFor(w, available);
    const QSize size = w->size();
    if (size.width() <= room.width() && size.height() <= room.height()) return;
    const QSize target = size.boundedTo(room);
    QLayout* l = w->layout();
    const QSize least = l ? l->totalMinimumSize() : size;
    if (mayScroll && (least.width() > target.width() || least.height() > target.height())) scrollContents(w);
    w->setMinimumSize(0, 0);  // a fixed size is given up rather than the screen
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(target);
}

void place(QWidget* w, const QRect& available, bool centre) {
    const QSize frame = w->size() + decoration(w);
    QPoint at = centre ? QPoint(available.x() + (available.width() - frame.width()) / 2,
                                available.y() + (available.height() - frame.height()) / 2)
                       : w->pos();
    at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - frame.height())));
    if (at != w->pos()) w->move(at);
}

// Plain dialogs (the printer's, the page's) centred when shown.
class CentreWhenShown : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && w) {
            const QRect area = AvailableArea(w);
            fitSize(w, area, false);
            place(w, area, true);
        }
        return false;
    }
};

}  // namespace

QRect AvailableArea(const QWidget* w) {
    const QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    QScreen* s = owner && owner->isVisible() ? owner->screen() : w->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

void FitInto(QWidget* w, const QRect& available, bool centre) {
    fitSize(w, available, !w->isVisible());
    place(w, available, centre);
}

void CentreOnScreen(QWidget* w) {
    if (!w) return;
    if (auto* form = qobject_cast<TForm*>(w)) {
        form->setProperty("kitCentred", true);
        place(form, AvailableArea(form), true);
        return;
    }
    if (!w->property("kitCentred").toBool()) {
        w->setProperty("kitCentred", true);
        w->installEventFilter(new CentreWhenShown(w));
    }
    place(w, AvailableArea(w), true);
}

// ---------------------------------------------------------------- the form

TForm::TForm(QWidget* owner) : QDialog(owner) { detail::ensureFocusManager(); }

void TForm::setVisible(bool visible) {
    if (visible && !isVisible()) {
        // Sized now, with its layout, so that it opens within the screen.
        ensurePolished();
        if (layout()) layout()->activate();
        if (!testAttribute(Qt::WA_Resized)) adjustSize();
        fitSize(this, AvailableArea(this), true);
    }
    QDialog::setVisible(visible);
}

TForm::~TForm() {
    // QWidget's destructor deletes the form's data sets and grids after the
    // derived form is gone; their last signals must reach none of its handlers.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

bool TForm::initialise() {
    if (!initialised_) {
        initialised_ = true;
        vetoedInit_ = !fireBefore(this, QStringLiteral("OnInitialize"));
    }
    return !vetoedInit_ && !closedEarly_;
}

int TForm::ShowModal() {
    if (!initialise()) {
        closedEarly_ = false;
        return vetoedInit_ ? mrNone : result_;
    }
    closing_ = false;
    running_ = true;
    result_ = mrNone;
    int r = exec();
    running_ = false;
    return r;
}

bool TForm::Show() {
    if (!initialise()) {
        closedEarly_ = false;
        return false;
    }
    closing_ = false;
    show();
    return true;
}

bool TForm::Close(int nResult) {
    done(nResult);
    return closing_;
}

void TForm::done(int r) {
    if (inClose_) return;  // a close asked from the close method itself
    inClose_ = true;
    bool allowed = fireBefore(this, QStringLiteral("OnClose"));
    inClose_ = false;
    if (!allowed) return;
    closing_ = true;
    result_ = r;
    if (!isVisible() && !running_) closedEarly_ = true;
    QDialog::done(r);
}

void TForm::reject() { done(mrCancel); }

bool TForm::event(QEvent* e) {
    if (e->type() == kMessageEvent) {
        auto* m = static_cast<MessageEvent*>(e);
        fireEvent(this, messageEvent(m->msg), {m->wParam, m->lParam});
        return true;
    }
    return QDialog::event(e);
}

void TForm::PostMessage(int nMsg, qint64 wParam, qint64 lParam) {
    QCoreApplication::postEvent(this, new MessageEvent(nMsg, wParam, lParam));
}

void TForm::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && g_enterMovesFocus) {
        e->accept();  // no default button: Enter is for moving between fields
        return;
    }
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        for (QAbstractButton* b : findChildren<QAbstractButton*>())
            if (b->property("kitEscape").toBool() && b->isVisible() && b->isEnabled()) {
                b->click();
                return;
            }
    }
    QDialog::keyPressEvent(e);
}

void TForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);  // a dialog not placed by its form goes over its owner
    if (e->spontaneous()) return;
    place(this, AvailableArea(this), property("kitCentred").toBool());
    fireEvent(this, QStringLiteral("OnShow"));
}

}  // namespace kit
