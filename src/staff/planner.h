// The two calendars of the attendance form: the month calendar of the entry
// page, with the employee's days marked and several days selectable, and
// the year planner of the summary page, one row per month.
#pragma once

#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QList>
#include <QSet>
#include <QWidget>

#include "staff/riepilogo.h"

namespace staff {

// A month calendar. A click selects one day; Ctrl+click adds or removes a
// day from the selection. The days of `segnati` are drawn bold on green.
class TCalendarioMese : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TCalendarioMese(QWidget* parent = nullptr);
    void setSegnati(const QSet<QDate>& giorni);
    const QSet<QDate>& segnati() const { return segnati_; }
    // The days selected, the current one included.
    QList<QDate> selezionati() const;
    // Drawn in the inactive colour (period mode).
    void setInattivo(bool on);

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<QDate> segnati_;
    QSet<QDate> altri_;  // added with Ctrl+click
    bool inattivo_ = false;
    bool aggiungi_ = false;
};

// The year planner: twelve rows of days, each month starting under its
// weekday, Saturdays in light orange, the items' colours on their days.
class TPlanner : public QWidget {
    Q_OBJECT
public:
    explicit TPlanner(QWidget* parent = nullptr);
    void setAnno(int anno);
    int anno() const { return anno_; }
    void setVoci(const QList<VocePlanner>& voci);
    const QList<VocePlanner>& voci() const { return voci_; }
    void clear();
    // The day drawn at `p`, invalid outside the days.
    QDate giornoIn(const QPoint& p) const;
    QRect rettangolo(const QDate& d) const;
    QSize sizeHint() const override;

    static const QStringList& nomiMesi();
    static const QStringList& nomiGiorni();

signals:
    void Click(QDate giorno);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    int colonna(const QDate& d) const;  // 0 .. 36
    QRect griglia() const;
    int anno_ = QDate::currentDate().year();
    QList<VocePlanner> voci_;
};

}  // namespace staff
