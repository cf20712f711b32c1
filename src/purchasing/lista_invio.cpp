#include "purchasing/lista_invio.h"

#include "kit/dataset.h"
#include "xbase/table.h"

namespace purchasing {

RigheInviate InviaRigheLista(kit::TDbfDataSet& lista, const QString& campoQuantita, const QString& campoCodice,
                             const std::function<EsitoRigaLista(int k)>& invia,
                             const std::function<bool(int k)>& timbra) {
    RigheInviate r;
    // File order, whatever order the list is shown in.
    lista.SetOrder(0);
    int k = 1;
    int posizione = 0;
    lista.GoTop();
    while (!lista.Eof()) {
        ++posizione;
        const uint32_t recno = lista.RecNo();
        const xbase::Decimal q = lista.Num(campoQuantita);
        const QString codice = lista.Text(campoCodice);
        if (!(q > xbase::Decimal())) {
            lista.Delete();  // moves on by itself; a refused lock leaves the row, which is not sent
            if (lista.RecNo() <= recno) {
                lista.GoTo(recno);
                lista.Skip();
            }
            continue;
        }
        const QString etichetta = QStringLiteral("riga %1 (%2)").arg(posizione).arg(codice);
        if (!lista.Lock()) {
            r.nonInviate << etichetta;
            lista.Skip();
            continue;
        }
        const EsitoRigaLista e = invia(k);
        if (e != EsitoRigaLista::NonInviata) {
            ++r.inviate;
            if (e == EsitoRigaLista::SenzaArticolo) r.senzaArticolo << codice;
            // The list remembers what was sent; it is this run's own table.
            if (!timbra(k)) lista.table()->discard();
            ++k;
        } else {
            lista.table()->discard();
            r.nonInviate << etichetta;
        }
        lista.Unlock();
        lista.GoTo(recno);
        lista.Skip();
    }
    lista.GoTop();
    return r;
}

}  // namespace purchasing
