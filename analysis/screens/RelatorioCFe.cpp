/*
 * Prints the rows of the CF-e sequence check as landscape A4 pages and builds the preview dialog
 * around them. One routine, desenhaPagina, draws a page on a fixed grid of 2970 by 2100 units;
 * imprime and imagemPagina only map that grid onto a printer, a PDF file or a picture. The split
 * into pages comes from linhasPorPagina alone, which paginas and linhasDaPagina use and the search
 * relies on through them, so they agree on what stands where. In the preview, the find text sits
 * in a string shared by the search box and the paint handler, and repainting picks it up.
 */
#include "screens/RelatorioCFe.h"

#include "screens/GridTools.h"
#include "ui/TMensagemSistema.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include <memory>
#include <utility>

namespace {

// Page geometry, in tenths of a millimetre of an A4 sheet lying on its side.
constexpr int kLargura = 2970;
constexpr int kAltura = 2100;
constexpr int kMargem = 100;
constexpr int kTitulo = 190;
constexpr int kCabecalho = 130;
constexpr int kRodape = 80;
constexpr int kFaixa = 150;
constexpr int kEspaco = 15;

// How many row bands fit between the header and the footer; the title takes room on the first page
// only. First page: 2100 - 200 - 130 - 80 - 190 = 1500, and 1500 / 165 gives 9 rows. Later pages:
// 1690 / 165 gives 10. The division rounds down, so the bands stay clear of the footer as long as
// desenhaPagina moves down by the same constants.
int linhasPorPagina(bool primeira) {
    const int util = kAltura - 2 * kMargem - kCabecalho - kRodape - (primeira ? kTitulo : 0);
    return util / (kFaixa + kEspaco);
}

// The size is in the painter's logical units, here tenths of a millimetre, so 30 is a 3 mm font on
// an A4 sheet at any resolution. A point size would follow the device's DPI and break the fixed
// layout.
QFont fonte(int tamanho, bool negrito, const QString& familia = QStringLiteral("Arial")) {
    QFont f(familia);
    f.setPixelSize(tamanho);
    f.setBold(negrito);
    return f;
}

// The preview draws its pages into pictures; a real printer or a PDF file has an engine of its own. The find
// mark belongs to the screen only and never reaches paper.
bool ehPrevia(QPrinter* printer) {
    const QPaintEngine* motor = printer->paintEngine();
    return motor && motor->type() == QPaintEngine::Picture;
}

// The dialog's own action of the given (untranslated) text, found through its translation.
QAction* acaoDoPreview(QToolBar* barra, const char* texto) {
    // translate gives back the source text when no translation is loaded, so the lookup works with
    // and without one.
    const QString traduzido = QCoreApplication::translate("QPrintPreviewDialog", texto);
    for (QAction* acao : barra->actions())
        if (acao->text() == traduzido)
            return acao;
    // No match is an expected result: the callers test for null and leave the dialog as it is.
    return nullptr;
}

// An empty mark matches nothing. Without that test contains would be true for any value, since
// every string contains the empty one, and the whole page would turn yellow.
bool contem(const QString& valor, const QString& marca) {
    return !marca.isEmpty() && valor.contains(marca, Qt::CaseInsensitive);
}

// A bold caption followed by its value, on one line of a band; returns where the next pair starts. A value
// holding the marked text gets a yellow ground.
int par(QPainter& p, int x, int y, const QString& titulo, const QString& valor, int larguraValor,
        const QString& marca = {}) {
    p.setFont(fonte(30, true));
    // Measured with the bold font, so that font has to be set before this line. The 12 units are
    // the gap between caption and value.
    const int larguraTitulo = p.fontMetrics().horizontalAdvance(titulo) + 12;
    p.drawText(QRect(x, y, larguraTitulo, 50), Qt::AlignLeft | Qt::AlignVCenter, titulo);
    p.setFont(fonte(30, false));
    // The ground is filled before the text, which it would otherwise cover. It is as wide as the
    // text in the plain font just set, but no wider than the value's column plus a small border.
    if (contem(valor, marca))
        p.fillRect(
            QRect(x + larguraTitulo - 4, y + 2, qMin(larguraValor, p.fontMetrics().horizontalAdvance(valor)) + 8, 46),
            QColor(Qt::yellow));
    p.drawText(QRect(x + larguraTitulo, y, larguraValor, 50), Qt::AlignLeft | Qt::AlignVCenter, valor);
    // The full column width is added, not the width of the text, so the same caption stands at the
    // same x in each band however long the values are.
    return x + larguraTitulo + larguraValor + 25;
}

} // namespace

RelatorioCFe::RelatorioCFe(QList<RegistroCFe> linhas, QDateTime emissao)
    : m_linhas(std::move(linhas)), m_emissao(std::move(emissao)) {}

