/*
 * Builds one row per store that tells whether its integrator is alive, how many items still wait
 * for it and how many occurrences of each type the last 24 hours brought. pesquisa() first creates
 * the rows from the store list; the readings then fill them in place, so the rows must exist
 * before them. Registrations and occurrences come from the session's ERP connection and are
 * matched by ERP store code, while pending items are counted store by store under the
 * point-of-sale number. That count uses the session's point-of-sale connection, or a temporary one
 * for a store with its own configured database. titulos(), textos() and csv() turn the rows into
 * text whose columns go by position.
 */
#include "compare/MonitorIntegracao.h"

#include "compare/AnaliseKorva.h"
#include "compare/AnaliseSessao.h"
#include "compare/LojasAnalise.h"
#include "db/ConnectionErrorText.h"
#include "db/PlainDateTime.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

// Every registration of this system's kind at once: a chain has tens of stores, not thousands.
const QString sqlInstancias = QStringLiteral("SELECT tab_instancia_online.cod_loja,\n"
                                             "       tab_instancia_online.des_maquina,\n"
                                             "       tab_instancia_online.hra_ult_verificacao,\n"
                                             "       tab_instancia_online.des_path_aplicacao,\n"
                                             "       tab_instancia_online.num_ip,\n"
                                             "       tab_instancia_online.des_usuario_so\n"
                                             "FROM tab_instancia_online\n"
                                             "WHERE tab_instancia_online.num_tipo_frente = :NUM_TIPO_FRENTE");

// One row per store and type, so a store without occurrences since :DESDE does not appear at all
// and its counts stay untouched.
const QString sqlOcorrencias24h = QStringLiteral("SELECT COD_LOJA, NUM_TIPO, COUNT(*) AS QTD\n"
                                                 "FROM TAB_OCORRENCIA_ONLINE\n"
                                                 "WHERE DTA_OCORRENCIA >= :DESDE\n"
                                                 "GROUP BY COD_LOJA, NUM_TIPO");

// Newest first matters: ocorrenciasDaLoja() stops after its limit and so keeps the most recent
// entries.
const QString sqlOcorrenciasLoja = QStringLiteral("SELECT DTA_OCORRENCIA, NUM_TIPO, DTA_CUPOM, NUM_PDV,\n"
                                                  "       NUM_CUPOM_FISCAL, DES_TITULO, DES_EXCECAO, DES_TEXTO,\n"
                                                  "       DES_SQL\n"
                                                  "FROM TAB_OCORRENCIA_ONLINE\n"
                                                  "WHERE COD_LOJA = :COD_LOJA\n"
                                                  "ORDER BY DTA_OCORRENCIA DESC");

// The integrator's pending list of one store, counted: the same four parts and conditions as the list it
// works off (fiscal coupons up to today, register openings, register closings, other movements).
const QString sqlPendentes =
    QStringLiteral("SELECT COUNT(*) AS QTD_PENDENTES, MIN(DataProc) AS DTA_MAIS_ANTIGO\n"
                   "FROM (\n"
                   "SELECT cupom.DATA as DataProc FROM cupom\n"
                   "WHERE  cupom.NUMERO_LOJA = ? AND Coalesce(cupom.LV,0) = 0\n"
                   "and    Date_Format(Cupom.DATA,'%Y/%m/%d') <= Date_Format(CURRENT_DATE,'%Y/%m/%d')\n"
                   "UNION ALL\n"
                   "SELECT DATA FROM cupom_nao_fiscal\n"
                   "WHERE  NUMERO_LOJA = ? AND LV = 0 AND TIPO_OPERACAO = 'CAIXA'\n"
                   "UNION ALL\n"
                   "SELECT DATA FROM cupom_nao_fiscal\n"
                   "WHERE  NUMERO_LOJA = ? AND LV_FECHAMENTO = 0 AND TIPO_OPERACAO = 'CAIXA'\n"
                   "and    Coalesce(CUPOM_FECHAMENTO,0) > 0\n"
                   "UNION ALL\n"
                   "SELECT DATA FROM cupom_nao_fiscal\n"
                   "WHERE  NUMERO_LOJA = ? AND LV = 0 AND TIPO_OPERACAO <> 'CAIXA'\n"
                   ") AS PENDENTES");

