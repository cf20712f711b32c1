#pragma once
// The footer line under a grid: a text under any of its columns (a column's
// sum, "Totale"), kept under its column as the columns are resized, moved or
// scrolled.

#include <QString>
#include <QWidget>
#include <map>

class QTableView;

namespace kit {

class TBrowseFooter : public QWidget {
    Q_OBJECT
public:
    TBrowseFooter(QTableView* view, QWidget* parent);
    void setText(int column, const QString& text);
    QString text(int column) const;
    // Every text taken away.
    void clear();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTableView* view_;
    std::map<int, QString> texts_;
};

}  // namespace kit
