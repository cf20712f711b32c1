#pragma once
// A PDF shown inside a panel of a form: the view fills the panel and follows
// its size. A file that is missing or cannot be read leaves the view empty;
// the calling forms report nothing.

#include <QString>
#include <QWidget>

class QPdfDocument;
class QPdfView;

namespace doctools {

class TWebBrowser : public QWidget {
    Q_OBJECT
public:
    // Placed in `panel`, filling it.
    explicit TWebBrowser(QWidget* panel);

    // Shows the file at `path`, replacing what was shown; false (and an
    // empty view) when it cannot be shown.
    bool Navigate(const QString& path);
    bool Navigate2(const QString& path) { return Navigate(path); }
    // Empties the view.
    void Clear();

    QString file() const { return file_; }
    int pageCount() const;
    QPdfView* view() const { return view_; }

private:
    QPdfDocument* doc_;
    QPdfView* view_;
    QString file_;
};

}  // namespace doctools
