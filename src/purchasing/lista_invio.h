#pragma once
// The send of a working list, as requests and supplier orders share it.

#include <QString>
#include <QStringList>
#include <functional>

namespace kit {
class TDbfDataSet;
}

namespace purchasing {

enum class EsitoRigaLista { Inviata, SenzaArticolo, NonInviata };

struct RigheInviate {
    int inviate = 0;
    QStringList nonInviate;     // "riga <n> (<code>)"
    QStringList senzaArticolo;  // codes sent without their article
};

// Walks `lista` in file order. A row without a quantity is deleted; any
// other is locked, sent by `invia(k)` and, once sent, stamped by `timbra(k)`,
// k counting the rows sent from 1. What a refused send or stamp put into the
// row is dropped; a row whose lock or send was refused is named in
// `nonInviate`. Leaves the list at its top.
RigheInviate InviaRigheLista(kit::TDbfDataSet& lista, const QString& campoQuantita, const QString& campoCodice,
                             const std::function<EsitoRigaLista(int k)>& invia,
                             const std::function<bool(int k)>& timbra);

}  // namespace purchasing
