#pragma once
// Another workstation on the same installation: the road's executable run
// again as its own process, which walks the whole road for one customer and
// prints what it made. It starts each step only once every workstation of
// the run has reached it, so that the roads run side by side step by step.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <functional>

#include "kit/paths.h"
#include "road.h"
#include "support/forms.h"
#include "xbase/engine.h"

namespace road {

inline constexpr const char* kWorkerVar = "VELMARIS_ROAD_WORKER";    // the program folder
inline constexpr const char* kClienteVar = "VELMARIS_ROAD_CLIENTE";  // 1 or 2: which customer
inline constexpr const char* kPeersVar = "VELMARIS_ROAD_PEERS";      // how many start together

// What a workstation's road made, one line: "OK quote job request rows ddt invoice collected".
struct Esito {
    int passo = 0;  // the first step that failed; 0 when all went through
    long long preventivo = 0, commessa = 0, richiesta = 0;
    int evase = 0;
    long long ddt = 0, fattura = 0;
    QString incassato;
};

inline QString riga(const Esito& e) {
    if (e.passo) return QStringLiteral("FAIL %1").arg(e.passo);
    return QStringLiteral("OK %1 %2 %3 %4 %5 %6 %7")
        .arg(e.preventivo).arg(e.commessa).arg(e.richiesta).arg(e.evase).arg(e.ddt).arg(e.fattura).arg(e.incassato);
}
inline Esito leggi(const QString& out) {
    Esito e;
    // The last line: whatever else the process printed comes before it.
    const QStringList w = out.trimmed().section(QLatin1Char('\n'), -1).split(QLatin1Char(' '));
    if (w.size() != 8 || w[0] != QLatin1String("OK")) {
        e.passo = w.size() == 2 ? w[1].toInt() : -1;
        return e;
    }
    e.preventivo = w[1].toLongLong(), e.commessa = w[2].toLongLong(), e.richiesta = w[3].toLongLong();
    e.evase = w[4].toInt(), e.ddt = w[5].toLongLong(), e.fattura = w[6].toLongLong(), e.incassato = w[7];
    return e;
}

// The whole road for `c`; the PDFs go to `pdfDdt` and `pdfFattura`.
// `alVia(n)` runs before step n.
inline Esito strada(const Cliente& c, const QString& pdfDdt, const QString& pdfFattura,
                    const std::function<void(int)>& alVia) {
    Esito e;
    e.passo = 1;
    alVia(1);
    if (!(e.preventivo = preventivo(c))) return e;
    e.passo = 2;
    alVia(2);
    const quotes::EsitoElaborazione conf = conferma(e.preventivo);
    if (!conf) return e;
    e.commessa = conf.numero;
    e.passo = 3;
    alVia(3);
    const quotes::EsitoElaborazione inol = inoltra(e.preventivo);
    if (!inol) return e;
    e.richiesta = inol.numero;
    e.passo = 4;
    alVia(4);
    const purchasing::RisultatoEvasione ev = evadi(e.richiesta, 60000);
    if (!ev) return e;
    e.evase = ev.evase;
    e.passo = 5;
    alVia(5);
    const ::salesdocs::RisultatoCreazione d = ddt(c);
    if (!d) return e;
    e.ddt = d.numero;
    e.passo = 6;
    alVia(6);
    stampanteSu(pdfDdt);
    if (!stampaDdt(d.testata).stampato) return e;
    e.passo = 7;
    alVia(7);
    const ::salesdocs::RisultatoFattura f = fattura(c);
    if (!f) return e;
    e.fattura = f.numero;
    e.passo = 8;
    alVia(8);
    stampanteSu(pdfFattura);
    if (!stampaFattura(f.testata).scadenze) return e;
    e.passo = 9;
    alVia(9);
    const auto inc = incassa(f.testata, f.numero);
    if (!inc) return e;
    e.incassato = QString::fromStdString(inc->toString());
    e.passo = 0;
    return e;
}

inline QString pronto(const QString& root, int i, int passo) {
    return root + QStringLiteral("/pronto-%1-%2").arg(i).arg(passo);
}

// Workstation `quale` says it is at step `passo` and waits (up to half a
// minute) until every one of the `peers` is there too, so that each step
// runs on all of them at the same moment.
inline void insieme(const QString& root, int quale, int peers, int passo) {
    QFile(pronto(root, quale, passo)).open(QIODevice::WriteOnly);
    for (int waited = 0; waited < 30000; waited += 2) {
        bool all = true;
        for (int i = 1; i <= peers; ++i) all = all && QFile::exists(pronto(root, i, passo));
        if (all) return;
        QThread::msleep(2);
    }
}

inline int workerMain() {
    const QString root = qEnvironmentVariable(kWorkerVar);
    const int quale = qEnvironmentVariableIntValue(kClienteVar);
    const int peers = qEnvironmentVariableIntValue(kPeersVar);
    kit::setCPATH(root);
    common::CreateProcessValues();
    common::setCOPERATORE(QStringLiteral("Operatore %1").arg(quale));
    common::setLTRACCIATOFR3(true);
    xbase::Engine::global().setIndexDir(QFile::encodeName(root + QStringLiteral("/Indici")).toStdString());
    // A lock the other workstation holds is waited for, up to half a minute.
    xbase::Engine::global().setLockPolicy({3000, 10});
    support::ScriptedBoxes boxes;
    const Cliente c = quale == 1 ? primoCliente() : secondoCliente();
    const Esito e = strada(c, root + QStringLiteral("/ddt-%1.pdf").arg(quale),
                           root + QStringLiteral("/fattura-%1.pdf").arg(quale),
                           [&](int passo) { insieme(root, quale, peers, passo); });
    std::printf("%s\n", riga(e).toUtf8().constData());
    std::fflush(stdout);
    return e.passo;
}

// Workstation `quale` of `peers` started on the installation at `root`.
inline std::unique_ptr<QProcess> avvia(const QString& root, int quale, int peers) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWorkerVar), root);
    env.insert(QString::fromLatin1(kClienteVar), QString::number(quale));
    env.insert(QString::fromLatin1(kPeersVar), QString::number(peers));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), {});
    return p;
}

}  // namespace road