QString dataHora(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

// Brings a database value to a QDateTime whatever type the driver delivers; NULL and unreadable
// text give an invalid one, which callers test with isValid(). Text has to match one of the
// patterns in full, so a date without a time, when it arrives as text, is not accepted.
QDateTime comoDataHora(const QVariant& valor) {
    if (valor.isNull() || !valor.isValid())
        return {};
    if (valor.typeId() == QMetaType::QDateTime)
        return PlainDateTime::valid(valor.toDateTime());
    if (valor.typeId() == QMetaType::QDate)
        return PlainDateTime::at(valor.toDate());
    // Engines that hand timestamps over as text.
    const QString texto = valor.toString().trimmed();
    for (const char* formato : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss",
                                "dd/MM/yyyy HH:mm:ss", "dd.MM.yyyy HH:mm:ss"}) {
        const QDateTime t = PlainDateTime::valid(QDateTime::fromString(texto, QLatin1String(formato)));
        if (t.isValid())
            return t;
    }
    return {};
}

// A point-of-sale database of its own for one store (MonitorIntegracao.ini, section "Loja<ERP code>").
// The user and password are always KORVA.XML's, so that no password sits in a second file.
struct FrenteDaLoja {
    QString servidor, banco;
    int porta = 0;
};

// Reads the stores that have their own point-of-sale database, keyed by ERP code. No file means an
// empty map, and pesquisa() then counts every store on the session's connection.
QMap<int, FrenteDaLoja> leFrentesConfiguradas(const QString& pastaTrabalho) {
    QMap<int, FrenteDaLoja> frentes;
    const QString caminho = QDir(pastaTrabalho).filePath(MonitorIntegracao::nomeArquivoFrentes());
    if (!QFileInfo::exists(caminho))
        return frentes;
    QSettings ini(caminho, QSettings::IniFormat);
    for (const QString& grupo : ini.childGroups()) {
        if (!grupo.startsWith(QLatin1String("Loja"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // The code is what follows the four letters of "Loja": "Loja12" and "Loja 12" both give
        // 12, while "LojaX" and "Loja0" are skipped.
        const int codLoja = grupo.mid(4).trimmed().toInt(&ok);
        if (!ok || codLoja <= 0)
            continue;
        ini.beginGroup(grupo);
        FrenteDaLoja f;
        f.servidor = ini.value(QStringLiteral("Servidor")).toString().trimmed();
        f.banco = ini.value(QStringLiteral("Banco")).toString().trimmed();
        // A missing or non-numeric port becomes 0, which contaPendentesEm() takes as "use the port
        // of KORVA.XML".
        f.porta = ini.value(QStringLiteral("Porta")).toString().trimmed().toInt();
        ini.endGroup();
        // Server and database are both required. A section lacking either is ignored, and its
        // store is counted on the session's connection like one without a section.
        if (!f.servidor.isEmpty() && !f.banco.isEmpty())
            frentes.insert(codLoja, f);
    }
    return frentes;
}

// Counts the pending list of one store on a point-of-sale connection.
bool contaPendentes(const QSqlDatabase& banco, int lojaFrente, LinhaMonitor& linha) {
    QSqlQuery q(banco);
    q.setForwardOnly(true);
    if (!q.prepare(sqlPendentes)) {
        linha.erroFrente = DbConnection::errorText(q.lastError());
        return false;
    }
    // The statement has four positional placeholders, one for each part of the UNION, and all take
    // the same store number. A part added to or removed from the statement changes this count too.
    for (int i = 0; i < 4; ++i)
        q.addBindValue(lojaFrente);
    // An aggregate without GROUP BY returns one row even when nothing is pending: the count is
    // then 0 and MIN is NULL, which leaves maisAntigoPendente invalid.
    if (!q.exec() || !q.next()) {
        linha.erroFrente = DbConnection::errorText(q.lastError());
        return false;
    }
    linha.qtdPendentes = q.value(0).toInt();
    linha.maisAntigoPendente = comoDataHora(q.value(1));
    return true;
}

// The same count on the store's own point-of-sale database, opened for this reading only.
bool contaPendentesEm(const FrenteDaLoja& frente, const KorvaAnalise& korva, LinhaMonitor& linha) {
    // Readings run on worker threads: the name is the thread's own, as the connection is.
    const QString nome = QStringLiteral("quentara_monitor_loja_%1_%2")
                             .arg(linha.codLoja)
                             .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    // Declared outside the block because the result must outlive the connection handle.
    bool lidas = false;
    {
        // The block ends the life of this handle before removeDatabase() runs. Qt warns that the
        // connection is still in use, and may leak its resources, if a QSqlDatabase or query on it
        // still exists at that point.
        QSqlDatabase banco = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nome);
        banco.setHostName(frente.servidor);
        banco.setDatabaseName(frente.banco);
        banco.setUserName(korva.frenteUsuario);
        banco.setPassword(korva.frenteSenha);
        // The store's own port wins, then that of KORVA.XML. For example, Porta=3307 is used as it
        // stands, and an empty Porta falls back. If neither gives a number above 0, setPort() is
        // not called and the driver's default applies.
        const int porta = frente.porta > 0 ? frente.porta : korva.frentePorta.trimmed().toInt();
        if (porta > 0)
            banco.setPort(porta);
        // A store whose line is down must not hold the others up for long.
        banco.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=20"));
        if (!banco.open())
            linha.erroFrente = connectionFailureText(
                {ConnectionTarget::Side::PointOfSale, frente.servidor, porta, frente.banco, korva.frenteUsuario, {}},
                banco.lastError());
        else
            lidas = contaPendentes(banco, linha.lojaFrente, linha);
        banco.close();
    }
    // Frees the name, so that the next reading of this store on the same thread can register it
    // again.
    QSqlDatabase::removeDatabase(nome);
    return lidas;
}

} // namespace

// A list that could not be read counts as late, so an unreachable point of sale cannot pass for
// one with nothing pending. Otherwise the oldest item must be older than the limit, not equal to
// it: with 30 minutes, 1800 seconds is still in time and 1801 is late. The qint64 product keeps a
// large number of minutes from overflowing an int.
bool LinhaMonitor::pendenteAtrasado(int minutos, const QDateTime& agora) const {
    if (pendencias != EstadoPendencias::Lidas)
        return true;
    return qtdPendentes > 0 && maisAntigoPendente.isValid() && maisAntigoPendente.secsTo(agora) > qint64(minutos) * 60;
}

MonitorIntegracao::MonitorIntegracao(AnaliseSessao& sessao, LojasAnalise& lojas, const QString& pastaTrabalho)
    : m_sessao(sessao), m_lojas(lojas), m_pastaTrabalho(pastaTrabalho) {}

// Judges a heartbeat against `agora` and hands the parsed time back through `lida`, which may be
// null. `lida` is filled even when the verdict is Invalido, so a heartbeat too far in the future
// can still be displayed.
EstadoIntegrador MonitorIntegracao::estadoDaVerificacao(const QVariant& valor, const QDateTime& agora,
                                                        QDateTime* lida) {
    const QDateTime t = comoDataHora(valor);
    if (lida)
        *lida = t;
    // secsTo() is negative for a heartbeat ahead of `agora`. Clocks of different machines may
    // differ by up to the tolerance; beyond that the time says nothing about whether the
    // integrator is alive.
    if (!t.isValid() || t.secsTo(agora) < -toleranciaRelogioSegundos)
        return EstadoIntegrador::Invalido;
    // Live while the heartbeat plus the interval is still ahead of now.
    return t.addSecs(qint64(minutosVida) * 60) > agora ? EstadoIntegrador::Ativo : EstadoIntegrador::Parado;
}

// Rebuilds `linhas` from scratch. Only a failure of the store list ends the search early, with no
// rows; a failed ERP reading adds its text to the result and the others still run. Point-of-sale
// failures are not part of the returned text: they stay in the row's erroFrente and pendencias.
QString MonitorIntegracao::pesquisa(const QDateTime& agora, QList<LinhaMonitor>& linhas) {
    linhas.clear();
    if (const QString erro = m_lojas.abre(); !erro.isEmpty())
        return QStringLiteral("Erro Carregar Lojas : ") + erro;
    for (int codLoja : m_lojas.lojasOferecidas()) {
        LinhaMonitor linha;
        linha.codLoja = codLoja;
        linha.lojaFrente = m_lojas.buscaLojaFrente(codLoja);
        for (const LojaFrente& f : m_lojas.frente())
            if (f.codLoja == linha.lojaFrente)
                linha.desLoja = f.desFantasia.trimmed().isEmpty() ? f.desLoja.trimmed() : f.desFantasia.trimmed();
        linhas.append(linha);
    }

    QStringList erros;
    leInstancias(agora, linhas, erros);
    leOcorrencias(agora, linhas, erros);
    const QMap<int, FrenteDaLoja> frentes = leFrentesConfiguradas(m_pastaTrabalho);
    KorvaAnalise korva;
    QString erroKorva;
    // KORVA.XML is read once, and only when some store has its own database, since that is the
    // only use of its credentials here.
    if (!frentes.isEmpty())
        erroKorva = PR_CarregaKorva(m_pastaTrabalho, korva);
    for (LinhaMonitor& linha : linhas) {
        const auto propria = frentes.constFind(linha.codLoja);
        if (propria == frentes.constEnd()) {
            lePendencias(linha);
        } else if (!erroKorva.isEmpty()) {
            linha.pendencias = EstadoPendencias::Inacessivel;
            linha.erroFrente = erroKorva;
        } else {
            linha.pendencias =
                contaPendentesEm(*propria, korva, linha) ? EstadoPendencias::Lidas : EstadoPendencias::Inacessivel;
        }
    }
    return erros.join(QLatin1Char(' '));
}

// Fills the registration fields of the rows whose store code matches. A registration of a store
// outside the list is passed over, and a store without one keeps the values its row was created
// with. If a store has several registrations, the last one read stays.
void MonitorIntegracao::leInstancias(const QDateTime& agora, QList<LinhaMonitor>& linhas, QStringList& erros) {
    QSqlQuery q(m_sessao.gestao.ConexaoGestao());
    q.setForwardOnly(true);
    if (!q.prepare(sqlInstancias)) {
        erros << QStringLiteral("Erro ao ler TAB_INSTANCIA_ONLINE: ") + DbConnection::errorText(q.lastError());
        return;
    }
    q.bindValue(QStringLiteral(":NUM_TIPO_FRENTE"), numTipoFrente);
    if (!q.exec()) {
        erros << QStringLiteral("Erro ao ler TAB_INSTANCIA_ONLINE: ") + DbConnection::errorText(q.lastError());
        return;
    }
    while (q.next()) {
        const int codLoja = q.value(0).toInt();
        for (LinhaMonitor& linha : linhas) {
            if (linha.codLoja != codLoja)
                continue;
            linha.maquina = q.value(1).toString().trimmed();
            linha.estado = estadoDaVerificacao(q.value(2), agora, &linha.ultimaVerificacao);
            // An invalid heartbeat has no usable age, and -1 makes formataIdade() return an empty
            // text. One slightly ahead of `agora`, within the tolerance, would give a negative age
            // and is shown as 0 seconds instead.
            linha.idadeSegundos = linha.estado == EstadoIntegrador::Invalido
                                      ? -1
                                      : qMax<qint64>(0, linha.ultimaVerificacao.secsTo(agora));
            linha.pasta = q.value(3).toString().trimmed();
            linha.ip = q.value(4).toString().trimmed();
            linha.usuario = q.value(5).toString().trimmed();
        }
    }
}

void MonitorIntegracao::leOcorrencias(const QDateTime& agora, QList<LinhaMonitor>& linhas, QStringList& erros) {
    QSqlQuery q(m_sessao.gestao.ConexaoGestao());
    q.setForwardOnly(true);
    if (!q.prepare(sqlOcorrencias24h)) {
        erros << QStringLiteral("Erro ao ler TAB_OCORRENCIA_ONLINE: ") + DbConnection::errorText(q.lastError());
        return;
    }
    // The window is the 24 hours before `agora`, not the calendar day.
    q.bindValue(QStringLiteral(":DESDE"), agora.addDays(-1));
    if (!q.exec()) {
        erros << QStringLiteral("Erro ao ler TAB_OCORRENCIA_ONLINE: ") + DbConnection::errorText(q.lastError());
        return;
    }
    while (q.next()) {
        const int codLoja = q.value(0).toInt();
        for (LinhaMonitor& linha : linhas)
            if (linha.codLoja == codLoja)
                linha.ocorrencias24h[q.value(1).toInt()] += q.value(2).toInt();
    }
}

// Counts on the session's connection. NaoDisponivel, unlike Inacessivel, is no failure of a
// reading: none is tried, and erroFrente is left as it was.
void MonitorIntegracao::lePendencias(LinhaMonitor& linha) {
    // The integrator reads MySQL; another point-of-sale engine has none of its tables.
    if (m_sessao.BDFrente != 0) {
        linha.pendencias = EstadoPendencias::NaoDisponivel;
        return;
    }
    linha.pendencias = contaPendentes(m_sessao.frente.ConexaoFrente(), linha.lojaFrente, linha)
                           ? EstadoPendencias::Lidas
                           : EstadoPendencias::Inacessivel;
}

// Replaces `ocorrencias` with at most `limite` entries of one store, newest first, and returns the
// error text or an empty string. NULL numbers arrive as 0 and a NULL coupon date as an invalid
// QDate.
QString MonitorIntegracao::ocorrenciasDaLoja(int codLoja, QList<OcorrenciaMonitor>& ocorrencias, int limite) {
    ocorrencias.clear();
    QSqlQuery q(m_sessao.gestao.ConexaoGestao());
    q.setForwardOnly(true);
    if (!q.prepare(sqlOcorrenciasLoja))
        return DbConnection::errorText(q.lastError());
    q.bindValue(QStringLiteral(":COD_LOJA"), codLoja);
    if (!q.exec())
        return DbConnection::errorText(q.lastError());
    // The limit is tested before next(), so no further row is fetched once the list is full.
    while (ocorrencias.size() < limite && q.next()) {
        OcorrenciaMonitor o;
        o.data = comoDataHora(q.value(0));
        o.tipo = q.value(1).toInt();
        o.dataCupom = comoDataHora(q.value(2)).date();
        o.pdv = q.value(3).toInt();
        o.cupom = q.value(4).toInt();
        o.titulo = q.value(5).toString();
        o.excecao = q.value(6).toString();
        o.texto = q.value(7).toString();
        o.sql = q.value(8).toString();
        ocorrencias.append(o);
    }
    return {};
}

// A type without a name of its own is shown with its number, so new types remain visible.
QString MonitorIntegracao::descricaoTipo(int tipo) {
    switch (tipo) {
    case 0:
        return QStringLiteral("Sem classificação");
    case 1:
        return QStringLiteral("Aviso - Varno");
    case 2:
        return QStringLiteral("Erro - Varno");
    case 3:
        return QStringLiteral("Aviso - Frente de caixa");
    case 4:
        return QStringLiteral("Erro - Frente de caixa");
    default:
        return QStringLiteral("Tipo %1").arg(tipo);
    }
}

QString MonitorIntegracao::descricaoEstado(EstadoIntegrador estado) {
    // There is no default label, so a compiler can warn when a new state is added without a text.
    switch (estado) {
    case EstadoIntegrador::Ativo:
        return QStringLiteral("Ativo");
    case EstadoIntegrador::Parado:
        return QStringLiteral("Parado");
    case EstadoIntegrador::Invalido:
        return QStringLiteral("Verificação inválida");
    case EstadoIntegrador::SemInstancia:
        break;
    }
    return QStringLiteral("Sem integrador");
}

// Shows at most the two largest units and drops the rest without rounding: 59 gives "59 s", 3725
// gives "1 h 2 min" (62 whole minutes) and 93600 gives "1 d 2 h" (26 hours). A negative age gives
// an empty text.
QString MonitorIntegracao::formataIdade(qint64 segundos) {
    if (segundos < 0)
        return {};
    if (segundos < 60)
        return QStringLiteral("%1 s").arg(segundos);
    const qint64 minutos = segundos / 60;
    if (minutos < 60)
        return QStringLiteral("%1 min").arg(minutos);
    const qint64 horas = minutos / 60;
    if (horas < 24)
        return QStringLiteral("%1 h %2 min").arg(horas).arg(minutos % 60);
    return QStringLiteral("%1 d %2 h").arg(horas / 24).arg(horas % 24);
}

// The order here is a contract: textos() must deliver its cells in the same order, and the console
// table picks columns by these positions. The last five titles stand over the cells that textos()
// adds from tiposOcorrencia(), so both must agree in number and order.
QStringList MonitorIntegracao::titulos() {
    QStringList t{QStringLiteral("Loja"),       QStringLiteral("Nome"),
                  QStringLiteral("Integrador"), QStringLiteral("Última verificação"),
                  QStringLiteral("Há"),         QStringLiteral("Máquina"),
                  QStringLiteral("Usuário"),    QStringLiteral("IP"),
                  QStringLiteral("Pasta"),      QStringLiteral("Pendentes"),
                  QStringLiteral("Mais antigo")};
    // The names of the log view's type filter, short enough for a column title.
    t << QStringLiteral("Sem classificação") << QStringLiteral("Aviso Varno") << QStringLiteral("Erro Varno")
      << QStringLiteral("Aviso Frente") << QStringLiteral("Erro Frente");
    return t;
}

QStringList MonitorIntegracao::textos(const LinhaMonitor& l) {
    QString pendentes, maisAntigo;
    // A count is shown only when the list was read. The other states get a word instead, so that a
    // missing reading is not taken for 0 pending items.
    switch (l.pendencias) {
    case EstadoPendencias::Lidas:
        pendentes = QString::number(l.qtdPendentes);
        maisAntigo = dataHora(l.maisAntigoPendente);
        break;
    case EstadoPendencias::NaoDisponivel:
        pendentes = QStringLiteral("n/d");
        break;
    case EstadoPendencias::Inacessivel:
        pendentes = QStringLiteral("inacessível");
        break;
    }
    QStringList t{QString::number(l.codLoja),
                  l.desLoja,
                  descricaoEstado(l.estado),
                  dataHora(l.ultimaVerificacao),
                  formataIdade(l.idadeSegundos),
                  l.maquina,
                  l.usuario,
                  l.ip,
                  l.pasta,
                  pendentes,
                  maisAntigo};
    // value() gives 0 for a type without occurrences, without adding it to the row's map. Types
    // outside tiposOcorrencia() have no column.
    for (int tipo : tiposOcorrencia())
        t << QString::number(l.ocorrencias24h.value(tipo));
    return t;
}

// Writes the titles and then one line per row, separated by semicolons and with a line feed after
// the last line. An empty list still gives the title line.
QString MonitorIntegracao::csv(const QList<LinhaMonitor>& linhas) {
    auto campo = [](QString valor) {
        // Only a field holding a separator, a quote or a line feed is quoted, with inner quotes
        // doubled: A"B;C becomes "A""B;C". Unquoted, such a field would split into extra columns
        // or lines.
        if (valor.contains(QLatin1Char(';')) || valor.contains(QLatin1Char('"')) || valor.contains(QLatin1Char('\n'))) {
            valor.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + valor + QLatin1Char('"');
        }
        return valor;
    };
    auto linhaCsv = [&campo](const QStringList& celulas) {
        QStringList saida;
        for (const QString& c : celulas)
            saida << campo(c);
        return saida.join(QLatin1Char(';'));
    };
    QStringList saida{linhaCsv(titulos())};
    for (const LinhaMonitor& l : linhas)
        saida << linhaCsv(textos(l));
    return saida.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