// A report without rows still has one page, with title and header. The rows after the first page
// are divided rounding up: of 25 rows 16 are left after the first 9, and (16 + 10 - 1) / 10 = 2
// more pages, 3 in all.
int RelatorioCFe::paginas() const {
    const int primeira = linhasPorPagina(true);
    const int demais = linhasPorPagina(false);
    if (m_linhas.size() <= primeira)
        return 1;
    return 1 + int((m_linhas.size() - primeira + demais - 1) / demais);
}

// Page 0 starts at row 0 and page n at 9 + (n - 1) * 10, so page 2 starts at row 19. With 25 rows
// mid returns just the 6 that remain, and a page past the end gets an empty list.
QList<RegistroCFe> RelatorioCFe::linhasDaPagina(int pagina) const {
    const int primeira = linhasPorPagina(true);
    const int demais = linhasPorPagina(false);
    const int inicio = pagina == 0 ? 0 : primeira + (pagina - 1) * demais;
    const int quantas = pagina == 0 ? primeira : demais;
    return m_linhas.mid(inicio, quantas);
}

// The values a band prints, in the order they are drawn.
static QStringList valoresImpressos(const RegistroCFe& r) {
    // localiza searches these strings while desenhaPagina draws and marks its own copies of them.
    // A field added to the band or a changed date format must be changed here too, or find would
    // miss text that stands on the page. Title, page header and footer are not searched.
    return {QString::number(r.COD_LOJA),
            r.DTA_MOVIMENTO.toString(QStringLiteral("dd/MM/yyyy")),
            QString::number(r.NUM_PDV),
            QString::number(r.NUM_CUPOM_FISCAL),
            r.NUM_CFE_FRENTE,
            r.TIPO_REGISTRO_FRENTE,
            r.TIPO_REGISTRO_TAVARIX,
            r.CHAVE_FRENTE,
            r.CHAVE_TAVARIX};
}

int RelatorioCFe::localiza(const QString& texto, int aPartirDe) const {
    const QString procurado = texto.trimmed();
    const int total = paginas();
    if (procurado.isEmpty() || total == 0)
        return -1;
    for (int i = 0; i < total; ++i) {
        // Each page is tried once. With 3 pages and a start of 3, which the find box passes when
        // it goes on from the last page, the order is 0, 1, 2. A negative start counts as 0.
        const int pagina = (qMax(0, aPartirDe) + i) % total;
        for (const RegistroCFe& r : linhasDaPagina(pagina))
            for (const QString& valor : valoresImpressos(r))
                if (contem(valor, procurado))
                    return pagina;
    }
    return -1;
}

