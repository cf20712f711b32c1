#pragma once
// The main window's menu: its two rows of items, each item drawn with its
// picture beside the caption in one of the five styles of [MENU] STILE, and
// the empty parts of the rows dragging the window.

#include <QList>
#include <QMenuBar>
#include <QString>
#include <memory>

class QAction;

namespace shell {

// Menu drawing styles, as [MENU] STILE numbers them.
inline constexpr int kMenuStyleCount = 5;
inline constexpr int kDefaultMenuStyle = 4;  // "Office2007 esteso"
QString menuStyleName(int style);            // "Standard" .. "Office2007 esteso"; empty when out of range
// The style sheet of the drop-down menus in that style.
QString menuStyleSheet(int style);

// One row of the main menu: a menu bar whose items show their picture
// beside the caption, and whose empty parts drag the window.
class MainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit MainMenuBar(QWidget* parent);
    ~MainMenuBar() override;
    void setLook(int style);
    int look() const { return look_; }
    // Drawn right-aligned in the row's empty part.
    void setTitle(const QString& title);
    QString title() const { return title_; }
    // The width an item takes on the row.
    int itemWidth(QAction* action) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    int look_ = kDefaultMenuStyle;
    QString title_;
    std::unique_ptr<class MenuBarStyle> style_;
};

// The menu of the main window. Its items do not fit one row of the bar, so
// they run on into a second row, as a long menu bar wraps.
class MainMenu : public QWidget {
    Q_OBJECT
public:
    explicit MainMenu(QWidget* parent);
    // Places the top-level items on the rows, in order.
    void setItems(const QList<QAction*>& topLevel);
    void setLook(int style);
    int look() const { return look_; }
    QList<MainMenuBar*> rows() const { return rows_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layOut();
    QList<MainMenuBar*> rows_;
    QList<QAction*> items_;
    int look_ = kDefaultMenuStyle;
};

}  // namespace shell
