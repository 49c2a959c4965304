#pragma once

#include "compare/SeqCFe.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

// The printed list of the CF-e sequence check: A4 landscape, a title on the first page, a page header with
// the date, "Pagina: x de y" and the emitter, one shaded band per row and a footer. Every page is laid out
// in tenths of a millimetre, so the preview, the printer, the PDF file and a picture show the same page, and
// the page count is known before the first page is drawn.
class RelatorioCFe {
public:
    explicit RelatorioCFe(QList<RegistroCFe> linhas, QDateTime emissao = QDateTime::currentDateTime());

    int paginas() const;
    // The rows printed on a page (0-based).
    QList<RegistroCFe> linhasDaPagina(int pagina) const;

    // Draws every page on a printer (a PDF file or a real one). Values that contain `marca` (without
    // regard to case) are drawn on a yellow ground: the preview's find marks what it found.
    void imprime(QPrinter* printer, const QString& marca = {}) const;
    // Writes the PDF file. False with *erro when it cannot be written.
    bool exportaPdf(const QString& arquivo, QString* erro) const;
    // One page as a picture of the given width.
    QImage imagemPagina(int pagina, int largura, const QString& marca = {}) const;

    // Find: the first page from `aPartirDe` on (0-based, wrapping round to the first page) with a printed
    // value that contains the text, without regard to case; -1 when no page has it.
    int localiza(const QString& texto, int aPartirDe) const;

    // The preview with printing, zoom, page navigation, find and a PDF export button. The dialog uses this
    // report until it is destroyed; mostraPreview shows it modally.
    QPrintPreviewDialog* criaPreview(QWidget* parent) const;
    void mostraPreview(QWidget* parent) const;

    static void preparaImpressora(QPrinter& printer);
    // Where a page goes on a device of the given size: as large as fits, its proportions kept.
    static QRect areaDaPagina(const QSize& dispositivo);
    // Asks for the PDF file; a test answers with a path of its own. Empty means cancelled.
    std::function<QString(QWidget* parent)> escolheArquivoPdf;

private:
    void desenhaPagina(QPainter& p, int pagina, const QString& marca) const;
    QList<RegistroCFe> m_linhas;
    QDateTime m_emissao;
};
