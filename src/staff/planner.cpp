/*
 * Draws two calendars and turns mouse positions into days. TCalendarioMese watches the mouse
 * events of the view inside QCalendarWidget to learn whether Ctrl is down, keeps the days added
 * that way in altri_ and paints the special days itself. TPlanner places its days by arithmetic:
 * colonna and rettangolo go from a date to its cell, giornoIn goes back from a point to the date,
 * and clicks and tooltips both rest on it. The setters store their data and ask for a repaint.
 */
#include "staff/planner.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolTip>

namespace staff {

namespace {
constexpr int kColonne = 37;  // a month starting on Sunday spans 37 weekday columns
constexpr int kTestataMesi = 70;
constexpr int kTestataGiorni = 18;
}  // namespace

// --- the month calendar

TCalendarioMese::TCalendarioMese(QWidget* parent) : QCalendarWidget(parent) {
    setFirstDayOfWeek(Qt::Monday);
    setGridVisible(true);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    // Clicks land on the viewport of the table view inside QCalendarWidget, not on the calendar
    // itself, so the filter is put there.
    if (auto* view = findChild<QTableView*>()) view->viewport()->installEventFilter(this);
    // The clicked signal carries no modifier keys, so the choice rests on aggiungi_, which
    // eventFilter sets from the mouse press or release that led here.
    connect(this, &QCalendarWidget::clicked, this, [this](QDate d) {
        if (aggiungi_) {
            if (altri_.contains(d))
                altri_.remove(d);
            else
                altri_.insert(d);
        } else {
            altri_.clear();
        }
        updateCells();
    });
}

bool TCalendarioMese::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        aggiungi_ = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier;
    return QCalendarWidget::eventFilter(watched, event);
}

void TCalendarioMese::setSegnati(const QSet<QDate>& giorni) {
    segnati_ = giorni;
    updateCells();
}

QList<QDate> TCalendarioMese::selezionati() const {
    // Being a set, it holds the current date once even if altri_ has it too. The sort below is
    // needed because QSet keeps no order.
    QSet<QDate> s = altri_;
    s.insert(selectedDate());
    QList<QDate> out(s.begin(), s.end());
    std::sort(out.begin(), out.end());
    return out;
}

void TCalendarioMese::setInattivo(bool on) {
    inattivo_ = on;
    updateCells();
}

// The background is chosen in this order: inactive mode, the current date, a day in altri_, a
// marked day. A marked day added with Ctrl is thus light blue, but still bold. Outside inactive
// mode, an unmarked current date is left to QCalendarWidget like the plain days.
void TCalendarioMese::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    const bool scelto = altri_.contains(date) && date != selectedDate();
    if (segnati_.contains(date) || scelto || inattivo_) {
        painter->save();
        QColor fondo = inattivo_ ? palette().color(QPalette::Disabled, QPalette::Window)
                                 : (date == selectedDate() ? palette().color(QPalette::Highlight)
                                                           : (scelto ? QColor(170, 200, 240) : QColor(207, 251, 168)));
        painter->fillRect(rect.adjusted(1, 1, -1, -1), fondo);
        QFont f = painter->font();
        f.setBold(segnati_.contains(date));
        painter->setFont(f);
        painter->setPen(inattivo_ ? palette().color(QPalette::Disabled, QPalette::Text)
                                  : (date == selectedDate() ? palette().color(QPalette::HighlightedText)
                                                            : palette().color(QPalette::Text)));
        // Set last so that it overrides the pen chosen above: days of the neighbouring months are
        // grey, even the current date.
        if (date.month() != monthShown()) painter->setPen(Qt::gray);
        painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
        painter->restore();
        return;
    }
    QCalendarWidget::paintCell(painter, rect, date);
}

// --- the year planner

TPlanner::TPlanner(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setMinimumSize(kTestataMesi + kColonne * 18, kTestataGiorni + 12 * 22);
}

const QStringList& TPlanner::nomiMesi() {
    static const QStringList m = {
        QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),     QStringLiteral("Aprile"),
        QStringLiteral("Maggio"),  QStringLiteral("Giugno"),   QStringLiteral("Luglio"),    QStringLiteral("Agosto"),
        QStringLiteral("Settembre"), QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
    return m;
}

const QStringList& TPlanner::nomiGiorni() {
    static const QStringList g = {QStringLiteral("Lu"), QStringLiteral("Ma"), QStringLiteral("Me"), QStringLiteral("Gi"),
                                  QStringLiteral("Ve"), QStringLiteral("Sa"), QStringLiteral("Do")};
    return g;
}

void TPlanner::setAnno(int anno) {
    anno_ = anno;
    update();
}

void TPlanner::setVoci(const QList<VocePlanner>& voci) {
    voci_ = voci;
    update();
}

