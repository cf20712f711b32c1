/*
 * Claims a lock file under Dati/ through the engine's file layer and keeps a one-byte write lock
 * on it for as long as the claim object lives. Take() shows a message and returns null when the
 * file cannot be opened or the byte cannot be locked, so a non-null result means the claim is
 * held.
 */
#include "kit/single_user.h"

#include <QFile>
#include <cerrno>
#include <cstring>

#include "kit/messages.h"
#include "kit/paths.h"
#include "xbase/engine.h"
#include "xbase/io.h"

namespace kit {

namespace {
constexpr uint64_t kClaimByte = 0;
}

QString AlreadyOpenText(const QString& formName) {
    return QStringLiteral("La finestra \"%1\" è già aperta su un'altra postazione").arg(formName);
}

SingleUserClaim::SingleUserClaim(std::unique_ptr<xbase::File> file, QString path)
    : file_(std::move(file)), path_(std::move(path)) {}

SingleUserClaim::~SingleUserClaim() {
    // Unlocked while file_ is still alive: members are destroyed only after this body has run.
    if (file_) file_->unlock(kClaimByte, 1);
}

std::unique_ptr<SingleUserClaim> SingleUserClaim::Take(const QString& lockFile, const QString& formName,
                                                       QWidget* parent) {
    return Take(lockFile, formName, parent, xbase::Engine::global());
}

std::unique_ptr<SingleUserClaim> SingleUserClaim::Take(const QString& lockFile, const QString& formName,
                                                       QWidget* parent, xbase::Engine& engine) {
    const QString path = ResolvePath(QStringLiteral("Dati/") + lockFile);
    const std::string p = QFile::encodeName(path).toStdString();
    xbase::Vfs& vfs = engine.vfs();
    // Made once and never emptied again: another workstation may hold it.
    std::unique_ptr<xbase::File> f = vfs.open(p, true);
    // Created only when the open failed because the file is not there; other failures go on to the
    // message with errno's text.
    if (!f && errno == ENOENT) f = vfs.create(p);
    if (!f) {
        MSGALERT(QStringLiteral("Impossibile aprire il file di blocco %1 (%2): la finestra \"%3\" non viene aperta")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)), formName),
                 {}, parent);
        return nullptr;
    }
    if (!f->lock(xbase::LockKind::Write, kClaimByte, 1)) {
        MSGALERT(AlreadyOpenText(formName), {}, parent);
        return nullptr;
    }
    return std::unique_ptr<SingleUserClaim>(new SingleUserClaim(std::move(f), path));
}

}  // namespace kit
