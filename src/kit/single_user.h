#pragma once
// A form that must be open on one workstation at a time claims a lock file
// of its own in Dati/: a write lock taken without waiting, held while the
// form is open and released when it closes. The tables are not opened
// exclusively for it, so other forms using them keep working. The lock
// goes with its process: a killed run leaves no claim behind.
//
//   auto claim = kit::SingleUserClaim::Take(QStringLiteral("Richieste.lck"),
//                                           QStringLiteral("Gestione richieste"), this);
//   if (!claim) return;   // refused, and told; the form does not open
//   claim_ = std::move(claim);

#include <QString>
#include <memory>

class QWidget;

namespace xbase {
class Engine;
class File;
}  // namespace xbase

namespace kit {

class SingleUserClaim {
public:
    // Claims `lockFile` in the data folder (made when missing) for the form
    // captioned `formName`. When another workstation holds it, "La finestra
    // "<formName>" è già aperta su un'altra postazione" is shown and nothing
    // is returned; likewise, with its cause, when the file cannot be made.
    static std::unique_ptr<SingleUserClaim> Take(const QString& lockFile, const QString& formName,
                                                 QWidget* parent = nullptr);
    static std::unique_ptr<SingleUserClaim> Take(const QString& lockFile, const QString& formName, QWidget* parent,
                                                 xbase::Engine& engine);
    ~SingleUserClaim();
    SingleUserClaim(const SingleUserClaim&) = delete;
    SingleUserClaim& operator=(const SingleUserClaim&) = delete;

    QString path() const { return path_; }

private:
    SingleUserClaim(std::unique_ptr<xbase::File> file, QString path);
    std::unique_ptr<xbase::File> file_;
    QString path_;
};

// The refusal's text, for the form named.
QString AlreadyOpenText(const QString& formName);

}  // namespace kit