void TPlanner::clear() {
    voci_.clear();
    update();
}

QSize TPlanner::sizeHint() const { return {kTestataMesi + kColonne * 24, kTestataGiorni + 12 * 26}; }

QRect TPlanner::griglia() const { return rect().adjusted(kTestataMesi, kTestataGiorni, -1, -1); }

// The empty cells before the 1st plus the days since the 1st. 1 March 2024 is a Friday (5), so 10
// March gives 4 + 9 = 13, and 13 % 7 = 6 is the Sunday column.
int TPlanner::colonna(const QDate& d) const {
    const QDate primo(d.year(), d.month(), 1);
    return primo.dayOfWeek() - 1 + d.day() - 1;
}

QRect TPlanner::rettangolo(const QDate& d) const {
    if (!d.isValid() || d.year() != anno_) return {};
    const QRect g = griglia();
    const double w = g.width() / double(kColonne), h = g.height() / 12.0;
    const int c = colonna(d), r = d.month() - 1;
    // Both edges come from the same truncated products, so neighbouring cells meet with no gap or
    // overlap: with w = 20.5, column 1 covers 20 to 40 and column 2 starts at 41.
    return QRect(QPoint(g.left() + int(c * w), g.top() + int(r * h)),
                 QPoint(g.left() + int((c + 1) * w) - 1, g.top() + int((r + 1) * h) - 1));
}

QDate TPlanner::giornoIn(const QPoint& p) const {
    const QRect g = griglia();
    // An empty grid contains no point, so this also keeps the divisions below from a zero width or
    // height.
    if (!g.contains(p)) return {};
    const int c = int((p.x() - g.left()) / (g.width() / double(kColonne)));
    const int r = int((p.y() - g.top()) / (g.height() / 12.0));
    const QDate primo(anno_, r + 1, 1);
    // The inverse of colonna: in March 2024 column 13 gives 13 - 4 + 1 = 10. Cells before the 1st
    // give 0 or less and cells past the month's end too large a day; both yield an invalid date.
    const int giorno = c - (primo.dayOfWeek() - 1) + 1;
    if (giorno < 1 || giorno > primo.daysInMonth()) return {};
    return QDate(anno_, r + 1, giorno);
}

void TPlanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QRect g = griglia();
    const double w = g.width() / double(kColonne);
    QFont piccolo = font();
    piccolo.setPointSizeF(std::max(6.0, font().pointSizeF() - 1));
    p.setFont(piccolo);
    p.setPen(palette().color(QPalette::Text));
    for (int c = 0; c < kColonne; ++c) {
        const QRect h(g.left() + int(c * w), 0, int(w), kTestataGiorni);
        if (c % 7 == 5) p.fillRect(h, kColoreSabato);
        p.drawText(h, Qt::AlignCenter, nomiGiorni()[c % 7]);
    }
    // The items' colours by day: a day of attendance over a holiday.
    QHash<QDate, QColor> colore;
    // The order of voci_ doesn't matter between the two kinds: a holiday never replaces a colour
    // already there, an attendance day does. Among attendance days on one date the last wins,
    // among holidays the first.
    for (const VocePlanner& v : voci_)
        if (v.giorno.year() == anno_ && (v.festivo ? !colore.contains(v.giorno) : true)) colore[v.giorno] = v.colore;
    for (int m = 1; m <= 12; ++m) {
        const QDate primo(anno_, m, 1);
        const QRect riga = rettangolo(primo).united(rettangolo(QDate(anno_, m, primo.daysInMonth())));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(2, riga.top(), kTestataMesi - 4, riga.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   nomiMesi()[m - 1]);
        for (int d = 1; d <= primo.daysInMonth(); ++d) {
            const QDate giorno(anno_, m, d);
            const QRect r = rettangolo(giorno);
            QColor fondo = giorno.dayOfWeek() == 6 ? kColoreSabato : palette().color(QPalette::Base);
            if (colore.contains(giorno)) fondo = colore[giorno];
            p.fillRect(r, fondo);
            p.setPen(QColor(200, 200, 200));
            p.drawRect(r);
            p.setPen(palette().color(QPalette::Text));
            p.drawText(r, Qt::AlignCenter, QString::number(d));
        }
    }
}

void TPlanner::mousePressEvent(QMouseEvent* e) {
    const QDate d = giornoIn(e->position().toPoint());
    if (d.isValid()) emit Click(d);
}

bool TPlanner::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const QDate d = giornoIn(h->pos());
        QStringList testi;
        // The day's items are listed one per line, though its cell can show just one colour.
        for (const VocePlanner& v : voci_)
            if (v.giorno == d) testi << v.testo;
        if (testi.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(h->globalPos(), testi.join(QLatin1Char('\n')), this);
        return true;
    }
    return QWidget::event(e);
}

}  // namespace staff