// The caller must have set window and viewport already; save and restore hand the painter back
// with its pen and font as they were. On the first page the bands start at 420 and the ninth ends
// at 1890; on later pages they start at 230 and the tenth ends at 1865. The footer begins at 1920.
void RelatorioCFe::desenhaPagina(QPainter& p, int pagina, const QString& marca) const {
    const int total = paginas();
    const QList<RegistroCFe> linhas = linhasDaPagina(pagina);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRect(0, 0, kLargura, kAltura), Qt::white);
    p.setPen(Qt::black);
    const int largura = kLargura - 2 * kMargem;
    int y = kMargem;

    if (pagina == 0) {
        // The title in a double frame.
        const QRect caixa(kMargem, y, largura, kTitulo - 40);
        p.setPen(QPen(Qt::black, 4));
        p.drawRect(caixa);
        p.drawRect(caixa.adjusted(10, 10, -10, -10));
        p.setFont(fonte(53, true));
        p.drawText(caixa, Qt::AlignCenter, QStringLiteral("Relatório Sequencial CF-e "));
        y += kTitulo;
    }

    // Page header.
    p.setPen(Qt::black);
    p.setFont(fonte(30, false));
    // The time given to the constructor, not the time of drawing, so a repainted preview and a
    // later export carry the same one.
    p.drawText(QRect(kMargem, y, largura, 50), Qt::AlignRight | Qt::AlignVCenter,
               m_emissao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    p.drawText(QRect(kMargem, y + 55, largura, 50), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Pagina: %1 de %2").arg(pagina + 1).arg(total));
    // Read from the first row of this page, so the number can differ between pages; a page without
    // rows leaves it blank.
    const QString emissor = linhas.isEmpty() ? QString() : linhas.first().NUM_SERIE_SAT;
    par(p, kMargem, y + 55, QStringLiteral("Nº Série SAT/NFCe:"), emissor, 600);
    p.setPen(QPen(Qt::darkGray, 3));
    p.drawLine(kMargem, y + kCabecalho - 12, kMargem + largura, y + kCabecalho - 12);
    y += kCabecalho;

    // One shaded band per row.
    for (const RegistroCFe& r : linhas) {
        p.fillRect(QRect(kMargem, y, largura, kFaixa), QColor(0xe8, 0xec, 0xf1));
        p.setPen(Qt::black);
        int x = kMargem + 15;
        x = par(p, x, y + 15, QStringLiteral("Loja"), QString::number(r.COD_LOJA), 110, marca);
        x = par(p, x, y + 15, QStringLiteral("Data"), r.DTA_MOVIMENTO.toString(QStringLiteral("dd/MM/yyyy")), 200,
                marca);
        x = par(p, x, y + 15, QStringLiteral("PDV"), QString::number(r.NUM_PDV), 90, marca);
        x = par(p, x, y + 15, QStringLiteral("Cupom Fiscal"), QString::number(r.NUM_CUPOM_FISCAL), 160, marca);
        x = par(p, x, y + 15, QStringLiteral("CF-e"), r.NUM_CFE_FRENTE, 160, marca);
        x = par(p, x, y + 15, QStringLiteral("Tipo"), r.TIPO_REGISTRO_FRENTE, 230, marca);
        par(p, x, y + 15, QStringLiteral("Tipo"), r.TIPO_REGISTRO_TAVARIX, 230, marca);
        x = kMargem + 15;
        // The keys need a second line: their value columns take 1760 units, and with the 1180 of
        // the line above that would pass the 2770 available even before the captions.
        x = par(p, x, y + 80, QStringLiteral("Chave - Frente"), r.CHAVE_FRENTE, 880, marca);
        par(p, x, y + 80, QStringLiteral("Chave - Tavarix"), r.CHAVE_TAVARIX, 880, marca);
        y += kFaixa + kEspaco;
    }

    // Footer.
    p.setPen(Qt::black);
    p.setFont(fonte(30, false));
    p.drawText(QRect(kMargem, kAltura - kMargem - kRodape, largura, kRodape), Qt::AlignCenter,
               QStringLiteral("Quentara - Vestrimond Software"));
    p.restore();
}

// Full page with zero margins makes the printer's width and height span the whole sheet, which
// areaDaPagina is given; the report draws its own margin of 100 units.
void RelatorioCFe::preparaImpressora(QPrinter& printer) {
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Relatório Sequencial CF-e"));
}

// A device of 3000 by 2000 is limited by its height: the page becomes 2828 by 2000 and starts at x
// = 86.
QRect RelatorioCFe::areaDaPagina(const QSize& dispositivo) {
    // The whole width or the whole height, whichever comes first, centred on the other one.
    const QSize area = QSize(kLargura, kAltura).scaled(dispositivo, Qt::KeepAspectRatio);
    return QRect(QPoint((dispositivo.width() - area.width()) / 2, (dispositivo.height() - area.height()) / 2), area);
}

void RelatorioCFe::imprime(QPrinter* printer, const QString& marca) const {
    // The layout is an A4 sheet on its side: a page set up upright is turned, never squashed.
    if (printer->pageLayout().orientation() != QPageLayout::Landscape)
        printer->setPageOrientation(QPageLayout::Landscape);
    QPainter p;
    // Nothing is drawn and nothing is reported when the device cannot be opened, which is why
    // exportaPdf looks at the file afterwards.
    if (!p.begin(printer))
        return;
    const int total = paginas();
    for (int i = 0; i < total; ++i) {
        // begin has already opened the first page; calling newPage before it would put out a blank
        // sheet.
        if (i > 0)
            printer->newPage();
        // The page in tenths of a millimetre, whatever the device's resolution and paper.
        p.setViewport(areaDaPagina(QSize(printer->width(), printer->height())));
        p.setWindow(QRect(0, 0, kLargura, kAltura));
        desenhaPagina(p, i, marca);
    }
    p.end();
}

bool RelatorioCFe::exportaPdf(const QString& arquivo, QString* erro) const {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(arquivo);
    preparaImpressora(printer);
    // No mark is passed, so a file exported from the preview has no yellow grounds.
    imprime(&printer);
    if (!QFileInfo(arquivo).exists() || QFileInfo(arquivo).size() == 0) {
        if (erro)
            *erro = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(arquivo);
        return false;
    }
    return true;
}

QImage RelatorioCFe::imagemPagina(int pagina, int largura, const QString& marca) const {
    // Multiplied before dividing, because kAltura / kLargura alone is 0 in integers: a width of
    // 1000 gives a height of 707.
    QImage imagem(largura, largura * kAltura / kLargura, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter p(&imagem);
    p.setViewport(imagem.rect());
    p.setWindow(QRect(0, 0, kLargura, kAltura));
    desenhaPagina(p, pagina, marca);
    return imagem;
}

QPrintPreviewDialog* RelatorioCFe::criaPreview(QWidget* parent) const {
    auto* preview = new QPrintPreviewDialog(parent);
    preparaImpressora(*preview->printer());
    preview->setWindowTitle(QStringLiteral("Relatório Sequencial CF-e"));
    // What the find marks, shared by the page painter and the find box.
    auto marca = std::make_shared<QString>();
    // The dialog emits this both to fill its preview and to print from its toolbar, so the printer
    // handed in decides whether the mark is drawn. The lambdas share ownership of the string and
    // keep it alive after this method returns.
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, [this, marca](QPrinter* impressora) {
        imprime(impressora, ehPrevia(impressora) ? *marca : QString());
    });
    auto* barra = preview->findChild<QToolBar*>();
    auto* pagina = preview->findChild<QPrintPreviewWidget*>();
    // Both are inner parts of Qt's dialog, found by type. Without them the plain preview is
    // returned, with no export or find.
    if (!barra || !pagina)
        return preview;
    // Upright pages are not offered: the list is laid out for a sheet on its side.
    if (QAction* retrato = acaoDoPreview(barra, "Portrait")) {
        retrato->setEnabled(false);
        retrato->setToolTip(QStringLiteral("O relatório é sempre impresso em paisagem"));
    }
    if (QAction* paisagem = acaoDoPreview(barra, "Landscape"))
        QObject::connect(pagina, &QPrintPreviewWidget::previewChanged, paisagem,
                         [paisagem] { paisagem->setChecked(true); });
    QAction* pdf = barra->addAction(QStringLiteral("Exportar PDF"));
    pdf->setObjectName(QStringLiteral("actExportarPdf"));
    QObject::connect(pdf, &QAction::triggered, preview, [this, preview] {
        const QString arquivo = escolheArquivoPdf
                                    ? escolheArquivoPdf(preview)
                                    : QFileDialog::getSaveFileName(preview, QStringLiteral("Exportar PDF"),
                                                                   QStringLiteral("sequencial-cfe.pdf"),
                                                                   QStringLiteral("Arquivos PDF (*.pdf)"));
        if (arquivo.isEmpty())
            return;
        QString erro;
        if (!exportaPdf(arquivo, &erro))
            TMensagemSistema::Mensagem(QStringLiteral("Sequencial CF-e"), erro, TMensagemSistema::IconError);
        else
            tellSavedFile(QStringLiteral("Sequencial CF-e"), arquivo);
    });

    barra->addSeparator();
    auto* edtLocalizar = new QLineEdit(barra);
    edtLocalizar->setObjectName(QStringLiteral("edtLocalizar"));
    edtLocalizar->setPlaceholderText(QStringLiteral("Localizar"));
    edtLocalizar->setClearButtonEnabled(true);
    edtLocalizar->setMaximumWidth(220);
    barra->addWidget(edtLocalizar);
    QAction* localizar = barra->addAction(QStringLiteral("Próxima"));
    localizar->setObjectName(QStringLiteral("actLocalizar"));
    localizar->setToolTip(QStringLiteral("Vai para a próxima página com o texto"));
    auto localiza = [this, marca, pagina, edtLocalizar] {
        const QString texto = edtLocalizar->text().trimmed();
        if (texto.isEmpty())
            return;
        // A new text is looked for from the page shown; the same text again, from the page after it.
        const int atual = pagina->currentPage() - 1;
        // The mark starts empty and the text does not, so a first search counts as new. When
        // nothing is found the old mark stays, and the earlier hits keep their ground.
        const bool mesmo = texto.compare(*marca, Qt::CaseInsensitive) == 0;
        // The widget counts pages from 1 and the report from 0, hence the - 1 before and the + 1
        // after. this-> is needed because the lambda bears the method's name.
        const int achada = this->localiza(texto, mesmo ? atual + 1 : atual);
        if (achada < 0) {
            TMensagemSistema::Mensagem(QStringLiteral("Sequencial CF-e"),
                                       QStringLiteral("Texto não encontrado: ") + texto,
                                       TMensagemSistema::IconInformation);
            return;
        }
        // Only a new text needs the pages painted again. The string is set first, since
        // updatePreview leads back to the paint handler that reads it.
        if (!mesmo) {
            *marca = texto;
            pagina->updatePreview();
        }
        pagina->setCurrentPage(achada + 1);
        // Moving to a page by program does not tell the dialog: its page box and arrows follow this signal.
        emit pagina->previewChanged();
    };
    QObject::connect(edtLocalizar, &QLineEdit::returnPressed, preview, localiza);
    QObject::connect(localizar, &QAction::triggered, preview, localiza);
    return preview;
}

void RelatorioCFe::mostraPreview(QWidget* parent) const {
    // Owned here and not just by the parent, so the dialog is destroyed on return and cannot
    // outlive the report its handlers point to.
    std::unique_ptr<QPrintPreviewDialog> preview(criaPreview(parent));
    preview->exec();
}
